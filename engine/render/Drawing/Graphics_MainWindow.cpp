// The main window over the host window layer, its window procedure, and the desktop's display modes.
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/DataView/DataView_Game.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Window.h"

namespace {

constexpr int kVkReturn = 13;

// The whole state of the one main window. In the saved, pending and expected sizes -1 means that
// none has been set; a size change is first noted as pending and flagged by resetPending, not
// applied on the spot.
struct WindowState {
  bool created = false;
  bool sizeable = false;
  int clientWidth = 0, clientHeight = 0;
  int outerWidth = 0, outerHeight = 0;
  int windowedWidth = 0, windowedHeight = 0;
  int savedWidth = -1, savedHeight = -1;
  int pendingWidth = -1, pendingHeight = -1;
  int expectedWidth = -1, expectedHeight = -1;  // a size this program asked for itself
  bool resetPending = false;
  bool userSized = false;
  bool fullScreen = false;
  std::string caption;
  int cursorNumber = 0;
  bool cursorShown = true;
  uint32_t colour = 0xFF000000u;
  bool drawEvent = true;
  bool keepAspect = false;
  bool appSurfaceInUse = false;
  int appSurfaceWidth = 0, appSurfaceHeight = 0;
  // The focus byte starts at 1, so the mouse can be moved before the first focus event arrives.
  uint8_t shared[8] = {0, 1, 0, 0, 0, 0, 0, 0};  // full screen, has focus; word at 4
};

WindowState& W() {
  static WindowState s;
  return s;
}

const char* programTitle() {
  // The display name is used only from format version 10 on, and only when it is not empty.
  const char* display = Loader_DisplayName();
  return Loader_FormatVersion() >= 10 && display && *display ? display : "Kestrun";
}

void onResized(const HostEvent& e) {
  WindowState& s = W();
  // A resize made by GR_Window_CentreClient comes back as a message too. It is recognised by its
  // size and used up once, so it is not taken for the user's and does not cause another reset.
  if (e.a == s.expectedWidth && e.b == s.expectedHeight) {
    s.expectedWidth = s.expectedHeight = -1;
    return;
  }
  // Sizes reported in full screen or while minimised must not become the size of the windowed
  // game.
  if (s.fullScreen || Window_IsMinimized()) return;
  // A size message that reports the size the device already has, with no other size waiting, changes
  // nothing (so the message of the window's first showing is passed over); any other size is the
  // user's, the first one included.
  if (!s.resetPending && e.a == GR_D3D_GetBackBufferWidth() && e.b == GR_D3D_GetBackBufferHeight()) return;
  // The new size is only recorded here; the device is left alone until the pending reset is acted
  // on.
  s.userSized = true;
  s.pendingWidth = e.a;
  s.pendingHeight = e.b;
  s.resetPending = true;
}

// The cast relies on HostCursor's values following the same order as the indices that cursorIndex
// returns.
HostCursor hostCursor(int index) { return static_cast<HostCursor>(index); }

// The cursor table index of a cursor number; -1 for numbers outside the table.
int cursorIndex(int n) {
  switch (n) {
    case 0: case -2: return 0;
    case -1: case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12: case -21: return 10;
    case -19: return 12;
    case -20: return 13;
    case -22: return 14;
    // The numbers -13 to -18 share one cursor.
    default: return n <= -13 && n >= -18 ? 11 : -1;
  }
}

}  // namespace

void GR_Window_Create(int width, int height) {
  WindowState& s = W();
  uint32_t flags = Runner_InfoFlags();
  HostDisplayMode desktop;
  // If the desktop mode cannot be read, a 640 x 480 desktop is assumed, which also limits the
  // client size below.
  if (!Window_GetDesktopMode(&desktop)) desktop = HostDisplayMode{640, 480, 32, 60};
  // The client area is cut to the desktop while the windowed size keeps the request: a width of
  // 1920 on a desktop 1366 wide gives clientWidth 1366 and windowedWidth 1920.
  s.clientWidth = width < desktop.width ? width : desktop.width;
  s.clientHeight = height < desktop.height ? height : desktop.height;
  s.outerWidth = s.clientWidth;
  s.outerHeight = s.clientHeight;
  s.sizeable = (flags & 0x40) != 0;
  s.windowedWidth = width;
  s.windowedHeight = height;
  // These three lines only write to the log; the window itself is made by Window_Create below.
  LogConsole->Output("AdjustWindowRectEx\n");
  LogConsole->Output("RegisterClassEx\n");
  LogConsole->Output("CreateWindowEx\n");
  bool full = (flags & 0x01) != 0;
  // On failure created stays false, which turns functions such as GR_Window_SetPosition and
  // GR_Window_ReadClientSize into no-ops.
  if (!Window_Create(s.clientWidth, s.clientHeight, "", s.sizeable, full, true)) return;
  s.created = true;
  int left, top, right, bottom;
  // The borders are asked for once the window exists, so the outer size starts as the client size
  // and grows here.
  Window_GetBorders(&left, &top, &right, &bottom);
  s.outerWidth += left + right;
  s.outerHeight += top + bottom;
  GR_Window_SetCaption(programTitle());
  // Flag 0x20 starts the game with the arrow; without it the cursor starts hidden under number -1.
  if (flags & 0x20) {
    s.cursorNumber = 0;
    s.cursorShown = true;
    Window_SetCursor(HostCursor::Arrow);
  } else {
    s.cursorNumber = -1;
    s.cursorShown = false;
    Window_SetCursor(HostCursor::None);
  }
}

void GR_Window_Destroy() {
  WindowState& s = W();
  Window_Destroy();
  s.shared[4] = s.shared[5] = s.shared[6] = s.shared[7] = 0;
  s.created = false;
}

bool GR_Window_Exists() { return W().created; }

// Returns true when the event asks the program to end. The window is not destroyed here; that is
// left to the caller.
bool GR_Window_WndProc(const HostEvent& e) {
  WindowState& s = W();
  switch (e.kind) {
    case HostEventKind::Quit:
    case HostEventKind::Close: return true;
    case HostEventKind::Resized: onResized(e); break;
    case HostEventKind::FocusGained: s.shared[1] = 1; break;
    case HostEventKind::FocusLost:
      // The flag is cleared before the hook runs, so a hook that asks GR_Window_HasFocus already
      // gets false.
      s.shared[1] = 0;
      if (Render_Hooks().focusLost) Render_Hooks().focusLost();
      break;
    default: break;
  }
  return false;
}

// Repeated key events are ignored, because holding the keys down would otherwise switch the mode
// back and forth.
void GR_Window_OnKeyDown(const HostEvent& e) {
  // Alt+Enter switches full screen when the game allows it.
  if (!e.repeat && e.key == kVkReturn && (e.modifiers & HostMod::Alt) && Option_Word(kOptFullScreenKey))
    GR_Window_SetFullScreen(!W().fullScreen);
}

void GR_Window_BringToFront() {
  if (W().created) Window_Raise();
}

void GR_Window_SetFullScreen(bool on) {
  WindowState& s = W();
  s.resetPending = true;
  // The back buffer size is saved only while still windowed. A second call with true would
  // otherwise replace the saved window size with the full-screen one, so this test has to come
  // before the flag changes.
  if (!s.fullScreen) GR_Window_SetSavedWindowedSize(GR_D3D_GetBackBufferWidth(), GR_D3D_GetBackBufferHeight());
  s.fullScreen = on;
}

bool GR_Window_GetFullScreen() { return W().fullScreen; }

void GR_Window_SetCaption(const char* text) {
  // The text is copied and null becomes an empty caption. A pointer from GR_Window_GetCaption
  // should not be kept across this call, since the assignment may move the string.
  W().caption = text ? text : "";
  Window_SetTitle(W().caption.c_str());
}

const char* GR_Window_GetCaption() { return W().caption.c_str(); }

void GR_Window_SetPosition(int x, int y) {
  if (W().created) Window_SetPosition(x, y);
}

int GR_Window_GetX() {
  int x = 0, y = 0;
  Window_GetPosition(&x, &y);
  return x;
}

int GR_Window_GetY() {
  int x = 0, y = 0;
  Window_GetPosition(&x, &y);
  return y;
}

int GR_Window_GetWidth() { return W().clientWidth; }
int GR_Window_GetHeight() { return W().clientHeight; }

// Records the size for the next reset instead of resizing at once. Full screen ignores the call;
// asking for the current client size updates the pending size but requests no reset.
void GR_Window_SetSize(int width, int height) {
  WindowState& s = W();
  if (s.fullScreen) return;
  s.pendingWidth = width;
  s.pendingHeight = height;
  if (width != s.clientWidth || height != s.clientHeight) s.resetPending = true;
}

// The move happens at once while the size waits for the reset. The window counts as user-sized
// even when full screen makes GR_Window_SetSize ignore the size.
void GR_Window_SetRectangle(int x, int y, int width, int height) {
  GR_Window_SetPosition(x, y);
  GR_Window_SetSize(width, height);
  W().userSized = true;
}

void GR_Window_Center() {
  HostDisplayMode d;
  if (!W().created || !Window_GetDesktopMode(&d)) return;
  int cw, ch, left, top, right, bottom;
  Window_GetClientSize(&cw, &ch);
  Window_GetBorders(&left, &top, &right, &bottom);
  // The whole frame is centred, borders included: on a desktop 1920 wide, a client width of 800
  // with side borders of 8 gives x = (1920 - 816) / 2 = 552.
  Window_SetPosition((d.width - (cw + left + right)) / 2, (d.height - (ch + top + bottom)) / 2);
}

int GR_Window_MouseGetX() {
  int32_t x = 0, y = 0;
  Render_DeviceMouse(0, &x, &y);
  return x;
}

int GR_Window_MouseGetY() {
  int32_t x = 0, y = 0;
  Render_DeviceMouse(0, &x, &y);
  return y;
}

void GR_Window_MouseSet(int x, int y) {
  // Without focus the pointer is left where it is, so a game in the background does not pull it
  // away from another program.
  if (W().shared[1]) Window_WarpMouse(x, y);
}

void GR_Window_SetCursor(int n) {
  WindowState& s = W();
  // The number is kept even when it is outside the table, so GR_Window_GetCursor returns it
  // although the visible cursor does not change.
  s.cursorNumber = n;
  int index = cursorIndex(n);
  if (index < 0) return;
  // Index 1 is the hidden cursor, reached by the numbers -1 and -5.
  s.cursorShown = index != 1;
  Window_SetCursor(hostCursor(index));
}

int GR_Window_GetCursor() { return W().cursorNumber; }
bool GR_Window_CursorShown() { return W().cursorShown; }
// The colour is stored opaque whatever the caller's top byte holds, and GR_Window_GetColour strips
// that byte again.
void GR_Window_SetColour(uint32_t colour) { W().colour = 0xFF000000u | (colour & 0xFFFFFFu); }
uint32_t GR_Window_GetColour() { return W().colour & 0xFFFFFFu; }
int GR_Window_GetWindowedWidth() { return W().windowedWidth; }
int GR_Window_GetWindowedHeight() { return W().windowedHeight; }

void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom) {
  const WindowState& s = W();
  float bw = static_cast<float>(GR_D3D_GetBackBufferWidth());
  float bh = static_cast<float>(GR_D3D_GetBackBufferHeight());
  *left = *top = 0;
  *right = static_cast<int>(bw);
  *bottom = static_cast<int>(bh);
  // The whole back buffer is the answer unless the aspect ratio is kept and a surface with a real
  // size is in use; the size test also prevents a division by zero below.
  if (!s.keepAspect || !s.appSurfaceInUse || s.appSurfaceWidth <= 0 || s.appSurfaceHeight <= 0) return;
  float a = static_cast<float>(s.appSurfaceWidth) / static_cast<float>(s.appSurfaceHeight);
  // The back buffer is wider than the surface's shape, so the height is filled and bars are left
  // at the sides. A 400 x 200 surface on a 1000 x 400 buffer has a = 2 and w = 800, giving left
  // 100 and right 900.
  if (bh <= bw / a) {
    float w = bh * a;
    *left = static_cast<int>((bw - w) * 0.5f);
    *right = static_cast<int>(static_cast<float>(*left) + w);
    *bottom = static_cast<int>(bh);
  } else {
    // Here the width is filled and the bars lie above and below. The same 400 x 200 surface on an
    // 800 x 600 buffer gives h = 400, top 100 and bottom 500.
    float h = static_cast<float>(s.appSurfaceHeight) / static_cast<float>(s.appSurfaceWidth) * bw;
    *top = static_cast<int>((bh - h) * 0.5f);
    *right = static_cast<int>(bw);
    *bottom = static_cast<int>(static_cast<float>(*top) + h);
  }
}

void GR_D3D_ShowMessage(const char* text) { Dialogs_MessageBox(text, programTitle()); }

void GR_Window_SetDrawEventEnabled(bool on) { W().drawEvent = on; }
bool GR_Window_ResetPending() { return W().resetPending; }
void GR_Window_SetResetPending(bool on) { W().resetPending = on; }

void GR_Window_GetPendingSize(int* width, int* height) {
  *width = W().pendingWidth;
  *height = W().pendingHeight;
}

void GR_Window_SetPendingSize(int width, int height) {
  W().pendingWidth = width;
  W().pendingHeight = height;
}

void GR_Window_GetSavedWindowedSize(int* width, int* height) {
  *width = W().savedWidth;
  *height = W().savedHeight;
}

void GR_Window_SetSavedWindowedSize(int width, int height) {
  W().savedWidth = width;
  W().savedHeight = height;
}

void GR_Window_SetWindowedSize(int width, int height) {
  W().windowedWidth = width;
  W().windowedHeight = height;
}

void GR_Window_SetClientSize(int width, int height) {
  W().clientWidth = width;
  W().clientHeight = height;
}

bool GR_Window_UserSized() { return W().userSized; }
void GR_Window_SetUserSized(bool on) { W().userSized = on; }
void GR_Window_SetKeepAspect(bool on) { W().keepAspect = on; }
bool GR_Window_GetKeepAspect() { return W().keepAspect; }

void GR_Window_ReadClientSize() {
  WindowState& s = W();
  if (!s.created) return;
  int w = 0, h = 0;
  Window_GetClientSize(&w, &h);
  // An empty client area is ignored, so the last usable size is kept.
  if (w > 0 && h > 0) {
    s.clientWidth = w;
    s.clientHeight = h;
  }
}

void GR_Window_ApplyStyle(bool fullScreen) {
  WindowState& s = W();
  if (!s.created) return;
  Window_SetFullScreen(fullScreen);
  // The resizable style is put back only after full screen has been left.
  if (!fullScreen) Window_SetResizable(s.sizeable);
}

void GR_Window_CentreClient(int width, int height) {
  WindowState& s = W();
  if (!s.created) return;
  HostDisplayMode d;
  if (!Window_GetDesktopMode(&d)) return;
  int cw = 0, ch = 0;
  Window_GetClientSize(&cw, &ch);
  // The expected size is set only when a resize is really made. Otherwise no message would use it
  // up, and a later resize by the user to that size would be ignored.
  if (cw != width || ch != height) {
    // Both values are stored before the resize, because its message may be handled while the call
    // is still running.
    s.expectedWidth = width;
    s.expectedHeight = height;
    Window_SetClientSize(width, height);
  }
  int left, top, right, bottom;
  Window_GetBorders(&left, &top, &right, &bottom);
  int x = (d.width - width) / 2, y = (d.height - height) / 2;
  s.outerWidth = width + left + right;
  s.outerHeight = height + top + bottom;
  // Unlike GR_Window_Center, this centres the client area and then steps back by the borders. An
  // 800 x 600 client on a 1920 x 1080 desktop starts at (560, 240); with a left border of 8 and a
  // top border of 30 the frame goes to (552, 210).
  Window_SetPosition(x - left, y - top);
}

void GR_Window_SetSharedFullScreen(bool on) { W().shared[0] = on ? 1 : 0; }
bool GR_Window_HasFocus() { return W().shared[1] != 0; }

void GR_Window_SetAppSurface(bool inUse, int width, int height) {
  WindowState& s = W();
  s.appSurfaceInUse = inUse;
  s.appSurfaceWidth = width;
  s.appSurfaceHeight = height;
}

void GR_Window_GetAppSurfaceSize(int* width, int* height) {
  const WindowState& s = W();
  // The surface's own size comes first, then the back buffer's, and the client size is used when
  // the back buffer has none yet.
  if (s.appSurfaceInUse && s.appSurfaceWidth > 0 && s.appSurfaceHeight > 0) {
    *width = s.appSurfaceWidth;
    *height = s.appSurfaceHeight;
    return;
  }
  *width = GR_D3D_GetBackBufferWidth();
  *height = GR_D3D_GetBackBufferHeight();
  if (*width <= 0 || *height <= 0) {
    *width = s.clientWidth;
    *height = s.clientHeight;
  }
}

int GR_Display_GetWidth() {
  HostDisplayMode d;
  return Window_GetDesktopMode(&d) ? d.width : 0;
}

int GR_Display_GetHeight() {
  HostDisplayMode d;
  return Window_GetDesktopMode(&d) ? d.height : 0;
}

int GR_Display_GetFrequency() {
  HostDisplayMode d;
  // An unreadable mode gives -1 here and for the colour depth, but 0 for the width and height.
  return Window_GetDesktopMode(&d) ? d.refreshRate : -1;
}

int GR_Display_GetColourDepth() {
  HostDisplayMode d;
  return Window_GetDesktopMode(&d) ? d.bitsPerPixel : -1;
}

bool GR_Display_SetAll(int width, int height, int frequency, int depth) {
  // Values of 0 or less are passed on as 0. The single-value setters below count on this for the
  // parts they do not set.
  HostDisplayMode m{width > 0 ? width : 0, height > 0 ? height : 0, depth > 0 ? depth : 0, frequency > 0 ? frequency : 0};
  return Window_ChangeDisplayMode(m, true);
}

bool GR_Display_TestAll(int width, int height, int frequency, int depth) {
  HostDisplayMode m{width > 0 ? width : 0, height > 0 ? height : 0, depth > 0 ? depth : 0, frequency > 0 ? frequency : 0};
  // The final argument is all that separates this test from GR_Display_SetAll, so both must fill
  // in the mode in the same way.
  return Window_ChangeDisplayMode(m, false);
}

bool GR_Display_SetSize(int width, int height) { return GR_Display_SetAll(width, height, 0, 0); }
bool GR_Display_SetFrequency(int frequency) { return GR_Display_SetAll(0, 0, frequency, 0); }
bool GR_Display_SetColourDepth(int depth) { return GR_Display_SetAll(0, 0, 0, depth); }

void GR_Display_MouseSet(int x, int y) {
  if (W().shared[1]) Window_WarpMouseGlobal(x, y);
}

void GR_Display_SetAntialias(int level) {
  // Other levels, such as 3 or 32, switch multisampling off instead of being rounded to a near
  // one.
  bool valid = level == 2 || level == 4 || level == 8 || level == 16;
  GR_D3D_SetWantedMultisample(valid ? level : 0);
}

void GR_Display_SetVSync(bool on) { GR_D3D_SetVSync(on); }

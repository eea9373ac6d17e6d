/*
 * Owns the program's single SDL window and turns SDL's events into host events. All state sits in
 * one function-local object with no locking. Polling hands out a pending quit first, then queued
 * events, and reads SDL only when the queue is empty; each SDL event is offered to the registered
 * sinks before it is translated. Calls that need a window do nothing or report zero or false
 * without one, while the display mode queries start video themselves. A chosen display mode is
 * only stored until full screen is next switched on.
 */
#include "Host/Window/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "Host/Window/StopSignal.h"
#include "Host/Window/Window_Internal.h"

namespace {

// Lives as long as the process, so the title, queue, sinks and cursors outlast any one window.
struct WindowState {
  SDL_Window* window = nullptr;
  bool videoUp = false;
  bool quitPending = false;
  std::string title;
  // Holds both events pushed by the program and translated SDL events, in the order they are to be
  // delivered.
  std::deque<HostEvent> pushed;
  std::vector<WindowEventSink> sinks;
  HostCursor cursor = HostCursor::Arrow;
  // Indexed by HostCursor value and filled on first use. The size must agree with the table in
  // systemCursor and the bound in Window_SetCursor.
  SDL_Cursor* cursors[15] = {};
  // True only when the stored mode differs in size from the desktop; otherwise full screen uses
  // the desktop's own mode.
  bool fullScreenModeSet = false;
  SDL_DisplayMode fullScreenMode{};
};

WindowState& state() {
  static WindowState s;
  return s;
}

// Windows virtual-key codes of the keys that are not letters or digits.
int32_t virtualKey(SDL_Scancode sc) {
  // SDL numbers F1 to F12 consecutively, so an offset is enough: F5 gives 112 + 4 = 116. F13 to
  // F24 form a separate run in SDL, though the virtual-key codes carry straight on.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 124 + (sc - SDL_SCANCODE_F13);
  // Keypad 7 gives 97 + 6 = 103. SDL places keypad 0 after 9 while its code, 96, comes before 1,
  // so it has its own case below.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 16;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 17;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 18;
    case SDL_SCANCODE_PAUSE: return 19;
    case SDL_SCANCODE_CAPSLOCK: return 20;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_SPACE: return 32;
    case SDL_SCANCODE_PAGEUP: return 33;
    case SDL_SCANCODE_PAGEDOWN: return 34;
    case SDL_SCANCODE_END: return 35;
    case SDL_SCANCODE_HOME: return 36;
    case SDL_SCANCODE_LEFT: return 37;
    case SDL_SCANCODE_UP: return 38;
    case SDL_SCANCODE_RIGHT: return 39;
    case SDL_SCANCODE_DOWN: return 40;
    case SDL_SCANCODE_PRINTSCREEN: return 44;
    case SDL_SCANCODE_INSERT: return 45;
    case SDL_SCANCODE_DELETE: return 46;
    case SDL_SCANCODE_LGUI: return 91;
    case SDL_SCANCODE_RGUI: return 92;
    case SDL_SCANCODE_APPLICATION: return 93;
    case SDL_SCANCODE_KP_0: return 96;
    case SDL_SCANCODE_KP_MULTIPLY: return 106;
    case SDL_SCANCODE_KP_PLUS: return 107;
    case SDL_SCANCODE_KP_MINUS: return 109;
    case SDL_SCANCODE_KP_PERIOD: return 110;
    case SDL_SCANCODE_KP_DIVIDE: return 111;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
    case SDL_SCANCODE_SCROLLLOCK: return 145;
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;
    // Zero means no code, and translate drops such a key.
    default: return 0;
  }
}

// Letters and digits follow the keyboard layout (the key that types 'a' is 'A'); the rest their position.
int32_t virtualKeyOf(const SDL_Keysym& k) {
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return 'A' + (k.sym - SDLK_a);
  if (k.sym >= SDLK_0 && k.sym <= SDLK_9) return '0' + (k.sym - SDLK_0);
  return virtualKey(k.scancode);
}

// Separates keys that share a virtual-key code: both Ctrl keys give 17 and both Enter keys give
// 13, but only the right Ctrl and the keypad Enter are extended.
bool extendedKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT: case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_APPLICATION:
      return true;
    default:
      return false;
  }
}

// Both Shift keys give code 16 and neither is extended, so the scan code is what tells left from
// right. Keys outside Shift, Ctrl and Alt report 0.
int32_t scanCodeOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    default: return 0;
  }
}

// Samples the keyboard and mouse state at the moment of translation; the SDL event itself is not
// consulted.
uint32_t modifiersNow() {
  SDL_Keymod m = SDL_GetModState();
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  uint32_t out = 0;
  if (m & KMOD_SHIFT) out |= HostMod::Shift;
  if (m & KMOD_ALT) out |= HostMod::Alt;
  if (m & KMOD_CTRL) out |= HostMod::Control;
  if (buttons & SDL_BUTTON_LMASK) out |= HostMod::LeftButton;
  if (buttons & SDL_BUTTON_RMASK) out |= HostMod::RightButton;
  if (buttons & SDL_BUTTON_MMASK) out |= HostMod::MiddleButton;
  return out;
}

// Other buttons, such as the side buttons, give 0, and translate drops them.
int32_t buttonOf(Uint8 b) {
  return b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : b == SDL_BUTTON_MIDDLE ? 3 : 0;
}

// Decodes the first code point of UTF-8 text; returns the bytes used (0 at the end).
int decodeUtf8(const char* s, uint32_t* out) {
  // Each continuation byte is tested for zero before the next is looked at, so a sequence cut
  // short by the terminator is never read past its end.
  auto u = [&](int i) { return static_cast<unsigned char>(s[i]); };
  if (!u(0)) return 0;
  if (u(0) < 0x80) { *out = u(0); return 1; }
  // For example C3 A9 gives (3 << 6) | 0x29 = 0xE9, the letter é.
  if ((u(0) & 0xE0) == 0xC0 && u(1)) { *out = ((u(0) & 0x1F) << 6) | (u(1) & 0x3F); return 2; }
  if ((u(0) & 0xF0) == 0xE0 && u(1) && u(2)) {
    *out = ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
    return 3;
  }
  if ((u(0) & 0xF8) == 0xF0 && u(1) && u(2) && u(3)) {
    *out = ((u(0) & 0x07) << 18) | ((u(1) & 0x3F) << 12) | ((u(2) & 0x3F) << 6) | (u(3) & 0x3F);
    return 4;
  }
  *out = 0xFFFD;
  // A byte that starts no complete sequence becomes the replacement character and uses one byte,
  // so the caller's loop still moves forward.
  return 1;
}

// Turns one SDL event into host events (text input may give several characters).
void translate(const SDL_Event& e, std::deque<HostEvent>& out) {
  // Cases that break push this event at the end; cases that return push nothing more, which is how
  // unwanted events are dropped.
  HostEvent h;
  switch (e.type) {
    case SDL_QUIT:
      h.kind = HostEventKind::Quit;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: h.kind = HostEventKind::Close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: h.kind = HostEventKind::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: h.kind = HostEventKind::FocusLost; break;
        case SDL_WINDOWEVENT_MINIMIZED: h.kind = HostEventKind::Minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED: h.kind = HostEventKind::Maximized; break;
        case SDL_WINDOWEVENT_RESTORED: h.kind = HostEventKind::Restored; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: h.kind = HostEventKind::Resized; break;
        case SDL_WINDOWEVENT_MOVED: h.kind = HostEventKind::Moved; break;
        default: return;
      }
      // SDL puts the new width and height here for a size change, and the new x and y for a move.
      h.a = e.window.data1;
      h.b = e.window.data2;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      h.kind = e.type == SDL_KEYDOWN ? HostEventKind::KeyDown : HostEventKind::KeyUp;
      h.key = virtualKeyOf(e.key.keysym);
      if (h.key == 0) return;
      h.scanCode = scanCodeOf(e.key.keysym.scancode);
      h.extended = extendedKey(e.key.keysym.scancode);
      h.repeat = e.key.repeat != 0;
      h.modifiers = modifiersNow();
      break;
    case SDL_TEXTINPUT: {
      const char* p = e.text.text;
      uint32_t cp = 0;
      // One SDL text event can carry several characters, so "abc" queues three Char events. Zero
      // bytes used marks the end of the text.
      while (int n = decodeUtf8(p, &cp)) {
        HostEvent c;
        c.kind = HostEventKind::Char;
        c.character = cp;
        out.push_back(c);
        p += n;
      }
      // The characters are already queued; breaking instead would add an extra, empty host event.
      return;
    }
    case SDL_MOUSEMOTION:
      h.kind = HostEventKind::MouseMove;
      h.x = e.motion.x;
      h.y = e.motion.y;
      h.modifiers = modifiersNow();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      h.kind = e.type == SDL_MOUSEBUTTONDOWN ? HostEventKind::MouseDown : HostEventKind::MouseUp;
      h.button = buttonOf(e.button.button);
      if (h.button == 0) return;
      h.x = e.button.x;
      h.y = e.button.y;
      h.modifiers = modifiersNow();
      break;
    case SDL_MOUSEWHEEL: {
      h.kind = HostEventKind::Wheel;
      // With flipped (natural) scrolling SDL reports the opposite sign, so negating it gives the
      // same direction in either setting.
      int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      // Windows counts 120 units to a wheel notch, so two notches up give 240.
      h.wheel = notches * 120;
      // The pointer position is asked for separately, as it stands now, and not taken from the
      // wheel event.
      SDL_GetMouseState(&h.x, &h.y);
      h.modifiers = modifiersNow();
      break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED: h.kind = HostEventKind::DeviceAdded; break;
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMOVED: h.kind = HostEventKind::DeviceRemoved; break;
    default: return;
  }
  out.push_back(h);
}

// Sinks are asked in the order they were added, and the first to return true keeps the event from
// the later ones and from translation. The loop walks the live list, so a sink must not add or
// remove sinks during its call.
bool takenBySink(const WindowState& s, const SDL_Event& e) {
  for (WindowEventSink sink : s.sinks)
    if (sink(e)) return true;
  return false;
}

// The order follows the HostCursor values, and entries without a closer SDL shape use the arrow.
// The index is not checked here; Window_SetCursor keeps it within 0 to 14.
SDL_SystemCursor systemCursor(int i) {
  static const SDL_SystemCursor kTable[15] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
      SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
      SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZEALL};
  return kTable[i];
}

}  // namespace

bool Window_StartVideo() {
  WindowState& s = state();
  if (!s.videoUp) {
    // A failure leaves videoUp false, so a later call tries again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s.videoUp = true;
    // Must follow SDL's start-up: the installer saves the handlers it finds, SDL's among them, and
    // goes on calling them.
    StopSignal_Install();
    // The GL library stays loaded for the process: windows come and go with restarts and tests, and a
    // driver unloaded at each one would cost its start-up again.
    SDL_GL_LoadLibrary(nullptr);
  }
  return true;
}

SDL_Window* Window_SdlWindow() { return state().window; }

bool Window_Create(int width, int height, const char* title, bool resizable, bool fullScreen, bool hidden) {
  WindowState& s = state();
  // With a window already open the arguments are ignored, title and size included.
  if (s.window) return true;
  if (!Window_StartVideo()) return false;
  s.title = title ? title : "";
  Uint32 flags = SDL_WINDOW_OPENGL | (resizable ? SDL_WINDOW_RESIZABLE : 0) |
                 (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) | (hidden ? SDL_WINDOW_HIDDEN : 0);
  // Sizes of zero or less become 1.
  s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              width > 0 ? width : 1, height > 0 ? height : 1, flags);
  // SDL sends text input events, the source of Char events, only while text input is started.
  if (s.window) SDL_StartTextInput();
  return s.window != nullptr;
}

void Window_Destroy() {
  WindowState& s = state();
  if (s.window) SDL_DestroyWindow(s.window);
  // Cleared so that later calls see no window and Window_Create can make a new one.
  s.window = nullptr;
  // The video subsystem stays up for a restart cycle; unloading its drivers would hide what they keep.
}

bool Window_Exists() { return state().window != nullptr; }

void Window_SetTitle(const char* title) {
  WindowState& s = state();
  s.title = title ? title : "";
  if (s.window) SDL_SetWindowTitle(s.window, s.title.c_str());
}

// The pointer refers to the stored title, so it holds only until the title is next set or a window
// is created.
const char* Window_GetTitle() { return state().title.c_str(); }

// Returns at most one event per call, and false once nothing is waiting. Pushed events are
// delivered even before video is up.
bool Window_PollEvent(HostEvent* event) {
  WindowState& s = state();
  *event = HostEvent{};
  if (StopSignal_Take()) s.quitPending = true;
  if (s.quitPending) {
    // Quit is a flag and not a queue entry, so several requests before a poll give a single Quit
    // event, ahead of all queued ones.
    s.quitPending = false;
    event->kind = HostEventKind::Quit;
    return true;
  }
  // SDL is left alone while anything is queued, so pushed events come before input still waiting
  // in SDL.
  if (s.pushed.empty() && s.videoUp) {
    SDL_Event e;
    // Keeps reading until an event yields something: those taken by a sink or ignored by translate
    // leave the queue empty and must not be mistaken for the end of input.
    while (s.pushed.empty() && SDL_PollEvent(&e))
      if (!takenBySink(s, e)) translate(e, s.pushed);
  }
  if (s.pushed.empty()) return false;
  *event = s.pushed.front();
  s.pushed.pop_front();
  return true;
}

void Window_PostQuit() { state().quitPending = true; }

void Window_AddEventSink(WindowEventSink sink) {
  std::vector<WindowEventSink>& sinks = state().sinks;
  // Null and repeated sinks are ignored, so each sink sees an event once and a single removal is
  // enough.
  if (sink && std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

void Window_RemoveEventSink(WindowEventSink sink) {
  std::vector<WindowEventSink>& sinks = state().sinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Window_PushEvent(const HostEvent& event) { state().pushed.push_back(event); }

void Window_Show() {
  if (SDL_Window* w = state().window) SDL_ShowWindow(w);
}

void Window_Raise() {
  if (SDL_Window* w = state().window) {
    // Raising has no use on a hidden window, so it is shown first.
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
  }
}

namespace {
// Without a window every flag reads as unset, so all four queries below answer false.
bool hasFlag(Uint32 flag) {
  SDL_Window* w = state().window;
  return w && (SDL_GetWindowFlags(w) & flag) != 0;
}
}  // namespace

bool Window_IsShown() { return hasFlag(SDL_WINDOW_SHOWN); }
bool Window_IsMinimized() { return hasFlag(SDL_WINDOW_MINIMIZED); }
bool Window_IsMaximized() { return hasFlag(SDL_WINDOW_MAXIMIZED); }
bool Window_HasFocus() { return hasFlag(SDL_WINDOW_INPUT_FOCUS); }

// Gives the corner of the outer frame, whereas SDL reports that of the client area. With the
// client area at (108, 130) and borders of 8 and 30, the result is (100, 100).
void Window_GetPosition(int* x, int* y) {
  *x = *y = 0;
  SDL_Window* w = state().window;
  if (!w) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  SDL_GetWindowPosition(w, x, y);
  Window_GetBorders(&left, &top, &right, &bottom);
  *x -= left;
  *y -= top;
}

void Window_SetPosition(int x, int y) {
  SDL_Window* w = state().window;
  if (!w) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  Window_GetBorders(&left, &top, &right, &bottom);
  // The inverse of Window_GetPosition: adding the borders back lets a position that was read be
  // set again without the window drifting.
  SDL_SetWindowPosition(w, x + left, y + top);
}

void Window_GetClientSize(int* width, int* height) {
  *width = *height = 0;
  if (SDL_Window* w = state().window) SDL_GetWindowSize(w, width, height);
}

void Window_SetClientSize(int width, int height) {
  if (SDL_Window* w = state().window) SDL_SetWindowSize(w, width > 0 ? width : 1, height > 0 ? height : 1);
}

void Window_GetBorders(int* left, int* top, int* right, int* bottom) {
  *left = *top = *right = *bottom = 0;
  // SDL takes the borders as top, left, bottom, right, unlike this function's own order.
  if (SDL_Window* w = state().window) SDL_GetWindowBordersSize(w, top, left, bottom, right);
}

void Window_SetResizable(bool resizable) {
  if (SDL_Window* w = state().window) SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
}

void Window_SetBordered(bool bordered) {
  if (SDL_Window* w = state().window) SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
}

// Leaving full screen passes flag 0, which returns to a normal window.
void Window_SetFullScreen(bool fullScreen) {
  WindowState& s = state();
  if (!s.window) return;
  Uint32 flag = 0;
  if (fullScreen) {
    flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A real mode switch is used only if a differing mode was stored and SDL accepts it; otherwise
    // the window covers the desktop at its present resolution.
    if (s.fullScreenModeSet && SDL_SetWindowDisplayMode(s.window, &s.fullScreenMode) == 0)
      flag = SDL_WINDOW_FULLSCREEN;
  }
  SDL_SetWindowFullscreen(s.window, flag);
}

void Window_SetCursor(HostCursor cursor) {
  WindowState& s = state();
  // Remembered before the checks, so Window_GetCursor returns the last request even when it could
  // not be applied.
  s.cursor = cursor;
  int i = static_cast<int>(cursor);
  if (!s.videoUp || i < 0 || i >= 15) return;
  if (cursor == HostCursor::None) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // Made once per shape and kept for reuse. If SDL cannot make it, the cursor shape in use stays.
  if (!s.cursors[i]) s.cursors[i] = SDL_CreateSystemCursor(systemCursor(i));
  if (s.cursors[i]) SDL_SetCursor(s.cursors[i]);
  // Makes the cursor visible again after an earlier HostCursor::None.
  SDL_ShowCursor(SDL_ENABLE);
}

HostCursor Window_GetCursor() { return state().cursor; }

void Window_GetGlobalMouse(int* x, int* y) {
  *x = *y = 0;
  if (state().videoUp) SDL_GetGlobalMouseState(x, y);
}

// Subtracts the client area's corner from the desktop position, so results outside the window,
// even negative ones, are possible. A mouse at (500, 400) over a window at (300, 250) gives (200,
// 150); without a window the desktop position is returned.
void Window_GetMouse(int* x, int* y) {
  *x = *y = 0;
  if (!state().videoUp) return;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (SDL_Window* w = state().window) SDL_GetWindowPosition(w, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
}

void Window_WarpMouse(int clientX, int clientY) {
  if (SDL_Window* w = state().window) SDL_WarpMouseInWindow(w, clientX, clientY);
}

void Window_WarpMouseGlobal(int x, int y) {
  if (state().videoUp) SDL_WarpMouseGlobal(x, y);
}

namespace {
HostDisplayMode hostMode(const SDL_DisplayMode& m) {
  HostDisplayMode h;
  h.width = m.w;
  h.height = m.h;
  // Formats of three or four bytes a pixel count as 32 bits and smaller ones as 16, so RGB565
  // gives 16.
  h.bitsPerPixel = SDL_BYTESPERPIXEL(m.format) >= 3 ? 32 : 16;
  // SDL uses 0 for an unknown refresh rate; 60 stands in for it.
  h.refreshRate = m.refresh_rate > 0 ? m.refresh_rate : 60;
  return h;
}
}  // namespace

bool Window_GetDesktopMode(HostDisplayMode* mode) {
  SDL_DisplayMode m;
  // Display 0 is the only one asked about, here and in the mode list below.
  if (!Window_StartVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  *mode = hostMode(m);
  return true;
}

int Window_DisplayModeCount() {
  if (!Window_StartVideo()) return 0;
  int n = SDL_GetNumDisplayModes(0);
  // SDL reports failure as a negative number, which becomes an empty list.
  return n > 0 ? n : 0;
}

bool Window_GetDisplayMode(int index, HostDisplayMode* mode) {
  SDL_DisplayMode m;
  if (!Window_StartVideo() || SDL_GetDisplayMode(0, index, &m) != 0) return false;
  *mode = hostMode(m);
  return true;
}

// Looks for the first mode that fits; fields of zero or less in the request match anything. With
// apply false it only answers whether such a mode exists. With apply true it stores the mode for
// the next Window_SetFullScreen(true), and the display does not change here.
bool Window_ChangeDisplayMode(const HostDisplayMode& wanted, bool apply) {
  int n = Window_DisplayModeCount();
  HostDisplayMode desktop;
  bool haveDesktop = Window_GetDesktopMode(&desktop);
  // Index -1 stands for the desktop's current mode, tried first so that it wins over listed modes
  // that fit equally well.
  for (int i = -1; i < n; ++i) {
    SDL_DisplayMode m;
    if (i < 0 ? SDL_GetDesktopDisplayMode(0, &m) != 0 : SDL_GetDisplayMode(0, i, &m) != 0) continue;
    // Compared after conversion, so a request built from Window_GetDisplayMode matches despite the
    // rounding of depth and refresh rate.
    HostDisplayMode h = hostMode(m);
    if ((wanted.width > 0 && h.width != wanted.width) || (wanted.height > 0 && h.height != wanted.height) ||
        (wanted.refreshRate > 0 && h.refreshRate != wanted.refreshRate) ||
        (wanted.bitsPerPixel > 0 && h.bitsPerPixel != wanted.bitsPerPixel))
      continue;
    if (apply) {
      WindowState& s = state();
      s.fullScreenMode = m;
      // Only the size decides: on a 1920x1080 desktop, choosing 1920x1080 at another refresh rate
      // still clears the flag, while 1280x720 sets it. If the desktop mode is unknown, any match
      // sets it.
      s.fullScreenModeSet = !(haveDesktop && h.width == desktop.width && h.height == desktop.height);
    }
    return true;
  }
  return false;
}

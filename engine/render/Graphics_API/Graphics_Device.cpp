// The graphics device: creation with its fallback, resets, scene begin and end, present, dialogs,
// the viewport, the screen size, the two-dimensional projection, screen read-back and shut-down.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Bitmap.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/render/Graphics_API/TimingMarks.h"
#include "Host/Window/Window.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

struct DeviceState {
  GraphicsDevice* device = nullptr;
  GR_DeviceFactory factory = nullptr;
  // The parameters of the last creation or reset that succeeded. A reset works on a copy and
  // stores it here only after the device has accepted it.
  GfxPresentParams params;
  bool plainDevice = true;
  // Read by the next reset, which sets it to 0 when the device lacks that sample count or refuses
  // the first attempt.
  int32_t wantedMultisample = 0;
  bool vsync = false;
  uint32_t infoFlags = 0;
  int32_t multisampleSupport = 0;
  int32_t simultaneousTargets = 1;
  int32_t backWidth = 0, backHeight = 0;
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  int32_t projX = 0, projY = 0, projWidth = 0, projHeight = 0, projAngle = 0;
  // Only ever 0 or 1: a second begin inside a scene, or an end without one, returns at once.
  int32_t sceneDepth = 0;
  // True until the window has been shown, which the first present or dialog does; releasing the
  // device sets it again.
  bool showPending = true;
  bool manualClears = false;
  bool adapterWorkaround = false;
  int64_t lastPresent = 0;
  int64_t timingLast = 0, timingAccumulated = 0;
  int32_t framesThisSecond = 0, framesLastSecond = 0;
  float lastFrameSeconds = 0.0f, lastFrameMs = 0.0f;
};

DeviceState& D() {
  static DeviceState s;
  return s;
}

// The modules above that follow the device. A handler may add a client while the list is walked, so the
// walks go by index.
std::vector<SDeviceClient>& clients() {
  static std::vector<SDeviceClient> c;
  return c;
}

void notifyReset() {
  // The size is read again on each pass, so a client added by a handler is reached too. The
  // handler is copied to a local before the call because adding a client can move the vector's
  // storage.
  for (size_t i = 0; i < clients().size(); ++i)
    if (auto reset = clients()[i].reset) reset();
}

void notifyShutdown() {
  for (size_t i = 0; i < clients().size(); ++i)
    if (auto shutdown = clients()[i].shutdown) shutdown();
}

void notifyProjection(float x, float y, float width, float height) {
  for (size_t i = 0; i < clients().size(); ++i)
    if (auto projection = clients()[i].projection) projection(x, y, width, height);
}

// A registered factory replaces the GL device, so it has to be set before the device is created.
GraphicsDevice* makeDevice(const GfxPresentParams& p) {
  GR_DeviceFactory f = D().factory;
  return f ? f(p) : GraphicsDevice_CreateGL(p);
}

// When the desktop mode cannot be read, 640 x 480 stands in, and the callers then limit their
// sizes to that.
void desktopSize(int* w, int* h) {
  HostDisplayMode d;
  if (!Window_GetDesktopMode(&d)) d = HostDisplayMode{640, 480, 32, 60};
  *w = d.width;
  *h = d.height;
}

}  // namespace

GraphicsDevice* GR_D3D_GetDevice() { return D().device; }

void GR_D3D_AddClient(const SDeviceClient& client) { clients().push_back(client); }
void GR_D3D_SetDeviceFactory(GR_DeviceFactory factory) { D().factory = factory; }

// Returns false before any device exists if the colour depth is neither 16 nor 32. If creation
// itself fails, the remaining set-up still runs and the failure is passed on in the result.
bool GR_D3D_Init(int width, int height, uint32_t infoFlags) {
  DeviceState& s = D();
  int dw, dh;
  desktopSize(&dw, &dh);
  s.screenWidth = width < dw ? width : dw;
  s.screenHeight = height < dh ? height : dh;
  int depth = GR_Display_GetColourDepth();
  if (depth != 16 && depth != 32) {
    MessageBoxUTF8("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                   "your display properties and run again.");
    return false;
  }
  bool ok = GR_D3D_CreateDevice(s.screenWidth, s.screenHeight, infoFlags);
  SMatrix identity;
  Matrix_BuildIdentity(&identity);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, identity);
  GR_D3D_ApplySettings();
  Graphics::Clear(0, 1.0f, 0, 7);
  if (s.device) {
    GR_Batch_Flush();
    GR_D3D_SetViewport(0, 0, s.backWidth, s.backHeight);
  }
  GR_D3D_SetProjection(0, 0, s.backWidth, s.backHeight, 0);
  GR_D3D_InitFrameTiming();
  return ok;
}

// Bits read from flags: 0x01 full screen, 0x02 vsync, 0x04 software vertex processing, 0x08 header
// interpolation, 0x10 keep aspect. So 0x13 asks for full screen with vsync and a kept aspect. In
// full screen the passed size is replaced by the desktop's. False is returned only when the
// desktop mode cannot be read.
bool GR_D3D_CreateDevice(int width, int height, uint32_t flags) {
  DeviceState& s = D();
  RunSettings& run = Runner_Settings();
  s.infoFlags = flags;
  s.vsync = (flags & 0x02) != 0;
  GR_Texture_SetHeaderInterpolation((flags & 0x08) != 0);
  bool software = (flags & 0x04) || run.softwareVertexProcessing;
  GR_Window_SetKeepAspect((flags & 0x10) != 0);
  LogConsole->Output("Create D3D9 interface\n");
  s.plainDevice = true;
  LogConsole->Output("Enumerate Adapters\n");
  s.manualClears = s.adapterWorkaround = run.manualClearWorkaround != 0;
  if (flags & 0x01) desktopSize(&width, &height);
  LogConsole->Output("Selected Resolution: %dx%d\n", width, height);
  LogConsole->Output("Get Current Desktop Display Mode\n");
  HostDisplayMode desktop;
  if (!Window_GetDesktopMode(&desktop)) {
    GR_D3D_ShowMessage("Failed to retrieve display mode.");
    return false;
  }
  LogConsole->Output("Prepare to create device\n");
  GfxPresentParams p;
  p.width = width;
  p.height = height;
  p.windowed = !(flags & 0x01);
  p.vsync = s.vsync;
  p.depthFormat = GfxFormat::D24S8;
  p.softwareVertexProcessing = software;
  s.wantedMultisample = 0;
  GR_Window_SetFullScreen((flags & 0x01) != 0);
  GR_Window_SetResetPending(false);
  // Here and for the pending size, -1 stands for no size.
  GR_Window_SetSavedWindowedSize(-1, -1);
  GR_Window_SetSharedFullScreen((flags & 0x01) != 0);
  LogConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                     software ? "Software vertex processing" : "Hardware vertex processing");
  s.device = makeDevice(p);
  // The second attempt asks for less: a 16-bit depth buffer without stencil, and software vertex
  // processing. If that fails too the process ends, so the code below can rely on a device.
  if (!s.device) {
    p.depthFormat = GfxFormat::D16;
    p.softwareVertexProcessing = true;
    LogConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    s.device = makeDevice(p);
    if (!s.device) {
      GR_D3D_ShowMessage("Failed to create Direct3D Screen requirements and that your drivers are up-to-date. If "
                         "your graphics card has little memory, try switching your computer to a lower resolution.");
      std::exit(-1);
    }
  }
  // Stored after the fallback, so later resets start from the depth format that really worked.
  s.params = p;
  Textures_SetDevice(s.device);
  GR_D3D_CheckIntelAdapter();
  LogConsole->Output("Creating screen render target\n");
  s.backWidth = width;
  s.backHeight = height;
  LogConsole->Output("Get Device Caps\n");
  const GfxCaps& caps = s.device->Caps();
  // Each supported sample count is its own bit, so 2, 4 and 8 samples give 14 and a reset can test
  // a wanted count with a single AND.
  s.multisampleSupport = static_cast<int32_t>(caps.multisampleSupport & (2 | 4 | 8 | 16));
  GR_Display_SetAA(s.multisampleSupport);
  s.simultaneousTargets = caps.simultaneousRenderTargets < 4 ? caps.simultaneousRenderTargets : 4;
  GR_Window_SetPendingSize(-1, -1);
  LogConsole->Output("Graphics initialisation end...\n");
  return true;
}

// Reads the adapter description, so it has to run after the device is created. It only ever
// switches the two flags on; a value already set from the run settings stays.
void GR_D3D_CheckIntelAdapter() {
  DeviceState& s = D();
  if (Runner_Settings().noAdapterWorkarounds || !s.device) return;
  std::string d = s.device->Caps().description;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (d.find("intel") != std::string::npos) {
    s.manualClears = s.adapterWorkaround = true;
    LogConsole->Output("Switching to manual clears\n");
  }
}

// Every reset, from a frame or before a dialog, first lets the clients free what it invalidates (the
// surfaces).
bool Graphics::Reset() {
  DeviceState& s = D();
  notifyReset();
  int sw, sh;
  GR_Window_GetSavedWindowedSize(&sw, &sh);
  // On the way back to a window, the saved size becomes the pending size and is then forgotten, so
  // it is used for one reset only.
  if (!GR_Window_GetFullScreen() && sw >= 0) {
    GR_Window_SetPendingSize(sw, sh);
    GR_Window_SetSavedWindowedSize(-1, -1);
  }
  LogConsole->Output("--Reset Begin\n");
  LogConsole->Output("Restore Target\n");
  if (!s.device) return false;
  LogConsole->Output("Check Display Mode\n");
  HostDisplayMode desktop;
  if (!Window_GetDesktopMode(&desktop)) return false;
  // With support 6 (2 and 4 samples) a wanted count of 8 is dropped here, before the device sees
  // it.
  if (s.wantedMultisample && !(s.multisampleSupport & s.wantedMultisample)) s.wantedMultisample = 0;
  LogConsole->Output("Free Screen Texture\n");
  LogConsole->Output("Toggle Fullscreen/windowed mode settings\n");
  int pw, ph;
  GR_Window_GetPendingSize(&pw, &ph);
  bool pending = pw >= 0 && ph >= 0;
  int w = pending ? pw : s.backWidth, h = pending ? ph : s.backHeight;
  GfxPresentParams p = s.params;
  p.vsync = s.vsync;
  bool full = GR_Window_GetFullScreen();
  if (!full) {
    p.windowed = true;
    GR_Window_ApplyStyle(false);
    GR_Window_SetSharedFullScreen(false);
    // In a window a pending size wins. Without one the recorded windowed size is used and the
    // client area is set to match it.
    if (pending) {
      p.width = w;
      p.height = h;
    } else {
      p.width = GR_Window_GetWindowedWidth();
      p.height = GR_Window_GetWindowedHeight();
      GR_Window_SetClientSize(p.width, p.height);
    }
  } else {
    GR_Window_SetSharedFullScreen(true);
    p.windowed = false;
    GR_Window_ApplyStyle(true);
    p.width = desktop.width;
    p.height = desktop.height;
  }
  s.backWidth = p.width;
  s.backHeight = p.height;
  p.multisample = s.wantedMultisample;
  LogConsole->Output("Execute Reset()\n");
  // A refused reset is tried once more without multisampling. If that fails too, the function
  // returns with the stored parameters unchanged and any pending size still pending, so a later
  // reset can use it.
  if (!s.device->Reset(p)) {
    LogConsole->Output("Reset() Failed: %X\n", 0x88760868u);
    s.wantedMultisample = 0;
    p.multisample = 0;
    LogConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
    if (!s.device->Reset(p)) return false;
  }
  s.params = p;
  if (pending) {
    s.backWidth = w;
    s.backHeight = h;
    GR_D3D_SetScreenSize(w, h);
  }
  if (!full) {
    LogConsole->Output("WindowedMode: Setup window prefs\n");
    if (pending) GR_Window_SetWindowedSize(w, h);
    int ww = GR_Window_GetWindowedWidth(), wh = GR_Window_GetWindowedHeight();
    GR_Window_SetClientSize(ww, wh);
    s.backWidth = ww;
    s.backHeight = wh;
    // A window marked as user-sized is not centred and does not change the screen size here. The
    // mark is cleared below, so it holds for one reset.
    if (!GR_Window_UserSized()) {
      GR_Window_CentreClient(ww, wh);
      GR_D3D_SetScreenSize(ww, wh);
    }
    GR_Window_SetUserSized(false);
  } else if (pending) {
    // In full screen the pending size is remembered as the windowed size, for the return to a
    // window.
    GR_Window_SetWindowedSize(w, h);
  }
  Graphics::Clear(0, 1.0f, 0, 7);
  GR_Window_SetPendingSize(-1, -1);
  LogConsole->Output("--Reset End\n");
  GR_D3D_ApplySettings();
  return true;
}

bool GR_D3D_ResetDisplay() {
  LogConsole->Output("Free all surfaces\n");
  LogConsole->Output("Graphics::Reset()\n");
  if (!Graphics::Reset()) return false;
  LogConsole->Output("Graphics::Clear()\n");
  Graphics::Clear(0, 1.0f, 0, 7);
  LogConsole->Output("D3D Settings Init\n");
  GR_D3D_ApplySettings();
  return true;
}

bool GR_D3D_StartFrame() {
  if (!D().device) return false;
  ProfilerSection section(kSectionFrameStart);
  GR_D3D_BeginScene();
  return true;
}

// The result says only that there is a device; the outcome of the present is not passed on. The
// time spent in the present, including showing the window the first time, is kept in microseconds.
bool GR_D3D_EndFrame(bool present) {
  ProfilerSection section(kSectionFrameEnd);
  DeviceState& s = D();
  if (!s.device) return false;
  GR_D3D_EndScene();
  if (present) {
    int64_t start = Timing_Microseconds();
    GR_D3D_Present();
    s.lastPresent = Timing_Microseconds() - start;
  }
  return true;
}

void GR_D3D_BeginScene() {
  DeviceState& s = D();
  if (!s.device || s.sceneDepth != 0) return;
  GfxCooperative level = s.device->TestCooperativeLevel();
  // The reset has to come before the device's BeginScene, and while sceneDepth is still 0.
  if (level == GfxCooperative::NotReset || (level == GfxCooperative::Lost && !s.plainDevice)) GR_D3D_ResetDisplay();
  s.device->BeginScene();
  Textures_PopAllRenderTargets();
  GR_Window_ReadClientSize();
  s.sceneDepth = 1;
  TimingMark_Reset();
}

// The order matters: the batch is drawn, the overlay adds its own drawing, and the batch is
// flushed again so that the overlay's vertices are drawn before the batch closes its frame and the
// device ends the scene.
void GR_D3D_EndScene() {
  DeviceState& s = D();
  if (!s.device || s.sceneDepth != 1) return;
  GR_Batch_Flush();
  if (Render_Hooks().overlayEndFrame) Render_Hooks().overlayEndFrame();
  GR_D3D_UpdateFrameTiming();
  s.sceneDepth = 0;
  GR_Batch_Flush();
  GR_Batch_Flush();
  GR_Batch_EndFrame();
  s.device->EndScene();
  Textures_PopAllRenderTargets();
}

bool GR_D3D_Present() {
  DeviceState& s = D();
  GR_D3D_ShowPendingWindow();
  return s.device && s.device->Present();
}

// Returns true only for the call that really shows the window; later calls do nothing until the
// device has been released.
bool GR_D3D_ShowPendingWindow() {
  DeviceState& s = D();
  if (!s.showPending) return false;
  Window_Show();
  ProcessMessages();
  s.showPending = false;
  return true;
}

// Does no more than show the window unless the program is in full screen. An open scene is ended
// before the reset, which draws what is batched, and begun again afterwards. That early end also
// counts as a frame in the frame timing.
void GR_D3D_PrepareForDialog() {
  DeviceState& s = D();
  GR_D3D_ShowPendingWindow();
  if (!GR_Window_GetFullScreen()) return;
  GR_Window_SetFullScreen(false);
  GR_Window_SetResetPending(false);
  bool ended = s.sceneDepth > 0;
  if (ended) GR_D3D_EndScene();
  Graphics::Reset();
  if (ended) GR_D3D_BeginScene();
}

bool GR_D3D_ShadersSupported() {
  GraphicsDevice* d = D().device;
  if (!d) return false;
  const GfxCaps& c = d->Caps();
  // The low 16 bits hold the version as major and minor bytes, so 0x200 is 2.0. The mask drops the
  // shader-type bits above them: 0xFFFE0300 is compared as 0x300 and passes.
  return (c.vertexShaderVersion & 0xFFFF) >= 0x200 && (c.pixelShaderVersion & 0xFFFF) >= 0x200;
}

void GR_D3D_GetScreenSize(int* width, int* height) {
  *width = D().screenWidth;
  *height = D().screenHeight;
}

void GR_D3D_SetScreenSize(int width, int height) {
  DeviceState& s = D();
  int dw, dh;
  desktopSize(&dw, &dh);
  if (width > dw) width = dw;
  if (height > dh) height = dh;
  // An unchanged size returns here and leaves the viewport and projection as the caller last set
  // them; a changed size replaces both with the full screen rectangle.
  if (width == s.screenWidth && height == s.screenHeight) return;
  s.screenWidth = width;
  s.screenHeight = height;
  if (!s.device) return;
  GR_Batch_Flush();
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetProjection(0, 0, width, height, 0);
}

// The rectangle is recorded also without a device, so that the surface stack can save and restore it.
void GR_D3D_SetViewport(int x, int y, int width, int height) {
  DeviceState& s = D();
  // Vertices already batched belong to the old viewport, so they are drawn before it changes.
  if (s.device) GR_Batch_Flush();
  s.viewX = x;
  s.viewY = y;
  s.viewWidth = width;
  s.viewHeight = height;
  if (s.device) s.device->SetViewport(GfxViewport{x, y, width, height, 0.0f, 1.0f});
}

void GR_D3D_GetViewport(int* x, int* y, int* width, int* height) {
  const DeviceState& s = D();
  *x = s.viewX;
  *y = s.viewY;
  *width = s.viewWidth;
  *height = s.viewHeight;
}

// Records the rectangle, tells the clients, then builds a view that looks at the rectangle's
// centre and a projection that fits it. The clients are therefore told before the new matrices are
// set.
void GR_D3D_SetProjection(int x, int y, int w, int h, int angle) {
  DeviceState& s = D();
  s.projX = x;
  s.projY = y;
  s.projWidth = w;
  s.projHeight = h;
  s.projAngle = angle;
  notifyProjection(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
  float cx = static_cast<float>(x) + static_cast<float>(w) * 0.5f;
  float cy = static_cast<float>(y) + static_cast<float>(h) * 0.5f;
  // Degrees to radians with the sign turned. Angle 0 gives up = (0, 1, 0); angle 90 gives about
  // (-1, 0, 0).
  float a = static_cast<float>(angle) * -0.017453292f;
  SVector3 up{std::sin(a), std::cos(a), 0.0f};
  SVector3 target{cx, cy, 0.0f};
  SMatrix view, projection;
  bool perspective = GR_D3D_Get3DMode() && GR_D3D_GetPerspective();
  if (perspective) {
    // The eye stands w away from the z = 0 plane. The near plane is 1 wide at distance 1, so at
    // distance w the view is w wide: for 640 x 480 it is 1 x 0.75 at the near plane and 640 x 480
    // at z = 0.
    Matrix_BuildLookAt(&view, SVector3{cx, cy, static_cast<float>(-w)}, target, up);
    Matrix_BuildPerspective(&projection, 1.0f, static_cast<float>(h) / static_cast<float>(w), 1.0f, 32000.0f);
  } else {
    Matrix_BuildLookAt(&view, SVector3{cx, cy, -16000.0f}, target, up);
    // The negative height turns the y axis over, so y grows down the screen. With the eye at
    // -16000 and planes at 1 and 32000, z from -15999 to 16000 is visible.
    Matrix_BuildOrtho(&projection, static_cast<float>(w), static_cast<float>(-h), 1.0f, 32000.0f);
  }
  GR_D3D_SetProjectionRecord(1.0f, 32000.0f, !perspective);
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
}

void GR_D3D_GetProjectionRect(int* x, int* y, int* width, int* height, int* angle) {
  const DeviceState& s = D();
  *x = s.projX;
  *y = s.projY;
  *width = s.projWidth;
  *height = s.projHeight;
  *angle = s.projAngle;
}

// The grab is clipped to the viewport's own extent, wherever the viewport lies.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h) {
  const DeviceState& s = D();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // With a viewport from 0 to 640, a grab of 100 at x = 600 is cut to 40. A rectangle with nothing
  // left gives null.
  if (x + w > s.viewX + s.viewWidth) w = s.viewX + s.viewWidth - x;
  if (y + h > s.viewY + s.viewHeight) h = s.viewY + s.viewHeight - y;
  if (w < 1 || h < 1) return nullptr;
  TBitmap* bitmap = TBitmap_Create(w, h, 0);
  // Without a device the bitmap is returned as created, with no pixels read into it.
  if (!bitmap || !s.device) return bitmap;
  GfxTexture target = s.device->GetRenderTarget(0);
  // ReadTexture is given the row length in pixels, while the bitmap keeps it in bytes, at 4 bytes
  // a pixel.
  int32_t pitch = bitmap->pitch / 4 > 0 ? bitmap->pitch / 4 : w;
  s.device->ReadTexture(target, x, y, w, h, bitmap->pixels, pitch);
  return bitmap;
}

uint32_t GR_D3D_GetScreenPixel(int x, int y) {
  const DeviceState& s = D();
  if (!s.device || x < 0 || y < 0 || x >= s.screenWidth || y >= s.screenHeight) return 0;
  // Batched vertices are not in the target yet, so they are drawn before the pixel is read.
  GR_Batch_Flush();
  uint32_t p = 0;
  if (!s.device->ReadTexture(s.device->GetRenderTarget(0), x, y, 1, 1, &p, 1)) return 0;
  // Exchanges red and blue to give the script order and keeps the alpha: 0xFF112233 becomes
  // 0xFF332211.
  return (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
}

// The overlay, the clients, the vertex declarations and the batch's buffers are let go while the
// device still exists; the device goes last.
void GR_D3D_Shutdown() {
  if (Render_Hooks().overlayShutdown) Render_Hooks().overlayShutdown();
  notifyShutdown();
  VertexFormat_ReleaseDeclarations();
  GR_Batch_FreeAll();
  GR_D3D_ReleaseDevice();
}

void GR_D3D_ReleaseDevice() {
  DeviceState& s = D();
  Textures_PopAllRenderTargets();
  // The texture module loses its pointer before the device is deleted, so it is never left holding
  // a dead one.
  Textures_SetDevice(nullptr);
  delete s.device;
  s.device = nullptr;
  s.sceneDepth = 0;
  s.showPending = true;
}

// Measures from now, so the time spent on start-up does not count in the first frame. The scene is
// marked closed and the state shadows are cleared as well.
void GR_D3D_InitFrameTiming() {
  DeviceState& s = D();
  s.sceneDepth = 0;
  s.timingLast = Timing_Microseconds();
  s.timingAccumulated = 0;
  s.framesThisSecond = s.framesLastSecond = 0;
  GR_D3D_ClearStateShadows();
  if (Render_Hooks().overlayInit) Render_Hooks().overlayInit();
}

void GR_D3D_UpdateFrameTiming() {
  DeviceState& s = D();
  int64_t now = Timing_Microseconds();
  int64_t delta = now - s.timingLast;
  s.timingLast = now;
  s.lastFrameSeconds = static_cast<float>(delta) / 1000000.0f;
  s.lastFrameMs = static_cast<float>(delta) * 1000.0f / 1000000.0f;
  s.timingAccumulated += delta;
  ++s.framesThisSecond;
  if (s.timingAccumulated > 1000000) {
    // One second is subtracted instead of starting from 0, so the remainder carries over:
    // 1,016,000 leaves 16,000. After a frame of several seconds, the following frames each close a
    // period until the excess is used up.
    s.timingAccumulated -= 1000000;
    s.framesLastSecond = s.framesThisSecond;
    s.framesThisSecond = 0;
  }
}

void GR_D3D_LogFPS() {
  const char* dashes = "---------------------------------------------------------------";
  LogConsole->Output("%s\n", dashes);
  LogConsole->Output("minFPS, maxFPS, avgFPS\n");
  // The figures come from the overlay hook; without one a default-constructed set is logged.
  OverlayFPSFigures f = Render_Hooks().overlayFigures ? Render_Hooks().overlayFigures() : OverlayFPSFigures{};
  LogConsole->Output("%d, %d, %d\n", static_cast<int>(f.minimum), static_cast<int>(f.maximum), static_cast<int>(f.average));
  LogConsole->Output("%s\n", dashes);
}

void GR_D3D_AfterTexturesInit() {}
int32_t GR_D3D_GetBackBufferWidth() { return D().backWidth; }
int32_t GR_D3D_GetBackBufferHeight() { return D().backHeight; }
// Takes effect at the next reset, as does the vsync setting below.
void GR_D3D_SetWantedMultisample(int32_t samples) { D().wantedMultisample = samples; }
void GR_D3D_SetVSync(bool on) { D().vsync = on; }
bool GR_D3D_ManualClears() { return D().manualClears; }
bool GR_D3D_AdapterWorkaround() { return D().adapterWorkaround; }
int32_t GR_D3D_SceneDepth() { return D().sceneDepth; }
// How long the last present took, in microseconds, not the moment it happened.
int64_t GR_D3D_LastPresentTime() { return D().lastPresent; }

// The graphics device and the frame: creation from the game header, resets that apply a new size or
// full screen, scene begin and end with present, the viewport, the screen size, the two-dimensional
// projection, screen read-back and shut-down. Every other rendering file draws through the device this
// one keeps (GR_D3D_GetDevice); device-level operations do nothing while there is none.
#pragma once
#include <cstdint>

#include "Host/Graphics/GraphicsDevice.h"

struct TBitmap;

// The device, or null before GR_D3D_Init and after GR_D3D_Shutdown.
GraphicsDevice* GR_D3D_GetDevice();
// How devices are made (tests install a recording device); null restores the OpenGL device.
using GR_DeviceFactory = GraphicsDevice* (*)(const GfxPresentParams& params);
void GR_D3D_SetDeviceFactory(GR_DeviceFactory factory);

bool GR_D3D_Init(int width, int height, uint32_t infoFlags);
bool GR_D3D_CreateDevice(int width, int height, uint32_t infoFlags);
void GR_D3D_CheckIntelAdapter();
bool GR_D3D_ResetDisplay();
bool GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_Present();
bool GR_D3D_ShowPendingWindow();
void GR_D3D_PrepareForDialog();
bool GR_D3D_ShadersSupported();
void GR_D3D_GetScreenSize(int* width, int* height);
void GR_D3D_SetScreenSize(int width, int height);
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_D3D_GetViewport(int* x, int* y, int* width, int* height);
// The view and projection of a room rectangle turned by angle degrees.
void GR_D3D_SetProjection(int x, int y, int width, int height, int angle);
void GR_D3D_GetProjectionRect(int* x, int* y, int* width, int* height, int* angle);
// The clipped screen rectangle as a new bitmap owned by the caller; null when nothing is left.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
// One pixel of the current target as 0xAABBGGRR (red in the low byte); 0 when it cannot be read.
uint32_t GR_D3D_GetScreenPixel(int x, int y);
void GR_D3D_Shutdown();
void GR_D3D_ReleaseDevice();

// A drawing module above the device that keeps device resources or follows the projection: it adds itself
// the first time it holds state, and its handlers (any may be null) then run, in the order the modules
// were added, when a reset begins (what the reset invalidates goes), at shut-down before the device's own
// releases, and whenever GR_D3D_SetProjection changes the projection rectangle.
struct SDeviceClient {
  void (*reset)();
  void (*shutdown)();
  void (*projection)(float x, float y, float width, float height);
};
// Adds a client (copied); a client added twice runs twice.
void GR_D3D_AddClient(const SDeviceClient& client);
void GR_D3D_InitFrameTiming();
void GR_D3D_UpdateFrameTiming();
void GR_D3D_LogFPS();
void GR_D3D_AfterTexturesInit();
int32_t GR_D3D_GetBackBufferWidth();
int32_t GR_D3D_GetBackBufferHeight();
// The wanted multisampling and vertical sync.
void GR_D3D_SetWantedMultisample(int32_t samples);
void GR_D3D_SetVSync(bool on);
bool GR_D3D_ManualClears();
bool GR_D3D_AdapterWorkaround();
int32_t GR_D3D_SceneDepth();
// Duration of the last present in microseconds; frames counted in the last whole second.
int64_t GR_D3D_LastPresentTime();

namespace Graphics {
// Applies the pending size and the wanted full-screen state to the device.
bool Reset();
// flags: 1 colour, 2 depth, 4 stencil. The colour is an engine colour (red in the low byte).
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
}  // namespace Graphics

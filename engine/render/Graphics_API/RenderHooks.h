// What rendering asks of the layers above it: the focus loss that the platform services turn into a pause
// event, the mouse devices' window positions that view conversions and the cursor read (the input state's),
// and the debug overlay drawn at the end of each frame. Start-up installs them (Runner_InstallHooks); until
// then the mice sit at 0, 0 and there is no overlay. Input itself never passes through rendering: the
// message pump hands it to the input module.
#pragma once
#include <cstdint>

// The overlay's frame-rate figures once 101 frames were seen.
struct OverlayFPSFigures {
  int32_t frames, minimum, maximum, average;
};

struct SRenderHooks {
  void (*focusLost)();                         // the window lost the focus
  int32_t (*deviceMouseX)(int32_t device);     // a mouse device's position in the window
  int32_t (*deviceMouseY)(int32_t device);
  void (*overlayInit)();                       // the device was made
  void (*overlayEndFrame)();                   // the frame's scene ended
  void (*overlayShutdown)();                   // the device is going
  OverlayFPSFigures (*overlayFigures)();       // logged at shut-down
};

// Installs the hooks (copied; null clears them all).
void Render_SetHooks(const SRenderHooks* hooks);
const SRenderHooks& Render_Hooks();

// A mouse device's position in the window (0, 0 until the hooks are installed).
void Render_DeviceMouse(int32_t device, int32_t* x, int32_t* y);

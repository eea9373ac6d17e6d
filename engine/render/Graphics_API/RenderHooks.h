// What rendering asks of the layers above it: where the window delivers input, the focus loss that the
// platform services turn into a pause event, the mouse devices' window positions that view conversions
// read, and the debug overlay drawn at the end of each frame. Start-up installs them
// (Runner_InstallHooks); until then input is dropped, the mice sit at 0, 0 and there is no overlay.
#pragma once
#include <cstdint>

struct SWindowInput;

// The overlay's frame-rate figures once 101 frames were seen.
struct OverlayFPSFigures {
  int32_t frames, minimum, maximum, average;
};

struct SRenderHooks {
  const SWindowInput* input;                   // unless GR_Window_SetInput put another in place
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

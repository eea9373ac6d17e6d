// What the view conversions read of the window, the application surface and the input. One file holds
// these reads so that they are wired to their owners in one place.
#pragma once
#include <cstdint>

namespace ViewSources {

// The application surface's left and top inset in the client area.
void SurfaceCorner(int32_t* left, int32_t* top);
// The window's client width and height (0 while minimised or without a window).
void ClientSize(int32_t* width, int32_t* height);
// The application surface's width and height.
void SurfaceSize(float* width, float* height);
// The window position of mouse device 0..9 in client pixels.
void DeviceWindowPosition(int32_t device, int32_t* x, int32_t* y);

}  // namespace ViewSources

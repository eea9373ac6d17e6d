// What the world asks of rendering beyond the services: reading the screen back and whether the main
// window is the active window. They answer "nothing" until the device exists.
#pragma once
#include <cstdint>

// Reads the rectangle (x, y, width, height) of the back buffer (or of the current render target),
// clipped to it, into a new tracked block of 32-bit pixels (the device's byte order, blue first) and
// returns it with its size; a width or height of -1 reaches the edge. Null when nothing can be read.
uint32_t* GR_D3D_ReadScreenPixels(int32_t width, int32_t height, int32_t x, int32_t y, int32_t* outWidth,
                                  int32_t* outHeight);
// True while the main window is the active window (always without a window).
bool GR_Window_IsActive();

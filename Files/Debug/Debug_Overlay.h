// The frame rate that the debug overlay measures at the end of each frame, read by fps_real. Held here
// until the overlay exists.
#pragma once
#include <cstdint>

// Keeps 1,000,000 divided by the frame time in microseconds, in single precision; a time of 0 or less
// keeps the previous figure.
void DebugOverlay_EndFrame(int64_t frameMicroseconds);
// The last figure kept; 0 before the first frame.
float DebugOverlay_GetFPSReal();

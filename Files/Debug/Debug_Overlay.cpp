// Placeholder of the overlay's frame-rate figure until the debug overlay exists.
#include "Files/Debug/Debug_Overlay.h"

namespace {
float gFPSReal = 0.0f;
}  // namespace

void DebugOverlay_EndFrame(int64_t frameMicroseconds) {
  if (frameMicroseconds > 0) gFPSReal = static_cast<float>(1000000.0 / static_cast<double>(frameMicroseconds));
}

float DebugOverlay_GetFPSReal() { return gFPSReal; }

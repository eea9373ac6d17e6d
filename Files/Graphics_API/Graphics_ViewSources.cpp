// The window, application surface and input facts that the view conversions read. The mouse devices'
// positions are the input state's; until the window and the application surface provide theirs, the
// rest comes from the stand-in record (no window: client size 0, the surface at the corner).
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Graphics_View_Internal.h"
#include "Files/IO/IO_Main.h"

namespace {
SViewStandIn gStandIn{};
}  // namespace

SViewStandIn& GR_View_StandIn() { return gStandIn; }

namespace ViewSources {

void SurfaceCorner(int32_t* left, int32_t* top) {
  *left = gStandIn.surfaceLeft;
  *top = gStandIn.surfaceTop;
}

void ClientSize(int32_t* width, int32_t* height) {
  *width = gStandIn.clientWidth;
  *height = gStandIn.clientHeight;
}

void SurfaceSize(float* width, float* height) {
  *width = static_cast<float>(gStandIn.surfaceWidth > 0 ? gStandIn.surfaceWidth : gStandIn.clientWidth);
  *height = static_cast<float>(gStandIn.surfaceHeight > 0 ? gStandIn.surfaceHeight : gStandIn.clientHeight);
}

void DeviceWindowPosition(int32_t device, int32_t* x, int32_t* y) {
  *x = IO_GetDeviceMouseX(device);
  *y = IO_GetDeviceMouseY(device);
}

}  // namespace ViewSources

// The window, application surface and input facts that the view conversions read: the window module's
// application-surface rectangle, client size and surface size, and the mouse devices' positions. A
// test may give the window facts instead (GR_View_UseStandIn).
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/render/Graphics_API/Graphics_View_Internal.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/RenderHooks.h"

namespace {
SViewStandIn gStandIn{};
bool gUseStandIn = false;
}  // namespace

SViewStandIn& GR_View_StandIn() { return gStandIn; }
void GR_View_UseStandIn(bool on) { gUseStandIn = on; }

namespace ViewSources {

void SurfaceCorner(int32_t* left, int32_t* top) {
  if (gUseStandIn) {
    *left = gStandIn.surfaceLeft;
    *top = gStandIn.surfaceTop;
    return;
  }
  int right, bottom;
  GR_Window_GetAppSurfaceRect(left, top, &right, &bottom);
}

void ClientSize(int32_t* width, int32_t* height) {
  if (gUseStandIn) {
    *width = gStandIn.clientWidth;
    *height = gStandIn.clientHeight;
    return;
  }
  *width = GR_Window_GetWidth();
  *height = GR_Window_GetHeight();
}

void SurfaceSize(float* width, float* height) {
  if (!gUseStandIn) {
    int w, h;
    GR_Window_GetAppSurfaceSize(&w, &h);
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    return;
  }
  *width = static_cast<float>(gStandIn.surfaceWidth > 0 ? gStandIn.surfaceWidth : gStandIn.clientWidth);
  *height = static_cast<float>(gStandIn.surfaceHeight > 0 ? gStandIn.surfaceHeight : gStandIn.clientHeight);
}

void DeviceWindowPosition(int32_t device, int32_t* x, int32_t* y) {
  Render_DeviceMouse(device, x, y);
}

}  // namespace ViewSources

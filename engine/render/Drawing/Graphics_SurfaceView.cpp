// The surface stack's view of the device: the viewport and the projection rectangle are the device's,
// the no-culling flag is the transform module's.
#include "engine/render/Drawing/Graphics_SurfaceView.h"

#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"

SSurfaceViewport GR_SurfaceView_GetViewport() {
  SSurfaceViewport v;
  GR_D3D_GetViewport(&v.x, &v.y, &v.width, &v.height);
  return v;
}

void GR_SurfaceView_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  GR_D3D_SetViewport(x, y, width, height);
}

SSurfaceProjection GR_SurfaceView_GetProjection() {
  int x, y, width, height, angle;
  GR_D3D_GetProjectionRect(&x, &y, &width, &height, &angle);
  return SSurfaceProjection{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                            static_cast<float>(height), static_cast<float>(angle)};
}

// The device keeps the rectangle in whole pixels: the parts are truncated.
void GR_SurfaceView_SetProjection(float x, float y, float width, float height, float angle) {
  GR_D3D_SetProjection(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height),
                       static_cast<int>(angle));
}

bool GR_SurfaceView_NoCulling() { return GR_D3D_GetNoCulling(); }
void GR_SurfaceView_SetNoCulling(bool on) { GR_D3D_SetNoCulling(on); }

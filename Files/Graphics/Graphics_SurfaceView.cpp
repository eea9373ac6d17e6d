/*
 * Keeps one viewport and one projection for the whole process, all zero until they are set, and
 * hands out copies of them. A new projection is also passed on to the quad code. The culling
 * switch is not stored here but read and written through the D3D calls.
 */
#include "Files/Graphics/Graphics_SurfaceView.h"

#include "Files/Graphics/Graphics_Quad.h"
#include "Files/Graphics_API/Graphics_Transform.h"

namespace {

struct SViewState {
  SSurfaceViewport viewport{0, 0, 0, 0};
  SSurfaceProjection projection{0, 0, 0, 0, 0};
};

SViewState& view() {
  static SViewState s;
  return s;
}

}  // namespace

SSurfaceViewport GR_SurfaceView_GetViewport() { return view().viewport; }
void GR_SurfaceView_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  view().viewport = {x, y, width, height};
}
SSurfaceProjection GR_SurfaceView_GetProjection() { return view().projection; }
void GR_SurfaceView_SetProjection(float x, float y, float width, float height, float angle) {
  view().projection = {x, y, width, height, angle};
  // The quad code gets the rectangle without the angle, which is kept only in the stored
  // projection.
  GR_Quad_SetProjectionRect(x, y, width, height);
}
bool GR_SurfaceView_NoCulling() { return GR_D3D_GetNoCulling(); }
void GR_SurfaceView_SetNoCulling(bool on) { GR_D3D_SetNoCulling(on); }

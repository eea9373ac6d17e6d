#include "Files/Graphics/Graphics_SurfaceView.h"

#include "Files/Graphics/Graphics_Quad.h"

namespace {

struct SViewState {
  SSurfaceViewport viewport{0, 0, 0, 0};
  SSurfaceProjection projection{0, 0, 0, 0, 0};
  bool noCulling = false;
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
  GR_Quad_SetProjectionRect(x, y, width, height);
}
bool GR_SurfaceView_NoCulling() { return view().noCulling; }
void GR_SurfaceView_SetNoCulling(bool on) { view().noCulling = on; }

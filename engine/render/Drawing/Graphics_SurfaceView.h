// The viewport, the projection rectangle and the no-culling flag as the surface target stack saves and
// restores them: the device's viewport and 2-D projection (which also tells page-entry tiling what it
// covers) and the transform module's flag.
#pragma once
#include <cstdint>

struct SSurfaceViewport {
  int32_t x, y, width, height;
};
struct SSurfaceProjection {
  float x, y, width, height, angle;
};

SSurfaceViewport GR_SurfaceView_GetViewport();
void GR_SurfaceView_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
SSurfaceProjection GR_SurfaceView_GetProjection();
void GR_SurfaceView_SetProjection(float x, float y, float width, float height, float angle);
// Set while a surface or a script's orthographic projection is the target: sprites are not culled.
bool GR_SurfaceView_NoCulling();
void GR_SurfaceView_SetNoCulling(bool on);

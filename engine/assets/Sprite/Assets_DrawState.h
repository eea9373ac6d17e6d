// What the draw phase leaves for the drawers it calls: the view's cull rectangle (read by sprite
// culling) and the instance being drawn (read by skeleton drawing and draw_self).
#pragma once
#include <cstdint>

class CInstance;

struct SCullRect {
  int32_t left, top, right, bottom;
};

SCullRect Room_GetCullRect();
void Room_SetCullRect(const SCullRect& rect);
CInstance* Room_GetDrawingInstance();
void Room_SetDrawingInstance(CInstance* instance);
// 3-D drawing mode (the transform module's): sprites are not culled while it is on.
bool Assets_3DMode();

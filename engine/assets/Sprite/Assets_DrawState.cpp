// The draw phase's cull rectangle and the instance being drawn.
#include "engine/assets/Sprite/Assets_DrawState.h"

#include "engine/render/Graphics_API/Graphics_Transform.h"

namespace {
SCullRect gCull{-100000, -100000, 100000, 100000};
CInstance* gDrawing = nullptr;
}  // namespace

SCullRect Room_GetCullRect() { return gCull; }
void Room_SetCullRect(const SCullRect& rect) { gCull = rect; }
CInstance* Room_GetDrawingInstance() { return gDrawing; }
void Room_SetDrawingInstance(CInstance* instance) { gDrawing = instance; }
bool Assets_3DMode() { return GR_D3D_Get3DMode(); }

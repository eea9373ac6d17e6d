// The shown virtual keys drawn over the finished frame: untextured white rectangles in window client
// pixels, scaled from GUI coordinates.
#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/core/System/Platform.h"

namespace {

constexpr int32_t kTriangleList = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kDepth = 0.5f;

// Client pixels to clip space, with no view or world transform.
void screenSpace(float width, float height) {
  const SMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const SMatrix projection = {{{2.0f / width, 0, 0, 0}, {0, -2.0f / height, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}}};
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, identity);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, identity);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
}

}  // namespace

void IO_DrawVirtualKeys() {
  int32_t count = IO_VirtualKeyCount();
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i)
    if (IO_GetVirtualKey(i)->flags & VIRTUAL_KEY_SHOWN) ++shown;
  if (shown == 0) return;
  float clientW = static_cast<float>(Platform_GetClientWidth());
  float clientH = static_cast<float>(Platform_GetClientHeight());
  if (clientW <= 0 || clientH <= 0) return;
  float guiW = static_cast<float>(GR_Gui_GetWidth()), guiH = static_cast<float>(GR_Gui_GetHeight());
  if (guiW <= 0 || guiH <= 0) return;
  GR_DrawSink_Flush();
  SMatrix saved[GR_MATRIX_KINDS];
  for (int32_t i = 0; i < GR_MATRIX_KINDS; ++i) saved[i] = GR_D3D_GetMatrix(i);
  screenSpace(clientW, clientH);
  auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kTriangleList, nullptr, 24, shown * 6));
  for (int32_t i = 0; v && i < count; ++i) {
    const SVirtualKey* k = IO_GetVirtualKey(i);
    if (!(k->flags & VIRTUAL_KEY_SHOWN)) continue;
    float left = static_cast<float>(k->x) * clientW / guiW, top = static_cast<float>(k->y) * clientH / guiH;
    float right = static_cast<float>(k->right) * clientW / guiW;
    float bottom = static_cast<float>(k->bottom) * clientH / guiH;
    const SVertexTex a = {left, top, kDepth, kWhite, 0, 0}, b = {right, top, kDepth, kWhite, 0, 0};
    const SVertexTex c = {right, bottom, kDepth, kWhite, 0, 0}, d = {left, bottom, kDepth, kWhite, 0, 0};
    *v++ = a;
    *v++ = b;
    *v++ = c;
    *v++ = c;
    *v++ = d;
    *v++ = a;
  }
  GR_DrawSink_Flush();
  for (int32_t i = 0; i < GR_MATRIX_KINDS; ++i) GR_D3D_SetMatrix(i, saved[i]);
}

// Paths drawn as line strips (the path's own data is the world's; drawing it is the renderer's).
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/render/Drawing/Graphics_Draw.h"
#include "engine/world/Path/Path.h"

namespace {
constexpr int kLineStrip = 3;
constexpr intptr_t kNoTexture = -1;
// Vertices past this are dropped by the renderer, so drawing stops there.
constexpr int32_t kMaxPrimitiveVertices = 1001;
}  // namespace

void CPath::Draw(float x, float y, bool absolute) const {
  PathPosition start = GetPosition(0.0f);
  float ox = absolute ? x : x - start.x;
  float oy = absolute ? y : y - start.y;
  int32_t segments = Convert_RoundToInt32(static_cast<double>(m_length) * 0.25);
  if (segments <= 0) return;
  GR_Draw_PrimitiveBegin(kLineStrip, kNoTexture);
  int32_t vertices = segments < kMaxPrimitiveVertices ? segments + 1 : kMaxPrimitiveVertices;
  for (int32_t i = 0; i < vertices; ++i) {
    PathPosition p = GetPosition(static_cast<float>(i) / static_cast<float>(segments));
    GR_Draw_Vertex(p.x + ox, p.y + oy);
  }
  GR_Draw_PrimitiveEnd();
}

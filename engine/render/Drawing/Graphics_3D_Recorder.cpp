// The graphics recorder of a model: primitives converted into triangle, line and point lists, uploaded
// into static device buffers at the first draw and drawn with at most three calls.
#include <cstring>

#include "engine/render/Drawing/Graphics_3D_Model.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

// drawList pairs this vertex layout with a stride of sizeof(SVertexLit), so a change to that
// struct's fields needs a matching change here.
constexpr uint32_t kLitFvf = GfxFvf::Xyz | GfxFvf::Normal | GfxFvf::Diffuse | GfxFvf::Tex1;  // 0x152
static_assert(kLitFvf == 0x152);

// A static device buffer holding the vertices; 0 when it cannot be made.
uint32_t createVertexBuffer(const std::vector<SVertexLit>& vertices) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(SVertexLit));
  if (!d || bytes == 0) return 0;
  uint32_t buffer = d->CreateVertexBuffer(bytes, false);
  if (!buffer) return 0;
  void* p = d->LockVertexBuffer(buffer, 0, bytes, 0);
  // A failed lock gives the new buffer back at once, so it does not leak and the next draw can try
  // again.
  if (!p) {
    d->ReleaseVertexBuffer(buffer);
    return 0;
  }
  std::memcpy(p, vertices.data(), bytes);
  d->UnlockVertexBuffer(buffer);
  return buffer;
}

void release(GraphicsRecorder3D::List& list) {
  if (GraphicsDevice* d = GR_D3D_GetDevice(); d && list.buffer) d->ReleaseVertexBuffer(list.buffer);
  list.buffer = 0;
}

void drawList(GraphicsRecorder3D::List& list, uint32_t type, uint32_t perPrimitive) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d || list.vertices.empty()) return;
  // The buffer is made once and is not refreshed when the list grows, so AddPrimitive calls belong
  // before the first draw. The vertices stay in memory because a buffer freed by ReleaseBuffers is
  // rebuilt from them.
  if (!list.buffer) {
    list.vertices.shrink_to_fit();
    list.buffer = createVertexBuffer(list.vertices);
  }
  uint32_t primitives = static_cast<uint32_t>(list.vertices.size()) / perPrimitive;
  if (!list.buffer || primitives == 0) return;
  d->SetStreamSource(list.buffer, 0, sizeof(SVertexLit));
  d->SetFVF(kLitFvf);
  d->DrawPrimitive(type, 0, primitives);
}

STexture* recordOf(STextureRef t) {
  // The id is checked at each draw, so a texture deleted since the recording gives null instead of
  // a stale record.
  if ((t.kind == ETextureRef::Id || t.kind == ETextureRef::PageEntry) && GR_Texture_Exists(t.id))
    return GR_Texture_GetHandle(t.id);
  return nullptr;
}

}  // namespace

GraphicsRecorder3D::GraphicsRecorder3D(uint32_t colour, STextureRef t) : defaultColour(colour), texture(t) {}

GraphicsRecorder3D::~GraphicsRecorder3D() { ReleaseBuffers(); }

void GraphicsRecorder3D::AddPrimitive(int32_t kind, int32_t count, const SVertexLit* v) {
  if (count <= 0 || !v) return;
  switch (kind) {
    case 1: points.vertices.insert(points.vertices.end(), v, v + count); break;
    case 2: lines.vertices.insert(lines.vertices.end(), v, v + count); break;
    case 3:
      // A strip of 4 vertices becomes 3 separate segments (6 vertices); a strip of 1 adds nothing.
      for (int32_t i = 0; i + 1 < count; ++i) lines.vertices.insert(lines.vertices.end(), {v[i], v[i + 1]});
      break;
    case 4: triangles.vertices.insert(triangles.vertices.end(), v, v + count); break;
    case 5:
      for (int32_t t = 0; t + 2 < count; ++t) {
        // Odd triangles are stored back to front so that the winding stays the same along the
        // strip: vertices 0 to 3 give (0, 1, 2) and (3, 2, 1).
        if (t % 2 == 0) triangles.vertices.insert(triangles.vertices.end(), {v[t], v[t + 1], v[t + 2]});
        else triangles.vertices.insert(triangles.vertices.end(), {v[t + 2], v[t + 1], v[t]});
      }
      break;
    case 6:
      for (int32_t t = 1; t + 1 < count; ++t) triangles.vertices.insert(triangles.vertices.end(), {v[0], v[t], v[t + 1]});
      break;
    default: break;
  }
}

// Vertices are matched against the old default, so defaultColour is replaced last. Bit 16 is
// cleared both in the vertices and in the stored default (0xFFFFFFFF becomes 0xFFFEFFFF), which
// lets a later call find the same vertices again.
void GraphicsRecorder3D::SetDefaultColour(uint32_t colour) {
  uint32_t fresh = colour & ~0x10000u;
  for (List* list : {&triangles, &lines, &points})
    for (SVertexLit& v : list->vertices)
      if (v.colour == defaultColour) v.colour = fresh;
  ReleaseBuffers();
  defaultColour = fresh;
}

void GraphicsRecorder3D::Draw(float x, float y, float z) {
  // Queued drawing has to go out under the old world matrix, before the offset is combined with
  // it.
  GR_Batch_Flush();
  SMatrix world = GR_D3D_GetMatrix(GR_MATRIX_WORLD), moved, translation;
  Matrix_BuildTranslation(&translation, x, y, z);
  Matrix_Multiply(&moved, &translation, &world);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, moved);
  bool repeat = GR_Texture_GetRepeat();
  // Repeat is set before the state cache is flushed, because drawList then talks to the device
  // directly. The old setting and the old matrix are put back at the end.
  GR_Texture_SetRepeat(true);
  GR_StateCache().Flush();
  if (Shader_BaseTextureStage() >= 0) Textures_SetStage(Shader_BaseTextureStage(), recordOf(texture));
  drawList(triangles, 4, 3);
  drawList(lines, 2, 2);
  drawList(points, 1, 1);
  GR_Texture_SetRepeat(repeat);
  GR_D3D_SetMatrix(GR_MATRIX_WORLD, world);
}

void GraphicsRecorder3D::ReleaseBuffers() {
  release(triangles);
  release(lines);
  release(points);
}

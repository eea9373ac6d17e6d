/*
 * Gathers the vertices of one free primitive in a single static record and copies them to the draw
 * sink when the primitive ends. A begin stores the kind and texture and resets the count, the
 * vertex calls append, and the end sends the result. With a page entry, the textured vertex forms
 * first map their coordinates onto the entry's page. The record is shared by all calls, so
 * primitives cannot be nested: a second begin drops what was collected before it.
 */
#include "engine/render/Drawing/Graphics_Draw.h"

#include <cstring>

#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

constexpr int kMaxVertices = 1001;

struct Primitive {
  int kind = 0;
  int32_t texture = -1;
  const TPageEntry* entry = nullptr;
  int32_t pageWidth = 0, pageHeight = 0;
  int count = 0;
  SVertexTex vertices[kMaxVertices] = {};
};

Primitive& primitive() {
  static Primitive p;
  return p;
}

void begin(int kind, int32_t texture, const TPageEntry* entry) {
  Primitive& p = primitive();
  p.kind = kind;
  p.count = 0;
  p.texture = texture;
  p.entry = entry;
  // The page size is needed only to map page-entry coordinates. A size of 0 makes mapToPage leave
  // the coordinates as they were given.
  STexture* record = entry ? GR_Texture_GetHandle(texture) : nullptr;
  p.pageWidth = record ? record->Width() : 0;
  p.pageHeight = record ? record->Height() : 0;
}

void append(float x, float y, uint32_t colour, float u, float v) {
  Primitive& p = primitive();
  if (p.count >= kMaxVertices) return;
  // Depth is read for each vertex as it is appended, not once when the primitive ends.
  p.vertices[p.count++] = {x, y, GR_DrawSink_Depth(), colour, u, v};
}

// Page-entry coordinates: u and v run over the entry's rectangle on its page.
void mapToPage(float* u, float* v) {
  // With an entry 32 wide at sourceX 64 on a page 256 wide, u = 0.5 becomes (16 + 64) / 256 =
  // 0.3125.
  const Primitive& p = primitive();
  if (!p.entry || p.pageWidth <= 0 || p.pageHeight <= 0) return;
  *u = (p.entry->targetWidth * *u + p.entry->sourceX) / static_cast<float>(p.pageWidth);
  *v = (p.entry->targetHeight * *v + p.entry->sourceY) / static_cast<float>(p.pageHeight);
}

}  // namespace

void GR_Draw_PrimitiveBegin(int kind, intptr_t texture) {
  // An id that does not exist is turned into -1, so the primitive is still collected, without a
  // texture.
  begin(kind, GR_Texture_Exists(static_cast<int32_t>(texture)) ? static_cast<int32_t>(texture) : -1, nullptr);
}

void GR_Draw_PrimitiveBeginValue(int kind, const SValue* texture) {
  STextureRef ref = GR_TextureValue_Resolve(texture);
  if (ref.kind == ETextureRef::PageEntry) {
    begin(kind, ref.id, ref.entry);
  } else if (ref.kind == ETextureRef::None || (ref.kind == ETextureRef::Id && GR_Texture_Exists(ref.id))) {
    begin(kind, ref.id, nullptr);
  } else {
    Error_ShowRuntime("Illegal texture supplied.", true);
  }
}

void GR_Draw_Vertex(float x, float y) { append(x, y, GR_Draw_GetColourARGB(), 0.0f, 0.0f); }

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
  append(x, y, GR_Colour_ToARGB(colour, GR_Colour_FloatToByte(alpha)), 0.0f, 0.0f);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) {
  mapToPage(&u, &v);
  append(x, y, GR_Draw_GetColourARGB(), u, v);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  mapToPage(&u, &v);
  append(x, y, GR_Colour_ToARGB(colour, GR_Colour_FloatToByte(alpha)), u, v);
}

void GR_Draw_PrimitiveEnd() {
  const Primitive& p = primitive();
  if (p.kind < 1 || p.kind > 6 || p.count < 1) return;
  // The 24 is the byte size of one vertex and has to equal sizeof(SVertexTex), or the copy below
  // would not fit the space asked for.
  void* out = GR_DrawSink_Alloc(p.kind, GR_Texture_GetHandle(p.texture), 24, p.count);
  std::memcpy(out, p.vertices, sizeof(SVertexTex) * static_cast<size_t>(p.count));
}

int GR_Draw_PrimitiveKind() { return primitive().kind; }
int GR_Draw_PrimitiveCount() { return primitive().count; }

bool GR_Draw_PrimitiveVertex(int index, float* x, float* y) {
  const Primitive& p = primitive();
  if (index < 0 || index >= p.count) return false;
  *x = p.vertices[index].x;
  *y = p.vertices[index].y;
  return true;
}

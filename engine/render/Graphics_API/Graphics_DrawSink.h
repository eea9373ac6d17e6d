// Where the 2-D primitives and textured quads put their vertices: one request per primitive (kind 1 point
// list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 triangle fan; vertex size 16 or
// 24), drawn on the device when the next request comes or on a flush. Tests can keep a copy of every
// request.
#pragma once
#include <cstdint>
#include <vector>

struct STexture;

// 16 bytes: position and ARGB colour.
struct SVertexColour {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(SVertexColour) == 16);

// 24 bytes: position, ARGB colour and texture coordinates.
struct SVertexTex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(SVertexTex) == 24);

// Room for count vertices of the size; the caller writes all of them before the next request.
void* GR_DrawSink_Alloc(int32_t kind, STexture* texture, int32_t vertexSize, int32_t count);
// Draws what is queued; every change of device state outside the render-state cache calls it first.
void GR_DrawSink_Flush();
// Forgets a texture that is about to be freed, so that nothing queued draws from it.
void GR_DrawSink_Forget(const STexture* texture);
// The primitive pixel offsets (1.0 while the half-pixel rule is on) and the current drawing depth.
float GR_DrawSink_OffsetX();
float GR_DrawSink_OffsetY();
float GR_DrawSink_Depth();

// One request as the tests see it.
struct SDrawRequest {
  int32_t kind;
  STexture* texture;
  int32_t vertexSize;
  int32_t count;
  std::vector<uint8_t> bytes;
  const SVertexColour* colourVertices() const { return reinterpret_cast<const SVertexColour*>(bytes.data()); }
  const SVertexTex* texVertices() const { return reinterpret_cast<const SVertexTex*>(bytes.data()); }
};
// Keeps a copy of every later request (written when the next one comes or when read).
void GR_DrawSink_Capture(bool on);
const std::vector<SDrawRequest>& GR_DrawSink_Requests();
void GR_DrawSink_ClearRequests();

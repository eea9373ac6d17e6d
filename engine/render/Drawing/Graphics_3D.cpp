// The primitive buffer of 3-D drawing and its early draws that let strips and fans span batches.
#include "engine/render/Drawing/Graphics_3D.h"

#include <cmath>
#include <cstring>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

// Gathers the vertices of one primitive at a time in a single shared state and builds the
// ready-made shapes out of the same calls. A begin sets kind, texture and limit; each vertex then
// passes through add, which draws early when the buffer is full, and put, which remaps page
// coordinates; the end hands the result to the recorder if one is set, else to the batch. Shapes
// run this same sequence, so drawing one can discard the vertices of a primitive still open. Model
// replay relies on that shared path to capture everything through the recorder.
struct PrimitiveState {
  SVertexLit buffer[kPrimitiveBufferSize];
  int32_t count = 0;
  int32_t kind = 0;
  int32_t textureId = -1;
  const TPageEntry* entry = nullptr;
  float pageWidth = 1.0f, pageHeight = 1.0f;
  // The count at which add draws early. It is 0 before the first begin and for unknown kinds, so
  // add then takes no vertices.
  int32_t limit = 0;
  // Not owned. Whoever sets it must put the previous one back before the sink is destroyed, since
  // PrimitiveEnd calls it whenever it is not null.
  C3DPrimitiveSink* recorder = nullptr;
};

PrimitiveState& P() {
  static PrimitiveState s;
  return s;
}

constexpr uint32_t kRedLowBit = 0x10000;  // red's lowest bit in an ARGB colour

// Kind 4 uses three separate vertices per triangle, so its limit must be a multiple of 3: 999
// gives 333 whole triangles, where 1000 would split one across two draws. Kind 2 needs pairs, and
// 1000 is even.
int32_t limitOf(int32_t kind) {
  if (kind == 4) return kPrimitiveBufferSize - 1;
  return kind >= 1 && kind <= 6 ? kPrimitiveBufferSize : 0;
}

// Writes one vertex at the count and moves its coordinates into the page entry's rectangle.
void put(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
  PrimitiveState& s = P();
  // Vertices from add already have room here, but GR_3D_AddShapeVertex comes in directly, so this
  // check is what keeps it inside the buffer.
  if (s.count >= kPrimitiveBufferSize) return;
  if (s.entry) {
    // With sourceX 64, targetWidth 32 and a page 256 wide, u = 0.5 becomes (64 + 16) / 256 =
    // 0.3125.
    u = (static_cast<float>(s.entry->sourceX) + static_cast<float>(s.entry->targetWidth) * u) / s.pageWidth;
    v = (static_cast<float>(s.entry->sourceY) + static_cast<float>(s.entry->targetHeight) * v) / s.pageHeight;
  }
  s.buffer[s.count++] = SVertexLit{x, y, z, nx, ny, nz, colour, u, v};
}

// Every d3d_vertex* form: an early draw when the buffer has reached its limit, then the vertex.
void add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
  PrimitiveState& s = P();
  // The check comes before the vertex is stored, so a strip of exactly 1000 vertices is drawn
  // once, by its end; only vertex 1001 causes an early draw.
  if (s.count >= s.limit) {
    GR_3D_FlushFull();
    if (s.count >= s.limit) return;  // a kind that takes no vertices
  }
  put(x, y, z, nx, ny, nz, colour, u, v);
}

// Flushes, turns repeating on, and restores the repeat state on the way out.
class ShapeScope {
 public:
  // The old repeat state is read before the body changes it, and the flush comes first so that
  // vertices batched earlier are not drawn with repeating on.
  ShapeScope() : repeat_(GR_Texture_GetRepeat()) {
    GR_Batch_Flush();
    GR_Texture_SetRepeat(true);
  }
  // Flushes while repeating is still on, so the shape's own vertices are drawn with it. Being a
  // destructor, it also covers the early return in GR_3D_DrawWall.
  ~ShapeScope() {
    GR_Batch_Flush();
    GR_Texture_SetRepeat(repeat_);
  }
  ShapeScope(const ShapeScope&) = delete;
  ShapeScope& operator=(const ShapeScope&) = delete;

 private:
  bool repeat_;
};

// The upper bound of 128 is tied to the 129-entry tables in the shape functions: raising one means
// raising the other.
int32_t clampSteps(int32_t steps) { return steps < 3 ? 3 : steps > 128 ? 128 : steps; }

// cos and sin of i x 2 x 3.1415927 / steps for i = 0..steps.
void angleTables(int32_t steps, float* cosines, float* sines) {
  // Runs to steps inclusive, so steps + 1 entries are written; the last repeats the first angle to
  // close the ring while still having its own texture coordinate.
  for (int32_t i = 0; i <= steps; ++i) {
    float a = static_cast<float>(i) * 2.0f * 3.1415927f / static_cast<float>(steps);
    cosines[i] = std::cos(a);
    sines[i] = std::sin(a);
  }
}

void shapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  add(x, y, z, nx, ny, nz, GR_3D_DrawColourVertex(), u, v);
}

// The bottom fan of cylinders and cones: centre, then the ring from steps down to 0 at z1.
void bottomFan(float cx, float cy, float rx, float ry, float z1, STextureRef texture, int32_t steps, const float* c,
               const float* sn) {
  GR_3D_PrimitiveBegin(6, texture);
  shapeVertex(cx, cy, z1, 0, 0, -1, 0, 0);
  // Counting down reverses the winding against the top fan, so this side faces down like its
  // normal.
  for (int32_t i = steps; i >= 0; --i) shapeVertex(c[i] * rx + cx, sn[i] * ry + cy, z1, 0, 0, -1, 0, 0);
  GR_3D_PrimitiveEnd();
}


}  // namespace

void GR_3D_SetActiveRecorder(C3DPrimitiveSink* sink) { P().recorder = sink; }
C3DPrimitiveSink* GR_3D_GetActiveRecorder() { return P().recorder; }

// Opaque white, 0xFFFFFFFF, becomes 0xFFFEFFFF. The clear bit is the counterpart of the set bit in
// GR_3D_OwnColour and tells the two sorts of vertex apart in finished data.
uint32_t GR_3D_DrawColourVertex() { return GR_Draw_GetColourARGB() & ~kRedLowBit; }

// Script colours keep red in the low byte, so the tag is bit 0 here, before the conversion to
// ARGB: black, 0, goes in as 1.
uint32_t GR_3D_OwnColour(int32_t colour, float alpha) {
  return GR_Colour_ToARGB(static_cast<uint32_t>(colour) | 1u, GR_Colour_FloatToByte(alpha));
}

// Vertices left from an earlier primitive are dropped, not drawn. The recorder stays as it was, so
// it can span many primitives.
void GR_3D_PrimitiveBegin(int32_t kind, STextureRef texture) {
  PrimitiveState& s = P();
  s.count = 0;
  s.kind = kind;
  s.textureId = -1;
  s.entry = nullptr;
  // An id without a texture leaves textureId at -1, and the primitive is drawn untextured.
  if (texture.kind == ETextureRef::Id && GR_Texture_Exists(texture.id)) {
    s.textureId = texture.id;
  } else if (texture.kind == ETextureRef::PageEntry && texture.entry) {
    s.textureId = texture.id;
    s.entry = texture.entry;
    STexture* page = GR_Texture_Exists(texture.id) ? GR_Texture_GetHandle(texture.id) : nullptr;
    // Without a page the size falls back to 1, which keeps the divisions in put away from zero.
    s.pageWidth = page ? static_cast<float>(page->Width()) : 1.0f;
    s.pageHeight = page ? static_cast<float>(page->Height()) : 1.0f;
  }
  s.limit = limitOf(kind);
}

void GR_3D_Vertex(float x, float y, float z) { add(x, y, z, 0, 0, 0, GR_3D_DrawColourVertex(), 0, 0); }

void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
  add(x, y, z, 0, 0, 0, GR_3D_OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v) {
  add(x, y, z, 0, 0, 0, GR_3D_DrawColourVertex(), u, v);
}

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
  add(x, y, z, 0, 0, 0, GR_3D_OwnColour(colour, alpha), u, v);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
  add(x, y, z, nx, ny, nz, GR_3D_DrawColourVertex(), 0, 0);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
  add(x, y, z, nx, ny, nz, GR_3D_OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  add(x, y, z, nx, ny, nz, GR_3D_DrawColourVertex(), u, v);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha) {
  add(x, y, z, nx, ny, nz, GR_3D_OwnColour(colour, alpha), u, v);
}

void GR_3D_AddShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  put(x, y, z, nx, ny, nz, GR_3D_DrawColourVertex(), u, v);
}

void GR_3D_FlushFull() {
  PrimitiveState& s = P();
  SVertexLit a{}, b{};
  int32_t n = s.count;
  // Copies are taken because the refill below writes to the front of the same buffer. A line strip
  // goes on from its last point, a triangle strip from its last two, a fan from its centre and its
  // last rim point; the other kinds carry nothing.
  if (s.kind == 3 && n >= 1) a = s.buffer[n - 1];
  if (s.kind == 5 && n >= 2) a = s.buffer[n - 2], b = s.buffer[n - 1];
  if (s.kind == 6 && n >= 1) a = s.buffer[0], b = s.buffer[n - 1];
  GR_3D_PrimitiveEnd();
  s.count = 0;
  if (s.kind == 3 && n >= 1) {
    s.buffer[s.count++] = a;
  } else if (s.kind == 5 && n >= 2) {
    // Winding alternates along a strip, so the next triangle must keep its odd or even place.
    // After 1000 vertices it is number 998, even, and a, b put it at 0. After an odd count, a is
    // doubled: a, a, b forms an empty triangle 0 and the next one lands at 1.
    if (n % 2 == 0) {
      s.buffer[s.count++] = a;
    } else {
      s.buffer[s.count++] = a;
      s.buffer[s.count++] = a;
    }
    s.buffer[s.count++] = b;
  } else if (s.kind == 6 && n >= 1) {
    s.buffer[s.count++] = a;
    s.buffer[s.count++] = b;
  }
}

void GR_3D_PrimitiveEnd() {
  PrimitiveState& s = P();
  if (s.kind < 1 || s.kind > 6 || s.count <= 0) return;
  // Recorded primitives never reach the batch. Early draws arrive here too, so one long strip can
  // reach the recorder as several primitives.
  if (s.recorder) {
    s.recorder->AddPrimitive(s.kind, s.count, s.buffer);
    return;
  }
  STexture* texture = s.textureId >= 0 ? GR_Texture_GetHandle(s.textureId) : nullptr;
  void* p = GR_Batch_AllocVerts(s.kind, texture, sizeof(SVertexLit), static_cast<uint32_t>(s.count));
  // When the batch gives no room the primitive is skipped.
  if (p) std::memcpy(p, s.buffer, sizeof(SVertexLit) * static_cast<size_t>(s.count));
}

int32_t GR_3D_VertexCount() { return P().count; }
// Points into the shared buffer: only the first GR_3D_VertexCount() entries count, and the next
// begin or early draw changes them.
const SVertexLit* GR_3D_Vertices() { return P().buffer; }

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture, float g,
                     float h) {
  ShapeScope scope;
  // Six faces of two triangles make 36 vertices, far below the limit of 999, so the unchecked
  // GR_3D_AddShapeVertex is enough.
  GR_3D_PrimitiveBegin(4, texture);
  struct Corner {
    float a, b, u, v;
  };
  // Each face: its two free coordinates at six corners, with the fixed coordinate and the normal.
  auto face = [&](int axis, float fixed, float n, const Corner (&c)[6]) {
    for (const Corner& k : c) {
      // Axis 0 reads a, b as y, z; axis 1 as x, z; axis 2 as x, y.
      float x = axis == 0 ? fixed : k.a, y = axis == 1 ? fixed : (axis == 0 ? k.a : k.b), z = axis == 2 ? fixed : k.b;
      GR_3D_AddShapeVertex(x, y, z, axis == 0 ? n : 0, axis == 1 ? n : 0, axis == 2 ? n : 0, k.u, k.v);
    }
  };
  // Corner order differs from face to face so that, with x1 < x2, y1 < y2 and z1 < z2, each
  // winding agrees with its outward normal. Swapping corners turns a face inside out.
  face(2, z1, -1, {{x1, y1, 0, 0}, {x1, y2, 0, h}, {x2, y2, g, h}, {x2, y2, g, h}, {x2, y1, g, 0}, {x1, y1, 0, 0}});
  face(2, z2, 1, {{x1, y1, 0, 0}, {x2, y1, g, 0}, {x2, y2, g, h}, {x2, y2, g, h}, {x1, y2, 0, h}, {x1, y1, 0, 0}});
  face(1, y2, 1, {{x1, z1, 0, 0}, {x1, z2, 0, h}, {x2, z2, g, h}, {x2, z2, g, h}, {x2, z1, g, 0}, {x1, z1, 0, 0}});
  face(0, x2, 1, {{y2, z1, 0, 0}, {y2, z2, 0, h}, {y1, z2, g, h}, {y1, z2, g, h}, {y1, z1, g, 0}, {y2, z1, 0, 0}});
  face(1, y1, -1, {{x2, z1, 0, 0}, {x2, z2, 0, h}, {x1, z2, g, h}, {x1, z2, g, h}, {x1, z1, g, 0}, {x2, z1, 0, 0}});
  face(0, x1, -1, {{y1, z1, 0, 0}, {y1, z2, 0, h}, {y2, z2, g, h}, {y2, z2, g, h}, {y2, z1, g, 0}, {y1, z1, 0, 0}});
  GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                        float hrepeat, float vrepeat, bool closed, int32_t steps) {
  ShapeScope scope;
  steps = clampSteps(steps);
  float c[129], sn[129];
  angleTables(steps, c, sn);
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  if (closed) {
    GR_3D_PrimitiveBegin(6, texture);
    shapeVertex(cx, cy, z2, 0, 0, 1, 0, vrepeat);
    // The whole cap shares one texture coordinate, so the texture is not spread over it.
    for (int32_t i = 0; i <= steps; ++i) shapeVertex(c[i] * rx + cx, sn[i] * ry + cy, z2, 0, 0, 1, 0, vrepeat);
    GR_3D_PrimitiveEnd();
  }
  GR_3D_PrimitiveBegin(5, texture);
  // Each step adds a top and a bottom vertex, at most 2 x 129 = 258, so the side fits in the
  // buffer without an early draw.
  for (int32_t i = 0; i <= steps; ++i) {
    float x = c[i] * rx + cx, y = sn[i] * ry + cy, u = static_cast<float>(i) * hrepeat / static_cast<float>(steps);
    shapeVertex(x, y, z2, c[i], sn[i], 0, u, vrepeat);
    shapeVertex(x, y, z1, c[i], sn[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) bottomFan(cx, cy, rx, ry, z1, texture, steps, c, sn);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture, float hrepeat,
                    float vrepeat, bool closed, int32_t steps) {
  ShapeScope scope;
  steps = clampSteps(steps);
  float c[129], sn[129];
  angleTables(steps, c, sn);
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  GR_3D_PrimitiveBegin(5, texture);
  for (int32_t i = 0; i <= steps; ++i) {
    float u = static_cast<float>(i) * hrepeat / static_cast<float>(steps);
    // The tip is repeated at each step because each copy needs its own u.
    shapeVertex(cx, cy, z2, 0, 0, 1, u, vrepeat);
    shapeVertex(c[i] * rx + cx, sn[i] * ry + cy, z1, c[i], sn[i], 0, u, 0);
  }
  GR_3D_PrimitiveEnd();
  if (closed) bottomFan(cx, cy, rx, ry, z1, texture, steps, c, sn);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                         float hrepeat, float vrepeat, int32_t steps) {
  ShapeScope scope;
  steps = clampSteps(steps);
  float c[129], sn[129];
  angleTables(steps, c, sn);
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
  float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
  // Half as many rings as steps, rounded up, since phi covers only half a turn: 24 steps give 12
  // rings, 5 give 3.
  int32_t rings = (steps + 1) / 2;
  for (int32_t b = 0; b < rings; ++b) {
    float phi[2] = {static_cast<float>(b) * 3.1415927f / static_cast<float>(rings),
                    static_cast<float>(b + 1) * 3.1415927f / static_cast<float>(rings)};
    // Each ring is its own strip between two values of phi. At phi = 0 the sine is 0, so the first
    // ring's upper edge shrinks to the point cz + rz.
    GR_3D_PrimitiveBegin(5, texture);
    for (int32_t i = 0; i <= steps; ++i) {
      float u = static_cast<float>(i) * hrepeat / static_cast<float>(steps);
      for (int k = 0; k < 2; ++k) {
        float sp = std::sin(phi[k]), cp = std::cos(phi[k]);
        float v = static_cast<float>(b + k) * vrepeat / static_cast<float>(rings);
        shapeVertex(c[i] * sp * rx + cx, sn[i] * sp * ry + cy, cp * rz + cz, c[i] * sp, sn[i] * sp, cp, u, v);
      }
    }
    GR_3D_PrimitiveEnd();
  }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture, float hrepeat,
                    float vrepeat) {
  ShapeScope scope;
  float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  // A wall with no horizontal length has no direction, and the normal below would divide by zero.
  if (length == 0.0f) return;
  // The wall's direction turned a quarter: from (0, 0) to (10, 0) the normal is (0, -1).
  float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
  GR_3D_PrimitiveBegin(6, texture);
  shapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
  shapeVertex(x2, y2, z1, nx, ny, 0, hrepeat, 0);
  shapeVertex(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
  shapeVertex(x1, y1, z2, nx, ny, 0, 0, vrepeat);
  GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture, float hrepeat,
                     float vrepeat) {
  ShapeScope scope;
  GR_3D_PrimitiveBegin(6, texture);
  // z1 is the height along the x1 edge and z2 along the x2 edge, so unequal values give a slope.
  shapeVertex(x1, y1, z1, 0, 0, 1, 0, 0);
  shapeVertex(x1, y2, z1, 0, 0, 1, 0, vrepeat);
  shapeVertex(x2, y2, z2, 0, 0, 1, hrepeat, vrepeat);
  shapeVertex(x2, y1, z2, 0, 0, 1, hrepeat, 0);
  GR_3D_PrimitiveEnd();
}

// Old vertices stay in the buffer, but with count and limit at 0 nothing reads them or adds to
// them before the next begin.
void GR_3D_Reset() {
  PrimitiveState& s = P();
  s.count = s.kind = s.limit = 0;
  s.textureId = -1;
  s.entry = nullptr;
  s.recorder = nullptr;
  GR_3D_ResetLights();
}

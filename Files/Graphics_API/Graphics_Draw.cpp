/*
 * Collects the vertices of one primitive at a time in a single static buffer. A begin sets the
 * kind and texture and empties the buffer, each vertex call appends a position, and the readers
 * return what has been collected so far.
 */
#include "Files/Graphics_API/Graphics_Draw.h"

namespace {

constexpr int kMaxVertices = 1001;

struct Primitive {
  int kind = 0;
  intptr_t texture = -1;
  int count = 0;
  float x[kMaxVertices] = {};
  float y[kMaxVertices] = {};
};

Primitive& primitive() {
  static Primitive p;
  return p;
}

}  // namespace

void GR_Draw_PrimitiveBegin(int kind, intptr_t texture) {
  Primitive& p = primitive();
  p.kind = kind;
  p.texture = texture;
  // Resetting the count is enough: old coordinates stay in the arrays, but the readers cannot
  // reach past the count.
  p.count = 0;
}

void GR_Draw_Vertex(float x, float y) {
  Primitive& p = primitive();
  // Valid indices are 0 to 1000, so the 1002nd vertex is dropped without any sign to the caller.
  if (p.count >= kMaxVertices) return;
  p.x[p.count] = x;
  p.y[p.count] = y;
  ++p.count;
}

void GR_Draw_PrimitiveEnd() {}

int GR_Draw_PrimitiveKind() { return primitive().kind; }
int GR_Draw_PrimitiveCount() { return primitive().count; }

bool GR_Draw_PrimitiveVertex(int index, float* x, float* y) {
  const Primitive& p = primitive();
  // On failure x and y are left untouched, so the caller must check the result before using them.
  if (index < 0 || index >= p.count) return false;
  *x = p.x[index];
  *y = p.y[index];
  return true;
}

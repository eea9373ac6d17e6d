// Free primitives: collect vertices between a begin and an end and draw them as one primitive.
#pragma once
#include <cstdint>

struct SValue;

// Primitive kinds: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 fan.
// Starts collecting vertices for a primitive of the kind; texture is a texture id or -1 for none.
void GR_Draw_PrimitiveBegin(int kind, intptr_t texture);
// The same with a script's texture value: a valid texture id, -1, or a page entry (whose page is the
// texture and whose rectangle maps later texture coordinates). Anything else is the fatal run-time
// error "Illegal texture supplied." and nothing is begun.
void GR_Draw_PrimitiveBeginValue(int kind, const SValue* texture);
// Appends a vertex in the current draw colour and alpha; past 1001 vertices further ones are dropped.
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Draws the collected primitive (nothing for a kind outside 1..6); the vertices stay collected, so a
// second end draws it again.
void GR_Draw_PrimitiveEnd();

// The collected primitive: its kind, its vertex count and the position of vertex index (false outside).
int GR_Draw_PrimitiveKind();
int GR_Draw_PrimitiveCount();
bool GR_Draw_PrimitiveVertex(int index, float* x, float* y);

// Free primitives: collect vertices between a begin and an end and draw them as one primitive.
#pragma once
#include <cstdint>

// Primitive kinds: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 fan.
// Starts collecting vertices for a primitive of the kind; texture is a texture id or -1 for none.
void GR_Draw_PrimitiveBegin(int kind, intptr_t texture);
// Appends a vertex in the current draw colour and alpha; past 1001 vertices further ones are dropped.
void GR_Draw_Vertex(float x, float y);
// Draws the collected primitive; the vertices stay collected until the next begin.
void GR_Draw_PrimitiveEnd();

// The collected primitive: its kind, its vertex count and the position of vertex index (false outside).
int GR_Draw_PrimitiveKind();
int GR_Draw_PrimitiveCount();
bool GR_Draw_PrimitiveVertex(int index, float* x, float* y);

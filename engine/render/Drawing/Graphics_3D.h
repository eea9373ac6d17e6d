// Three-dimensional drawing for scripts: primitives built vertex by vertex (collected in a buffer of
// 1000 lit vertices and handed to the vertex batch, or to the active model recorder), the ready-made
// shapes, the eight fixed-function lights with the ambient light, and the light mirror that shaders
// send as uniforms. Main thread only; the state lives for the run.
#pragma once
#include <cstdint>

#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Lights.h"

inline constexpr int32_t kPrimitiveBufferSize = 1000;

// Where a model's replay sends its primitives instead of the batch.
class C3DPrimitiveSink {
 public:
  virtual ~C3DPrimitiveSink() = default;
  virtual void AddPrimitive(int32_t kind, int32_t count, const SVertexLit* vertices) = 0;
};
void GR_3D_SetActiveRecorder(C3DPrimitiveSink* sink);
C3DPrimitiveSink* GR_3D_GetActiveRecorder();

// The draw colour as vertices that follow it carry it: ARGB with red's lowest bit clear.
uint32_t GR_3D_DrawColourVertex();
// An own vertex colour: the script colour with red's lowest bit set, and the alpha byte.
uint32_t GR_3D_OwnColour(int32_t colour, float alpha);

void GR_3D_PrimitiveBegin(int32_t kind, STextureRef texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);
// A draw-colour vertex with a normal and remapped coordinates, without the limit check (blocks only).
void GR_3D_AddShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
// Draws the buffer early and keeps what a strip or fan needs to go on.
void GR_3D_FlushFull();
// Hands the buffer to the recorder or the batch (the count stays until the next begin).
void GR_3D_PrimitiveEnd();
// The vertices gathered since the last begin or early draw (tests).
int32_t GR_3D_VertexCount();
const SVertexLit* GR_3D_Vertices();

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                     float hrepeat, float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                        float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                    float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                         float hrepeat, float vrepeat, int32_t steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                    float hrepeat, float vrepeat);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, STextureRef texture,
                     float hrepeat, float vrepeat);

// The primitive state and the mirror back to their start (tests, restart).
void GR_3D_Reset();

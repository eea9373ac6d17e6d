// Vertex batching: a caller asks for n vertices of a primitive kind, texture and vertex size, writes
// them at the pointer it gets, and the batch draws every run of matching requests with one draw call.
// Anything that does not match, and any pending render-state change, closes the batch. Vertex buffers
// come from a pool and rest 4 frames after the frame that used them. Also here: Graphics::Clear
// (declared with the device). The three transforms the device uses (view, projection, world) are held
// by the transform module (Graphics_Transform.h), the one owner of every matrix.
//
// Vertex layouts: size 16 = x, y, z (float), colour (0xAARRGGBB); 24 = the same then u, v (float);
// 36 = x, y, z, nx, ny, nz, colour, u, v. Any other value is taken as FVF bits, or as a vertex-format
// id (bit 24 set). Primitive kinds: 1 points, 2 lines, 3 line strip, 4 triangles, 5 strip, 6 fan
// (others draw as points). Lists merge across requests; strips and fans never do.
#pragma once
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "Host/Graphics/GraphicsDevice.h"

struct STexture;

struct SVertexTextured {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(SVertexTextured) == 24);

struct SVertexLit {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(SVertexLit) == 36);

// One vertex buffer of the pool, or a script's frozen buffer.
struct SVertexBuffer {
  enum : uint32_t { kLocked = 1, kDynamic = 2, kUsedThisFrame = 4 };
  SVertexBuffer* prev = nullptr;
  SVertexBuffer* next = nullptr;
  uint32_t flags = 0;
  GfxBuffer buffer = 0;
  uint32_t format = 0;      // FVF bits or a vertex-format id
  uint32_t stride = 0;
  uint32_t first = 0;       // first vertex of the open batch
  uint32_t used = 0;
  uint32_t capacity = 0;
  uint8_t* locked = nullptr;  // write position of the first vertex of the open batch
  int64_t stamp = 0;          // frame of last use

  // A frozen buffer of capacity vertices; a buffer that cannot be made is a fatal error.
  bool Create(uint32_t format, uint32_t capacity, bool dynamic);
  void Lock();
  void Unlock();
  // Copies bytes into the buffer (not while locked); false after an error report.
  bool Fill(const void* bytes, uint32_t byteCount);
  void Release();
};

// Reserves n vertices; the caller writes exactly n vertices of the layout at the pointer before the
// next call into the batch or the state cache. Null without a device.
void* GR_Batch_AllocVerts(int32_t kind, STexture* texture, uint32_t sizeOrFormat, uint32_t n);
// Gives back the last n reserved vertices of the open batch (at most what it holds).
void GR_Batch_ReturnVerts(uint32_t n);
// Draws the open batch, then flushes the render-state cache.
void GR_Batch_Flush();
void GR_Batch_DrawBuffer(int32_t kind, int32_t count, STexture* texture, SVertexBuffer* buffer);
bool GR_Batch_FrozenBufferValid(SVertexBuffer* buffer);
void GR_Batch_EndFrame();
void GR_Batch_FreeAll();
uint32_t GR_Batch_VertexSize(uint32_t format);
SVertexBuffer* GR_Batch_NewBuffer(uint32_t format, uint32_t n);
SVertexBuffer* GR_Batch_FindBuffer(uint32_t n, uint32_t format);
void GR_Batch_DrawPrimitives(int32_t kind, uint32_t n);
// Stress switch: flush after every request (results must not change).
void GR_Batch_SetFlushEveryRequest(bool on);

// What the batch counts per frame (reset at frame end; the previous frame's figures are kept).
struct SBatchStats {
  uint32_t draws = 0;
  uint64_t vertices = 0;
  uint32_t largestBatch = 0;
  uint32_t poolBuffers = 0;
};
SBatchStats GR_Batch_FrameStats();
SBatchStats GR_Batch_LastFrameStats();

void Profiler_EndSectionIfOn();

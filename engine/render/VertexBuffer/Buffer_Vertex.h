// Script vertex buffers: growable blocks filled vertex by vertex through element writers between
// vertex_begin and vertex_end, optionally frozen into a static device buffer, and drawn by vertex_submit
// through the vertex batch as one primitive with a texture. A buffer's index is the id scripts hold.
//
// Checked writers (installed at start) validate every call and accept a vertex's elements in any order;
// the unchecked set (release mode) stores elements in the format's order without checks, ignoring calls
// on a buffer that is not live, begun and unfrozen, and never writing outside the block.
#pragma once
#include <cstdint>

struct SVertexFormat;
struct SVertexBuffer;

class CVertexBuilderBuffer {
 public:
  ~CVertexBuilderBuffer();

  // Makes room for one more whole vertex of the format being written.
  void Grow();
  // Where a checked writer stores an element of that usage and type, or null after the error report.
  uint8_t* ElementPointer(int32_t usage, int32_t type);
  // The same, matching the type alone.
  uint8_t* ElementPointerByType(int32_t type);
  // Copies the vertices into a static device buffer and drops the block; unchanged on failure.
  void Freeze();

  uint8_t* data = nullptr;
  uint32_t capacity = 0;
  uint32_t writeOffset = 0;
  int32_t elementsWritten = 0;
  int32_t elementsPerVertex = 0;
  uint32_t writtenBits = 0;
  int32_t vertexCount = 0;
  bool frozen = false;
  SVertexFormat* writing = nullptr;
  SVertexFormat* finished = nullptr;
  SVertexBuffer* frozenBuffer = nullptr;

 private:
  uint8_t* findElement(int32_t usage, int32_t type, bool byTypeOnly);
};

// A new buffer of size bytes in the lowest empty slot (the table starts at 32 slots and doubles).
int32_t VertexBuffer_Create(uint32_t size);
bool VertexBuffer_Delete(int32_t index);
// The live buffer at index, or null.
CVertexBuilderBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_TableSize();
// Releases every frozen device buffer (the device goes); the buffers stay frozen and draw nothing.
void VertexBuffer_ReleaseFrozen();
// Deletes every buffer and the table (shut-down, tests).
void VertexBuffer_FreeAll();

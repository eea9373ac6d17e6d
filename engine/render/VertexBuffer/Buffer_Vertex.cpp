// The vertex buffer table and the buffer record: growth, element lookup for the checked writers and
// freezing into a static device buffer.
#include "engine/render/VertexBuffer/Buffer_Vertex.h"

#include <cstring>
#include <vector>

#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Frozen buffers live in device memory: the shut-down releases them.
std::vector<CVertexBuilderBuffer*>& table() {
  static std::vector<CVertexBuilderBuffer*> t;
  // The initialiser runs once, so the release callback is registered on the first use of the table
  // and not again.
  static const bool followsDevice = (GR_D3D_AddClient({nullptr, VertexBuffer_ReleaseFrozen, nullptr}), true);
  (void)followsDevice;
  return t;
}

}  // namespace

CVertexBuilderBuffer::~CVertexBuilderBuffer() {
  MEM_FREE(data);
  if (frozenBuffer) {
    frozenBuffer->Release();
    delete frozenBuffer;
  }
}

void CVertexBuilderBuffer::Grow() {
  uint32_t size = writing ? static_cast<uint32_t>(writing->vertexSize) : 0;
  // The sum is made in 64 bits so that it cannot wrap. Without a format the size is 0.
  if (static_cast<uint64_t>(capacity) >= static_cast<uint64_t>(writeOffset) + size) return;
  // With capacity 100, offset 90 and 24-byte vertices, 114 bytes are needed and the block grows to
  // 100 + 50 + 24 = 174.
  capacity = capacity + capacity / 2 + size;
  data = static_cast<uint8_t*>(MEM_RESIZE(data, capacity));
}

// Claims the first matching element not yet written in this vertex, so repeated elements of one
// type are filled in the format's order. Capacity is not checked here, so Grow must have made room
// beforehand.
uint8_t* CVertexBuilderBuffer::findElement(int32_t usage, int32_t type, bool byTypeOnly) {
  bool alreadyWritten = false;
  if (writing) {
    for (const SVertexElement& e : writing->elements) {
      if (e.type != type || (!byTypeOnly && e.usage != usage)) continue;
      if (writtenBits & e.bit) {
        alreadyWritten = true;
        continue;
      }
      writtenBits |= e.bit;
      // Taken before the offset moves on: for the last element the vertex is already counted when
      // the caller stores its value.
      uint8_t* p = data + writeOffset + e.offset;
      if (writtenBits == writing->mask) {
        writtenBits = 0;
        writeOffset += static_cast<uint32_t>(writing->vertexSize);
        ++vertexCount;
      }
      return p;
    }
  }
  Error_ShowRuntime(alreadyWritten ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                                   : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
                    true);
  return nullptr;
}

uint8_t* CVertexBuilderBuffer::ElementPointer(int32_t usage, int32_t type) { return findElement(usage, type, false); }

uint8_t* CVertexBuilderBuffer::ElementPointerByType(int32_t type) { return findElement(0, type, true); }

void CVertexBuilderBuffer::Freeze() {
  if (frozen || !finished) return;
  auto* device = new SVertexBuffer();
  // An empty buffer still gets a device buffer of one vertex, with the fill skipped.
  uint32_t count = vertexCount > 0 ? static_cast<uint32_t>(vertexCount) : 1;
  uint32_t bytes = static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(finished->vertexSize);
  // Keeps the fill from reading past the end of the block.
  if (bytes > capacity) bytes = capacity;
  if (!device->Create(static_cast<uint32_t>(finished->id), count, false) || !device->buffer ||
      (bytes > 0 && !device->Fill(data, bytes))) {
    device->Release();
    delete device;
    return;
  }
  // Reached only when the device holds the vertices; the failure path above leaves the block and
  // the frozen flag as they were.
  frozenBuffer = device;
  frozen = true;
  MEM_FREE(data);
  data = nullptr;
}

int32_t VertexBuffer_Create(uint32_t size) {
  std::vector<CVertexBuilderBuffer*>& t = table();
  size_t slot = 0;
  while (slot < t.size() && t[slot]) ++slot;
  // The old size becomes the first new slot: a full table of 32 grows to 64 and slot 32 is used.
  if (slot == t.size()) t.resize(t.empty() ? 32 : t.size() * 2, nullptr);
  auto* b = new CVertexBuilderBuffer();
  b->data = static_cast<uint8_t*>(MEM_ALLOC(size));
  // A failed allocation still makes a buffer, but with no capacity.
  b->capacity = b->data ? size : 0;
  t[slot] = b;
  return static_cast<int32_t>(slot);
}

CVertexBuilderBuffer* VertexBuffer_Get(int32_t index) {
  std::vector<CVertexBuilderBuffer*>& t = table();
  return index >= 0 && static_cast<size_t>(index) < t.size() ? t[static_cast<size_t>(index)] : nullptr;
}

bool VertexBuffer_Delete(int32_t index) {
  CVertexBuilderBuffer* b = VertexBuffer_Get(index);
  if (!b) return false;
  delete b;
  // The slot is free again, so a later VertexBuffer_Create can hand out the same index.
  table()[static_cast<size_t>(index)] = nullptr;
  return true;
}

int32_t VertexBuffer_TableSize() { return static_cast<int32_t>(table().size()); }

void VertexBuffer_ReleaseFrozen() {
  for (CVertexBuilderBuffer* b : table()) {
    if (!b || !b->frozenBuffer) continue;
    b->frozenBuffer->Release();
    delete b->frozenBuffer;
    // Cleared so that the destructor does not release it a second time.
    b->frozenBuffer = nullptr;
  }
}

void VertexBuffer_FreeAll() {
  // Iterates by reference so that the slot itself is cleared, not a copy of the pointer.
  for (CVertexBuilderBuffer*& b : table()) {
    delete b;
    b = nullptr;
  }
  table().clear();
  table().shrink_to_fit();
}

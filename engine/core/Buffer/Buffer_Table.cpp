/*
 * Maps integer indices to buffers through one growing array of pointers that the functions here
 * share. Creation builds a buffer and places it in the lowest empty slot; growth moves the array
 * but not the buffers, so indices and buffer pointers stay good. Deletion empties the slot, so a
 * later creation can hand out the same index again.
 */
#include "engine/core/Buffer/Buffer_Table.h"

#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The buffer table: slot i holds buffer i; free slots hold null.
IBuffer** gSlots = nullptr;
int32_t gSlotCount = 0;

constexpr int32_t kFirstSlotCount = 32;

SBufferTableHooks gHooks = {};

}  // namespace

IBuffer* Buffer_Get(int32_t index) {
  if (index < 0 || index >= gSlotCount) return nullptr;
  return gSlots[index];
}

int32_t Buffer_FindFreeSlot() {
  for (int32_t i = 0; i < gSlotCount; ++i) {
    if (!gSlots[i]) return i;
  }
  int32_t old = gSlotCount;
  int32_t grown = old == 0 ? kFirstSlotCount : old * 2;
  gSlots = static_cast<IBuffer**>(MEM_RESIZE(gSlots, sizeof(IBuffer*) * static_cast<size_t>(grown)));
  // The new part must read as null, since null marks a slot free; the slot at the old count is
  // then the lowest free one.
  std::memset(gSlots + old, 0, sizeof(IBuffer*) * static_cast<size_t>(grown - old));
  gSlotCount = grown;
  return old;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment) {
  if (size > BUFFER_MAX_SIZE) return -1;
  IBuffer* buffer = kind == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                                        : static_cast<IBuffer*>(new Buffer_Standard(size, kind, alignment));
  // Even size 0 asks for at least one byte of alignment, so a null block means the allocation
  // failed.
  if (!buffer->rawData) {
    delete buffer;
    return -1;
  }
  return Buffer_Place(buffer);
}

int32_t Buffer_CreateOverMemory(void* data, int32_t size, bool owns) {
  return Buffer_Place(new Buffer_Standard(data, size, BUFFER_FIXED, 1, owns));
}

int32_t Buffer_Place(IBuffer* buffer) {
  int32_t index = Buffer_FindFreeSlot();
  gSlots[index] = buffer;
  return index;
}

void Buffer_Delete(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) return;
  // Runs before the delete, while the pointer still names a live buffer.
  if (gHooks.forgetBuffer) gHooks.forgetBuffer(buffer);
  gSlots[index] = nullptr;
  delete buffer;
}

int32_t Buffer_SlotCount() { return gSlotCount; }

void Buffer_FreeAll() {
  if (gHooks.resetGroups) gHooks.resetGroups();
  for (int32_t i = 0; i < gSlotCount; ++i) Buffer_Delete(i);
  MEM_FREE(gSlots);
  gSlots = nullptr;
  gSlotCount = 0;
}

void Buffer_SetTableHooks(const SBufferTableHooks* hooks) { gHooks = hooks ? *hooks : SBufferTableHooks{}; }

// The table of script buffers: one slot per index, null when free. Everything here runs on the game
// thread.
#pragma once
#include <cstdint>

class IBuffer;

// The table starts empty; grows to 32 slots, then doubles.
// The buffer of an index; null when the index is negative, not below the count, or free.
IBuffer* Buffer_Get(int32_t index);
// The lowest free slot; with none free the table doubles (32 slots the first time) and the old count
// is returned.
int32_t Buffer_FindFreeSlot();
// A new Buffer_Fast (kind BUFFER_FAST) or Buffer_Standard (any other kind) in a free slot; its index.
// -1, with nothing made, for a size past BUFFER_MAX_SIZE or one the system has no memory for.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A fixed Buffer_Standard over existing memory, alignment 1, in a free slot; its index.
int32_t Buffer_CreateOverMemory(void* data, int32_t size, bool owns);
// Puts a buffer (owned from now on) into the lowest free slot; its index.
int32_t Buffer_Place(IBuffer* buffer);
// Deletes the buffer of a slot (when any) and frees the slot; queued loads into it are dropped.
void Buffer_Delete(int32_t index);
// The number of slots of the table.
int32_t Buffer_SlotCount();
// Deletes every buffer and frees the table, and forgets any open group (shut-down and tests).
void Buffer_FreeAll();

// What deleting buffers asks of the asynchronous saves and loads above the table (start-up installs it):
// a deleted buffer is dropped from every queued load, and freeing the table closes any open group.
struct SBufferTableHooks {
  void (*forgetBuffer)(IBuffer* buffer);
  void (*resetGroups)();
};
// Installs the hooks (copied; null clears them).
void Buffer_SetTableHooks(const SBufferTableHooks* hooks);

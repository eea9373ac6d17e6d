// The script buffers: the table that maps indices to byte buffers, the "Buffers.." built-in family, and
// the asynchronous save and load of buffers in groups, which complete through the request list with the
// "Save-Load" event (72). Everything here runs on the game thread.
#pragma once
#include <cstdint>

#include "engine/core/Buffer/Buffer.h"
#include "engine/run/Run/Async.h"

// The buffer table: one slot per index, null when free. Starts empty; grows to 32 slots, then doubles.
// The buffer of an index; null when the index is negative, not below the count, or free.
IBuffer* Buffer_Get(int32_t index);
// The lowest free slot; with none free the table doubles (32 slots the first time) and the old count
// is returned.
int32_t Buffer_FindFreeSlot();
// A new Buffer_Fast (kind BUFFER_FAST) or Buffer_Standard (any other kind) in a free slot; its index.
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

// Registers the 29 built-ins of the "Buffers.." family.
void InitBufferFunctions();

// One file of an asynchronous group, newest first.
struct AsyncSaveLoadNode {
  AsyncSaveLoadNode* next;
  IBuffer* buffer;   // load: the buffer to fill (null once it was deleted); unused for a save
  char* fileName;    // owned
  uint8_t* data;     // save: owned copy of the bytes, taken at the call; null for a load
  int32_t size;      // save: the byte count; load: the count to copy (-1 the whole file)
  int32_t offset;    // save: the offset the bytes came from; load: the offset to copy to
};

// One group of buffer saves or loads as a request; its per-frame work performs the whole group at once.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  // Takes the node list; copies the name.
  ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave, AsyncSaveLoadNode* nodes, const char* groupName);
  // Releases every node with its name and data, and the group name.
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

  AsyncSaveLoadNode* nodes = nullptr;
  char* groupName = nullptr;
  bool isSave = false;
};

// Hands a node list to the request list as one group; the new request.
ASYNC_SAVE_LOAD_REQ_CONTEXT* AsyncSaveLoad_Create(bool isSave, AsyncSaveLoadNode* nodes, const char* groupName);
// The per-frame work: writes or reads every file of the group ("<group>/<file>" in the save area; loads
// fall back to the game folder), sets status 1 when every file was written or read and 0 otherwise,
// and marks the request done.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request);
// The event map {"id", "status"}; returns 72.
int32_t AsyncSaveLoad_Result(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);
// Drops a buffer from every queued load (pending and handed over), so a deleted buffer is never filled.
void AsyncSaveLoad_ForgetBuffer(IBuffer* buffer);
// Closes an open group and releases the pending lists without queueing them.
void AsyncSaveLoad_ResetGroup();

// The script buffers: the table that maps indices to byte buffers, the "Buffers.." built-in family, and
// the asynchronous save and load of buffers in groups, which complete through the request list with the
// "Save-Load" event (72). Everything here runs on the game thread.
#pragma once
#include <cstdint>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/core/Async/Async.h"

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

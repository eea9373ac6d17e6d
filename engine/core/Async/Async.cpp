/*
 * Keeps pending requests in a singly linked list headed by gHead, which the record constructor
 * pushes onto, so the newest comes first. Removal unlinks a record before deleting it; if a
 * transfer thread still uses it, AsyncHttp_DetachRunning takes it over and the delete is left to
 * the poll. Response head text becomes a map that the record owns by index and serial. The pump's
 * run counter, async_load and the event observer also live here, as plain globals without locks.
 */
#include "engine/core/Async/Async.h"

#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/Async/Async_Internal.h"
#include "engine/core/Async/Async_Pump.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

HTTP_REQ_CONTEXT* gHead = nullptr;
int32_t gNextId = 0;
int32_t gAsyncLoad = -1;
AsyncEventObserver gObserver = nullptr;
// Counts pump runs; a record remembers the run that was under way when it was made, so that records made
// by the events of a run wait for the next one (a callback that always makes a new request cannot keep
// one frame's pump going forever).
uint64_t gPumpRun = 1;
bool gPumping = false;

}  // namespace

// Compares addresses without reading through request.
bool Async_InList(const HTTP_REQ_CONTEXT* request) {
  for (HTTP_REQ_CONTEXT* r = gHead; r; r = r->next) {
    if (r == request) return true;
  }
  return false;
}

// The unlinked record's next is cleared, so a walk standing on it ends there instead of continuing
// through the list.
bool Async_Unlink(HTTP_REQ_CONTEXT* request) {
  HTTP_REQ_CONTEXT* previous = nullptr;
  for (HTTP_REQ_CONTEXT* r = gHead; r; previous = r, r = r->next) {
    if (r != request) continue;
    (previous ? previous->next : gHead) = r->next;
    r->next = nullptr;
    return true;
  }
  return false;
}

namespace {

// Adds one "key: value" line to a map; lines without ": " are skipped.
void addHeaderLine(CDS_Map* map, const char* line, size_t length) {
  // For "X: 1" the match is at i = 1, giving the key "X" and a value of 4 - 1 - 2 = 1 character.
  // "X: " gives an empty value.
  for (size_t i = 0; i + 1 < length; ++i) {
    if (line[i] != ':' || line[i + 1] != ' ') continue;
    char* key = String_DuplicateRange(line, i);
    char* value = String_DuplicateRange(line + i + 2, length - i - 2);
    SValue k{};
    SValue v{};
    Value_SetStringOwned(&k, key);
    Value_SetStringOwned(&v, value);
    map->Add(&k, &v);
    Value_Free(&k);
    Value_Free(&v);
    return;
  }
}

}  // namespace

void* HTTP_REQ_CONTEXT::operator new(size_t size) { return MEM_ALLOC(size); }

void HTTP_REQ_CONTEXT::operator delete(void* p) { MEM_FREE(p); }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_, int32_t dataSize_, AsyncResultCallback onResult_,
                                   AsyncCleanupCallback onCleanup_, void* target_)
    : onResult(onResult_), onCleanup(onCleanup_), target(target_) {
  if (dataSize_ > 0) {
    data = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(dataSize_)));
    std::memset(data, 0xFF, static_cast<size_t>(dataSize_));
    dataSize = dataSize_;
  }
  id = gNextId++;
  url = String_Duplicate(url_);
  next = gHead;
  gHead = this;
  // Async_SetPumping raises gPumpRun from 1 to 2 before the first run, so the stamp 0 never equals
  // a run's number.
  madeInPumpRun = gPumping ? gPumpRun : 0;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() { Destroy(); }

void HTTP_REQ_CONTEXT::Destroy() {
  MEM_FREE(data);
  data = nullptr;
  dataSize = 0;
  MEM_FREE(url);
  url = nullptr;
  // The index alone does not prove ownership, since a destroyed map's slot can be taken by another
  // map; the serials must agree as well.
  if (headerMap >= 0 && m_headerMapSerial && DS_MapSerial(headerMap) == m_headerMapSerial) DS_MapDestroy(headerMap);
  headerMap = -1;
  m_headerMapObject = nullptr;
  m_headerMapSerial = 0;
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(const char* text) {
  if (!text) return;
  if (headerMap >= 0 && m_headerMapSerial && DS_MapSerial(headerMap) == m_headerMapSerial) DS_MapDestroy(headerMap);
  headerMap = DS_MapCreate();
  m_headerMapObject = DS_MapAt(headerMap);
  m_headerMapSerial = DS_MapSerial(headerMap);
  const char* p = text;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    if (end > p) addHeaderLine(m_headerMapObject, p, static_cast<size_t>(end - p));
    // Steps over one terminator. After CR LF the LF then yields an empty line, which the end > p
    // test drops.
    p = *end ? end + 1 : end;
  }
}

HTTP_REQ_CONTEXT* Async_RequestList() { return gHead; }

int32_t Async_PeekRequestId() { return gNextId; }

void LoadSave_RemoveRequest(HTTP_REQ_CONTEXT* request) {
  // Unlinking comes first and doubles as the membership test, so a second call for the same record
  // stops here.
  if (!request || !Async_Unlink(request)) return;
  if (AsyncHttp_DetachRunning(request)) return;
  delete request;
}

bool Async_MadeThisRun(const HTTP_REQ_CONTEXT* request) {
  return gPumping && request->madeInPumpRun == gPumpRun;
}

void Async_SetPumping(bool on) {
  if (on) ++gPumpRun;
  gPumping = on;
}

int32_t* Async_LoadSlot() { return &gAsyncLoad; }

AsyncEventObserver Async_Observer() { return gObserver; }

int32_t Async_GetLoad() { return gAsyncLoad; }

void Async_SetLoad(int32_t index) { gAsyncLoad = index; }

AsyncEventObserver Async_SetEventObserver(AsyncEventObserver observer) {
  AsyncEventObserver old = gObserver;
  gObserver = observer;
  return old;
}

void Async_Shutdown() {
  // Has to come first: once the threads are joined, no worker can touch a record that the loop
  // deletes.
  AsyncHttp_StopAll();
  while (gHead) {
    HTTP_REQ_CONTEXT* r = gHead;
    // The record leaves the list before its cleanup callback runs, and the loop reads gHead afresh
    // each time, so the callback may change the list.
    gHead = r->next;
    r->next = nullptr;
    if (r->onCleanup) r->onCleanup(r);
    delete r;
  }
  gAsyncLoad = -1;
}

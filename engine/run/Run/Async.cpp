#include "engine/run/Run/Async.h"

#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/run/Run/Async_Http.h"
#include "engine/run/Run/Async_Internal.h"
#include "engine/net/IAP/IAP.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/run/Run/Run_Events.h"
#include "engine/core/Support/DS_Handles.h"
#include "engine/core/Support/DS_Map.h"
#include "engine/core/Support/Platform.h"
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

bool madeThisRun(const HTTP_REQ_CONTEXT* request) { return gPumping && request->madeInPumpRun == gPumpRun; }

bool inList(const HTTP_REQ_CONTEXT* request) {
  for (HTTP_REQ_CONTEXT* r = gHead; r; r = r->next) {
    if (r == request) return true;
  }
  return false;
}

// Takes a record out of the list; false when it was not in it.
bool unlink(HTTP_REQ_CONTEXT* request) {
  HTTP_REQ_CONTEXT* previous = nullptr;
  for (HTTP_REQ_CONTEXT* r = gHead; r; previous = r, r = r->next) {
    if (r != request) continue;
    (previous ? previous->next : gHead) = r->next;
    r->next = nullptr;
    return true;
  }
  return false;
}

// Raises the event a callback returned (60 and up), then destroys the map it left in async_load, unless
// the event already destroyed it; async_load ends at -1.
void raiseAndClear(int32_t eventNumber) {
  int32_t load = gAsyncLoad;
  uint64_t made = load >= 0 ? DS_MapSerial(load) : 0;
  if (eventNumber >= ASYNC_EVENT_FIRST) {
    Dispatch_AsyncEvent(eventNumber);
    if (gObserver) gObserver(eventNumber, load);
  }
  if (made && DS_MapSerial(load) == made) DS_MapDestroy(load);
  gAsyncLoad = -1;
}

void complete(HTTP_REQ_CONTEXT* request) {
  gAsyncLoad = -1;
  int32_t eventNumber = request->onResult ? request->onResult(request, request->target, &gAsyncLoad) : 0;
  raiseAndClear(eventNumber);
  if (request->onCleanup) request->onCleanup(request);
  delete request;
}

// Adds one "key: value" line to a map; lines without ": " are skipped.
void addHeaderLine(CDS_Map* map, const char* line, size_t length) {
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
  madeInPumpRun = gPumping ? gPumpRun : 0;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() { Destroy(); }

void HTTP_REQ_CONTEXT::Destroy() {
  MEM_FREE(data);
  data = nullptr;
  dataSize = 0;
  MEM_FREE(url);
  url = nullptr;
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
    p = *end ? end + 1 : end;
  }
}

HTTP_REQ_CONTEXT* Async_RequestList() { return gHead; }

int32_t Async_PeekRequestId() { return gNextId; }

void LoadSave_RemoveRequest(HTTP_REQ_CONTEXT* request) {
  if (!request || !unlink(request)) return;
  if (AsyncHttp_DetachRunning(request)) return;
  delete request;
}

void Async_ProcessRequests() {
  IAP_ProcessEvents();
  Push_ProcessEvents();
  Tobrin_ProcessScriptCallbacks();
  LoadSave_PollHttpThreads();
  ++gPumpRun;
  gPumping = true;
  HTTP_REQ_CONTEXT* r = gHead;
  while (r) {
    if (!r->active || madeThisRun(r)) {
      r = r->next;
      continue;
    }
    if (r->onProcess) r->onProcess(r);
    int32_t state = r->state.load();
    if (state == ASYNC_STATE_HEADERS && r->onResult) {
      gAsyncLoad = -1;
      raiseAndClear(LoadSave_HttpProgressResult(r, r->target, &gAsyncLoad));
      // The event may have removed the record: walk again from the head.
      if (!inList(r)) {
        r = gHead;
        continue;
      }
    } else if (state == ASYNC_STATE_DONE) {
      unlink(r);
      complete(r);
      r = gHead;
      continue;
    }
    r = r->next;
  }
  gPumping = false;
}

int32_t Async_GetLoad() { return gAsyncLoad; }

void Async_SetLoad(int32_t index) { gAsyncLoad = index; }

AsyncEventObserver Async_SetEventObserver(AsyncEventObserver observer) {
  AsyncEventObserver old = gObserver;
  gObserver = observer;
  return old;
}

void Async_Shutdown() {
  AsyncHttp_StopAll();
  while (gHead) {
    HTTP_REQ_CONTEXT* r = gHead;
    gHead = r->next;
    r->next = nullptr;
    if (r->onCleanup) r->onCleanup(r);
    delete r;
  }
  gAsyncLoad = -1;
}

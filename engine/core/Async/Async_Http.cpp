/*
 * Runs HTTP transfers on worker threads, tracked in a small table that the game thread owns. A
 * request function makes a record, launch copies the current settings into it and startThread
 * gives it a slot, or it waits in the request list. On the worker, transferMain describes the
 * request to Http_Perform, which reports back through onHead, onBody and stopRequested. The poll
 * later joins ended threads, completes their records and starts waiting ones. A record removed in
 * mid-transfer is only flagged, and whoever joins its thread deletes it.
 */
#include "engine/core/Async/Async_Http.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Thread.h"
#include "engine/core/Async/Async_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "Host/Http/Http.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A slot stays taken from the thread's start until the game thread has joined it, even if the
// routine returned earlier.
struct TransferSlot {
  CThread* thread;
  HTTP_REQ_CONTEXT_WIN32* request;
};

// The transfer table: game thread only.
TransferSlot gTransfers[HTTP_MAX_TRANSFERS];
// Entries 0 to gTransferCount - 1 are in use without gaps; the poll fills a freed place with the
// last entry.
int32_t gTransferCount = 0;
int32_t gConnectTimeoutMs = HTTP_DEFAULT_CONNECT_TIMEOUT_MS;
int32_t gIdleTimeoutMs = HTTP_DEFAULT_IDLE_TIMEOUT_MS;
int32_t gBodyLimit = 0;  // 0: not chosen yet (the default is read at the first transfer)
int32_t gReplySocket = -1;

// After NoSlot the record is untouched and can wait. After Failed it has already been deleted and
// must not be used.
enum class StartResult { Started, NoSlot, Failed };

// For the game thread only. A worker keeps its message in the record with storeError, and the poll
// prints it.
void logError(const char* operation, const char* message) {
  if (DebugConsole) DebugConsole->Output("%s: %s\n", operation, message ? message : "");
}

// Stores "operation: message\n", cut to 511 characters, as the transfer's error text (its first error's
// block, later errors overwrite it).
void storeError(HTTP_REQ_CONTEXT_WIN32* r, const char* operation, const char* message) {
  if (!r->errorText) r->errorText = static_cast<char*>(MEM_ALLOC(HTTP_ERROR_TEXT_SIZE));
  std::snprintf(r->errorText, HTTP_ERROR_TEXT_SIZE, "%s: %s\n", operation, message ? message : "");
}

const char* operationOf(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::Session:
      return "InternetOpen";
    case HttpFailure::Url:
      return "InternetCanonicalizeUrl";
    case HttpFailure::Connect:
      return "InternetConnect";
    case HttpFailure::Send:
      return "HttpSendRequest";
    default:
      return "InternetReadFile";
  }
}

// Grows data to newSize bytes (contents kept); never shrinks.
void growData(HTTP_REQ_CONTEXT_WIN32* r, int64_t newSize) {
  if (newSize <= r->dataSize) return;
  r->data = static_cast<uint8_t*>(MEM_RESIZE(r->data, static_cast<size_t>(newSize)));
  r->dataSize = static_cast<int32_t>(newSize);
}

// The limit when the program set none: $KESTRUN_HTTP_MAX_BODY when it holds a positive number of bytes.
int32_t defaultBodyLimit() {
  const char* text = std::getenv("KESTRUN_HTTP_MAX_BODY");
  // strtoll stops at the first character that is not a digit, so "5000x" counts as 5000, and text
  // without a leading number gives 0 and falls back to the default.
  long long n = text ? std::strtoll(text, nullptr, 10) : 0;
  if (n <= 0) return HTTP_DEFAULT_MAX_BODY;
  // Stopping one short of INT32_MAX lets the limit plus the terminator byte still fit dataSize:
  // "5000000000" becomes 2147483646.
  return static_cast<int32_t>(std::min<long long>(n, INT32_MAX - 1));
}

// The state of one transfer on its thread.
struct Worker {
  HTTP_REQ_CONTEXT_WIN32* request;
  CThread* thread;
  bool announcedTooLarge = false;
};

// Refuses a body past the limit: the error is stored and what was held is freed at once.
void refuseBody(Worker* w) {
  HTTP_REQ_CONTEXT_WIN32* r = w->request;
  char message[96];
  std::snprintf(message, sizeof message, "the response body is larger than %d bytes", r->bodyLimit);
  storeError(r, "InternetReadFile", message);
  // The count drops to 0 before the block is freed, so it never covers bytes that are gone. The
  // null data also makes the end of transferMain skip its terminator.
  r->received.store(0);
  MEM_FREE(r->data);
  r->data = nullptr;
  r->dataSize = 0;
}

void onHead(void* user, int32_t status, const char* headers, size_t length, int64_t announced) {
  auto* w = static_cast<Worker*>(user);
  HTTP_REQ_CONTEXT_WIN32* r = w->request;
  r->status = status;
  MEM_FREE(r->headerText);
  // The extra byte is the terminator that ParseResponseHeaders stops at. Nothing here writes it,
  // so the block has to come zeroed from MEM_ALLOC.
  r->headerText = static_cast<char*>(MEM_ALLOC(length + 1));
  if (length > 0) std::memcpy(r->headerText, headers, length);
  // A negative length means the server announced none; contentLength then keeps its -1 and the
  // buffer grows only as data arrives.
  if (announced >= 0) {
    int64_t n = std::min<int64_t>(announced, INT32_MAX);
    r->contentLength.store(static_cast<int32_t>(n));
    // A body announced past the limit is refused at its first byte; one within it reserves room once,
    // up to a cap, and anything beyond grows as it arrives.
    w->announcedTooLarge = n > r->bodyLimit;
    // The added byte is for the terminator: an announced 1000000 grows the first 131072 bytes to
    // 1000001. Under the default limit, 50000000 reserves only the cap of 16777216.
    if (!w->announcedTooLarge && r->dataSize < n) growData(r, std::min<int64_t>(n + 1, HTTP_MAX_PREALLOCATION));
  }
  // Stored last, so a thread that reads this state also sees the status and head text written
  // above.
  r->state.store(ASYNC_STATE_HEADERS);
}

// Appends one chunk, or returns false to end the transfer when the body passes the limit. With a
// limit of 1000 and 900 bytes held, 100 more are accepted and 101 are refused.
bool onBody(void* user, const void* bytes, size_t length) {
  auto* w = static_cast<Worker*>(user);
  HTTP_REQ_CONTEXT_WIN32* r = w->request;
  // Relaxed order is enough because the earlier stores were made by this same thread. The 64-bit
  // type keeps the sums below from overflowing.
  int64_t have = r->received.load(std::memory_order_relaxed);
  if (w->announcedTooLarge || have + static_cast<int64_t>(length) > r->bodyLimit) {
    refuseBody(w);
    return false;
  }
  // Room for the chunk and the terminator that follows the body.
  int64_t need = have + static_cast<int64_t>(length) + 1;
  if (need > r->dataSize) {
    // Growth by half keeps the number of copies low: with 131072 bytes of room and 152769 needed,
    // the size becomes 196608. The size + 1 alternative matters at size 1, where 1 * 3 / 2 is 1
    // again and the loop would not end.
    int64_t size = std::max<int64_t>(r->dataSize, 1);
    while (size < need) size = std::max(size * 3 / 2, size + 1);
    // The cap cannot cut below need, since the limit test above already ensured that need is at
    // most bodyLimit + 1.
    growData(r, std::min<int64_t>(size, static_cast<int64_t>(r->bodyLimit) + 1));
  }
  std::memcpy(r->data + have, bytes, length);
  // Raised only after the copy, so the count never includes bytes that are not stored yet.
  r->received.store(static_cast<int32_t>(have + static_cast<int64_t>(length)));
  return true;
}

bool stopRequested(void* user) {
  auto* w = static_cast<Worker*>(user);
  // Either side can end the transfer: the record's flag, set on removal and shutdown, or the
  // thread's own quit request.
  return w->request->stop.load() || w->thread->IsQuitting();
}

// The transfer routine of every kind; the kind decides method, accept types, headers and body.
int transferMain(CThread* thread) {
  // The cast relies on startThread passing exactly this pointer type as the thread's argument.
  auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(thread->GetArgument());
  Worker worker{r, thread};
  HttpTransfer t;
  t.url = r->url;
  t.connectTimeoutMs = r->connectTimeoutMs;
  t.idleTimeoutMs = r->idleTimeoutMs;
  t.replySocket = r->replySocket;
  t.user = &worker;
  t.onHead = &onHead;
  t.onBody = &onBody;
  t.stopRequested = &stopRequested;
  switch (r->routine) {
    case HttpRoutine::Get:
      t.method = "GET";
      r->state.store(ASYNC_STATE_OPENED);
      break;
    case HttpRoutine::Post:
      t.method = "POST";
      t.accept = "*/*";
      t.headerText = "Content-Type: application/x-www-form-urlencoded\r\n";
      // The request body lies in the same block that onHead may move and onBody overwrites from
      // offset 0, so it must be completely sent before the reply's head is delivered.
      t.body = r->data;
      t.bodyLength = static_cast<size_t>(r->bodyLength);
      t.sendBody = true;
      r->state.store(ASYNC_STATE_OPENED);
      break;
    case HttpRoutine::Full: {
      auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(r);
      t.method = full->method ? full->method : "GET";
      t.accept = "*/*";
      t.headerText = full->headers;
      t.body = r->data;
      t.bodyLength = static_cast<size_t>(r->bodyLength);
      // A POST sends a body even when it is empty, while other methods do so only with at least
      // one byte. The comparison is case-sensitive, so "post" counts as another method.
      t.sendBody = r->bodyLength > 0 || std::strcmp(t.method, "POST") == 0;
      // Methods other than these two, such as "PUT", stay in the created state until the head
      // arrives.
      if (std::strcmp(t.method, "POST") == 0) r->state.store(ASYNC_STATE_OPENED_POST);
      if (std::strcmp(t.method, "GET") == 0) r->state.store(ASYNC_STATE_OPENED);
      break;
    }
  }
  HttpOutcome outcome;
  if (Http_Perform(t, &outcome)) {
    // The body ends with one 0 byte, counted in received; onBody always left room for it.
    int32_t n = r->received.load();
    if (n >= r->dataSize) growData(r, static_cast<int64_t>(n) + 1);
    // A 10-byte body gets its 0 at data[10], and received becomes 11.
    r->data[n] = 0;
    r->received.store(n + 1);
  } else {
    // A requested stop is not an error and leaves no text of its own.
    if (outcome.failure != HttpFailure::Stopped) storeError(r, operationOf(outcome.failure), outcome.message);
    // A cut body is not counted as terminated, but readers of it as text still find a 0 byte after it
    // (onBody always left room for it).
    int32_t n = r->received.load();
    if (r->data && n < r->dataSize) r->data[n] = 0;
  }
  // Runs on the worker before the thread ends, so the poll cannot mark the record complete until
  // this work is finished.
  if (r->onTransferEnd) r->onTransferEnd(r);
  return r->headerText ? 0 : -1;
}

StartResult startThread(HTTP_REQ_CONTEXT_WIN32* request) {
  if (gTransferCount >= HTTP_MAX_TRANSFERS) return StartResult::NoSlot;
  auto* thread = new CThread;
  if (!thread->Start(&transferMain, request)) {
    logError("Create Http Thread", std::strerror(thread->GetLastError()));
    delete thread;
    // The record is not in the transfer table yet, so AsyncHttp_DetachRunning finds nothing and
    // the record is deleted at once.
    LoadSave_RemoveRequest(request);
    return StartResult::Failed;
  }
  gTransfers[gTransferCount++] = {thread, request};
  return StartResult::Started;
}

// Callers run this before making a record, so a failed session uses up no request id.
bool openSession() {
  if (Http_SessionOpen()) return true;
  char message[256] = {};
  if (Http_OpenSession(message, sizeof message)) return true;
  logError("InternetOpen", message);
  return false;
}

HTTP_REQ_CONTEXT* launch(HTTP_REQ_CONTEXT_WIN32* request, HttpRoutine routine, int32_t waitingState) {
  // All fields the thread reads must be set before startThread. A request that has to wait also
  // keeps the timeouts, limit and socket in force now, not those at its later start.
  request->routine = routine;
  request->connectTimeoutMs = gConnectTimeoutMs;
  request->idleTimeoutMs = gIdleTimeoutMs;
  request->bodyLimit = LoadSave_HttpBodyLimit();
  request->replySocket = gReplySocket;
  switch (startThread(request)) {
    case StartResult::Started:
      return request;
    case StartResult::NoSlot:
      request->state.store(waitingState);
      return request;
    case StartResult::Failed:
      break;
  }
  return nullptr;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* url_, const void* body, int32_t bodyLength_,
                                               AsyncResultCallback onResult_, AsyncCleanupCallback onCleanup_,
                                               void* target_)
    : HTTP_REQ_CONTEXT(url_, std::max(HTTP_DATA_SIZE, body ? bodyLength_ : 0), onResult_, onCleanup_, target_) {
  if (body && bodyLength_ > 0) {
    std::memcpy(data, body, static_cast<size_t>(bodyLength_));
    bodyLength = bodyLength_;
  }
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
  MEM_FREE(errorText);
  errorText = nullptr;
  MEM_FREE(headerText);
  headerText = nullptr;
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* url_, const char* method_, const char* headers_,
                                             const void* body, int32_t bodyLength_, AsyncResultCallback onResult_,
                                             AsyncCleanupCallback onCleanup_, void* target_)
    : HTTP_REQ_CONTEXT_WIN32(url_, body, bodyLength_, onResult_, onCleanup_, target_),
      method(String_Duplicate(method_ ? method_ : "GET")),
      headers(String_Duplicate(headers_)) {}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
  MEM_FREE(method);
  method = nullptr;
  MEM_FREE(headers);
  headers = nullptr;
}

HTTP_REQ_CONTEXT* LoadSave_HttpGet(const char* url, AsyncResultCallback onResult, AsyncCleanupCallback onCleanup,
                                   void* target, HttpEndCallback onTransferEnd) {
  if (!openSession()) return nullptr;
  auto* request = new HTTP_REQ_CONTEXT_WIN32(url, nullptr, 0, onResult, onCleanup, target);
  // Set before launch, because the thread may finish before this function returns.
  request->onTransferEnd = onTransferEnd;
  return launch(request, HttpRoutine::Get, ASYNC_STATE_WAITING_GET);
}

HTTP_REQ_CONTEXT* LoadSave_HttpPost(const char* url, const char* body, AsyncResultCallback onResult,
                                    AsyncCleanupCallback onCleanup, void* target) {
  if (!openSession()) return nullptr;
  size_t length = body ? std::strlen(body) : 0;
  // Longer text is cut, which also keeps the conversion to int32_t below in range.
  if (length > static_cast<size_t>(HTTP_MAX_DATA_SIZE)) length = HTTP_MAX_DATA_SIZE;
  auto* request =
      new HTTP_REQ_CONTEXT_WIN32(url, body, static_cast<int32_t>(length), onResult, onCleanup, target);
  return launch(request, HttpRoutine::Post, ASYNC_STATE_WAITING_POST);
}

HTTP_REQ_CONTEXT* LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                                       int32_t bodyLength, AsyncResultCallback onResult,
                                       AsyncCleanupCallback onCleanup, void* target) {
  if (!openSession()) return nullptr;
  // A negative length counts as no body.
  int32_t length = body ? std::clamp(bodyLength, 0, HTTP_MAX_DATA_SIZE) : 0;
  auto* request = new HTTP_REQ_CONTEXT_FULL(url, method, headers, body, length, onResult, onCleanup, target);
  // Waits under the GET state whatever its method is. The queue treats both waiting states alike,
  // and the record's routine decides what runs.
  return launch(request, HttpRoutine::Full, ASYNC_STATE_WAITING_GET);
}

bool LoadSave_StartHttpThread(HTTP_REQ_CONTEXT_WIN32* request) {
  return startThread(request) != StartResult::NoSlot;
}

bool LoadSave_StartQueuedRequest() {
  if (gTransferCount >= HTTP_MAX_TRANSFERS) return false;
  HTTP_REQ_CONTEXT_WIN32* oldest = nullptr;
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next) {
    int32_t state = r->state.load();
    if (r->active && (state == ASYNC_STATE_WAITING_POST || state == ASYNC_STATE_WAITING_GET)) {
      // The list is newest first, so the last match of the walk is the oldest. The cast relies on
      // waiting states being given only to transfer records.
      oldest = static_cast<HTTP_REQ_CONTEXT_WIN32*>(r);
    }
  }
  if (!oldest) return false;
  // Has to precede the start, since the new thread stores its own state and a later write here
  // could overwrite it.
  oldest->state.store(ASYNC_STATE_CREATED);
  startThread(oldest);
  // True even if the thread could not be made: that record is gone from the list, so the caller's
  // loop moves on to the next one and still ends.
  return true;
}

void LoadSave_PollHttpThreads() {
  for (int32_t i = 0; i < gTransferCount; ++i) {
    // A copy, because this table entry is overwritten below.
    TransferSlot slot = gTransfers[i];
    if (slot.thread->IsRunning()) continue;
    // The record's plain fields, such as errorText and headerText, are read only after the join,
    // when the worker can no longer write them.
    slot.thread->Join();
    delete slot.thread;
    HTTP_REQ_CONTEXT_WIN32* r = slot.request;
    if (r->orphaned) {
      // It left the request list when it was removed, so nothing else would delete it.
      delete r;
    } else {
      if (r->errorText && DebugConsole) DebugConsole->Output("HttpError:%s\n", r->errorText);
      // The header map is made here, on the game thread that owns the data-structure tables.
      r->ParseResponseHeaders(r->headerText);
      // Comes after the header map is built, so a record seen as complete already has its map.
      r->state.store(ASYNC_STATE_DONE);
    }
    // The entry moved into place i is looked at in the next frame.
    gTransfers[i] = gTransfers[--gTransferCount];
    // Fills every free slot, not just the one released here. New entries go at the table's end,
    // where this same loop may still reach them.
    while (LoadSave_StartQueuedRequest()) {
    }
  }
}

// May run while the transfer does: it reads only the atomic counters and the id and url fixed at
// creation. An unknown length is reported as -1.
int32_t LoadSave_HttpProgressResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(request->id), nullptr},
      {"status", 1.0, nullptr},
      {"url", 0.0, request->url ? request->url : ""},
      {"contentLength", static_cast<double>(request->contentLength.load()), nullptr},
      {"sizeDownloaded", static_cast<double>(request->received.load()), nullptr},
  });
  return ASYNC_EVENT_HTTP;
}

// Counts occupied slots, which includes threads that have ended but have not been polled yet.
int32_t LoadSave_HttpRunningCount() { return gTransferCount; }

void LoadSave_SetHttpTimeouts(int32_t connectMs, int32_t idleMs) {
  gConnectTimeoutMs = connectMs > 0 ? connectMs : HTTP_DEFAULT_CONNECT_TIMEOUT_MS;
  gIdleTimeoutMs = idleMs > 0 ? idleMs : HTTP_DEFAULT_IDLE_TIMEOUT_MS;
}

void LoadSave_SetHttpBodyLimit(int32_t bytes) { gBodyLimit = bytes > 0 ? bytes : defaultBodyLimit(); }

int32_t LoadSave_HttpBodyLimit() {
  // The environment is read at the first use and the result kept; setting a limit below 1 reads it
  // again.
  if (gBodyLimit <= 0) gBodyLimit = defaultBodyLimit();
  return gBodyLimit;
}

void LoadSave_SetHttpReplySocket(int32_t socket) { gReplySocket = socket < 0 ? -1 : socket; }

// Returns false for a record without a slot, which the caller may then delete itself. A thread
// that ended but was not polled still counts as running here, so its record is left to the poll.
bool AsyncHttp_DetachRunning(HTTP_REQ_CONTEXT* request) {
  for (int32_t i = 0; i < gTransferCount; ++i) {
    if (gTransfers[i].request != request) continue;
    gTransfers[i].request->stop.store(true);
    gTransfers[i].request->orphaned = true;
    gTransfers[i].request->active = false;
    return true;
  }
  return false;
}

void AsyncHttp_StopAll() {
  // All stops are requested before the first join, so the transfers wind down together instead of
  // one after another.
  for (int32_t i = 0; i < gTransferCount; ++i) gTransfers[i].request->stop.store(true);
  for (int32_t i = 0; i < gTransferCount; ++i) {
    gTransfers[i].thread->Join();
    delete gTransfers[i].thread;
    // Orphaned records are no longer in the request list, so they are deleted here. The others
    // stay listed for Async_Shutdown, which runs their cleanup callbacks.
    if (gTransfers[i].request->orphaned) delete gTransfers[i].request;
  }
  gTransferCount = 0;
}

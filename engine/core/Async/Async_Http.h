// HTTP transfers as asynchronous requests: GET, form POST and full requests (own method, headers and
// body), each run on a worker thread of its own, at most 8 at once; further requests wait in the request
// list and start oldest first. The game thread polls the threads once per frame (inside the pump of
// Async.h), marks finished transfers complete and builds their response-header maps.
//
// A transfer's thread touches only its own record: status, state (to 5, 6 and 3), contentLength, data,
// dataSize, received, errorText and headerText. It never touches the data-structure tables or a console.
//
// A reply is whole when its body ended where the server said it would; a reply cut short (the announced
// length not reached, a chunk cut, the connection lost) or refused as too large keeps an errorText and
// its result callback reports it as failed.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/core/Async/Async.h"

inline constexpr int32_t HTTP_DATA_SIZE = 131072;       // the data buffer a transfer starts with
inline constexpr int32_t HTTP_MAX_TRANSFERS = 8;        // transfer threads running at once
inline constexpr int32_t HTTP_READ_CHUNK = 32768;       // the largest piece of body read at a time
inline constexpr int32_t HTTP_MAX_PREALLOCATION = 16 * 1024 * 1024;  // most an announced length reserves
inline constexpr int32_t HTTP_MAX_DATA_SIZE = 512 * 1024 * 1024;     // the most request body bytes sent
// The largest response body a transfer keeps unless the program or $KESTRUN_HTTP_MAX_BODY (bytes) says
// otherwise. A larger body is refused: the transfer stops as soon as the body (or its announced length)
// passes the limit, frees what it held and fails.
inline constexpr int32_t HTTP_DEFAULT_MAX_BODY = 64 * 1024 * 1024;
inline constexpr int32_t HTTP_ERROR_TEXT_SIZE = 512;
inline constexpr int32_t HTTP_DEFAULT_CONNECT_TIMEOUT_MS = 30000;
inline constexpr int32_t HTTP_DEFAULT_IDLE_TIMEOUT_MS = 60000;

struct HTTP_REQ_CONTEXT_WIN32;
// Work on a finished transfer's body that is too slow for a frame (writing it to a file), run on the
// transfer's thread once the transfer ended, whole or not, before the record is marked complete.
using HttpEndCallback = void (*)(HTTP_REQ_CONTEXT_WIN32* request);

// Which transfer routine a record runs.
enum class HttpRoutine : int32_t { Get, Post, Full };

// One HTTP transfer. The library's request and connection live on the transfer's thread for as long as it
// runs; the record keeps only what the game thread reads afterwards.
struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
  // A record with a data buffer of HTTP_DATA_SIZE bytes, or bodyLength when larger, holding the body.
  HTTP_REQ_CONTEXT_WIN32(const char* url, const void* body, int32_t bodyLength, AsyncResultCallback onResult,
                         AsyncCleanupCallback onCleanup, void* target);
  ~HTTP_REQ_CONTEXT_WIN32() override;

  int32_t bodyLength = 0;       // the request body at the start of data; 0 when none
  char* errorText = nullptr;    // HTTP_ERROR_TEXT_SIZE bytes, made at the transfer's first error
  char* headerText = nullptr;   // the response head as received (thread); parsed into headerMap by the poll
  HttpRoutine routine = HttpRoutine::Get;
  int32_t connectTimeoutMs = HTTP_DEFAULT_CONNECT_TIMEOUT_MS;
  int32_t idleTimeoutMs = HTTP_DEFAULT_IDLE_TIMEOUT_MS;
  int32_t bodyLimit = HTTP_DEFAULT_MAX_BODY;  // the largest response body kept
  int32_t replySocket = -1;                   // see LoadSave_SetHttpReplySocket
  HttpEndCallback onTransferEnd = nullptr;
  int32_t endResult = 0;                      // what onTransferEnd reports to the result callback
  std::atomic<bool> stop{false};  // set by the game thread: the transfer ends as soon as it can
  bool orphaned = false;          // removed while its thread ran: the poll deletes it without a result
};

// A request with its own method and header text (http_request).
struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
  HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headers, const void* body,
                        int32_t bodyLength, AsyncResultCallback onResult, AsyncCleanupCallback onCleanup,
                        void* target);
  ~HTTP_REQ_CONTEXT_FULL() override;

  char* method = nullptr;   // owned copy
  char* headers = nullptr;  // owned copy: "Name: value" lines each ended by CR LF; null when none
};

// Start a transfer: open the HTTP session when needed (a failure logs "InternetOpen: ..." and makes no
// record), make the record and start its thread, or leave it waiting (state 8 for a form POST, 9
// otherwise) when 8 transfers run. The record, or null when none is left (no session, or its thread
// could not be made: "Create Http Thread: ..." is logged and the record deleted without an event). The
// callers accept only addresses that begin with "http://" or "https://".
HTTP_REQ_CONTEXT* LoadSave_HttpGet(const char* url, AsyncResultCallback onResult, AsyncCleanupCallback onCleanup,
                                   void* target, HttpEndCallback onTransferEnd = nullptr);
// A form POST of a text body (null: empty).
HTTP_REQ_CONTEXT* LoadSave_HttpPost(const char* url, const char* body, AsyncResultCallback onResult,
                                    AsyncCleanupCallback onCleanup, void* target);
// A full request; bodyLength bytes of body (none when 0 or body is null).
HTTP_REQ_CONTEXT* LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                                       int32_t bodyLength, AsyncResultCallback onResult,
                                       AsyncCleanupCallback onCleanup, void* target);

// Starts the record's thread: false when 8 transfers run; true when it started, and also when the thread
// could not be made (the request is then logged, removed and deleted).
bool LoadSave_StartHttpThread(HTTP_REQ_CONTEXT_WIN32* request);
// Starts the oldest active waiting transfer (state 8 or 9); false when none waits or no slot is free.
bool LoadSave_StartQueuedRequest();
// For each transfer thread that has ended: logs "HttpError:%s\n" with its error text, builds its
// response-header map, marks it complete (state 7) and frees its slot, then starts waiting transfers
// while slots are free.
void LoadSave_PollHttpThreads();
// The progress map {"id", "status" 1, "url", "contentLength", "sizeDownloaded"} in *asyncLoad; returns 62.
int32_t LoadSave_HttpProgressResult(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);

// The number of transfer threads running.
int32_t LoadSave_HttpRunningCount();
// The connect and idle timeouts given to transfers made from now on (values below 1 restore the defaults).
void LoadSave_SetHttpTimeouts(int32_t connectMs, int32_t idleMs);
// The largest response body kept by transfers made from now on; values below 1 restore the default
// ($KESTRUN_HTTP_MAX_BODY when it holds a positive number, else HTTP_DEFAULT_MAX_BODY).
void LoadSave_SetHttpBodyLimit(int32_t bytes);
int32_t LoadSave_HttpBodyLimit();
// Transfers made from now on read their replies from this connected stream socket instead of
// connecting to their address (the harnesses that feed replies of their own); -1 restores connecting.
void LoadSave_SetHttpReplySocket(int32_t socket);

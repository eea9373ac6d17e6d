// Feeds HTTP replies (status line, headers, plain, chunked and close-delimited bodies, cut anywhere) to
// the runner's transfers as if a server had sent them, over a socket pair instead of a connection, with
// a small body limit. Whatever the bytes, a transfer ends, keeps at most the limit, terminates a whole
// body, and reports a failure when it was cut or refused.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"

namespace {

constexpr int32_t kLimit = 4096;
constexpr size_t kMaxReply = 65536;  // stays within the socket pair's buffer, so one write delivers it
bool gDone = false;

int32_t checkResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(request);
  int32_t received = r->received.load();
  bool whole = r->errorText == nullptr;
  if (received < 0 || received > kLimit + 1) __builtin_trap();
  if (received > 0 && (!r->data || received > r->dataSize)) __builtin_trap();
  if (whole && received > 0 && r->data[received - 1] != 0) __builtin_trap();
  if (!whole && r->data && received < r->dataSize && r->data[received] != 0) __builtin_trap();
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(r->id), nullptr},
      {"status", whole ? 0.0 : -1.0, nullptr},
      {"response_headers", static_cast<double>(r->headerMap), nullptr},
  });
  gDone = true;
  return ASYNC_EVENT_HTTP;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxReply) return 0;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  int big = static_cast<int>(kMaxReply) * 2;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  if (size > 0 && send(pair[0], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
    close(pair[0]);
    close(pair[1]);
    return 0;
  }
  shutdown(pair[0], SHUT_WR);  // the reply ends where the input does
  LoadSave_SetHttpBodyLimit(kLimit);
  LoadSave_SetHttpTimeouts(1000, 1000);
  LoadSave_SetHttpReplySocket(pair[1]);
  gDone = false;
  if (LoadSave_HttpGet("http://127.0.0.1/fuzz", checkResult, nullptr, nullptr)) {
    while (!gDone) {
      Async_ProcessRequests();
      if (!gDone) usleep(100);
    }
  }
  LoadSave_SetHttpReplySocket(-1);
  Async_Shutdown();
  DS_FreeAll();
  close(pair[0]);
  close(pair[1]);
  return 0;
}

// HTTP and HTTPS transfers over libcurl. Plain facts only: the final response's status, its raw header
// text and the body bytes as they arrive, or the stage at which a transfer failed with the library's
// message. The engine decides what they mean.
//
// Every transfer sends the agent "Kestrun HTTP", asks for no cached copy, follows redirects between http
// and https addresses only, uses TLS exactly when the address's scheme is https (never by port) with the
// peer's certificate and host name verified, and takes proxies from the standard environment variables.
#pragma once
#include <cstddef>
#include <cstdint>

// Where a transfer stopped short.
enum class HttpFailure : int32_t {
  None = 0,  // the response was read whole
  Session,   // the library could not be set up
  Url,       // the address is malformed or not http/https
  Connect,   // name resolution, connection, TLS handshake or connect timeout
  Send,      // the request could not be sent or no response head came
  Read,      // the body stopped arriving (error or idle timeout)
  Stopped,   // the caller's onBody or stopRequested asked to stop
};

struct HttpTransfer {
  const char* url = nullptr;
  const char* method = "GET";          // sent as given; "GET" and "HEAD" without a body
  const char* headerText = nullptr;    // extra request header lines "Name: value", each ended by CR LF
  const char* accept = nullptr;        // the Accept header's value; null sends no Accept header
  const void* body = nullptr;          // copied by the library before sending
  size_t bodyLength = 0;
  bool sendBody = false;               // send body (possibly empty); a request without one sends none
  int32_t connectTimeoutMs = 30000;    // name resolution and connection, TLS included
  int32_t idleTimeoutMs = 60000;       // once connected, no byte moving for this long ends the transfer
  // A connected stream socket to talk over instead of connecting to the address's host (every
  // connection of the transfer, redirects included, uses a duplicate of it; no name is resolved and no
  // proxy is used); -1 connects as usual. The caller keeps it open until Http_Perform returns.
  int32_t replySocket = -1;

  // All callbacks run on the thread that called Http_Perform.
  void* user = nullptr;
  // The final response's head (not that of a redirect or an interim 1xx response), called at most once
  // and before any body bytes: the status code, the raw header text (status line first, lines ended by
  // CR LF) and the announced content length (-1 when none).
  void (*onHead)(void* user, int32_t status, const char* headers, size_t headersLength,
                 int64_t contentLength) = nullptr;
  // A piece of the body, at most 32768 bytes; false stops the transfer (HttpFailure::Stopped).
  bool (*onBody)(void* user, const void* bytes, size_t length) = nullptr;
  // Polled while the transfer waits or moves (at least about once a second); true stops it.
  bool (*stopRequested)(void* user) = nullptr;
};

struct HttpOutcome {
  HttpFailure failure = HttpFailure::None;
  char message[256] = {};  // the library's text for a failure; empty otherwise
};

// Loads the library (the program does not link it, so a game that makes no request never loads it) and
// sets it up, once per process, on the main thread, before the first transfer. True when it is ready;
// otherwise message (size bytes) receives the loader's or the library's text.
bool Http_OpenSession(char* message, size_t size);
bool Http_SessionOpen();
// Performs one transfer on the calling thread, which blocks until it ends. True when the response was
// read whole; outcome (when given) says where it stopped otherwise.
bool Http_Perform(const HttpTransfer& transfer, HttpOutcome* outcome);
// Releases the library (at process end, with no transfer running).
void Http_CloseSession();

// The level server's HTTP/1.1 front over libmicrohttpd: the library reads and frames requests on one
// event loop (epoll) of its own, so a connection holds no thread while it is idle, slow or keeping
// alive; a whole request goes to one of a few workers that run the handler while the library holds its
// connection suspended, and its answer goes back to the library.
//   - The library's options hold the cap on connections, the idle timeout (in whole seconds) and the
//     memory each connection may use; the front adds the rest, to the millisecond: a connection with no
//     request line yet is closed idleTimeout after it opened or had its last answer (however it
//     trickles), the rest of a request must arrive within requestTimeout of its request line, and a new
//     connection past maxConnections closes the one that has waited longest for a request.
//   - A head of more than limits.maxHeaders lines or limits.maxHead bytes is refused with 431, a body
//     past limits.maxBody with 413 as soon as that is known (a Content-Length at once, a chunked body as
//     it arrives), a second Host or Content-Length or both framings with 400, another transfer coding
//     with 501 and another expectation than "100-continue" with 417; a refusal has an empty body and
//     closes the connection. Malformed requests get the library's own refusal.
// Answers are "text/plain; charset=utf-8" with a Content-Length; HEAD gets GET's answer without its body.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "LevelServer/HttpRequest.h"

namespace levelserver {

struct HttpReply {
  int status = 200;
  std::string body;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct HttpFrontOptions {
  std::chrono::milliseconds idleTimeout{5000};
  std::chrono::milliseconds requestTimeout{5000};
  size_t maxConnections = 1024;
  size_t connectionMemory = 32 * 1024;  // the library's memory pool of each connection
  int workers = 8;                       // threads that run the handler
  HttpLimits limits;
};

class HttpFront {
 public:
  HttpFront(HttpHandler handler, HttpFrontOptions options);
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;
  ~HttpFront();

  // Binds and listens on host:port (port 0: one the system picks); the bound port, or -1.
  int32_t Bind(const std::string& host, int32_t port);
  // Serves until Stop; returns at once when not bound or the library cannot start.
  void Serve();
  // Asks Serve to return; safe from any thread and from a signal handler.
  void Stop();

  struct Front;

 private:
  HttpHandler m_handler;
  HttpFrontOptions m_options;
  int m_listen = -1;
  int m_wake = -1;
  std::atomic<bool> m_stop{false};
};

}  // namespace levelserver

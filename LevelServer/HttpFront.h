// A small HTTP/1.1 server front: one thread waits on every connection with epoll and reads requests with
// HttpRequestReader; a whole request goes to a few worker threads that run the handler, and its answer
// is written back by the waiting thread. A connection holds no thread while it is idle, slow or
// keeping alive, so slow or idle clients cost a socket and a few bytes each, never a worker.
//   - A request must arrive whole within requestTimeout of its first byte, and an answer be taken within
//     writeTimeout; a connection with no request in progress is closed after idleTimeout.
//   - At most maxConnections are open; a new one past that closes the one that has been waiting longest
//     for a request.
//   - A refused request (bad framing, head or body too large) is answered with its status and an empty
//     body and the connection is closed. Whenever a connection closes after an answer, what the client
//     still sends is read and dropped for a moment, so that the answer is not lost to a reset.
// Answers are "text/plain; charset=utf-8" with a Content-Length; HEAD gets GET's answer without its body.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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
  std::chrono::milliseconds writeTimeout{5000};
  size_t maxConnections = 1024;
  int workers = 8;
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
  // Serves until Stop; returns at once when not bound.
  void Serve();
  // Asks Serve to return; safe from any thread and from a signal handler.
  void Stop();

 private:
  struct Loop;
  HttpHandler m_handler;
  HttpFrontOptions m_options;
  int m_listen = -1;
  int m_wake = -1;
  std::atomic<bool> m_stop{false};
};

// The status line's reason phrase of a status.
const char* HttpReason(int status);

}  // namespace levelserver

// A strict, incremental reader of HTTP/1.1 requests as they arrive on a connection, for a server that
// takes outside input: bytes are fed as received and the reader keeps no more than the caps allow.
//   - The head (request line and header lines, CRLF-terminated) is at most maxHead bytes and maxHeaders
//     lines; longer is refused with 431.
//   - A body is framed by Content-Length or by "Transfer-Encoding: chunked", never both (400). Either way
//     it is refused with 413 as soon as its length is known to pass maxBody: a Content-Length at once, a
//     chunked body at the chunk-size line that would take it past.
//   - Only HTTP/1.0 and HTTP/1.1 are read (505 for other versions); HTTP/1.1 needs a Host header.
// After Done or Failed nothing more is consumed; Reset starts the next request of the connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace levelserver {

struct HttpLimits {
  size_t maxHead = 8192;
  size_t maxHeaders = 64;
  size_t maxBody = 65536;
};

struct HttpRequest {
  std::string method;
  std::string target;
  int minorVersion = 1;
  bool keepAlive = true;
  bool expectContinue = false;
  std::string body;
};

class HttpRequestReader {
 public:
  enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

  explicit HttpRequestReader(HttpLimits limits = {}) : m_limits(limits) {}

  // Reads from the bytes given and says how many it used; bytes past the end of a request are left.
  size_t Feed(std::string_view data);
  void Reset();

  State state() const { return m_state; }
  bool done() const { return m_state == State::Done; }
  bool failed() const { return m_state == State::Failed; }
  // Whether any byte of the current request has been read (a request in progress, or one read whole).
  bool started() const { return m_started; }
  // The status to refuse a failed request with.
  int errorStatus() const { return m_error; }
  // True once the head is read and a body is still to come.
  bool awaitingBody() const { return m_state == State::Body || m_state == State::ChunkSize || m_state == State::ChunkData; }
  const HttpRequest& request() const { return m_request; }

 private:
  size_t feedHead(std::string_view data);
  size_t feedLine(std::string_view data, size_t cap);
  bool readHead();
  bool readHeader(std::string_view line, bool* sawHost);
  void fail(int status);
  void chunkSizeLine();
  void trailerLine();

  HttpLimits m_limits;
  State m_state = State::Head;
  int m_error = 0;
  bool m_started = false;
  std::string m_head;
  std::string m_line;
  size_t m_trailerBytes = 0;
  uint64_t m_contentLength = 0;
  uint64_t m_chunkLeft = 0;
  bool m_haveLength = false;
  bool m_chunked = false;
  HttpRequest m_request;
};

}  // namespace levelserver

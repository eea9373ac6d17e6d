// A connection to a server on 127.0.0.1 that sends bytes exactly as given and reads answers one by one,
// for tests of what a server does with odd, partial or slow requests.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

class RawClient {
 public:
  struct Answer {
    int status = 0;  // 0: the connection closed, or nothing whole came in time
    std::string head;
    std::string body;
  };

  explicit RawClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() { close(m_fd); }

  bool connected() const { return m_connected; }
  bool Send(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }

  // The next answer (an interim 1xx answer counts as one), waiting at most the time given; the answer
  // to a HEAD request has no body whatever its Content-Length says.
  Answer Next(std::chrono::milliseconds wait = std::chrono::milliseconds(2000), bool toHead = false) {
    auto end = std::chrono::steady_clock::now() + wait;
    size_t headEnd;
    while ((headEnd = m_in.find("\r\n\r\n")) == std::string::npos)
      if (!receive(end)) return {};
    Answer a;
    a.head = m_in.substr(0, headEnd + 4);
    if (a.head.rfind("HTTP/1.1 ", 0) != 0) return {};
    int status = std::atoi(a.head.c_str() + 9);
    size_t length = 0, at = a.head.find("Content-Length: ");
    if (at != std::string::npos) length = std::strtoul(a.head.c_str() + at + 16, nullptr, 10);
    if (status < 200 || toHead) length = 0;
    while (m_in.size() < headEnd + 4 + length)
      if (!receive(end)) return {};
    a.body = m_in.substr(headEnd + 4, length);
    a.status = status;
    m_in.erase(0, headEnd + 4 + length);
    return a;
  }

  // Whether the server closes the connection within the time (what it sends before is dropped).
  bool ClosedWithin(std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    while (receive(end)) m_in.clear();
    return m_closed;
  }

 private:
  bool receive(std::chrono::steady_clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    pollfd p{m_fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[16384];
    ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      m_closed = true;
      return false;
    }
    m_in.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int m_fd = -1;
  bool m_connected = false;
  bool m_closed = false;
  std::string m_in;
};

// The HTTP front: an epoll loop over non-blocking sockets and a small pool of handler threads.
#include "LevelServer/HttpFront.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace levelserver {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenKey = 0, kWakeKey = 1;
constexpr size_t kReadChunk = 16384;
constexpr int kReadRounds = 4;
constexpr int kAcceptsPerWake = 256;
constexpr auto kSweepEvery = std::chrono::milliseconds(50);
constexpr auto kLingerTime = std::chrono::milliseconds(1000);
constexpr size_t kLingerBytes = 256 * 1024;

enum class Phase { Reading, Handling, Writing, Lingering };

struct Connection {
  int fd = -1;
  uint64_t key = 0;
  Phase phase = Phase::Reading;
  HttpRequestReader reader;
  std::string in;
  std::string out;
  size_t sent = 0;
  bool timing = false;  // the request deadline runs from the first byte of a request
  bool continued = false;
  bool closeAfter = false;
  bool dead = false;
  uint32_t events = 0;
  size_t lingered = 0;
  Clock::time_point since;
  Clock::time_point deadline;
};

struct Job {
  uint64_t key;
  HttpRequest request;
};

struct Finished {
  uint64_t key;
  HttpReply reply;
  bool head;
  bool keepAlive;
  int minorVersion;
};

std::string answer(int status, const std::string& body, bool withBody, const char* connection) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + HttpReason(status) +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (connection) out += std::string("Connection: ") + connection + "\r\n";
  out += "\r\n";
  if (withBody) out += body;
  return out;
}

}  // namespace

const char* HttpReason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

struct HttpFront::Loop {
  explicit Loop(HttpFront& front) : m_front(front), m_options(front.m_options) {}

  void run() {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return;
    watch(m_front.m_listen, kListenKey, EPOLLIN, EPOLL_CTL_ADD);
    watch(m_front.m_wake, kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
    for (int i = 0; i < std::max(1, m_options.workers); ++i) m_threads.emplace_back([this] { work(); });
    epoll_event events[256];
    Clock::time_point nextSweep = Clock::now() + kSweepEvery;
    while (!m_front.m_stop.load()) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now()).count();
      int n = epoll_wait(m_epoll, events, 256, static_cast<int>(std::max<int64_t>(0, wait) + 1));
      m_now = Clock::now();
      for (int i = 0; i < n; ++i) {
        uint64_t key = events[i].data.u64;
        if (key == kListenKey) {
          acceptAll();
        } else if (key == kWakeKey) {
          takeFinished();
        } else {
          auto it = m_connections.find(key);
          if (it != m_connections.end() && !it->second->dead) onEvent(*it->second, events[i].events);
        }
      }
      if (m_now >= nextSweep) {
        sweep();
        nextSweep = m_now + kSweepEvery;
      }
      bury();
    }
    shutDown();
  }

 private:
  void watch(int fd, uint64_t key, uint32_t events, int op) {
    epoll_event e{};
    e.events = events;
    e.data.u64 = key;
    epoll_ctl(m_epoll, op, fd, &e);
  }

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_ready.wait(hold, [this] { return m_quit || !m_jobs.empty(); });
        if (m_quit) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      bool head = job.request.method == "HEAD";
      Finished f{job.key, m_front.m_handler(job.request), head, job.request.keepAlive, job.request.minorVersion};
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finished.push_back(std::move(f));
      }
      uint64_t one = 1;
      ssize_t w = write(m_front.m_wake, &one, sizeof one);
      (void)w;
    }
  }

  void acceptAll() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      int fd = accept4(m_front.m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && evictOne()) {
          bury();
          continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) pauseListening();
        return;
      }
      if (liveCount() >= m_options.maxConnections && !evictOne()) {
        close(fd);
        continue;
      }
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->reader = HttpRequestReader(m_options.limits);
      c->since = Clock::now();  // apart for each, so the one waiting longest is known
      c->deadline = c->since + m_options.idleTimeout;
      c->events = EPOLLIN;
      uint64_t key = m_nextKey++;
      c->key = key;
      watch(fd, key, EPOLLIN, EPOLL_CTL_ADD);
      m_connections.emplace(key, std::move(c));
    }
  }

  size_t liveCount() const { return m_connections.size() - m_dead.size(); }

  // Closes the connection that has waited longest for a request; false when every one is busy.
  bool evictOne() {
    Connection* oldest = nullptr;
    uint64_t oldestKey = 0;
    for (auto& [key, c] : m_connections) {
      if (c->dead || c->phase != Phase::Reading) continue;
      if (!oldest || c->since < oldest->since) {
        oldest = c.get();
        oldestKey = key;
      }
    }
    if (!oldest) return false;
    drop(oldestKey, *oldest);
    return true;
  }

  void pauseListening() {
    if (m_paused) return;
    m_paused = true;
    watch(m_front.m_listen, kListenKey, 0, EPOLL_CTL_MOD);
  }

  void onEvent(Connection& c, uint32_t events) {
    uint64_t key = c.key;
    if (events & EPOLLERR) return drop(key, c);
    if ((events & EPOLLOUT) && !flush(key, c)) return;
    if (events & (EPOLLIN | EPOLLHUP)) {
      if (c.phase == Phase::Reading) return readSome(key, c);
      if (c.phase == Phase::Lingering) return drain(key, c);
      if (events & EPOLLHUP) return drop(key, c);
    }
  }

  void readSome(uint64_t key, Connection& c) {
    char buffer[kReadChunk];
    for (int round = 0; round < kReadRounds && c.phase == Phase::Reading; ++round) {
      ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n == 0) return drop(key, c);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) drop(key, c);
        return;
      }
      c.in.append(buffer, static_cast<size_t>(n));
      if (!process(key, c)) return;
    }
  }

  // Reads what has arrived into the request; false when the connection was closed.
  bool process(uint64_t key, Connection& c) {
    c.in.erase(0, c.reader.Feed(c.in));
    if (c.reader.started() && !c.timing) {
      c.timing = true;
      c.since = m_now;
      c.deadline = m_now + m_options.requestTimeout;
    }
    if (c.reader.failed()) return refuse(key, c, c.reader.errorStatus());
    if (c.reader.done()) {
      c.phase = Phase::Handling;
      interest(key, c);
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back({key, c.reader.request()});
      }
      m_ready.notify_one();
      return true;
    }
    if (c.reader.awaitingBody() && c.reader.request().expectContinue && !c.continued) {
      c.continued = true;
      c.out += "HTTP/1.1 100 Continue\r\n\r\n";
      return flush(key, c);
    }
    return true;
  }

  bool refuse(uint64_t key, Connection& c, int status) {
    c.in.clear();
    c.out += answer(status, std::string(), true, "close");
    c.phase = Phase::Writing;
    c.closeAfter = true;
    c.deadline = m_now + m_options.writeTimeout;
    return flush(key, c);
  }

  void takeFinished() {
    uint64_t count;
    ssize_t r = read(m_front.m_wake, &count, sizeof count);
    (void)r;
    std::deque<Finished> finished;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      finished.swap(m_finished);
    }
    for (Finished& f : finished) {
      auto it = m_connections.find(f.key);
      if (it == m_connections.end() || it->second->dead) continue;
      Connection& c = *it->second;
      const char* connection = !f.keepAlive ? "close" : f.minorVersion == 0 ? "keep-alive" : nullptr;
      c.out += answer(f.reply.status, f.reply.body, !f.head, connection);
      c.phase = Phase::Writing;
      c.closeAfter = !f.keepAlive;
      c.deadline = m_now + m_options.writeTimeout;
      flush(f.key, c);
    }
  }

  // Sends what is waiting; once an answer is out, closes, lingers or reads the next request. False when
  // the connection was closed.
  bool flush(uint64_t key, Connection& c) {
    while (c.sent < c.out.size()) {
      ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          interest(key, c);
          return true;
        }
        drop(key, c);
        return false;
      }
      c.sent += static_cast<size_t>(n);
    }
    c.out.clear();
    c.sent = 0;
    if (c.phase != Phase::Writing) {
      interest(key, c);
      return true;
    }
    if (c.closeAfter) {
      shutdown(c.fd, SHUT_WR);
      c.phase = Phase::Lingering;
      c.deadline = m_now + kLingerTime;
      interest(key, c);
      return true;
    }
    c.reader.Reset();
    c.phase = Phase::Reading;
    c.timing = c.continued = false;
    c.since = m_now;
    c.deadline = m_now + m_options.idleTimeout;
    interest(key, c);
    return c.in.empty() || process(key, c);
  }

  void drain(uint64_t key, Connection& c) {
    char buffer[kReadChunk];
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    c.lingered += n > 0 ? static_cast<size_t>(n) : 0;
    if (n <= 0 || c.lingered > kLingerBytes) drop(key, c);
  }

  void interest(uint64_t key, Connection& c) {
    uint32_t want = (c.phase == Phase::Reading || c.phase == Phase::Lingering) ? uint32_t{EPOLLIN} : 0u;
    if (c.sent < c.out.size()) want |= EPOLLOUT;
    if (want == c.events) return;
    c.events = want;
    watch(c.fd, key, want, EPOLL_CTL_MOD);
  }

  void sweep() {
    for (auto& [key, c] : m_connections)
      if (!c->dead && c->phase != Phase::Handling && m_now >= c->deadline) drop(key, *c);
    if (m_paused) {
      m_paused = false;
      watch(m_front.m_listen, kListenKey, EPOLLIN, EPOLL_CTL_MOD);
    }
  }

  // Closes a connection at once; its record goes at the end of the loop's turn, so no caller holds a
  // dangling one.
  void drop(uint64_t key, Connection& c) {
    if (c.dead) return;
    c.dead = true;
    close(c.fd);
    m_dead.push_back(key);
  }

  void bury() {
    for (uint64_t key : m_dead) {
      auto it = m_connections.find(key);
      if (it != m_connections.end()) m_connections.erase(it);
    }
    m_dead.clear();
  }

  void shutDown() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_quit = true;
    }
    m_ready.notify_all();
    for (std::thread& t : m_threads) t.join();
    for (auto& [key, c] : m_connections)
      if (!c->dead) close(c->fd);
    m_connections.clear();
    close(m_epoll);
  }

  HttpFront& m_front;
  const HttpFrontOptions& m_options;
  int m_epoll = -1;
  bool m_paused = false;
  uint64_t m_nextKey = 2;
  Clock::time_point m_now = Clock::now();
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
  std::vector<uint64_t> m_dead;
  std::vector<std::thread> m_threads;
  std::mutex m_lock;
  std::condition_variable m_ready;
  std::deque<Job> m_jobs;
  std::deque<Finished> m_finished;
  bool m_quit = false;
};

HttpFront::HttpFront(HttpHandler handler, HttpFrontOptions options)
    : m_handler(std::move(handler)), m_options(options), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

HttpFront::~HttpFront() {
  if (m_listen >= 0) close(m_listen);
  if (m_wake >= 0) close(m_wake);
}

int32_t HttpFront::Bind(const std::string& host, int32_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && m_listen < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      m_listen = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (m_listen < 0) return -1;
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &size);
  if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void HttpFront::Serve() {
  if (m_listen < 0 || m_wake < 0) return;
  Loop loop(*this);
  loop.run();
  close(m_listen);
  m_listen = -1;
}

void HttpFront::Stop() {
  m_stop.store(true);
  uint64_t one = 1;
  ssize_t w = write(m_wake, &one, sizeof one);
  (void)w;
}

}  // namespace levelserver

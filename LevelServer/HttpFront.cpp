// The HTTP front: libmicrohttpd's event loop with its limits, the checks of a request's head that the
// library leaves to its user, and the sweep of connections whose request or wait ran out.
#include "LevelServer/HttpFront.h"

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace levelserver {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSweepEveryMs = 50;
// Connections the library may hold past the cap while the ones that made room close.
constexpr size_t kClosingRoom = 16;
constexpr size_t kMaxLengthDigits = 18;
// How long a connection whose body was refused as it arrived is read and dropped before it is closed,
// so that the refusal is not lost to a reset.
constexpr auto kLinger = std::chrono::milliseconds(1000);
constexpr std::string_view kTooLarge =
    "HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

// An open connection as the front keeps it.
struct Link {
  int fd = -1;
  bool busy = false;     // a request is in progress
  bool closing = false;  // shut down by the front; the library closes it at its next turn
  bool lingering = false;  // refused while its body arrived; read and dropped until kLinger passes
  Clock::time_point since;  // when it began to wait for a request, or when its request began
};

// A request on its way to the handler (the library's per-request state).
struct Pending {
  HttpRequest request;
  bool checked = false;
  bool refused = false;
  bool answered = false;  // a worker has run the handler; the reply waits for the library's thread
  HttpReply reply;
};

// A whole request handed to a worker while the library holds its connection suspended.
struct Job {
  MHD_Connection* connection;
  Pending* pending;
};

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// What the front checks in a request's head, gathered header by header.
struct HeadFacts {
  size_t lines = 0;
  size_t bytes = 0;
  int hosts = 0;
  int lengths = 0;
  int codings = 0;
  std::string length;
  std::string coding;
  std::string expectation;
  bool expects = false;
};

MHD_Result gatherHead(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
  auto& f = *static_cast<HeadFacts*>(cls);
  std::string_view k(key, keySize), v(value ? value : "", value ? valueSize : 0);
  ++f.lines;
  f.bytes += keySize + valueSize + 4;  // "key: value\r\n"
  if (sameText(k, "Host")) ++f.hosts;
  if (sameText(k, "Content-Length")) {
    ++f.lengths;
    f.length = v;
  }
  if (sameText(k, "Transfer-Encoding")) {
    ++f.codings;
    f.coding = v;
  }
  if (sameText(k, "Expect")) {
    f.expects = true;
    f.expectation = v;
  }
  return MHD_YES;
}

// The status that refuses a request's head, or 0 when it may go on.
int refusal(MHD_Connection* c, const HttpRequest& request, const HttpLimits& limits) {
  HeadFacts f;
  MHD_get_connection_values_n(c, MHD_HEADER_KIND, gatherHead, &f);
  if (f.lines > limits.maxHeaders || f.bytes + request.target.size() > limits.maxHead) return 431;
  if (request.target.empty() || request.target[0] != '/') return 400;
  if (f.hosts > 1 || (f.hosts == 0 && request.minorVersion == 1)) return 400;
  if (f.lengths > 1 || f.codings > 1 || (f.lengths && f.codings)) return 400;
  if (f.codings && !sameText(f.coding, "chunked")) return 501;
  if (f.expects && !sameText(f.expectation, "100-continue")) return 417;
  if (f.lengths) {
    if (f.length.empty() || f.length.size() > kMaxLengthDigits ||
        f.length.find_first_not_of("0123456789") != std::string::npos)
      return 400;
    if (std::stoull(f.length) > limits.maxBody) return 413;
  }
  return 0;
}

MHD_Result answer(MHD_Connection* c, int status, const std::string& body, bool close) {
  MHD_Response* r =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  if (close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
  MHD_Result queued = MHD_queue_response(c, static_cast<unsigned int>(status), r);
  MHD_destroy_response(r);
  return queued;
}

Link* linkOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Link*>(info->socket_context) : nullptr;
}

}  // namespace

struct HttpFront::Front {
  explicit Front(HttpFront& front) : owner(front) {}

  HttpFront& owner;
  std::mutex lock;
  std::unordered_set<Link*> links;
  size_t open = 0;  // links not closing

  // The workers: each takes a job, runs the handler and gives the connection back to the library.
  std::mutex jobLock;
  std::condition_variable jobReady, jobsDone;
  std::deque<Job> jobs;
  size_t working = 0;     // jobs taken and not yet given back
  bool quitting = false;  // no more jobs: requests are answered on the library's thread
  std::vector<std::thread> workers;

  void startWorkers(int count) {
    for (int i = 0; i < std::max(1, count); ++i) workers.emplace_back([this] { work(); });
  }

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> hold(jobLock);
        jobReady.wait(hold, [this] { return quitting || !jobs.empty(); });
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
      }
      job.pending->reply = owner.m_handler(job.pending->request);
      job.pending->answered = true;
      MHD_resume_connection(job.connection);
      std::lock_guard<std::mutex> hold(jobLock);
      if (--working == 0 && jobs.empty()) jobsDone.notify_all();
    }
  }

  // Hands a whole request to the workers; false once they are stopping.
  bool handOver(MHD_Connection* c, Pending* p) {
    {
      std::lock_guard<std::mutex> hold(jobLock);
      if (quitting) return false;
      ++working;
      MHD_suspend_connection(c);
      jobs.push_back({c, p});
    }
    jobReady.notify_one();
    return true;
  }

  // Lets the workers finish every job taken (each gives its connection back), then ends them.
  void stopWorkers() {
    {
      std::unique_lock<std::mutex> hold(jobLock);
      quitting = true;
      jobsDone.wait(hold, [this] { return working == 0; });
    }
    jobReady.notify_all();
    for (std::thread& t : workers) t.join();
  }

  // Shuts a connection down; the library sees it end and closes it (the descriptor stays the library's,
  // and is still open: the library closes it only after telling the front, which takes the lock).
  void shut(Link* l) {
    l->closing = true;
    --open;
    shutdown(l->fd, SHUT_RDWR);
  }

  void opened(MHD_Connection* c, void** context) {
    auto* l = new Link;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    l->fd = info ? info->connect_fd : -1;
    l->since = Clock::now();
    *context = l;
    std::lock_guard<std::mutex> hold(lock);
    links.insert(l);
    if (++open <= owner.m_options.maxConnections) return;
    Link* oldest = nullptr;
    for (Link* other : links)
      if (other != l && !other->closing && !other->busy && (!oldest || other->since < oldest->since)) oldest = other;
    if (oldest) shut(oldest);
  }

  void closed(void** context) {
    auto* l = static_cast<Link*>(*context);
    if (!l) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      links.erase(l);
      if (!l->closing) --open;
    }
    delete l;
    *context = nullptr;
  }

  void mark(MHD_Connection* c, bool busy) {
    Link* l = linkOf(c);
    if (!l) return;
    std::lock_guard<std::mutex> hold(lock);
    if (l->lingering) return;
    l->busy = busy;
    l->since = Clock::now();
  }

  // The library answers a request only once it is whole: a body that passes the limit while it still
  // arrives is refused by writing the answer on the socket at once (nothing else of the connection is
  // being written while its body is read), ending the sending side and dropping what still comes.
  void refuseArriving(MHD_Connection* c) {
    Link* l = linkOf(c);
    if (!l) return;
    std::lock_guard<std::mutex> hold(lock);
    if (l->closing) return;
    ssize_t sent = send(l->fd, kTooLarge.data(), kTooLarge.size(), MSG_NOSIGNAL);
    (void)sent;
    shutdown(l->fd, SHUT_WR);
    l->lingering = true;
    l->since = Clock::now();
  }

  void sweep() {
    auto now = Clock::now();
    const HttpFrontOptions& o = owner.m_options;
    std::lock_guard<std::mutex> hold(lock);
    for (Link* l : links) {
      auto wait = l->lingering ? std::chrono::milliseconds(kLinger) : l->busy ? o.requestTimeout : o.idleTimeout;
      if (!l->closing && now >= l->since + wait) shut(l);
    }
  }

  MHD_Result request(MHD_Connection* c, const char* url, const char* method, const char* version,
                     const char* upload, size_t* uploadSize, void** state) {
    auto* p = static_cast<Pending*>(*state);
    if (!p) {
      p = new Pending;
      p->request.target = url ? url : "";
      *state = p;
    }
    const HttpLimits& limits = owner.m_options.limits;
    if (!p->checked) {
      p->checked = true;
      p->request.method = method;
      p->request.minorVersion = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0 ? 0 : 1;
      int status = refusal(c, p->request, limits);
      return status ? answer(c, status, std::string(), true) : MHD_YES;
    }
    if (*uploadSize > 0) {
      if (!p->refused && p->request.body.size() + *uploadSize > limits.maxBody) {
        p->refused = true;
        refuseArriving(c);
      }
      if (!p->refused) p->request.body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (p->refused) return MHD_NO;
    if (p->answered) return answer(c, p->reply.status, p->reply.body, false);
    if (handOver(c, p)) return MHD_YES;
    HttpReply reply = owner.m_handler(p->request);
    return answer(c, reply.status, reply.body, false);
  }
};

namespace {

HttpFront::Front& frontOf(void* cls) { return *static_cast<HttpFront::Front*>(cls); }

MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                     const char* upload, size_t* uploadSize, void** state) {
  return frontOf(cls).request(c, url, method, version, upload, uploadSize, state);
}

// The request line has arrived: its target as sent, before the library decodes it.
void* onTarget(void* cls, const char* uri, MHD_Connection* c) {
  frontOf(cls).mark(c, true);
  auto* p = new Pending;
  p->request.target = uri ? uri : "";
  return p;
}

void onCompleted(void* cls, MHD_Connection* c, void** state, MHD_RequestTerminationCode) {
  delete static_cast<Pending*>(*state);
  *state = nullptr;
  frontOf(cls).mark(c, false);
}

void onConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED)
    frontOf(cls).opened(c, context);
  else
    frontOf(cls).closed(context);
}

}  // namespace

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
  Front front(*this);
  auto idleSeconds = static_cast<unsigned int>((m_options.idleTimeout.count() + 999) / 1000);
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, onRequest,
      &front,
      MHD_OPTION_LISTEN_SOCKET, m_listen,
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(m_options.maxConnections + kClosingRoom),
      MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds < 1 ? 1u : idleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_options.connectionMemory,
      MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_NOTIFY_CONNECTION, onConnection, &front,
      MHD_OPTION_URI_LOG_CALLBACK, onTarget, &front,
      MHD_OPTION_NOTIFY_COMPLETED, onCompleted, &front,
      MHD_OPTION_END);
  if (!daemon) return;
  front.startWorkers(m_options.workers);
  while (!m_stop.load()) {
    pollfd p{m_wake, POLLIN, 0};
    if (poll(&p, 1, kSweepEveryMs) > 0) {
      uint64_t count;
      ssize_t r = read(m_wake, &count, sizeof count);
      (void)r;
    }
    front.sweep();
  }
  // No connection may stay suspended when the library stops; the listening socket comes back from it,
  // and it closes its connections.
  front.stopWorkers();
  MHD_quiesce_daemon(daemon);
  MHD_stop_daemon(daemon);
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

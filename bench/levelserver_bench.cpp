// The level-sharing server under load, on 127.0.0.1: starts a levelserver program with a fresh database
// and runs 50 honest keep-alive clients (each reads pages and level texts and now and then publishes,
// with 0 to 20 ms between requests), first alone, then while 200 other connections are held open (100
// that send nothing, 100 that trickle a request a byte every 2 s; any the server closes is opened again).
// Prints the request count, failures (no answer within 5 s, counted at the time they took) and the
// p50/p99/max latency of each phase.
//   levelserver_bench [--server PATH] [--seconds N]
// PATH defaults to the levelserver beside this program; the database goes in $TMPDIR (default /tmp).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Launches the server as a child process, loads it from many threads and prints a line of latency
// figures per phase. main picks a free port into gPort, spawns the server, waits until it accepts
// a connection, publishes the seed levels, then calls runHonest twice, the second time while a
// Holder lives. runHonest gives each client thread its own HonestClient and merges their figures
// under one mutex before sorting them. The port must be set before the first connectTo, and the
// server must be stopped before its database directory is removed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kHonestClients = 50;
constexpr int kIdleConnections = 100;
constexpr int kTricklingConnections = 100;
constexpr auto kTrickleEvery = std::chrono::seconds(2);
constexpr int kTimeoutSeconds = 5;
constexpr int kSeedLevels = 30;

// Written once in main before any thread starts, so the threads read it without a lock.
uint16_t gPort = 0;

// Returns a descriptor the caller must close, or -1. A non-blocking connect normally reports
// EINPROGRESS, which counts as success here; a connection that fails later shows up in the
// Holder's poll.
int connectTo(bool blocking) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(gPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (blocking) {
    // The limit applies to each single send or recv, so an answer arriving in pieces may take
    // longer in total.
    timeval t{kTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// One keep-alive client: sends a request and reads its whole answer, opening a connection when it has
// none; false on any failure (the connection is then dropped).
class HonestClient {
 public:
  ~HonestClient() { drop(); }
  bool ask(const std::string& request, std::string* body) {
    if (m_fd < 0) m_fd = connectTo(true);
    if (m_fd < 0) return false;
    if (send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return drop();
    std::string in;
    char buffer[8192];
    size_t headEnd;
    // The head may come in several pieces, and the last piece may already hold part of the body,
    // so everything stays in one buffer.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return drop();
      in.append(buffer, static_cast<size_t>(n));
    }
    std::string head = in.substr(0, headEnd);
    // Header names may come in any case. Lowering the whole head also lowers the status line,
    // which is why the check at the end looks for "http/1.1".
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = head.find("content-length:");
    if (at == std::string::npos) return drop();
    // 15 is the length of "content-length:"; strtoul skips the blank after it.
    size_t length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and a length of 50, reading goes
    // on until 154 bytes are in.
    while (in.size() < headEnd + 4 + length) {
      ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return drop();
      in.append(buffer, static_cast<size_t>(n));
    }
    *body = in.substr(headEnd + 4, length);
    // The answer is complete, so this drop is no failure; the next ask opens a new connection and
    // its latency includes the connect.
    if (head.find("connection: close") != std::string::npos) drop();
    // A 4xx is still an answer from a working server, so it counts as success; a 5xx counts as a
    // failure.
    return head.rfind("http/1.1 2", 0) == 0 || head.rfind("http/1.1 4", 0) == 0;
  }

 private:
  // Returns false so that failing paths can leave with one statement. The -1 makes the next ask
  // reconnect and a second drop harmless.
  bool drop() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    return false;
  }
  int m_fd = -1;
};

std::string getRequest(const std::string& query) {
  return "GET /p/test/get.php?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
}

std::string publishRequest(int n) {
  std::string body = "name=Bench " + std::to_string(n) + "&aname=bench&skill=1&data=" + std::string(2000, 'Q');
  return "POST /p/test/pop.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Figures {
  std::vector<double> latencies;
  int failures = 0;
};

// The fixed seed per index makes a client draw the same sequence of requests and pauses in both
// phases. Of the 20 picks, 0 to 8 list levels, 9 to 17 read one and 18 to 19 publish: 45, 45 and
// 10 percent. Figures are gathered locally and merged once, so the clients don't wait on the lock
// while measuring.
void honestClient(int index, Clock::time_point end, Figures* figures, std::mutex* lock) {
  std::mt19937 random(static_cast<unsigned>(index * 7919 + 1));
  HonestClient client;
  Figures mine;
  std::string body;
  while (Clock::now() < end) {
    int pick = static_cast<int>(random() % 20);
    std::string request = pick < 9    ? getRequest("act=last&off=" + std::to_string(random() % 30))
                          : pick < 18 ? getRequest("act=data&id=" + std::to_string(1 + random() % kSeedLevels))
                                      : publishRequest(index);
    auto t0 = Clock::now();
    bool ok = client.ask(request, &body);
    mine.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!ok) ++mine.failures;
    std::this_thread::sleep_for(milliseconds(random() % 21));
  }
  std::lock_guard<std::mutex> hold(*lock);
  figures->latencies.insert(figures->latencies.end(), mine.latencies.begin(), mine.latencies.end());
  figures->failures += mine.failures;
}

void runHonest(const char* label, int seconds) {
  Figures figures;
  std::mutex lock;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int i = 0; i < kHonestClients; ++i) clients.emplace_back(honestClient, i, end, &figures, &lock);
  for (std::thread& t : clients) t.join();
  std::vector<double>& l = figures.latencies;
  std::sort(l.begin(), l.end());
  // Takes the value at index q * size of the sorted list: with 1,000 latencies p50 is l[500] and
  // p99 is l[990]. The min keeps the index inside the list.
  auto at = [&](double q) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(q * l.size()))]; };
  std::printf("%-44s requests %6zu  failures %5d  p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms\n", label, l.size(),
              figures.failures, at(0.50), at(0.99), l.empty() ? 0.0 : l.back());
  std::fflush(stdout);
}

// Holds the idle and trickling connections open until stopped, opening again any that closes.
class Holder {
 public:
  Holder() {
    m_slots.resize(kIdleConnections + kTricklingConnections);
    m_thread = std::thread([this] { run(); });
  }
  // The thread must be joined before the descriptors are closed and m_reopened is read, as it uses
  // both without a lock.
  ~Holder() {
    m_stop = true;
    m_thread.join();
    for (Slot& s : m_slots)
      if (s.fd >= 0) close(s.fd);
    std::printf("  (the server closed held connections %d times)\n", m_reopened);
  }

 private:
  struct Slot {
    int fd = -1;
    size_t sent = 0;
    Clock::time_point next;
  };
  void run() {
    const std::string request = getRequest("act=last&off=0");
    while (!m_stop) {
      auto now = Clock::now();
      for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        if (s.fd >= 0) {
          pollfd p{s.fd, POLLIN, 0};
          char b[256];
          // A readable socket whose recv gives 0 or an error has been closed by the server; bytes
          // that do arrive are thrown away.
          if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR) || recv(s.fd, b, sizeof b, MSG_DONTWAIT) <= 0)) {
            close(s.fd);
            s.fd = -1;
            ++m_reopened;
          }
        }
        // Also opens every slot on the first pass, which m_reopened does not count. A failed
        // connect leaves -1 and is tried again on the next pass.
        if (s.fd < 0) {
          s.fd = connectTo(false);
          s.sent = 0;
          s.next = now + kTrickleEvery;
        }
        bool trickles = i >= static_cast<size_t>(kIdleConnections);
        // The request is 77 bytes, so at one byte every 2 s it takes about 154 s to complete;
        // after that the connection just stays open.
        if (trickles && s.fd >= 0 && now >= s.next && s.sent < request.size()) {
          if (send(s.fd, request.data() + s.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++s.sent;
          s.next = now + kTrickleEvery;
        }
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  std::vector<Slot> m_slots;
  std::atomic<bool> m_stop{false};
  int m_reopened = 0;
  std::thread m_thread;
};

// Binding to port 0 lets the kernel choose; the socket is closed so that the server can bind the
// number itself.
uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// For a program at /opt/bin/bench and the name levelserver this gives /opt/bin/levelserver. If
// readlink fails, rfind gives npos, which plus 1 is 0, and the bare name is left.
std::string besideThisProgram(const char* name) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return self.substr(0, self.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server = besideThisProgram("levelserver");
  int seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--server") == 0) server = argv[i + 1];
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dirName = std::string(tmp && *tmp ? tmp : "/tmp") + "/levelbenchXXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, terminated
  // buffer.
  std::vector<char> dir(dirName.begin(), dirName.end());
  dir.push_back('\0');
  if (!mkdtemp(dir.data())) return 1;
  std::string db = std::string(dir.data()) + "/levels.db", port = std::to_string(gPort = freePort());
  const char* args[] = {server.c_str(), "--port", port.c_str(), "--db", db.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, server.c_str(), &actions, nullptr, const_cast<char**>(args), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", server.c_str());
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  bool up = false;
  // Up to 500 tries with 10 ms pauses give the server about 5 s to start listening.
  for (int i = 0; i < 500 && !up; ++i) {
    int fd = connectTo(true);
    up = fd >= 0;
    if (fd >= 0) close(fd);
    if (!up) std::this_thread::sleep_for(milliseconds(10));
  }
  std::printf("levelserver_bench: %s on 127.0.0.1:%s, %d s per phase\n", server.c_str(), port.c_str(), seconds);
  if (up) {
    HonestClient seeder;
    std::string body;
    for (int i = 0; i < kSeedLevels; ++i) seeder.ask(publishRequest(i), &body);
    runHonest("50 keep-alive clients", seconds);
    {
      Holder held;
      // Gives the Holder's thread time to open its connections before measuring starts.
      std::this_thread::sleep_for(milliseconds(1000));
      runHonest("50 keep-alive clients, 200 idle/trickling", seconds);
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
  // If the loop above already reaped the child, this call returns -1, not 0, so SIGKILL goes only
  // to a server still running after about 3 s.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::system(("rm -rf '" + std::string(dir.data()) + "'").c_str());
  return up ? 0 : 1;
}

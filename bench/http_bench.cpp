// The frames of a large HTTP reply: a loopback server sends a body of the given size (MiB) to http_get
// while the game thread pumps the request list as its frames do. Prints the engine's part of the pump
// that delivered the event, the script's own copy of the text in that event, the longest of the other
// pumps and how many of them took longer than a 60 Hz frame.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Answers every connection with the same reply and closes it.
class BodyServer {
 public:
  explicit BodyServer(size_t bodyBytes) {
    m_reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n";
    m_reply.append(bodyBytes, 'b');
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 8);
    socklen_t n = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n);
    m_url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/body";
    m_thread = std::thread([this] { run(); });
  }
  ~BodyServer() {
    m_stop = true;
    m_thread.join();
    close(m_listen);
  }
  const std::string& url() const { return m_url; }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      char request[4096];
      recv(c, request, sizeof request, 0);
      size_t sent = 0;
      while (sent < m_reply.size()) {
        ssize_t k = send(c, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += static_cast<size_t>(k);
      }
      close(c);
    }
  }
  std::string m_reply;
  std::string m_url;
  int m_listen = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

bool gDelivered = false;
double gReadMs = 0;
size_t gLength = 0;

// The script's side of the event: it reads "result" out of async_load, as a script assigns it.
void readResult(int32_t number, int32_t asyncLoad) {
  CDS_Map* map = DS_MapAt(asyncLoad);
  if (number != ASYNC_EVENT_HTTP || !map) return;
  SValue key{};
  Value_SetString(&key, "status");
  MapEntry* status = map->Find(&key);
  Value_Free(&key);
  if (!status || status->value.value.real == 1) return;
  auto start = Clock::now();
  Value_SetString(&key, "result");
  SValue copy{};
  if (MapEntry* e = map->Find(&key)) Value_Copy(&copy, &e->value);
  gLength = copy.value.text ? std::strlen(copy.value.text) : 0;
  Value_Free(&copy);
  Value_Free(&key);
  gReadMs = millisecondsSince(start);
  gDelivered = true;
}

void largeReply(benchmark::State& state) {
  size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  BodyServer server(bytes);
  LoadSave_SetHttpBodyLimit(static_cast<int32_t>(bytes + 1));
  AsyncEventObserver previous = Async_SetEventObserver(readResult);
  double longest = 0, delivery = 0;
  int slowPumps = 0;
  for (auto _ : state) {
    gDelivered = false;
    SValue url{};
    Value_SetString(&url, server.url().c_str());
    SValue result{};
    F_HttpGet(result, nullptr, nullptr, 1, &url);
    Value_Free(&url);
    while (!gDelivered) {
      auto start = Clock::now();
      Async_ProcessRequests();
      double ms = millisecondsSince(start);
      if (gDelivered) {
        delivery = ms - gReadMs;
      } else {
        longest = std::max(longest, ms);
        slowPumps += ms > 16.7;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (gLength != bytes) state.SkipWithError("the body did not arrive whole");
  }
  Async_SetEventObserver(previous);
  LoadSave_SetHttpBodyLimit(0);
  Async_Shutdown();
  DS_FreeAll();
  state.counters["longest_other_pump_ms"] = longest;
  state.counters["pumps_over_a_frame"] = slowPumps;
  state.counters["delivery_pump_ms"] = delivery;
  state.counters["script_read_ms"] = gReadMs;
}

BENCHMARK(largeReply)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

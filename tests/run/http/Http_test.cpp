// HTTP transfers against a small server that each test runs on 127.0.0.1: GET, form POST and full
// requests, the limit of 8 running transfers and the queue behind it, event 62 with its progress and final
// maps, status codes and response headers, failed connections, idle timeouts, bodies that outgrow the
// first buffer and bodies past the body limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

using Clock = std::chrono::steady_clock;

// One request as the server read it.
struct SeenRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

std::string lower(std::string s) {
  // tolower takes values in the range of unsigned char, so a negative char has to be converted
  // first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A loopback HTTP/1.1 server: one thread accepting, one per connection. Every response closes its
// connection. Routes are described where they are answered.
class LoopbackServer {
 public:
  LoopbackServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, which lets the system pick a free one; getsockname reads it back below.
    // Tests running side by side therefore do not compete for a fixed port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listen, 64);
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because acceptLoop uses the listening socket at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    // The flag goes up first so that every waiting loop ends. The acceptor is joined before the
    // connections, since it is the thread that adds to m_connections, and the listening socket is
    // closed once nobody polls it.
    m_stop = true;
    m_acceptor.join();
    close(m_listen);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::thread& t : m_connections) t.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  int port() const { return m_port; }
  // Lets n requests waiting on "/hold" answer.
  void release(int n) { m_released += n; }
  int answered() const { return m_answered; }
  int holding() const { return m_holding; }
  // Returns a copy made under the lock, because connection threads may add requests while a test
  // looks at the list.
  std::vector<SeenRequest> seen() {
    std::lock_guard<std::mutex> lock(m_seenMutex);
    return m_seen;
  }

 private:
  void acceptLoop() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      // The wait is limited to 20 ms so that the loop sees m_stop soon; a blocking accept would
      // keep the destructor waiting in join.
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      // fd is captured by value because the loop's variable ends with this pass. The thread owns
      // the socket and closes it whichever way serve returns.
      m_connections.emplace_back([this, fd] {
        serve(fd);
        close(fd);
      });
    }
  }

  // Sleeps in small steps; false when the server is stopping.
  bool pause(int milliseconds) {
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      if (m_stop) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !m_stop;
  }

  // Reads the head up to its blank line, then as much body as Content-Length announces. False
  // means the request is incomplete, the server is stopping or a TLS handshake came in; serve then
  // neither records nor answers it.
  bool readRequest(int fd, SeenRequest* request) {
    std::string raw;
    char chunk[4096];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (m_stop) return false;
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      raw.append(chunk, static_cast<size_t>(n));
      // A TLS handshake is no HTTP: answer as a plain server does and close.
      if (raw[0] == 0x16) {
        sendAll(fd, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        return false;
      }
      // The search covers everything received so far, so a blank line split between two reads is
      // still found.
      headEnd = raw.find("\r\n\r\n");
    }
    size_t lineEnd = raw.find("\r\n");
    std::string first = raw.substr(0, lineEnd);
    size_t space = first.find(' ');
    request->method = first.substr(0, space);
    // The path is the second word: in "GET /hello HTTP/1.1" the spaces are at 3 and 10, which
    // gives 10 - 3 - 1 = 6 characters from position 4.
    request->path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    size_t at = lineEnd + 2;
    while (at < headEnd) {
      // The last header line ends at headEnd, with the first half of the blank line's four bytes,
      // so an end is found for each line and the loop stops right after it.
      size_t end = raw.find("\r\n", at);
      std::string line = raw.substr(at, end - at);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        request->headers[lower(line.substr(0, colon))] = value;
      }
      at = end + 2;
    }
    size_t want = request->headers.count("content-length") ? std::stoul(request->headers["content-length"]) : 0;
    // The read that completed the head may have brought part of the body along; those bytes are
    // kept and only the rest is waited for.
    request->body = raw.substr(headEnd + 4);
    while (request->body.size() < want) {
      pollfd p{fd, POLLIN, 0};
      if (m_stop) return false;
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      request->body.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  // send may accept only part of the bytes, hence the loop. Clients here drop connections early,
  // on refused bodies or timeouts for example; MSG_NOSIGNAL turns that into an error return
  // instead of a SIGPIPE that would end the test process.
  static void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  // extra is placed between complete header lines, so each line in it has to bring its own CR LF.
  static std::string response(const std::string& status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
  }

  void serve(int fd) {
    SeenRequest request;
    if (!readRequest(fd, &request)) return;
    {
      // Recorded before the answer is sent, so a test that has received a response finds its
      // request in seen(). The lock ends with this block, as some routes below wait for a long
      // time.
      std::lock_guard<std::mutex> lock(m_seenMutex);
      m_seen.push_back(request);
    }
    const std::string& path = request.path;
    if (path == "/hello") {
      sendAll(fd, response("200 OK", "Hello", "X-Twice: first\r\nX-Twice: second\r\n"));
    } else if (path == "/empty") {
      sendAll(fd, response("200 OK", ""));
    } else if (path == "/missing") {
      sendAll(fd, response("404 Not Found", "nope"));
    } else if (path == "/redirect") {
      sendAll(fd, response("302 Found", "", "Location: /hello\r\n"));
    } else if (path.rfind("/big/", 0) == 0) {
      // No announced length: the body ends when the connection closes.
      size_t n = std::stoul(path.substr(5));
      std::string body(n, '\0');
      // The pattern repeats after 251 bytes, which does not divide the buffer sizes, so a block
      // stored at the wrong offset or twice shows up in the comparison. The test computes the same
      // formula on its side.
      for (size_t i = 0; i < n; ++i) body[i] = static_cast<char>(i * 7 % 251);
      sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    } else if (path.rfind("/liar/", 0) == 0) {
      // Announces the length in the path and sends 10 bytes of it.
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + path.substr(6) + "\r\nConnection: close\r\n\r\n0123456789");
    } else if (path.rfind("/sized/", 0) == 0) {
      sendAll(fd, response("200 OK", std::string(std::stoul(path.substr(7)), 's')));
    } else if (path == "/hold") {
      ++m_holding;
      while (!m_stop) {
        int left = m_released.load();
        // The exchange makes sure that one release lets a single request go, even when several
        // threads see the same count. A thread that loses the exchange simply tries again after
        // its sleep.
        if (left > 0 && m_released.compare_exchange_weak(left, left - 1)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Lowered before the response is sent, so once a client has its "held" body this request is
      // no longer counted in holding().
      --m_holding;
      sendAll(fd, response("200 OK", "held"));
    } else if (path == "/stall") {
      // Keeps the connection open without sending a byte until the server stops, so the client has
      // to give up by itself.
      while (pause(50)) {
      }
    } else if (path == "/stallbody") {
      // Sends the head and 10 of the 100 announced bytes, then goes silent: the stall falls into
      // the body instead of the head.
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789");
      while (pause(50)) {
      }
    } else if (path == "/drip") {
      // One byte at a time with 300 ms between them, far longer than the 5 ms pump interval, so
      // several pumps find the body half received.
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\na");
      if (pause(300)) sendAll(fd, "b");
      if (pause(300)) sendAll(fd, "c");
    } else if (path == "/echo") {
      // A header that was not sent reads as an empty field, so its absence shows in the expected
      // text as two bars in a row.
      std::string body = request.method + "|" + request.headers["x-test"] + "|" + request.headers["content-type"] +
                         "|" + request.headers["user-agent"] + "|" + request.headers["cache-control"] + "|" +
                         request.body;
      sendAll(fd, response("201 Created", body));
    } else {
      sendAll(fd, response("500 Internal Server Error", ""));
    }
    // Counted once the response was passed to the socket. This says nothing about how much of it
    // the client has read.
    ++m_answered;
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_released{0};
  std::atomic<int> m_answered{0};
  std::atomic<int> m_holding{0};
  std::thread m_acceptor;
  // Guards m_connections; the list of requests has m_seenMutex of its own.
  std::mutex m_mutex;
  std::vector<std::thread> m_connections;
  std::mutex m_seenMutex;
  std::vector<SeenRequest> m_seen;
};

// What a transfer looked like when its result callback ran.
struct Finished {
  int32_t id = 0;
  int32_t status = 0;
  int32_t received = 0;
  int32_t dataSize = 0;
  int32_t contentLength = 0;
  // Only the index is kept, to check after the event that the map behind it is gone; the contents
  // are copied into headers.
  int32_t headerMap = -1;
  std::string errorText;
  std::string body;  // received - 1 bytes (without the terminator)
  bool terminated = false;
  std::map<std::string, std::string> headers;
};

// The text form of one map, for assertions: key -> value (reals printed with %g).
std::map<std::string, std::string> mapContents(int32_t index) {
  std::map<std::string, std::string> out;
  CDS_Map* map = DS_MapAt(index);
  if (!map) return out;
  for (const SValue* key = map->FindFirst(); key; key = map->FindNext(key)) {
    MapEntry* entry = map->Find(key);
    std::string k = Value_Kind(key) == KIND_STRING && key->value.text ? key->value.text : "?";
    const SValue* v = &entry->value;
    if (Value_Kind(v) == KIND_STRING) {
      out[k] = v->value.text ? v->value.text : "";
    } else {
      char number[64];
      // %g prints whole numbers without a fraction, 200 as "200" and -1 as "-1", but only up to
      // six digits: 1000000 would read "1e+06".
      std::snprintf(number, sizeof number, "%g", v->value.real);
      out[k] = number;
    }
  }
  return out;
}

// The map is copied as text while the event runs, because the pump destroys it afterwards.
struct RaisedEvent {
  int32_t number;
  std::map<std::string, std::string> map;
};

std::vector<Finished> gFinished;
std::vector<RaisedEvent> gEvents;
int gCleanups = 0;

void observeEvent(int32_t number, int32_t asyncLoad) { gEvents.push_back({number, mapContents(asyncLoad)}); }

// A result callback in the manner of the HTTP built-ins: "id", "status" (0 done, -1 failed), "http_status",
// "result" and "response_headers".
int32_t recordResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  // The cast holds because this callback is passed only to the LoadSave_Http functions, whose
  // records have this type.
  auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(request);
  Finished f;
  f.id = r->id;
  f.status = r->status;
  f.received = r->received;
  f.dataSize = r->dataSize;
  f.contentLength = r->contentLength;
  f.headerMap = r->headerMap;
  f.errorText = r->errorText ? r->errorText : "";
  if (r->received > 0) {
    // A whole body counts its terminator in received, so "Hello" has 6 and 5 are copied. A body
    // cut short has no terminator: its last byte is then left out of body, and terminated stays
    // false unless that byte is 0.
    f.body.assign(reinterpret_cast<const char*>(r->data), static_cast<size_t>(r->received - 1));
    f.terminated = r->data[r->received - 1] == 0;
  }
  f.headers = mapContents(r->headerMap);
  gFinished.push_back(f);
  // Even an empty body counts 1 for its terminator, so 0 means that nothing was kept.
  bool failed = r->received == 0;
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(r->id), nullptr},
      {"status", failed ? -1.0 : 0.0, nullptr},
      {"http_status", static_cast<double>(r->status), nullptr},
      {"result", 0, f.body.c_str()},
      {"response_headers", static_cast<double>(r->headerMap), nullptr},
  });
  return ASYNC_EVENT_HTTP;
}

void countCleanup(HTTP_REQ_CONTEXT*) { ++gCleanups; }

class CaptureConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  // The positions in the attribute include the hidden this pointer: format is argument 2 and the
  // values start at 3.
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The same mutex is taken by HttpTest::log, so the text is not read while a line is being
    // appended.
    std::lock_guard<std::mutex> lock(mutex);
    text += line;
  }
  std::mutex mutex;
  std::string text;
};

class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    // Loopback transfers never go through a proxy from the environment.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    gFinished.clear();
    gEvents.clear();
    gCleanups = 0;
    m_previousObserver = Async_SetEventObserver(observeEvent);
    m_previousConsole = DebugConsole;
    DebugConsole = &m_console;
    LoadSave_SetHttpTimeouts(0, 0);
  }
  // Transfers are shut down while the test's observer and console are still in place. DebugConsole
  // has to be set back here, because m_console is a member and dies with the fixture. The server
  // is a member too, so it is still running during the shutdown.
  void TearDown() override {
    Async_Shutdown();
    Async_SetEventObserver(m_previousObserver);
    DebugConsole = m_previousConsole;
    LoadSave_SetHttpTimeouts(0, 0);
    LoadSave_SetHttpBodyLimit(0);
    DS_FreeAll();
  }

  // Pumps every 5 ms until done() holds; false after the time limit.
  static bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      // Result callbacks and events run inside this call, so the condition is checked right after
      // it, when their records are up to date.
      Async_ProcessRequests();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Waits without pumping: no result is delivered meanwhile. It suits conditions on the server's
  // side, where the request list has to stay as it is.
  static bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string log() {
    std::lock_guard<std::mutex> lock(m_console.mutex);
    return m_console.text;
  }

  // Each test gets a server of its own, so its counters and its list of requests start empty.
  LoopbackServer server;

 private:
  CaptureConsole m_console;
  tagIConsole* m_previousConsole = nullptr;
  AsyncEventObserver m_previousObserver = nullptr;
};

TEST_F(HttpTest, GetCompletesWithStatusHeadersBodyAndOneEvent) {
  int32_t id = Async_PeekRequestId();
  HTTP_REQ_CONTEXT* r = LoadSave_HttpGet(server.url("/hello").c_str(), recordResult, countCleanup, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, id);
  EXPECT_EQ(Async_PeekRequestId(), id + 1);
  EXPECT_EQ(r->dataSize, HTTP_DATA_SIZE);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  Finished f = gFinished[0];
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "Hello");
  EXPECT_TRUE(f.terminated);
  // The 5 bytes of "Hello" and the terminator; the announced length below counts the body alone.
  EXPECT_EQ(f.received, 6);
  EXPECT_EQ(f.contentLength, 5);
  EXPECT_EQ(f.errorText, "");
  // A header sent twice keeps its first value; the status line is no entry.
  EXPECT_EQ(f.headers["X-Twice"], "first");
  EXPECT_EQ(f.headers["Content-Length"], "5");
  for (const auto& [key, value] : f.headers) EXPECT_EQ(key.find("HTTP/"), std::string::npos) << key;
  EXPECT_EQ(gCleanups, 1);
  ASSERT_FALSE(gEvents.empty());
  // Progress events may come before the final one, depending on timing, so only the last event is
  // examined.
  const RaisedEvent& last = gEvents.back();
  EXPECT_EQ(last.number, ASYNC_EVENT_HTTP);
  EXPECT_EQ(last.map.at("id"), std::to_string(id));
  EXPECT_EQ(last.map.at("status"), "0");
  EXPECT_EQ(last.map.at("result"), "Hello");
  // After the event the request, its header map and the event map are gone.
  EXPECT_EQ(Async_RequestList(), nullptr);
  EXPECT_EQ(DS_MapAt(f.headerMap), nullptr);
  EXPECT_EQ(Async_GetLoad(), -1);
  int32_t count = 0;
  DS_GetMaps(&count);
  // Goes through every slot instead of one known index, so a map left over from a progress event
  // would be noticed as well.
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(DS_MapAt(i), nullptr) << "map " << i << " left behind";
  // The agent and the no-cache request are sent.
  std::vector<SeenRequest> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].headers["user-agent"], "Kestrun HTTP");
  EXPECT_EQ(seen[0].headers["cache-control"], "no-cache");
  EXPECT_EQ(seen[0].headers.count("accept"), 0u);
}

TEST_F(HttpTest, StatusCodesEmptyBodiesAndRedirects) {
  LoadSave_HttpGet(server.url("/missing").c_str(), recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  EXPECT_EQ(gFinished[0].status, 404);
  // An error status is still a complete transfer: its body is delivered like that of a 200.
  EXPECT_EQ(gFinished[0].body, "nope");

  LoadSave_HttpGet(server.url("/empty").c_str(), recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 2; }));
  EXPECT_EQ(gFinished[1].received, 1);  // the terminator alone
  EXPECT_TRUE(gFinished[1].terminated);
  EXPECT_EQ(gFinished[1].contentLength, 0);

  LoadSave_HttpGet(server.url("/redirect").c_str(), recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 3; }));
  // The redirect is followed to "/hello", and the callback sees one finished transfer with the
  // final status instead of the 302.
  EXPECT_EQ(gFinished[2].status, 200);
  EXPECT_EQ(gFinished[2].body, "Hello");
  EXPECT_EQ(gFinished[2].headers["X-Twice"], "first");  // the final response's head
  EXPECT_EQ(gFinished[2].headers.count("Location"), 0u);
}

TEST_F(HttpTest, FormPostAndFullRequestsSendTheirMethodHeadersAndBody) {
  LoadSave_HttpPost(server.url("/echo").c_str(), "a=1&b=2", recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  EXPECT_EQ(gFinished[0].status, 201);
  EXPECT_EQ(gFinished[0].body, "POST||application/x-www-form-urlencoded|Kestrun HTTP|no-cache|a=1&b=2");
  std::vector<SeenRequest> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].headers["accept"], "*/*");

  const char body[] = {'x', '\0', 'y'};  // bodies are bytes, not texts
  // The length is passed separately because the zero byte in the middle would end a C string after
  // "x".
  LoadSave_HttpRequest(server.url("/echo").c_str(), "PUT", "X-Test: yes\r\nContent-Type: text/plain\r\n", body, 3,
                       recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 2; }));
  // The zero byte is added as a char; inside a literal it would cut the expected text short.
  EXPECT_EQ(gFinished[1].body, std::string("PUT|yes|text/plain|Kestrun HTTP|no-cache|x") + '\0' + "y");

  // A full request without a content type sends none of its own.
  LoadSave_HttpRequest(server.url("/echo").c_str(), "DELETE", nullptr, "gone", 4, recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 3; }));
  EXPECT_EQ(gFinished[2].body, "DELETE|||Kestrun HTTP|no-cache|gone");

  // A body larger than the first data buffer is sent whole.
  std::string large(200000, 'q');
  // 200000 bytes exceed the 131072 of the data buffer, so the echo covers both sending a large
  // body and receiving one.
  LoadSave_HttpRequest(server.url("/echo").c_str(), "POST", nullptr, large.data(), static_cast<int32_t>(large.size()),
                       recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 4; }));
  EXPECT_EQ(gFinished[3].body, "POST|||Kestrun HTTP|no-cache|" + large);
}

TEST_F(HttpTest, OpenedStatesFollowTheMethod) {
  struct Case {
    const char* method;
    int32_t state;
  } cases[] = {{"GET", ASYNC_STATE_OPENED}, {"POST", ASYNC_STATE_OPENED_POST}, {"PATCH", ASYNC_STATE_CREATED}};
  for (const Case& c : cases) {
    HTTP_REQ_CONTEXT* r =
        LoadSave_HttpRequest(server.url("/hold").c_str(), c.method, nullptr, nullptr, 0, recordResult, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    // Once the server holds the request, it has been sent completely and no response head can
    // arrive before release. The state therefore stands still while it is compared.
    ASSERT_TRUE(waitFor([&] { return server.holding() == 1; })) << c.method;
    EXPECT_EQ(r->state.load(), c.state) << c.method;
    server.release(1);
    // Taken before pumping. The released transfer may already be over, but its result is recorded
    // only by the pump, so the count cannot have moved yet.
    size_t before = gFinished.size();
    ASSERT_TRUE(pumpUntil([&] { return gFinished.size() == before + 1; })) << c.method;
    EXPECT_EQ(gFinished.back().body, "held");
  }
}

TEST_F(HttpTest, NinthTransferWaitsAndStartsWithItsOwnRoutine) {
  std::vector<HTTP_REQ_CONTEXT*> held;
  for (int i = 0; i < 8; ++i) held.push_back(LoadSave_HttpGet(server.url("/hold").c_str(), recordResult, nullptr, nullptr));
  EXPECT_EQ(LoadSave_HttpRunningCount(), 8);
  HTTP_REQ_CONTEXT* post = LoadSave_HttpPost(server.url("/echo").c_str(), "late=1", recordResult, nullptr, nullptr);
  HTTP_REQ_CONTEXT* get = LoadSave_HttpGet(server.url("/hello").c_str(), recordResult, nullptr, nullptr);
  ASSERT_NE(post, nullptr);
  ASSERT_NE(get, nullptr);
  // The waiting state differs by method; it tells the two queued requests apart until a place
  // becomes free.
  EXPECT_EQ(post->state.load(), ASYNC_STATE_WAITING_POST);
  EXPECT_EQ(get->state.load(), ASYNC_STATE_WAITING_GET);
  ASSERT_TRUE(waitFor([&] { return server.holding() == 8; }));
  // Nothing moves while all 8 are held.
  for (int i = 0; i < 20; ++i) Async_ProcessRequests();
  EXPECT_TRUE(gFinished.empty());
  // Only the 8 held requests reached the server, so the two waiting ones have not even connected.
  EXPECT_EQ(server.seen().size(), 8u);

  // One finishes: the oldest waiting request (the POST) starts, and only it.
  server.release(1);
  ASSERT_TRUE(pumpUntil([] { return !gFinished.empty(); }));
  EXPECT_EQ(gFinished[0].body, "held");
  EXPECT_EQ(get->state.load(), ASYNC_STATE_WAITING_GET);
  // 8 - 1 + 1: the place of the finished transfer was given to the POST at once.
  EXPECT_EQ(LoadSave_HttpRunningCount(), 8);
  // The POST finishes in turn and lets the GET start.
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 3; }));
  EXPECT_EQ(gFinished[1].body, "POST||application/x-www-form-urlencoded|Kestrun HTTP|no-cache|late=1");
  EXPECT_EQ(gFinished[2].body, "Hello");
  // Both queued requests are through and 7 of the first 8 are still held. Releasing those brings
  // the total to 8 + 2 = 10 results.
  EXPECT_EQ(LoadSave_HttpRunningCount(), 7);
  server.release(7);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 10; }));
  EXPECT_EQ(LoadSave_HttpRunningCount(), 0);
}

TEST_F(HttpTest, TwoFinishingTogetherEachStartOneWaitingRequest) {
  for (int i = 0; i < 10; ++i) LoadSave_HttpGet(server.url("/hold").c_str(), recordResult, nullptr, nullptr);
  // Counts the waiting requests by adding each comparison as 0 or 1. It walks the list on the
  // test's own thread, between pumps.
  auto waiting = [] {
    int n = 0;
    for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next) n += r->state.load() == ASYNC_STATE_WAITING_GET;
    return n;
  };
  // 10 requests less the 8 that may run.
  EXPECT_EQ(waiting(), 2);
  ASSERT_TRUE(waitFor([&] { return server.holding() == 8; }));
  server.release(2);
  ASSERT_TRUE(waitFor([&] { return server.answered() == 2; }));
  // answered() only says that the bytes were sent. The pause gives both transfers time to read
  // them, so that the next pump finds two finished ones together, which is the case under test.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Each finished transfer starts one waiting request; the table is full again.
  ASSERT_TRUE(pumpUntil([&] { return gFinished.size() == 2 && waiting() == 0; }));
  // 6 are still held and 2 were started, so the limit is reached but not passed.
  EXPECT_EQ(LoadSave_HttpRunningCount(), 8);
  ASSERT_TRUE(waitFor([&] { return server.holding() == 8; }));
  server.release(8);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 10; }));
}

TEST_F(HttpTest, ProgressEventsWhileTheBodyArrives) {
  // The record can be read right after the call, because it is deleted only by a pump and none has
  // run yet.
  int32_t id = LoadSave_HttpGet(server.url("/drip").c_str(), recordResult, nullptr, nullptr)->id;
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  EXPECT_EQ(gFinished[0].body, "abc");
  ASSERT_GE(gEvents.size(), 3u);
  // Leaves out the last event, which is the final result; those before it are progress reports
  // with status 1.
  for (size_t i = 0; i + 1 < gEvents.size(); ++i) {
    const RaisedEvent& e = gEvents[i];
    EXPECT_EQ(e.number, ASYNC_EVENT_HTTP);
    EXPECT_EQ(e.map.size(), 5u);
    EXPECT_EQ(e.map.at("id"), std::to_string(id));
    EXPECT_EQ(e.map.at("status"), "1");
    EXPECT_EQ(e.map.at("url"), server.url("/drip"));
    EXPECT_EQ(e.map.at("contentLength"), "3");
    // The count includes only what had arrived at that moment, so each value from 0 to 3 is
    // possible.
    int downloaded = std::stoi(e.map.at("sizeDownloaded"));
    EXPECT_GE(downloaded, 0);
    EXPECT_LE(downloaded, 3);
  }
  EXPECT_EQ(gEvents.back().map.at("status"), "0");
}

TEST_F(HttpTest, BodiesLargerThanTheFirstBufferGrowByHalf) {
  struct Case {
    int size;
    int32_t dataSize;
  } cases[] = {
      {131071, 131072},  // the body and its terminator fill the first buffer exactly
      {131072, 196608},  // a body that fills it grows before its terminator is stored
      {150000, 196608},
      {300000, 442368},
  };
  for (const Case& c : cases) {
    size_t before = gFinished.size();
    LoadSave_HttpGet(server.url("/big/" + std::to_string(c.size)).c_str(), recordResult, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return gFinished.size() == before + 1; })) << c.size;
    const Finished& f = gFinished.back();
    EXPECT_EQ(f.received, c.size + 1) << c.size;
    // Each growth multiplies by 1.5: 131072, 196608, 294912, 442368. 150000 bytes need one step;
    // 300000 and the terminator pass 294912 and need three.
    EXPECT_EQ(f.dataSize, c.dataSize) << c.size;
    // "/big/" announces no length, so the buffer has to grow as the data comes in.
    EXPECT_EQ(f.contentLength, -1);
    EXPECT_TRUE(f.terminated);
    ASSERT_EQ(f.body.size(), static_cast<size_t>(c.size));
    bool same = true;
    for (int i = 0; i < c.size && same; ++i) same = f.body[i] == static_cast<char>(i * 7 % 251);
    EXPECT_TRUE(same) << c.size;
  }
}

TEST_F(HttpTest, AnAnnouncedLengthReservesAtMostTheCap) {
  ASSERT_EQ(LoadSave_HttpBodyLimit(), HTTP_DEFAULT_MAX_BODY);
  LoadSave_HttpGet(server.url("/liar/40000000").c_str(), recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  const Finished& f = gFinished[0];
  EXPECT_EQ(f.contentLength, 40000000);
  // The server announces 40000000 bytes and sends 10. The buffer is sized by the cap, so an
  // announcement alone cannot claim the full amount.
  EXPECT_EQ(f.dataSize, HTTP_MAX_PREALLOCATION);
  EXPECT_EQ(f.received, 10);  // cut short: no terminator
  // Only the prefix is compared, because the rest of the text comes from the layers below.
  EXPECT_EQ(f.errorText.rfind("InternetReadFile: ", 0), 0u) << f.errorText;
  EXPECT_NE(log().find("HttpError:InternetReadFile: "), std::string::npos) << log();
}

// A body past the limit is refused as soon as it passes it (or as soon as its announced length does):
// nothing of it is kept and the transfer fails; a body of exactly the limit is whole.
TEST_F(HttpTest, BodiesPastTheLimitAreRefusedWithoutBeingHeld) {
  LoadSave_SetHttpBodyLimit(100000);
  struct Case {
    const char* path;
    int32_t received;  // 0: refused
  } cases[] = {
      {"/big/100000", 100001},
      {"/big/100001", 0},
      {"/big/3000000", 0},
      {"/sized/100001", 0},
      {"/liar/2000000000", 0},
  };
  // The "/big/" paths announce nothing and are refused while counting; "/sized/" and "/liar/" are
  // refused by their announced length. 100000 bytes are just allowed and give 100001 with the
  // terminator, one byte more gives 0.
  for (const Case& c : cases) {
    size_t before = gFinished.size();
    LoadSave_HttpGet(server.url(c.path).c_str(), recordResult, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return gFinished.size() == before + 1; })) << c.path;
    const Finished& f = gFinished.back();
    // The head was read before the refusal, so the status is the server's own even for a refused
    // body.
    EXPECT_EQ(f.status, 200) << c.path;
    EXPECT_EQ(f.received, c.received) << c.path;
    if (c.received > 0) {
      EXPECT_EQ(f.errorText, "") << c.path;
      EXPECT_TRUE(f.terminated) << c.path;
    } else {
      EXPECT_EQ(f.dataSize, 0) << c.path << ": the refused body is not held";
      EXPECT_EQ(f.errorText, "InternetReadFile: the response body is larger than 100000 bytes\n") << c.path;
      EXPECT_EQ(gEvents.back().map.at("status"), "-1") << c.path;
    }
  }
  // Transfers made after the limit is set back keep the default.
  LoadSave_SetHttpBodyLimit(0);
  // Setting 0 brings the default back; TearDown relies on this too.
  EXPECT_EQ(LoadSave_HttpBodyLimit(), HTTP_DEFAULT_MAX_BODY);
}

TEST_F(HttpTest, FailedConnectionsCompleteWithTheirError) {
  // A port that was just free refuses connections.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  close(fd);
  std::string closed = "http://127.0.0.1:" + std::to_string(port) + "/";
  LoadSave_HttpGet(closed.c_str(), recordResult, countCleanup, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 1; }));
  EXPECT_EQ(gFinished[0].status, 200);  // no status was read
  EXPECT_EQ(gFinished[0].received, 0);
  // No response head arrived, so no header map was made.
  EXPECT_EQ(gFinished[0].headerMap, -1);
  EXPECT_EQ(gFinished[0].errorText.rfind("InternetConnect: ", 0), 0u) << gFinished[0].errorText;
  EXPECT_EQ(gEvents.back().map.at("status"), "-1");
  // The cleanup callback runs for a failed transfer as well, so a caller can release its data
  // there in both cases.
  EXPECT_EQ(gCleanups, 1);

  // TLS follows the scheme: https to a plain server fails in its handshake, whatever the port.
  std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/hello";
  LoadSave_HttpGet(https.c_str(), recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 2; }));
  EXPECT_EQ(gFinished[1].errorText.rfind("InternetConnect: ", 0), 0u) << gFinished[1].errorText;

  // Only http and https addresses are fetched.
  LoadSave_HttpGet("file:///etc/hostname", recordResult, nullptr, nullptr);
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 3; }));
  EXPECT_EQ(gFinished[2].received, 0);
  EXPECT_EQ(gFinished[2].errorText.rfind("InternetCanonicalizeUrl: ", 0), 0u) << gFinished[2].errorText;
}

TEST_F(HttpTest, StalledServersHitTheIdleTimeout) {
  LoadSave_SetHttpTimeouts(2000, 1000);
  auto start = Clock::now();
  LoadSave_HttpGet(server.url("/stall").c_str(), recordResult, nullptr, nullptr);
  LoadSave_HttpGet(server.url("/stallbody").c_str(), recordResult, nullptr, nullptr);
  // The wait may last 15 s, longer than the bound of 10 s below, so a timeout that comes too late
  // fails on the measured time.
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 2; }, 15000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  for (const Finished& f : gFinished) {
    // The two transfers may finish in either order, so they are told apart by whether a head was
    // received.
    if (f.headers.empty()) {
      // No head ever came.
      EXPECT_EQ(f.status, 200);
      EXPECT_EQ(f.received, 0);
      EXPECT_EQ(f.errorText.rfind("HttpSendRequest: ", 0), 0u) << f.errorText;
    } else {
      EXPECT_EQ(f.contentLength, 100);
      // The bytes that arrived before the stall are kept along with the error.
      EXPECT_EQ(f.received, 10);
      EXPECT_EQ(f.errorText.rfind("InternetReadFile: ", 0), 0u) << f.errorText;
    }
  }
}

TEST_F(HttpTest, RemovingARunningTransferStopsItWithoutAnEvent) {
  HTTP_REQ_CONTEXT* r = LoadSave_HttpGet(server.url("/stall").c_str(), recordResult, countCleanup, nullptr);
  // Makes sure that the request is really under way; removing it earlier could miss the case of a
  // running transfer.
  ASSERT_TRUE(waitFor([&] { return server.seen().size() == 1; }));
  LoadSave_RemoveRequest(r);
  EXPECT_EQ(Async_RequestList(), nullptr);
  // The record has left the list but its transfer still occupies a place; the count drops only
  // during the pumps below.
  EXPECT_EQ(LoadSave_HttpRunningCount(), 1);
  ASSERT_TRUE(pumpUntil([] { return LoadSave_HttpRunningCount() == 0; }));
  EXPECT_TRUE(gFinished.empty());
  EXPECT_TRUE(gEvents.empty());
  // A removed transfer skips the result, the event and the cleanup callback, so whoever removes it
  // has to release the callback's data.
  EXPECT_EQ(gCleanups, 0);

  // A waiting transfer is deleted at once.
  for (int i = 0; i < 8; ++i) LoadSave_HttpGet(server.url("/hold").c_str(), recordResult, nullptr, nullptr);
  HTTP_REQ_CONTEXT* waiting = LoadSave_HttpGet(server.url("/hello").c_str(), recordResult, nullptr, nullptr);
  EXPECT_EQ(waiting->state.load(), ASYNC_STATE_WAITING_GET);
  LoadSave_RemoveRequest(waiting);
  server.release(8);
  // 8 results and not 9: with the waiting request deleted, the places that become free start
  // nothing, and "Hello" is not among the bodies.
  ASSERT_TRUE(pumpUntil([] { return gFinished.size() == 8; }));
  for (const Finished& f : gFinished) EXPECT_EQ(f.body, "held");
}

}  // namespace

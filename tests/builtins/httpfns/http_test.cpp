// The HTTP built-ins against a small server on 127.0.0.1 that the test runs: text, empty and binary
// answers, form posts, full requests with header maps and buffer bodies, addresses that are refused,
// file downloads that never write an error page or a failed transfer over the file, and replies cut
// short or past the body limit reported as failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "app/filefns/FileFixture.h"
#include "support/LoopbackListener.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

// One request as the server read it.
struct Seen {
  std::string method, path, body, headers;
};

// Answers each connection once and closes it. Paths: /text, /empty, /bytes (with a zero byte), /missing
// (404 with a page), /echo (200 with the method and body), /noreply (closed without an answer).
class TinyServer {
 public:
  TinyServer() {
    m_fd = OpenLoopbackListener(&m_port);
    m_thread = std::thread([this] { run(); });
  }
  ~TinyServer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_seen;
  }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      serve(c);
      close(c);
    }
  }
  void serve(int c) {
    std::string raw;
    char chunk[4096];
    size_t head = std::string::npos;
    size_t want = 0;
    while (true) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      raw.append(chunk, static_cast<size_t>(n));
      if (head == std::string::npos && (head = raw.find("\r\n\r\n")) != std::string::npos) {
        size_t at = raw.find("Content-Length: ");
        if (at != std::string::npos && at < head) want = std::stoul(raw.substr(at + 16));
      }
      if (head != std::string::npos && raw.size() >= head + 4 + want) break;
    }
    Seen s;
    s.method = raw.substr(0, raw.find(' '));
    size_t p1 = raw.find(' ') + 1;
    s.path = raw.substr(p1, raw.find(' ', p1) - p1);
    s.headers = raw.substr(0, head);
    s.body = raw.substr(head + 4);
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_seen.push_back(s);
    }
    std::string status = "200 OK", body, extra;
    // Replies sent as they are: chunked whole, cut inside the announced length, cut inside a chunk.
    const std::map<std::string, std::string> verbatim = {
        {"/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
        {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789"},
        {"/chunkcut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n10\r\nabc"},
        {"/chunkedempty", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"/noreply", ""},
    };
    if (verbatim.count(s.path)) {
      if (!verbatim.at(s.path).empty()) send(c, verbatim.at(s.path).data(), verbatim.at(s.path).size(), MSG_NOSIGNAL);
      return;
    }
    if (s.path.rfind("/sized/", 0) == 0) {
      body = std::string(std::stoul(s.path.substr(7)), 'z');
    } else if (s.path == "/text") {
      body = "hello";
      extra = "X-Test: yes\r\n";
    } else if (s.path == "/bytes") {
      body = std::string("AB\0CD", 5);
    } else if (s.path == "/missing") {
      status = "404 Not Found";
      body = "<html>not here</html>";
    } else if (s.path == "/echo") {
      body = s.method + ":" + s.body;
    }
    std::string answer = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
                         "Connection: close\r\n\r\n" + body;
    send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<Seen> m_seen;
};

// What an HTTP event's map held, key by key (reals written as integers).
using Answer = std::map<std::string, std::string>;
std::map<int32_t, Answer> gAnswers;

void observe(int32_t number, int32_t asyncLoad) {
  if (number != ASYNC_EVENT_HTTP) return;
  CDS_Map* map = DS_MapAt(asyncLoad);
  if (!map) return;
  Answer a;
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    const SValue& v = e->value;
    a[e->key.value.text] = Value_Kind(&v) == KIND_STRING ? std::string(v.value.text ? v.value.text : "")
                                                          : std::to_string(static_cast<int64_t>(v.value.real));
  }
  if (a["status"] == "1") return;  // progress
  if (CDS_Map* headers = DS_MapAt(std::stoi(a["response_headers"]))) {
    SValue k = Text("X-Test");
    if (MapEntry* e = headers->Find(&k)) a["X-Test"] = e->value.value.text;
    Value_Free(&k);
  }
  gAnswers[std::stoi(a["id"])] = a;
}

class HttpFns : public FileFns {
 protected:
  void SetUp() override {
    FileFns::SetUp();
    gAnswers.clear();
    m_previous = Async_SetEventObserver(observe);
  }
  void TearDown() override {
    Async_Shutdown();
    LoadSave_SetHttpBodyLimit(0);
    Async_SetEventObserver(m_previous);
    Buffer_FreeAll();
    DS_FreeAll();
    FileFns::TearDown();
  }
  // Pumps the request list until the answer of id arrived (at most ten seconds).
  Answer Wait(double id) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gAnswers.count(static_cast<int32_t>(id)) && std::chrono::steady_clock::now() < end) {
      Async_ProcessRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gAnswers.count(static_cast<int32_t>(id))) << "no answer for " << id;
    return gAnswers[static_cast<int32_t>(id)];
  }
  TinyServer server;

 private:
  AsyncEventObserver m_previous = nullptr;
};

TEST_F(HttpFns, TextAnswers) {
  double id = Num("http_get", {Text(server.url("/text").c_str())});
  ASSERT_GE(id, 0);
  Answer a = Wait(id);
  EXPECT_EQ(a["url"], server.url("/text"));
  EXPECT_EQ(a["result"], "hello");
  EXPECT_EQ(a["http_status"], "200");
  EXPECT_EQ(a["status"], "0");
  EXPECT_EQ(a["X-Test"], "yes");

  a = Wait(Num("http_get", {Text(server.url("/bytes").c_str())}));
  EXPECT_EQ(a["result"], "AB");  // cut at the first zero byte

  a = Wait(Num("http_post_string", {Text(server.url("/echo").c_str()), Text("a=1&b=2")}));
  EXPECT_EQ(a["result"], "POST:a=1&b=2");
  EXPECT_NE(server.seen().back().headers.find("application/x-www-form-urlencoded"), std::string::npos);
}

// A reply is a success only when it arrived whole and within the body limit; a cut one reports failure
// with the bytes that arrived, a refused one with none. Text, buffer and file answers alike.
TEST_F(HttpFns, CutAndOversizedRepliesAreFailures) {
  LoadSave_SetHttpBodyLimit(1000);
  struct Case {
    const char* path;
    const char* status;
    std::string result;
  } cases[] = {
      {"/chunked", "0", "hello world"},
      {"/cut", "-1", "0123456789"},
      {"/chunkcut", "-1", "helloabc"},
      {"/sized/1000", "0", std::string(1000, 'z')},
      {"/sized/1001", "-1", ""},
  };
  for (const Case& c : cases) {
    Answer a = Wait(Num("http_get", {Text(server.url(c.path).c_str())}));
    EXPECT_EQ(a["http_status"], "200") << c.path;
    EXPECT_EQ(a["status"], c.status) << c.path;
    EXPECT_EQ(a["result"], c.result) << c.path;
    int32_t in = Buffer_Create(4, 1, 1);
    a = Wait(Num("http_request", {Text(server.url(c.path).c_str()), Text("GET"), Real(-1), Real(in)}));
    EXPECT_EQ(a["status"], c.status) << c.path << " into a buffer";
    a = Wait(Num("http_get_file", {Text(server.url(c.path).c_str()), Text("dl.txt")}));
    EXPECT_EQ(a["status"], c.status) << c.path << " into a file";
    if (c.status == std::string("0")) {
      EXPECT_EQ(ReadFileText(save + "/dl.txt"), c.result) << c.path;
    }
  }
  LoadSave_SetHttpBodyLimit(0);
}

// A transfer that completed with an empty body succeeds with nothing in it; one that got no answer at
// all (closed without a reply, or a refused connection) fails. Text, buffer and file answers alike.
TEST_F(HttpFns, EmptyBodiesCompleteAndMissingAnswersFail) {
  const std::string refused = "http://127.0.0.1:1/none";
  struct Case {
    std::string url;
    const char* status;
  } cases[] = {
      {server.url("/empty"), "0"},
      {server.url("/chunkedempty"), "0"},
      {server.url("/noreply"), "-1"},
      {refused, "-1"},
  };
  for (const Case& c : cases) {
    Answer a = Wait(Num("http_get", {Text(c.url.c_str())}));
    EXPECT_EQ(a["status"], c.status) << c.url;
    EXPECT_EQ(a["result"], "") << c.url;
    int32_t in = Buffer_Create(4, 1, 1);
    a = Wait(Num("http_request", {Text(c.url.c_str()), Text("GET"), Real(-1), Real(in)}));
    EXPECT_EQ(a["status"], c.status) << c.url << " into a buffer";
    EXPECT_EQ(a["result"], "0") << c.url << " into a buffer";
    EXPECT_EQ(a["sizeDownloaded"], "0") << c.url << " into a buffer";
    WriteFileText(save + "/dl.txt", "old");
    a = Wait(Num("http_get_file", {Text(c.url.c_str()), Text("dl.txt")}));
    EXPECT_EQ(a["status"], c.status) << c.url << " into a file";
    EXPECT_EQ(ReadFileText(save + "/dl.txt"), c.status == std::string("0") ? "" : "old") << c.url << " into a file";
  }
}

TEST_F(HttpFns, OnlyHttpAndHttpsAddressesStartRequests) {
  for (const char* url : {"HTTP://127.0.0.1/", "Https://x/", "ftp://127.0.0.1/", "127.0.0.1/text", ""})
    EXPECT_EQ(Num("http_get", {Text(url)}), -1) << url;
  EXPECT_EQ(Num("http_get", {Real(1)}), -1);
  EXPECT_EQ(Num("http_get_file", {Text("file:///etc/passwd"), Text("x.txt")}), -1);
  EXPECT_EQ(Num("http_request", {Text("gopher://x/"), Text("GET"), Real(-1), Text("")}), -1);
  EXPECT_EQ(Async_RequestList(), nullptr);
}

TEST_F(HttpFns, FileDownloadsWriteOnlyWholeSuccessfulAnswers) {
  Answer a = Wait(Num("http_get_file", {Text(server.url("/text").c_str()), Text("dl/page.txt")}));
  EXPECT_EQ(a["status"], "0");
  EXPECT_EQ(a["result"], save + "/dl/page.txt");
  EXPECT_EQ(ReadFileText(save + "/dl/page.txt"), "hello");

  // An error page is no download: the file keeps what it held.
  a = Wait(Num("http_get_file", {Text(server.url("/missing").c_str()), Text("dl/page.txt")}));
  EXPECT_EQ(a["http_status"], "404");
  EXPECT_EQ(a["status"], "-1");
  EXPECT_EQ(ReadFileText(save + "/dl/page.txt"), "hello");

  // Nor is a transfer that never got an answer.
  std::string closed = "http://127.0.0.1:1/none";
  a = Wait(Num("http_get_file", {Text(closed.c_str()), Text("dl/page.txt")}));
  EXPECT_EQ(a["status"], "-1");
  EXPECT_EQ(ReadFileText(save + "/dl/page.txt"), "hello");
  EXPECT_EQ(Num("http_get_file", {Text(server.url("/text").c_str()), Text("/proc/nowhere")}), -1);
}

TEST_F(HttpFns, FullRequestsWithHeadersAndBuffers) {
  int32_t headers = DS_MapCreateFromEntries({{"X-One", 0, "1"}, {"X-Bad", 0, "a\r\nInjected: yes"}});
  Answer a = Wait(Num("http_request", {Text(server.url("/echo").c_str()), Text("PUT"), Real(headers), Text("body!")}));
  EXPECT_EQ(a["result"], "PUT:body!");
  std::string seenHeaders = server.seen().back().headers;
  EXPECT_NE(seenHeaders.find("X-One: 1\r\n"), std::string::npos);
  EXPECT_EQ(seenHeaders.find("\r\nInjected:"), std::string::npos);  // one entry stays one header line

  // A buffer written to is sent from its start; a buffer at position 0 receives the answer.
  int32_t out = Buffer_Create(16, 1, 1);
  IBuffer* b = Buffer_Get(out);
  b->WriteString("abc");
  a = Wait(Num("http_request", {Text(server.url("/echo").c_str()), Text("POST"), Real(-1), Real(out)}));
  EXPECT_EQ(a["result"].substr(0, 8), std::string("POST:abc"));

  int32_t in = Buffer_Create(4, 1, 1);
  a = Wait(Num("http_request", {Text(server.url("/bytes").c_str()), Text("GET"), Real(-1), Real(in)}));
  EXPECT_EQ(a["result"], "5");
  EXPECT_EQ(a["contentLength"], "5");
  EXPECT_EQ(a["sizeDownloaded"], "5");
  EXPECT_EQ(a["status"], "0");
  IBuffer* got = Buffer_Get(in);
  ASSERT_GE(got->size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got->data), 5), std::string("AB\0CD", 5));
}

}  // namespace

// The level server's HTTP front as a client meets it over a raw socket: well-formed requests in any
// framing, the ways a request is refused, keep-alive, pipelining, "Expect: 100-continue", HEAD, the
// timeouts of idle and slow clients and the cap on connections.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/LevelServer/levelserver/RawClient.h"
#include "LevelServer/LevelProtocol.h"
#include "LevelServer/LevelServer.h"
#include "LevelServer/LevelStore.h"
#include "support/TestSupport.h"

namespace {

using namespace levelserver;
using std::chrono::milliseconds;

// Complete HTTP/1.1 request without a Connection header, so the connection stays open after its
// answer. That lets it serve both as a case of its own and as the follow-up that shows a
// connection is still usable.
const std::string kPage = "GET /p/test/get.php?act=last&off=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class HttpFrontTest : public ::testing::Test {
 protected:
  // Called by each test itself, since the options must be known when the server is built. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void start(HttpFrontOptions options = {}) {
    ASSERT_TRUE(store.Open(dir.path() + "/levels.db")) << store.error();
    // Put straight into the store, this is level 1, so a first page reads "1|one|me|1~" until a
    // test publishes more.
    store.Publish({"one", "me", 1, "AQ=="});
    server = std::make_unique<LevelServer>(&store, options);
    // Port 0 lets the system pick a free one; the clients connect to the port returned.
    port = server->Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // TearDown also runs after a start that failed before the server was made, when the pointer is
    // still null.
    if (server) server->Stop();
  }

  // Members are destroyed in reverse order: the server goes before the store it points to, and the
  // store before the directory holding its database.
  TempDir dir;
  LevelStore store;
  std::unique_ptr<LevelServer> server;
  int32_t port = 0;
};

TEST_F(HttpFrontTest, RequestsAndTheirAnswers) {
  start();
  // A request the HTTP library refuses before the front sees it gets the library's own answer (its status
  // is checked, its body and type are the library's); status 0: closed without an answer.
  const struct {
    const char* what;
    std::string request;
    int status;
    // Whether the server must end the connection after its answer; this also decides if the loop
    // sends a second request.
    bool closes;
    bool byLibrary = false;
  } cases[] = {
      {"a page", kPage, 200, false},
      {"HTTP/1.0 closes", "GET /p/test/get.php?act=last&off=0 HTTP/1.0\r\n\r\n", 200, true},
      {"Connection: close", "GET /p/test/get.php?act=data&id=1 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", 200, true},
      {"unknown path", "GET /p/test/other.php HTTP/1.1\r\nHost: h\r\n\r\n", 404, false},
      {"wrong method", "POST /p/test/get.php HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", 405, false},
      {"bare LF (the library reads it)", "GET /p/test/get.php?act=last HTTP/1.1\nHost: h\n\n", 200, false},
      {"chunk extensions and trailers",
       "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
       "9;x=y\r\nname=a&an\r\n17\r\name=b&skill=1&data=AQ==\r\n0\r\nX-Trailer: 1\r\n\r\n",
       200, false},
      {"no target", "\r\nGET\r\n\r\n", 0, true, true},
      {"space before colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400, true, true},
      {"folded header", "GET / HTTP/1.1\r\nHost: h\r\n x\r\n\r\n", 400, true, true},
      {"absolute target", "GET http://h/p/test/get.php HTTP/1.1\r\nHost: h\r\n\r\n", 400, true},
      {"no Host", "GET /p/test/get.php?act=last&off=0 HTTP/1.1\r\n\r\n", 400, true, true},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, true},
      {"length and chunked", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400, true},
      {"two lengths", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400, true},
      {"signed length", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nContent-Length: +3\r\n\r\nabc", 400, true, true},
      {"huge length", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999\r\n\r\n", 413, true, true},
      {"length past the limit", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nContent-Length: 65537\r\n\r\n", 413, true},
      {"chunk size past the limit", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", 413, true, true},
      {"bad chunk size", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", 400, true, true},
      {"chunk without CRLF", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n", 400, true, true},
      {"other coding", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501, true},
      {"other expectation", "POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nExpect: money\r\nContent-Length: 1\r\n\r\n", 417, true},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505, true, true},
      {"head too large", "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", 431, true},
      {"too many headers", "GET / HTTP/1.1\r\nHost: h\r\n" + [] {
         std::string h;
         // Seventy headers of 7 or 8 bytes come to 550 bytes, far less than the 9,000 of the case
         // before, so the count is refused here and not the size.
         for (int i = 0; i < 70; ++i) h += "X" + std::to_string(i) + ": 1\r\n";
         return h;
       }() + "\r\n", 431, true},
  };
  for (const auto& c : cases) {
    // A fresh connection for each case, so that one that is closed or left in mid-request cannot
    // affect the next.
    RawClient client(port);
    ASSERT_TRUE(client.Send(c.request)) << c.what;
    RawClient::Answer a = client.Next();
    EXPECT_EQ(a.status, c.status) << c.what;
    if (!c.byLibrary) {
      EXPECT_NE(a.head.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << c.what;
      if (c.status >= 400) {
        EXPECT_EQ(a.body, "") << c.what;
      }
    }
    if (c.status) {
      // The header must be there exactly when the connection is to close; with status 0 there is
      // no head to look at.
      EXPECT_EQ(a.head.find("Connection: close\r\n") != std::string::npos, c.closes) << c.what;
    }
    if (c.closes) {
      EXPECT_TRUE(client.ClosedWithin(milliseconds(2000))) << c.what;
    } else {
      // Bytes left over from the first request, such as an unread trailer, would be taken for the
      // start of this one and spoil its answer.
      ASSERT_TRUE(client.Send(kPage)) << c.what;
      // The chunked POST publishes a second level, so its follow-up page lists two. The cases
      // after it all close; a kept-alive GET added behind it would also see both levels and fail
      // against the one-level page.
      EXPECT_EQ(client.Next().body, c.status == 200 && c.request.find("POST") == 0 ? "2|a|b|1~1|one|me|1~" : "1|one|me|1~")
          << c.what << ": the connection is kept alive";
    }
  }
}

TEST_F(HttpFrontTest, PipeliningContinueAndHead) {
  start();
  RawClient client(port);
  // Four requests in one write; the answers must come back in the same order.
  ASSERT_TRUE(client.Send(kPage + "GET /p/test/get.php?act=data&id=1 HTTP/1.1\r\nHost: h\r\n\r\n" +
                          "HEAD /p/test/get.php?act=data&id=1 HTTP/1.1\r\nHost: h\r\n\r\n" + kPage));
  EXPECT_EQ(client.Next().body, "1|one|me|1~");
  EXPECT_EQ(client.Next().body, "AQ==");
  RawClient::Answer head = client.Next(milliseconds(2000), true);
  EXPECT_EQ(head.status, 200);
  // The length of "AQ==", which a GET would have sent. Had the body followed, those four bytes
  // would stand before the next answer's status line.
  EXPECT_NE(head.head.find("Content-Length: 4\r\n"), std::string::npos);
  EXPECT_EQ(client.Next().body, "1|one|me|1~") << "HEAD's answer carried no body";

  const std::string body = "name=Wait&aname=me&skill=0&data=AQ==";
  // Only the head goes out; the body waits for the interim 100, and the final answer then follows
  // on the same connection.
  ASSERT_TRUE(client.Send("POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n"));
  EXPECT_EQ(client.Next().status, 100);
  ASSERT_TRUE(client.Send(body));
  EXPECT_EQ(client.Next().body, "Level \"Wait\" published with number 1002.");

  RawClient tooBig(port);
  ASSERT_TRUE(tooBig.Send("POST /p/test/pop.php HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 70000\r\n\r\n"));
  // The first answer must already be the 413, with no 100 before it: 70,000 is past the limit that
  // 65,537 exceeds in the table above.
  EXPECT_EQ(tooBig.Next().status, 413) << "refused before the body is sent";
}

TEST_F(HttpFrontTest, SlowAndIdleClientsAreClosedAndTheOldestMakesRoom) {
  HttpFrontOptions options;
  options.idleTimeout = milliseconds(300);
  options.requestTimeout = milliseconds(300);
  options.maxConnections = 6;
  start(options);
  auto t0 = std::chrono::steady_clock::now();
  // Three ways to linger: sending nothing, staying silent after an answer, and never finishing a
  // request.
  RawClient idle(port), keptAlive(port), trickling(port);
  ASSERT_TRUE(keptAlive.Send(kPage));
  EXPECT_EQ(keptAlive.Next().status, 200);
  // Eight characters 50 ms apart take 400 ms, over the 300 ms for a request, while each gap stays
  // well below the idle limit.
  for (char c : kPage.substr(0, 8)) {
    trickling.Send(std::string(1, c));  // fails once the server has cut it off
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_TRUE(trickling.ClosedWithin(milliseconds(1000))) << "a request trickling in is cut off";
  EXPECT_TRUE(idle.ClosedWithin(milliseconds(1000)));
  EXPECT_TRUE(keptAlive.ClosedWithin(milliseconds(1000)));
  // The separate waits could add up to three seconds; this holds all three closings to a shorter
  // common bound.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(1500));

  std::vector<std::unique_ptr<RawClient>> held;
  // The three earlier connections are closed by now, so these six fill the cap, with held[0] the
  // oldest.
  for (int i = 0; i < 6; ++i) held.push_back(std::make_unique<RawClient>(port));
  // Gives the server time to take in all six, yet stays far below the 300 ms after which they
  // would be closed as idle.
  std::this_thread::sleep_for(milliseconds(50));
  RawClient late(port);
  ASSERT_TRUE(late.Send(kPage));
  EXPECT_EQ(late.Next().status, 200) << "a connection past the cap is served";
  // 50 ms and at most 200 ms more stay under the idle limit of 300 ms, so the closing comes from
  // the cap and not from the timeout.
  EXPECT_TRUE(held[0]->ClosedWithin(milliseconds(200))) << "the one waiting longest made room";
  // Still open: one newcomer costs one connection, not more.
  EXPECT_FALSE(held[1]->ClosedWithin(milliseconds(10)));
}

}  // namespace

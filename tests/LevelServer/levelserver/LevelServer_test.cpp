// The level-sharing server on 127.0.0.1 with a fresh database: pages of 15 newest first from an offset,
// an empty page, publishing with '+' in the level text and '&' in a name, names cleaned of the record
// separators and of invalid UTF-8, and requests for levels that do not exist or are not well formed; the
// body limit holds however a body is framed and is the only one on a publish; idle and slow connections
// do not keep others waiting.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/LevelServer/levelserver/RawClient.h"
#include "LevelServer/LevelProtocol.h"
#include "LevelServer/LevelServer.h"
#include "LevelServer/LevelStore.h"

namespace {

using namespace levelserver;

class LevelServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/levelserverXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    ASSERT_TRUE(store.Open(m_dir + "/levels.db")) << store.error();
    port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    server.Stop();
    std::system(("rm -rf " + m_dir).c_str());
  }
  httplib::Result get(const std::string& query) {
    httplib::Client client("127.0.0.1", port);
    return client.Get("/p/test/get.php?" + query);
  }
  httplib::Result post(const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    return client.Post("/p/test/pop.php", body, "application/x-www-form-urlencoded");
  }
  std::string publish(const std::string& name, const std::string& author, const std::string& skill,
                      const std::string& data = "AQ==") {
    auto r = post("name=" + name + "&aname=" + author + "&skill=" + skill + "&data=" + data);
    return r ? r->body : "no reply";
  }

  LevelStore store;
  LevelServer server{&store};
  int32_t port = 0;

 private:
  std::string m_dir;
};

TEST_F(LevelServerTest, PagesAreFifteenNewestFirstFromTheOffset) {
  auto empty = get("act=last&off=0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");
  for (int i = 1; i <= 17; ++i) publish("L" + std::to_string(i), "me", std::to_string(i % 3));
  auto first = get("act=last&off=0");
  ASSERT_TRUE(first);
  std::string expected;
  for (int i = 17; i >= 3; --i)
    expected += std::to_string(i) + "|L" + std::to_string(i) + "|me|" + std::to_string(i % 3) + "~";
  EXPECT_EQ(first->body, expected);
  EXPECT_EQ(get("act=last&off=15")->body, "2|L2|me|2~1|L1|me|1~");
  EXPECT_EQ(get("act=last&off=30")->body, "");
  EXPECT_EQ(get("act=last&off=16")->body, "1|L1|me|1~");
  EXPECT_EQ(get("act=last&off=-5")->body, first->body) << "a bad offset reads as 0";
}

TEST_F(LevelServerTest, PublishKeepsTheBodyRawAndCleansNames) {
  std::string data = "BAE+/xEh";
  EXPECT_EQ(publish("Tom & Jerry", "a=b", "1.5", data), "Level \"Tom & Jerry\" published with number 1001.");
  EXPECT_EQ(publish("x~y|z", "~|~", "9"), "Level \"xyz\" published with number 1002.");
  EXPECT_EQ(publish("low", "n", "abc"), "Level \"low\" published with number 1003.");
  EXPECT_EQ(get("act=last&off=0")->body, "3|low|n|0~2|xyz|?|2~1|Tom & Jerry|a=b|1.50~");
  auto level = get("act=data&id=1");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->status, 200);
  EXPECT_EQ(level->body, data) << "the '+' survives";
}

TEST_F(LevelServerTest, BadRequestsAndMissingLevels) {
  const struct {
    const char* query;
    int status;
  } gets[] = {{"act=data&id=1", 200}, {"act=data&id=2", 404}, {"act=data&id=abc", 404}, {"act=data&id=1%27%20OR%201=1", 404},
              {"act=data", 404},      {"act=other", 400},       {"", 400}};
  publish("only", "me", "0");
  for (const auto& g : gets) {
    auto r = get(g.query);
    ASSERT_TRUE(r) << g.query;
    EXPECT_EQ(r->status, g.status) << g.query;
  }
  const char* posts[] = {"", "aname=x&skill=1&data=AQ==", "name=a&aname=b&skill=1", "name=a&aname=b&skill=1&data=",
                         "name=a&aname=b&skill=1&data=AQ~~", "name=a&skill=1&data=AQ=="};
  for (const char* body : posts) {
    auto r = post(body);
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 400) << body;
    EXPECT_EQ(r->body.rfind("Error! ", 0), 0u) << body;
  }
  EXPECT_EQ(get("act=last&off=0")->body, "1|only|me|0~");
}

// A publish with the game's content type, up to the server's own limits: a 16,000-character level text
// in one body, a body at the byte limit, then just past each limit.
TEST_F(LevelServerTest, PublishesUpToTheServersOwnLimits) {
  const std::string head = "name=Big&aname=me&skill=1&data=";
  const struct {
    std::string data;
    int status;
    const char* reply;
  } cases[] = {
      {std::string(15996, 'A') + "AQ==", 200, "Level \"Big\" published with number 1001."},
      {std::string(kMaxLevelTextLength, 'B'), 200, "Level \"Big\" published with number 1002."},
      {std::string(kMaxLevelTextLength + 1, 'C'), 400, "Error! The level data is not a level text."},
      {std::string(kMaxBodyLength - head.size() - 8, 'D') + "&data=AQ", 200, "Level \"Big\" published with number 1003."},
      {std::string(kMaxBodyLength - head.size() + 1, 'E'), 413, ""},
  };
  for (const auto& c : cases) {
    auto r = post(head + c.data);
    ASSERT_TRUE(r) << c.data.size();
    EXPECT_EQ(r->status, c.status) << c.data.size();
    EXPECT_EQ(r->body, c.reply) << c.data.size();
  }
  EXPECT_EQ(get("act=data&id=1")->body, cases[0].data);
}

// A chunked body is held to the same limit as any other: refused as soon as it passes it, while the
// client is still sending; within the limit it publishes.
TEST_F(LevelServerTest, ChunkedBodiesAreHeldToTheBodyLimit) {
  auto chunked = [](const std::string& body, bool end) {
    std::string out = "POST /p/test/pop.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += 4096) {
      std::string piece = body.substr(at, 4096);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out += size + piece + "\r\n";
    }
    return end ? out + "0\r\n\r\n" : out;
  };
  RawClient small(port);
  ASSERT_TRUE(small.Send(chunked("name=Chunks&aname=me&skill=0&data=" + std::string(12000, 'A'), true)));
  RawClient::Answer a = small.Next();
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "Level \"Chunks\" published with number 1001.");

  RawClient big(port);
  ASSERT_TRUE(big.Send(chunked("name=Huge&aname=me&skill=0&data=" + std::string(kMaxBodyLength + 8192, 'A'), false)));
  a = big.Next();
  EXPECT_EQ(a.status, 413) << "no answer while the body was still open";
  EXPECT_TRUE(big.ClosedWithin(std::chrono::milliseconds(2000)));
  EXPECT_EQ(get("act=last&off=0")->body, "1|Chunks|me|0~");
}

// Connections that send nothing, half a request or finished one and keep alive hold nothing that an
// honest request needs: it is answered at once.
TEST_F(LevelServerTest, IdleAndSlowConnectionsDoNotHoldUpOthers) {
  publish("only", "me", "0");
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 50; ++i) {
    held.push_back(std::make_unique<RawClient>(port));
    if (i % 3 == 1) held.back()->Send("GET /p/test/get.php?act=last&off=0 HTTP/1.1\r\nHo");
    if (i % 3 == 2) {
      held.back()->Send("GET /p/test/get.php?act=data&id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      EXPECT_EQ(held.back()->Next().status, 200);
    }
  }
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  client.set_read_timeout(1, 0);
  auto r = client.Get("/p/test/get.php?act=last&off=0");
  ASSERT_TRUE(r) << "no answer within a second";
  EXPECT_EQ(r->body, "1|only|me|0~");
}

// Names and authors are stored and sent as valid UTF-8: each invalid sequence becomes U+FFFD, also for
// names stored before they were checked.
TEST_F(LevelServerTest, InvalidUtf8InNamesIsReplaced) {
  EXPECT_EQ(publish("A\xFF" "B", "\xC3(", "0"), "Level \"A\xEF\xBF\xBD" "B\" published with number 1001.");
  store.Publish({"old\xE2\x82", "\xF0\x9F\x98\x80ok\xC0", 1, "AQ=="});
  EXPECT_EQ(get("act=last&off=0")->body,
            "2|old\xEF\xBF\xBD|\xF0\x9F\x98\x80ok\xEF\xBF\xBD|1~1|A\xEF\xBF\xBD" "B|\xEF\xBF\xBD(|0~");
}

TEST(LevelProtocol, InvalidUtf8Sequences) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\x80" "b", "a" + r + "b"},                                  // a lone continuation byte
      {"\xC0\xAF", r + r},                                           // an overlong '/'
      {"\xE0\x80\xAF", r + r + r},                                   // an overlong three-byte form
      {"\xED\xA0\x80", r + r + r},                                   // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                           // past U+10FFFF
      {"\xF5\xFE\xFF", r + r + r},                                   // bytes that never start a character
      {"\xE2\x82" "x", r + "x"},                                     // a sequence cut short
      {"\xF0\x9F\x98", r},                                           // cut short at the end
      {std::string(63, 'e') + "\xFF", std::string(63, 'e')},         // no half replacement at the cut
  };
  for (const auto& c : cases) EXPECT_EQ(CleanName(c.in), c.out) << c.in;
}

TEST(LevelProtocol, PublicationParts) {
  auto p = ParsePublication("name=a&aname=b&c&skill=x&skill=2&data=QQ==&data=Qg==");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "a");
  EXPECT_EQ(p->author, "b&c&skill=x");
  EXPECT_EQ(p->skill, 2);
  EXPECT_EQ(p->data, "Qg==");
  EXPECT_EQ(CleanName("  " + std::string(100, 'e') + " "), std::string(64, 'e'));
  EXPECT_EQ(CleanName(std::string(63, 'e') + "\xC3\xA9"), std::string(63, 'e')) << "cut at a character boundary";
  EXPECT_EQ(NumberText(1.5), "1.50");
  EXPECT_EQ(NumberText(2), "2");
}

}  // namespace

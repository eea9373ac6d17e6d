// The level-sharing server on 127.0.0.1 with a fresh database: pages of 15 newest first from an offset,
// an empty page, publishing with '+' in the level text and '&' in a name, names cleaned of the record
// separators, and requests for levels that do not exist or are not well formed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <string>

#include "tools/levelserver/LevelProtocol.h"
#include "tools/levelserver/LevelServer.h"
#include "tools/levelserver/LevelStore.h"

namespace {

using namespace levelserver;

class LevelServerTest : public ::testing::Test {
 protected:
  // Each test opens a database of its own in a new directory, so level ids start again at 1 and
  // the expected ids can be written out.
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    char dir[] = "/tmp/levelserverXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    ASSERT_TRUE(store.Open(m_dir + "/levels.db")) << store.error();
    // Port 0 lets the system pick a free port; get and post connect to the one Start returned.
    port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // The server stops before its directory is deleted, so no request can reach the store while
    // its files go.
    server.Stop();
    std::system(("rm -rf " + m_dir).c_str());
  }
  httplib::Result get(const std::string& query) {
    httplib::Client client("127.0.0.1", port);
    return client.Get("/p/test/get.php?" + query);
  }
  // The body goes out without percent-encoding, so a '+' or '&' in a field reaches the server raw.
  httplib::Result post(const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    return client.Post("/p/test/pop.php", body, "application/x-www-form-urlencoded");
  }
  // A missing reply becomes a text that matches no expected message, so the comparison fails
  // instead of reading an empty result.
  std::string publish(const std::string& name, const std::string& author, const std::string& skill,
                      const std::string& data = "AQ==") {
    auto r = post("name=" + name + "&aname=" + author + "&skill=" + skill + "&data=" + data);
    return r ? r->body : "no reply";
  }

  // Declared before the server, which holds its address and is therefore destroyed first.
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
  // Two levels more than a page holds, so the second page is a partial one.
  for (int i = 1; i <= 17; ++i) publish("L" + std::to_string(i), "me", std::to_string(i % 3));
  auto first = get("act=last&off=0");
  ASSERT_TRUE(first);
  std::string expected;
  for (int i = 17; i >= 3; --i)
    expected += std::to_string(i) + "|L" + std::to_string(i) + "|me|" + std::to_string(i % 3) + "~";
  EXPECT_EQ(first->body, expected);
  // The offset counts levels, not pages: skipping 15 of 17 leaves ids 2 and 1, skipping 16 leaves
  // only 1.
  EXPECT_EQ(get("act=last&off=15")->body, "2|L2|me|2~1|L1|me|1~");
  EXPECT_EQ(get("act=last&off=30")->body, "");
  EXPECT_EQ(get("act=last&off=16")->body, "1|L1|me|1~");
  EXPECT_EQ(get("act=last&off=-5")->body, first->body) << "a bad offset reads as 0";
}

TEST_F(LevelServerTest, PublishKeepsTheBodyRawAndCleansNames) {
  std::string data = "BAE+/xEh";
  // The number shown is the id plus 1000: level 1 is announced as 1001 but fetched with id=1.
  EXPECT_EQ(publish("Tom & Jerry", "a=b", "1.5", data), "Level \"Tom & Jerry\" published with number 1001.");
  // Separators are dropped from names, and an author with nothing left is listed as "?".
  EXPECT_EQ(publish("x~y|z", "~|~", "9"), "Level \"xyz\" published with number 1002.");
  EXPECT_EQ(publish("low", "n", "abc"), "Level \"low\" published with number 1003.");
  EXPECT_EQ(get("act=last&off=0")->body, "3|low|n|0~2|xyz|?|2~1|Tom & Jerry|a=b|1.50~");
  auto level = get("act=data&id=1");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->status, 200);
  EXPECT_EQ(level->body, data) << "the '+' survives";
}

TEST_F(LevelServerTest, BadRequestsAndMissingLevels) {
  // The fourth query decodes to text that begins with 1; it must be refused whole, not read as id
  // 1.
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
  // None of the refused posts left a record behind.
  EXPECT_EQ(get("act=last&off=0")->body, "1|only|me|0~");
}

TEST(LevelProtocol, PublicationParts) {
  // The last "&skill=" and "&data=" count, so the earlier "&skill=x" stays part of the author.
  auto p = ParsePublication("name=a&aname=b&c&skill=x&skill=2&data=QQ==&data=Qg==");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "a");
  EXPECT_EQ(p->author, "b&c&skill=x");
  EXPECT_EQ(p->skill, 2);
  EXPECT_EQ(p->data, "Qg==");
  EXPECT_EQ(CleanName("  " + std::string(100, 'e') + " "), std::string(64, 'e'));
  // The two-byte character would end at byte 65, past the limit of 64, so it is dropped whole.
  EXPECT_EQ(CleanName(std::string(63, 'e') + "\xC3\xA9"), std::string(63, 'e')) << "cut at a character boundary";
  EXPECT_EQ(NumberText(1.5), "1.50");
  EXPECT_EQ(NumberText(2), "2");
}

}  // namespace

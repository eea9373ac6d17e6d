// The game against a level-sharing server on 127.0.0.1: the browser lists a page and starts the level
// clicked on, a downloaded level is played to its exit and its result stored under its number,
// publishing sends a level through the dialog chain, a page past the last level says there is none, and
// a server that refuses connections leaves the browser empty without holding up the frames.
// A level text of 16,000 characters is published as the game sends it, too.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelSharing.h"
#include "Game/LevelData/LevelText.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Files/FileAccess.h"
#include "support/GoldenImage.h"
#include "support/LoopbackListener.h"
#include "support/TestSupport.h"
#include "tests/Game/game/PlayByMouse.h"
#include "LevelServer/LevelServer.h"
#include "LevelServer/LevelStore.h"

void ksc_Object_usellv_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_epublish_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_epublish_Alarm_0(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kUserLevels = 2, kUserLevelRoom = 71, kEditorRoom = 72, kCompletion = 69;

// A server that answers every request with one body, sent in pieces with a pause between them; it
// records the paths asked for.
class TricklingServer {
 public:
  TricklingServer(std::string body, int pieces, std::chrono::milliseconds pause)
      : m_body(std::move(body)), m_pieces(pieces), m_pause(pause) {
    m_fd = OpenLoopbackListener(&m_port);
    m_thread = std::thread([this] { run(); });
  }
  ~TricklingServer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  uint16_t port() const { return m_port; }
  int requests() const { return m_requests; }
  bool askedForALevel() const { return m_levelAsked; }
  bool bodySent() const { return m_sent; }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      char head[4096];
      ssize_t n = recv(c, head, sizeof head, 0);
      if (n > 0 && std::string(head, static_cast<size_t>(n)).find("act=data") != std::string::npos) m_levelAsked = true;
      ++m_requests;
      std::string start = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
      send(c, start.data(), start.size(), MSG_NOSIGNAL);
      size_t step = (m_body.size() + m_pieces - 1) / m_pieces;
      for (size_t at = 0; at < m_body.size() && !m_stop; at += step) {
        std::this_thread::sleep_for(m_pause);
        send(c, m_body.data() + at, std::min(step, m_body.size() - at), MSG_NOSIGNAL);
      }
      m_sent = true;
      close(c);
    }
  }
  std::string m_body;
  int m_pieces;
  std::chrono::milliseconds m_pause;
  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false}, m_levelAsked{false}, m_sent{false};
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

class LevelSharingGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.DrawFrames(false);  // the test that compares a picture draws its frames
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(store.Open(dir.path() + "/levels.db")) << store.error();
    port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    settings = std::string(GetSaveDirectory()) + "settings.ini";
    pointAt(port);
    Dialogs_ClearQueue();
  }
  void TearDown() override {
    game.End();
    std::remove(settings.c_str());
    std::remove((std::string(GetSaveDirectory()) + "player.ini").c_str());
    server.Stop();
  }
  void pointAt(int32_t p) {
    std::system(("mkdir -p '" + std::string(GetSaveDirectory()) + "'").c_str());
    WriteFileText(settings, "[SERVER]\r\nhost=127.0.0.1\r\nport=" + std::to_string(p) + "\r\n");
  }
  // Runs frames until done() or about ten seconds have passed (transfers run on threads of their own).
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      game.Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  static std::string text(CInstance* i, V slot) { return gm::Get(i, slot).Text(); }
  void click(int32_t x, int32_t y) { play_test::Click(game, x, y); }
  static int32_t at(CInstance* i, const gm::Var& v) { return gm::Get(i, v).Int(); }

  TempDir dir;
  levelserver::LevelStore store;
  levelserver::LevelServer server{&store};
  int32_t port = 0;
  std::string settings;
  GameHarness game;
};

TEST_F(LevelSharingGameTest, BrowserListsThePageAndStartsTheChosenLevel) {
  game.DrawFrames(true);
  for (int i = 1; i <= 7; ++i)
    store.Publish({"Level number " + std::to_string(i), "ann", static_cast<double>(i % 3), "AwED" + std::to_string(i)});
  gm::SetGlobal(G::page, 0);
  // Level 7 was completed before: its entry shows the score (time plus gates) under the author.
  WriteFileText(std::string(GetSaveDirectory()) + "player.ini",
                "[COMPLETED]\r\nt1007=1\r\n[TIME]\r\nt1007=5.2\r\n[GATES]\r\nand1007=1\r\nor1007=0\r\n"
                "not1007=2\r\nxor1007=0\r\n");
  ASSERT_TRUE(game.Start(kUserLevels));
  ASSERT_TRUE(until([&] { return game.Instances(leveldata::ob::usellv).size() == 7; }));
  CInstance* newest = nullptr;
  for (CInstance* e : game.Instances(leveldata::ob::usellv))
    if (text(e, V::Id) == "7") newest = e;
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(text(newest, V::Name), "Level num") << "names are cut to nine characters";
  EXPECT_EQ(text(newest, V::Auth), "ann");
  EXPECT_EQ(gm::Get(newest, leveldata::vx).Real(), 188);
  EXPECT_EQ(gm::Get(newest, leveldata::vy).Real(), 183);
  EXPECT_EQ(gm::Get(newest, V::co).Real(), 1);
  game.Frames(30);
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&rgba, &w, &h));
  EXPECT_EQ(Golden_Compare("browser_entries", rgba, w, h, {8, 300}), "");

  ksc_Object_usellv_Mouse_4(newest, newest);
  ASSERT_TRUE(until([&] { return game.Room() == kUserLevelRoom; }));
  EXPECT_EQ(game.Global(G::ntest).Real(), 1007);
  EXPECT_EQ(game.Global(G::usr_data).Text(), "AwED7");
  EXPECT_EQ(game.Global(G::usr_name).Text(), "Level num");
}

TEST_F(LevelSharingGameTest, ADownloadedLevelIsPlayedToItsExitAndItsResultStoredUnderItsNumber) {
  // Robot A on the floor of the ring, the exit six cells to its right; nothing else.
  leveltext::Level level;
  level.type = 0;
  level.pieces = {{leveltext::kRobotA, -1, 2, 12}, {leveltext::kExit, -1, 8, 12}};
  int64_t id = store.Publish({"Walk on", "ann", 0, leveltext::LevelText_Encode(level)});
  ASSERT_GT(id, 0);
  std::remove((std::string(GetSaveDirectory()) + "player.ini").c_str());
  gm::SetGlobal(G::page, 0);
  ASSERT_TRUE(game.Start(kUserLevels));
  ASSERT_TRUE(until([&] { return game.Instances(leveldata::ob::usellv).size() == 1; }));
  CInstance* entry = game.Instances(leveldata::ob::usellv)[0];
  click(at(entry, leveldata::vx), at(entry, leveldata::vy));
  ASSERT_TRUE(until([&] { return game.Room() == kUserLevelRoom; }));
  const double ntest = 1000 + static_cast<double>(id);
  EXPECT_EQ(game.Global(G::ntest).Real(), ntest);
  game.Frames(5);
  ASSERT_EQ(game.Instances(leveldata::ob::man).size(), 1u);
  ASSERT_EQ(game.Instances(leveldata::ob::exel).size(), 1u);
  CInstance* robot = game.Instances(leveldata::ob::man)[0];
  EXPECT_EQ(at(robot, leveldata::vx), 3508 + 32) << "two cells right of the level panel's inner corner, at view 1's corner";
  ASSERT_EQ(game.Instances(obj::timer).size(), 1u) << "a level without sensors runs on the elapsed-time sensor";

  // A wire from the sensor to the right box drawn with the mouse, then Space runs the level.
  ASSERT_TRUE(play_test::WireRightAndRun(game));
  ASSERT_TRUE(until([&] { return game.Room() == kCompletion; })) << "robot at x " << at(robot, leveldata::vx);
  double time = game.Global(G::ctime).Real();
  EXPECT_GT(time, 0);
  EXPECT_EQ(game.Global(G::usr_name).Text(), "Walk on");

  // A click on the completion screen stores the result under 1000 + the id and goes back to the browser,
  // whose entry now shows the level completed with its score (the time, and no gates).
  game.Frames(5);
  click(400, 300);
  ASSERT_TRUE(until([&] { return game.Room() == kUserLevels; }));
  std::string k = std::to_string(static_cast<int64_t>(ntest));
  std::string ini = ReadFileText(std::string(GetSaveDirectory()) + "player.ini");
  EXPECT_NE(ini.find("t" + k + "=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("and" + k + "=0"), std::string::npos) << ini;
  ASSERT_TRUE(until([&] { return game.Instances(leveldata::ob::usellv).size() == 1; }));
  entry = game.Instances(leveldata::ob::usellv)[0];
  EXPECT_EQ(gm::Get(entry, V::co).Real(), 1);
  EXPECT_NEAR(gm::Get(entry, V::tm).Real(), time, 0.005) << "stored with two decimals";
  EXPECT_EQ(gm::Get(entry, V::pt).Real(), gm::Get(entry, V::tm).Real());
}

TEST_F(LevelSharingGameTest, PublishingSendsTheEditorsLevel) {
  ASSERT_TRUE(game.Start(kEditorRoom));
  game.Frames(2);
  gm::SetOf(leveldata::ob::editor, V::nc, 0);  // the level list a fresh editor opens is closed
  CInstance* editor = game.Instances(leveldata::ob::editor)[0];
  gm::CallScript(ksc_Script_load_editor_level, editor, editor, {gm::Val("AwEREgIUFAMVFQ==")});
  CInstance* button = game.Instances(leveldata::ob::epublish)[0];

  gm::SetGlobal(G::cen, 0);
  ksc_Object_epublish_Mouse_4(button, button);
  game.Frames(2);
  EXPECT_NE(Dialogs_LastShown().text.find("complete this level before publishing"), std::string::npos);

  gm::SetGlobal(G::cen, 1);
  for (const char* typed : {"", "Ann & Co", "My+Level", "1.5"}) Dialogs_QueueAnswer({true, 1, typed, ""});
  ksc_Object_epublish_Mouse_4(button, button);
  ASSERT_TRUE(until([&] { return !store.Page(0).empty(); }));
  auto listed = store.Page(0);
  EXPECT_EQ(listed[0].name, "My+Level");
  EXPECT_EQ(listed[0].author, "Ann & Co");
  EXPECT_EQ(listed[0].skill, 1.5);
  EXPECT_EQ(*store.Level(listed[0].id), "AwEREgIUFAMVFQ==");
  ASSERT_TRUE(until([&] { return Dialogs_LastShown().text.find("published") != std::string::npos; }));
  EXPECT_EQ(Dialogs_LastShown().text.rfind("Result:", 0), 0u);

  // A level near the server's limit on level texts goes through the same publish request.
  const std::string big = std::string(15996, 'A') + "AQ==";
  gm::Set(button, V::data, big);
  ksc_Object_epublish_Alarm_0(button, button);
  ASSERT_TRUE(until([&] { return Dialogs_LastShown().text.find("number 1002") != std::string::npos; }))
      << Dialogs_LastShown().text;
  EXPECT_EQ(*store.Level(2), big);
}

// The server answers a page past its last level with an empty body: the first page lists its level and
// says nothing; a click on the right arrow asks for the second page, and the browser says it has none.
TEST_F(LevelSharingGameTest, APagePastTheLastLevelSaysThereAreNone) {
  store.Publish({"Only one", "ann", 1, "AwED1"});
  gm::SetGlobal(G::page, 0);
  std::string shownBefore = Dialogs_LastShown().text;
  ASSERT_TRUE(game.Start(kUserLevels));
  ASSERT_TRUE(until([&] { return game.Instances(leveldata::ob::usellv).size() == 1; }));
  EXPECT_EQ(Dialogs_LastShown().text, shownBefore);
  click(710, 200);
  ASSERT_TRUE(until([&] { return Dialogs_LastShown().text == "There are no levels on page 2"; }))
      << Dialogs_LastShown().text;
  EXPECT_TRUE(game.Instances(leveldata::ob::usellv).empty());
  EXPECT_EQ(game.Room(), kUserLevels);
}

TEST_F(LevelSharingGameTest, RefusedConnectionLeavesThePageEmpty) {
  server.Stop();
  gm::SetGlobal(G::page, 0);
  ASSERT_TRUE(game.Start(kUserLevels));
  auto started = std::chrono::steady_clock::now();
  game.Frames(60);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  game.Frames(10);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(game.Instances(leveldata::ob::usellv).empty());
  EXPECT_EQ(game.Room(), kUserLevels);
}

// A page that arrives slowly holds up no frame and builds its entries once whole; its records are read
// as they stand (a record of separators alone is an entry of zeros), and an entry whose id is not a
// whole number starts no download. A page far beyond any real page builds nothing and shows nothing.
TEST_F(LevelSharingGameTest, SlowOddAndHugePagesKeepTheFramesGoing) {
  {
    // Two pieces 1.5 s apart: a frame that waited for the transfer would take 1.5 s or more, far above
    // the longest frame a loaded machine shows.
    TricklingServer slow("12|Good|ann|1~~|~abc|Bad id|bob|0~", 2, std::chrono::milliseconds(1500));
    pointAt(slow.port());
    gm::SetGlobal(G::page, 0);
    ASSERT_TRUE(game.Start(kUserLevels));
    auto longest = std::chrono::steady_clock::duration::zero();
    bool emptyWhileArriving = true;
    ASSERT_TRUE(until([&] {
      auto t0 = std::chrono::steady_clock::now();
      game.Frames(1);
      longest = std::max(longest, std::chrono::steady_clock::now() - t0);
      bool sent = slow.bodySent();
      bool made = !game.Instances(leveldata::ob::usellv).empty();
      emptyWhileArriving = emptyWhileArriving && (sent || !made);
      return made;
    }));
    EXPECT_TRUE(emptyWhileArriving);
    EXPECT_LT(longest, std::chrono::milliseconds(1000)) << "a frame waited for the transfer";
    auto entries = game.Instances(leveldata::ob::usellv);
    ASSERT_EQ(entries.size(), 3u);
    CInstance* bad = nullptr;
    for (CInstance* e : entries)
      if (text(e, V::Id) == "abc") bad = e;
    ASSERT_NE(bad, nullptr);
    click(at(bad, leveldata::vx), at(bad, leveldata::vy));
    game.Frames(20);
    EXPECT_FALSE(slow.askedForALevel());
    EXPECT_EQ(game.Room(), kUserLevels);
    game.End();
  }
  TricklingServer huge(std::string(levelshare::kMaxReplyLength + 10, 'x'), 2, std::chrono::milliseconds(10));
  pointAt(huge.port());
  std::string shownBefore = Dialogs_LastShown().text;
  ASSERT_TRUE(game.Start(kUserLevels));
  ASSERT_TRUE(until([&] { return huge.requests() > 0; }));
  game.Frames(60);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  game.Frames(10);
  EXPECT_TRUE(game.Instances(leveldata::ob::usellv).empty());
  EXPECT_EQ(game.Room(), kUserLevels);
  EXPECT_EQ(Dialogs_LastShown().text, shownBefore);
}

}  // namespace

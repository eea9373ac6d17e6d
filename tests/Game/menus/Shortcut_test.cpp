// The title screen's shortcut (the key Z): a circuit text and a level number typed into two prompts
// start a built-in level, a special test, or a user level fetched from a level-sharing server of our own;
// a number that names no level changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/TestSupport.h"
#include "tests/Game/menus/MenusFixture.h"
#include "LevelServer/LevelServer.h"
#include "LevelServer/LevelStore.h"

void ksc_Object_title2_KeyPress_90(CInstance* self, CInstance* other);

namespace {

using menus_test::MenusTest;

constexpr int32_t kTitle2 = 43;
constexpr int32_t kUserLevelRoom = 71;

class ShortcutTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(store.Open(dir.path() + "/levels.db")) << store.error();
    int32_t port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    writeSave("settings.ini", "[SERVER]\r\nhost=127.0.0.1\r\nport=" + std::to_string(port) + "\r\n");
  }
  void TearDown() override {
    MenusTest::TearDown();
    server.Stop();
  }
  // The answers of the two prompts; an empty number cancels the second (its default is 5).
  static void answer(const std::string& circuit, const std::string& number) {
    Dialogs_QueueAnswer({true, 1, circuit, ""});
    Dialogs_QueueAnswer({!number.empty(), 1, number, ""});
  }
  // Z pressed on the title screen; the room changes at the end of that frame.
  void pressZ(const std::string& circuit, const std::string& number) {
    answer(circuit, number);
    game.KeyDown(90);
    game.Frames(1);
    game.KeyUp(90);
  }
  // Runs frames until done() or about ten seconds have passed (the fetch runs on a thread of its own).
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      game.Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  CInstance* title() { return game.Instances(kTitle2).at(0); }

  TempDir dir;
  levelserver::LevelStore store;
  levelserver::LevelServer server{&store};
};

TEST_F(ShortcutTest, ANumberStartsItsLevelAsSeenWithTheTypedCircuit) {
  struct Case {
    const char* circuit;
    const char* number;
    int32_t room;
    double ntest;
  } cases[] = {{"", "", 4 + 4, 5},          // cancelled: the default 5, ep1_5
               {"", "8", 4 + 7, 8},         // ep2_1: episode 1 has seven levels
               {"", "56", 4 + 55, 56},      // ep17_1
               {"QUJD", "66", 61, 66},      // epRS1, with a circuit text to paste
               {"", "67", 62, 67}};         // epRS2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    startAtTitle();
    pressZ(c.circuit, c.number);
    EXPECT_EQ(game.Room(), c.room);
    EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), c.ntest);
    EXPECT_DOUBLE_EQ(game.Global(G::already).Real(), 1);
    EXPECT_EQ(game.Global(G::Z64).Text(), c.circuit);
    game.End();
  }
}

// The number is checked first: one that names no level leaves the pending circuit, the level number
// and the seen flag as they were, and asks the server nothing.
TEST_F(ShortcutTest, ANumberThatNamesNoLevelChangesNothing) {
  startAtTitle();
  for (const char* number : {"57", "0", "-3", "65", "999", "abc", "1000001000"}) {
    SCOPED_TRACE(number);
    gm::SetGlobal(G::ntest, 12);
    gm::SetGlobal(G::already, 0);
    gm::SetGlobal(G::Z64, "kept");
    pressZ("typed", number);
    game.Frames(1);
    EXPECT_EQ(game.Room(), 0);
    EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 12);
    EXPECT_DOUBLE_EQ(game.Global(G::already).Real(), 0);
    EXPECT_EQ(game.Global(G::Z64).Text(), "kept");
    EXPECT_DOUBLE_EQ(game.Read(title(), V::get)[1].Real(), -1);
  }
}

// 1000 + id fetches that user level; of two fetches only the newer one's reply is taken, and the level
// plays under the typed number with it as its name.
TEST_F(ShortcutTest, AUserLevelIsFetchedAndOnlyTheNewestReplyCounts) {
  int64_t older = store.Publish({"Older", "ann", 1, "AwOLDER"});
  int64_t newer = store.Publish({"Newer", "bob", 2, "AwNEWER"});
  ASSERT_GE(older, 0);
  startAtTitle();
  CInstance* t = title();
  answer("", std::to_string(1000 + older));
  ksc_Object_title2_KeyPress_90(t, t);
  answer("QUJD", std::to_string(1000 + newer));
  ksc_Object_title2_KeyPress_90(t, t);
  EXPECT_EQ(game.Room(), 0) << "the room changes when the reply arrives";
  ASSERT_TRUE(until([&] { return game.Room() == kUserLevelRoom; }));
  EXPECT_EQ(game.Global(G::usr_data).Text(), "AwNEWER");
  EXPECT_EQ(game.Global(G::usr_name).Text(), std::to_string(1000 + newer));
  EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 1000 + newer);
  EXPECT_DOUBLE_EQ(game.Global(G::already).Real(), 1);
}

// A later press drops the fetch still pending: its reply starts nothing, even when the later number
// names no level.
TEST_F(ShortcutTest, ALaterPressDropsAPendingFetch) {
  int64_t id = store.Publish({"Level", "ann", 1, "AwLEVEL"});
  startAtTitle();
  CInstance* t = title();
  gm::SetGlobal(G::ntest, 12);
  answer("", std::to_string(1000 + id));
  ksc_Object_title2_KeyPress_90(t, t);
  answer("", "57");
  ksc_Object_title2_KeyPress_90(t, t);
  for (int i = 0; i < 40; ++i) {
    game.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(game.Room(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 12);
}

// A fetch that fails is dropped without a word, and nothing of the level is kept.
TEST_F(ShortcutTest, AFailedFetchLeavesTheTitleAsItWas) {
  writeSave("settings.ini", "[SERVER]\r\nhost=127.0.0.1\r\nport=1\r\n");  // nothing listens there
  startAtTitle();
  gm::SetGlobal(G::ntest, 12);
  pressZ("typed", "1005");
  EXPECT_GE(game.Read(title(), V::get)[1].Real(), 0) << "the fetch was made";
  game.Frames(30);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  game.Frames(10);
  EXPECT_EQ(game.Room(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 12);
  EXPECT_TRUE(game.Global(G::Z64).Text().empty());
}

}  // namespace

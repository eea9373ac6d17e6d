// The game against a level-sharing server on 127.0.0.1: the browser lists a page and starts the level
// clicked on, publishing sends a level through the dialog chain, and a server that refuses connections
// leaves the browser empty without holding up the frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Files/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Host/Dialogs/Dialogs.h"
#include "Kestrun.h"
#include "support/TestSupport.h"
#include "tools/levelserver/LevelServer.h"
#include "tools/levelserver/LevelStore.h"

// Declared here so that the tests can call these two handlers directly, in place of a mouse click
// on the instance passed as self.
void ksc_Object_usellv_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_epublish_Mouse_4(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kUserLevels = 2, kUserLevelRoom = 71, kEditorRoom = 72;

// Gives each test its own level store in a temporary directory, a server over that store, and a
// settings file that names the server's port.
class LevelSharingGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Requests to the loopback address must not go through a proxy set in the environment; both
    // spellings are set because programs differ in which one they read.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(store.Open(dir.path() + "/levels.db")) << store.error();
    // Port 0 lets the system pick a free port, so the settings can be written only once Start has
    // returned the real number.
    port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    settings = std::string(GetSaveDirectory()) + "settings.ini";
    pointAt(port);
    Dialogs_ClearQueue();
  }
  // A test may already have stopped the server, as the refused connection test does, so Stop can
  // run twice.
  void TearDown() override {
    game.End();
    std::remove(settings.c_str());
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
    // Asked once more so that a condition met by the very last frame still counts; done must
    // therefore bear repeated calls.
    return done();
  }
  static std::string text(CInstance* i, V slot) { return gm::Get(i, slot).Text(); }

  TempDir dir;
  // Declared before the server, which keeps a pointer to it: members are destroyed in reverse
  // order, so the store outlives the server.
  levelserver::LevelStore store;
  levelserver::LevelServer server{&store};
  int32_t port = 0;
  std::string settings;
  GameHarness game;
};

TEST_F(LevelSharingGameTest, BrowserListsThePageAndStartsTheChosenLevel) {
  // The last one published gets id 7, skill 7 % 3 = 1 and the data AwED7, which the checks below
  // look for.
  for (int i = 1; i <= 7; ++i)
    store.Publish({"Level number " + std::to_string(i), "ann", static_cast<double>(i % 3), "AwED" + std::to_string(i)});
  gm::SetGlobal(G::page, 0);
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
  EXPECT_EQ(gm::Get(newest, V::co).Real(), 0);

  ksc_Object_usellv_Mouse_4(newest, newest);
  ASSERT_TRUE(until([&] { return game.Room() == kUserLevelRoom; }));
  EXPECT_EQ(game.Global(G::ntest).Real(), 1007);
  // The data differs for each level, so this shows that the clicked entry was loaded and not
  // another.
  EXPECT_EQ(game.Global(G::usr_data).Text(), "AwED7");
  EXPECT_EQ(game.Global(G::usr_name).Text(), "Level num");
}

TEST_F(LevelSharingGameTest, PublishingSendsTheEditorsLevel) {
  ASSERT_TRUE(game.Start(kEditorRoom));
  game.Frames(2);
  gm::SetOf(leveldata::ob::editor, V::nc, 0);  // the level list a fresh editor opens is closed
  CInstance* editor = game.Instances(leveldata::ob::editor)[0];
  // The same text is expected back from the store at the end of the test.
  gm::CallScript(ksc_Script_load_editor_level, editor, editor, {gm::Val("AwEREgIUFAMVFQ==")});
  CInstance* button = game.Instances(leveldata::ob::epublish)[0];

  gm::SetGlobal(G::cen, 0);
  ksc_Object_epublish_Mouse_4(button, button);
  game.Frames(2);
  EXPECT_NE(Dialogs_LastShown().text.find("complete this level before publishing"), std::string::npos);

  gm::SetGlobal(G::cen, 1);
  // The answers are queued before the click that uses them up. The & and + have special meaning in
  // form data, so they would come back changed if sent unescaped.
  for (const char* typed : {"", "Ann & Co", "My+Level", "1.5"}) Dialogs_QueueAnswer({true, 1, typed, ""});
  ksc_Object_epublish_Mouse_4(button, button);
  ASSERT_TRUE(until([&] { return !store.Page(0).empty(); }));
  auto listed = store.Page(0);
  EXPECT_EQ(listed[0].name, "My+Level");
  EXPECT_EQ(listed[0].author, "Ann & Co");
  EXPECT_EQ(listed[0].skill, 1.5);
  EXPECT_EQ(*store.Level(listed[0].id), "AwEREgIUFAMVFQ==");
  // The store holds the level before the game has handled the reply, hence a second wait.
  ASSERT_TRUE(until([&] { return Dialogs_LastShown().text.find("published") != std::string::npos; }));
  EXPECT_EQ(Dialogs_LastShown().text.rfind("Result:", 0), 0u);
}

TEST_F(LevelSharingGameTest, RefusedConnectionLeavesThePageEmpty) {
  // The settings still name the port on which nothing listens now.
  server.Stop();
  gm::SetGlobal(G::page, 0);
  ASSERT_TRUE(game.Start(kUserLevels));
  auto started = std::chrono::steady_clock::now();
  game.Frames(60);
  // Gives the transfer's thread time to fail before the last frames run.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  game.Frames(10);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(game.Instances(leveldata::ob::usellv).empty());
  EXPECT_EQ(game.Room(), kUserLevels);
}

}  // namespace

// The level editor on the harness: a fresh start opens the level list, "NEW" makes level 1, a left press
// paints a wall in the cell under the mouse, saving writes the level file, a test run goes to ep_ed with
// the test number 555, coming back reloads the saved level, and a save that cannot write says so.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelText.h"
#include "engine/core/Files/FileAccess.h"

void ksc_Object_ebtnl_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_esavel_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_erun_Mouse_4(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kEditorRoom = 72, kTestRoom = 70;
constexpr int32_t kLevelEntry = 121, kSave = 114, kRun = 115, kPhrase = 123;

std::string saved(const std::string& name) {
  std::ifstream in(std::string(GetSaveDirectory()) + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LevelEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.DrawFrames(false);
    for (const char* f : {"localedit.ini", "edt1.s", "test555.s"}) std::remove((std::string(GetSaveDirectory()) + f).c_str());
    gm::SetGlobal(G::num, 0);
  }
  void TearDown() override {
    game.End();
    for (const char* f : {"localedit.ini", "edt1.s", "test555.s"}) std::remove((std::string(GetSaveDirectory()) + f).c_str());
  }
  std::string lastPhrase() {
    auto p = game.Instances(kPhrase);
    return p.empty() ? std::string() : gm::Get(p.back(), V::s).Text();
  }
  GameHarness game;
};

TEST_F(LevelEditorTest, DrawSaveTestRunAndReturn) {
  ASSERT_TRUE(game.Start(kEditorRoom));
  game.Frames(2);
  CInstance* editor = game.Instances(leveldata::ob::editor)[0];
  EXPECT_EQ(gm::Get(editor, V::level).Real(), 1);
  EXPECT_EQ(gm::Get(editor, V::nc).Real(), 1) << "a fresh editor opens the level list";
  auto entries = game.Instances(kLevelEntry);
  ASSERT_EQ(entries.size(), 1u) << "no levels yet: only NEW";
  EXPECT_EQ(gm::Get(entries[0], V::new_).Real(), 1);
  ksc_Object_ebtnl_Mouse_4(entries[0], entries[0]);
  game.Frames(3);
  EXPECT_EQ(lastPhrase(), "new level:  1");
  EXPECT_EQ(gm::Get(editor, V::number).Real(), 1);
  EXPECT_NE(saved("localedit.ini").find("number=1"), std::string::npos);

  game.Frames(8);  // the first steps swallow input
  game.MouseMove(300, 150);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseUp(1);
  game.Frames(1);
  auto walls = game.Instances(leveldata::ob::e_wall);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(gm::Get(walls[0], leveldata::vx).Real(), 288);
  EXPECT_EQ(gm::Get(walls[0], leveldata::vy).Real(), 144);

  CInstance* save = game.Instances(kSave)[0];
  ksc_Object_esavel_Mouse_4(save, save);
  EXPECT_EQ(lastPhrase(), "level 1 saved");
  leveltext::Level level;
  ASSERT_TRUE(leveltext::LevelText_Decode(saved("edt1.s"), leveltext::Reader::Editor, &level));
  EXPECT_EQ(level.type, 0);
  ASSERT_EQ(level.pieces.size(), 1u);
  EXPECT_EQ(level.pieces[0].column, 1);
  EXPECT_EQ(level.pieces[0].row, 1);

  CInstance* run = game.Instances(kRun)[0];
  ksc_Object_erun_Mouse_4(run, run);
  game.Frames(2);
  EXPECT_EQ(game.Room(), kTestRoom);
  EXPECT_EQ(game.Global(G::ntest).Real(), 555);
  EXPECT_EQ(game.Global(G::back_to_ed).Real(), 1);
  EXPECT_EQ(game.Global(G::num).Real(), 1);

  static const gm::Var vroom{"room"};
  gm::Set(game.Instances(6)[0], vroom, kEditorRoom);
  game.Frames(4);
  ASSERT_EQ(game.Room(), kEditorRoom);
  editor = game.Instances(leveldata::ob::editor)[0];
  EXPECT_EQ(gm::Get(editor, V::level).Real(), 1);
  EXPECT_EQ(gm::Get(editor, V::nc).Real(), 0) << "coming back loads the level, no list";
  EXPECT_EQ(game.Instances(leveldata::ob::e_wall).size(), 1u);
  EXPECT_EQ(lastPhrase(), "level 1 loaded");
}

// A save that cannot write says so and leaves what was there: a save area with no room left (a file size
// limit of 0, which holds for every user) keeps the old file byte for byte, and a level name taken by a
// folder keeps the folder and what it holds.
TEST_F(LevelEditorTest, ASaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
  ASSERT_TRUE(game.Start(kEditorRoom));
  game.Frames(2);
  auto entries = game.Instances(kLevelEntry);
  ASSERT_EQ(entries.size(), 1u);
  ksc_Object_ebtnl_Mouse_4(entries[0], entries[0]);
  game.Frames(3);
  CInstance* save = game.Instances(kSave)[0];
  ksc_Object_esavel_Mouse_4(save, save);
  ASSERT_EQ(lastPhrase(), "level 1 saved");
  const std::string path = std::string(GetSaveDirectory()) + "edt1.s";
  const std::string old = "old level\r\n";
  std::ofstream(path, std::ios::binary) << old;

  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  struct rlimit none = limit;
  none.rlim_cur = 0;
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  ksc_Object_esavel_Mouse_4(save, save);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(lastPhrase(), "level 1 could not be saved!");
  EXPECT_EQ(saved("edt1.s"), old);

  std::remove(path.c_str());
  std::filesystem::create_directory(path);
  std::ofstream(path + "/kept", std::ios::binary) << "kept";
  ksc_Object_esavel_Mouse_4(save, save);
  EXPECT_EQ(lastPhrase(), "level 1 could not be saved!");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(saved("edt1.s/kept"), "kept");

  std::filesystem::remove_all(path);
  ksc_Object_esavel_Mouse_4(save, save);
  EXPECT_EQ(lastPhrase(), "level 1 saved");
  EXPECT_NE(saved("edt1.s"), old);
}

}  // namespace

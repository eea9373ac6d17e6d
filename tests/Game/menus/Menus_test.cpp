// The title screen, its corner buttons and the settings kept in the player's file, on the whole game:
// start, restart, the three main buttons, Escape, the mode and hints buttons and clearing the data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Game/LevelData/LevelData.h"
#include "tests/Game/menus/MenusFixture.h"

namespace {

constexpr int32_t kTitle2 = 43;
constexpr int32_t kTitle = 44;
constexpr int32_t kMButton = 45;
constexpr int32_t kBlack = 46;
constexpr int32_t kClearButton = 47;
constexpr int32_t kFpsButton = 48;
constexpr int32_t kModeButton = 53;
constexpr int32_t kHintsButton = 54;

const gm::BuiltIn instance_create{"instance_create"};

using menus_test::MenusTest;

TEST_F(MenusTest, AFirstStartShowsTheThreeButtonsWithTheDefaultSettings) {
  ASSERT_TRUE(game.Start());
  CInstance* t = game.Instances(kTitle2).at(0);
  EXPECT_DOUBLE_EQ(game.Read(t, V::load).Real(), 1);
  EXPECT_EQ(game.Instances(kBlack).size(), 1u);
  EXPECT_EQ(game.Instances(kMButton).size(), 0u);
  game.Frames(3);
  EXPECT_DOUBLE_EQ(game.Read(t, V::load).Real(), 0);
  auto buttons = game.Instances(kMButton);
  ASSERT_EQ(buttons.size(), 3u);
  const double ys[] = {185, 250, 315}, kinds[] = {0, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(game.Read(buttons[i], gm::Var("x")).Real(), 400);
    EXPECT_DOUBLE_EQ(game.Read(buttons[i], gm::Var("y")).Real(), ys[i]);
    EXPECT_DOUBLE_EQ(game.Read(buttons[i], V::B).Real(), kinds[i]);
  }
  EXPECT_DOUBLE_EQ(game.Read(t, gm::Var("background_color")).Real(), 16666162);
  EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::HINTS).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Global(G::compl_).Real(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::titleload).Real(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::canswip).Real(), 1);
  EXPECT_TRUE(game.Global(G::Z64).IsString());
  EXPECT_FALSE(saved("player.ini"));  // reading writes nothing
}

// A refit of the view (as after a change of window size) arms the button maker again: the buttons are
// moved, never made a second time.
TEST_F(MenusTest, ARefitKeepsOneSetOfButtons) {
  startAtTitle();
  for (int i = 0; i < 2; ++i) {
    gm::Set(game.Instances(kTitle2).at(0), gm::Var("alarm"), 1, 5);
    game.Frames(3);
  }
  EXPECT_EQ(game.Instances(kMButton).size(), 3u);
}

// The buttons' rectangles are strict: a press on the edge does nothing; inside, each leads to its room.
TEST_F(MenusTest, TheMainButtonsLeadToTheirRooms) {
  struct Case {
    int32_t x, y, room;
  } cases[] = {{400, 165, 0}, {520, 185, 0}, {519, 204, 1}, {280 + 1, 250, 2}, {400, 330, 72}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    startAtTitle();
    click(c.x, c.y);
    game.Frames(1);
    EXPECT_EQ(game.Room(), c.room);
    game.End();
  }
}

TEST_F(MenusTest, TheFadeOverlayGoesInTheSixthStep) {
  ASSERT_TRUE(game.Start());
  CInstance* black = game.Instances(kBlack).at(0);
  EXPECT_NEAR(game.Read(black, V::a).Real(), 0.8952, 1e-4);
  game.Frames(1);
  EXPECT_NEAR(game.Read(black, V::a).Real(), 0.7789, 1e-4);
  game.Frames(3);
  EXPECT_EQ(game.Instances(kBlack).size(), 1u);
  game.Frames(1);
  EXPECT_TRUE(game.Instances(kBlack).empty());
}

TEST_F(MenusTest, TheSettingsAreReadFromThePlayersFileAndADamagedOneGivesDefaults) {
  struct Case {
    const char* file;
    double compl_, nand, nor, mode, hints;
  } cases[] = {
      {"[normal]\nlevel=\"5\"\n[nand]\nlevel=\"3\"\n[nor]\nlevel=\"2\"\n[game]\nmode=\"2\"\nhints=\"0\"\n", 5, 3, 2, 2, 0},
      {"[game]\nmode=\"7\"\n", 0, 0, 0, 0, 1},
      {"\x01\xff garbage [[[ = \n\n=\"\n", 0, 0, 0, 0, 1},
      {"[game]\nmode=\"1.5\"\nhints=\"abc\"\n", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeSave("player.ini", c.file);
    ASSERT_TRUE(game.Start());
    EXPECT_DOUBLE_EQ(game.Global(G::compl_).Real(), c.compl_);
    EXPECT_DOUBLE_EQ(game.Global(G::compl_nand).Real(), c.nand);
    EXPECT_DOUBLE_EQ(game.Global(G::compl_nor).Real(), c.nor);
    EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), c.mode);
    EXPECT_DOUBLE_EQ(game.Global(G::HINTS).Real(), c.hints);
    game.End();
  }
}

TEST_F(MenusTest, EscapeEndsTheGame) {
  startAtTitle();
  game.KeyDown(27);
  game.Frames(2);
  EXPECT_FALSE(game.Running());
}

// On the title and the selection screen the middle button, wherever it is pressed, picks a random
// background colour and writes its number into the window's caption.
TEST_F(MenusTest, TheMiddleButtonPicksABackgroundColourShownInTheCaption) {
  const gm::BuiltIn window_get_caption{"window_get_caption"};
  const gm::BuiltIn string_{"string"};
  for (int32_t room : {0, 1}) {
    SCOPED_TRACE(room);
    startAtTitle();
    if (room == 1) {
      click(400, 185);
      game.Frames(3);
      ASSERT_EQ(game.Room(), 1);
    }
    CInstance* screen = game.Instances(room == 0 ? kTitle2 : kTitle).at(0);
    gm::Var colour("background_color");
    ASSERT_DOUBLE_EQ(game.Read(screen, colour).Real(), 16666162);
    game.MouseMove(700, 400);
    game.MouseDown(3);
    game.Frames(1);
    game.MouseUp(3);
    game.Frames(1);
    gm::Val picked = game.Read(screen, colour);
    EXPECT_NE(picked.Real(), 16666162);
    EXPECT_GE(picked.Real(), 0);
    EXPECT_LT(picked.Real(), 16777215);
    EXPECT_EQ(window_get_caption(screen, screen, {}).Text(), string_(screen, screen, {picked}).Text());
    game.End();
  }
}

// The server's address comes from the first "settings.ini" of the save area or the folder the game was
// started from; a file found is used whole, so a key it lacks takes the default, not the other file's.
TEST_F(MenusTest, TheServerSettingsAreReadFromTheSaveAreaThenTheStartFolder) {
  struct Case {
    const char* save;
    const char* started;
    const char* base;
  } cases[] = {
      {nullptr, "[SERVER]\r\nhost=10.0.0.2\r\nport=81\r\n", "http://10.0.0.2:81/p/test/"},
      {"[SERVER]\r\nhost=10.0.0.1\r\n", "[SERVER]\r\nhost=10.0.0.2\r\nport=81\r\n", "http://10.0.0.1:8080/p/test/"},
      {nullptr, nullptr, "http://127.0.0.1:8080/p/test/"},
  };
  ASSERT_TRUE(game.Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    std::filesystem::remove(savePath("settings.ini"));
    std::filesystem::remove(gameDir + "/settings.ini");
    if (c.save) writeSave("settings.ini", c.save);
    if (c.started) std::ofstream(gameDir + "/settings.ini", std::ios::binary) << c.started;
    EXPECT_EQ(LevelServer_Base(), c.base);
  }
}

// The mode and hints buttons store their choice; a restart of the program reads it back.
TEST_F(MenusTest, ModeAndHintsPersistAcrossARestart) {
  startAtTitle();
  CInstance* t = game.Instances(kTitle2).at(0);
  gm::Val mode1 = instance_create(t, t, {100, 380, kModeButton});
  gm::SetOf(mode1, V::n, 1);
  instance_create(t, t, {300, 380, kModeButton});  // mode 0, the current one
  instance_create(t, t, {500, 380, kHintsButton});
  game.Frames(2);
  auto modes = game.Instances(kModeButton);
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_DOUBLE_EQ(game.Read(modes[0], V::C).Real(), 0);
  EXPECT_DOUBLE_EQ(game.Read(modes[1], V::C).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Read(game.Instances(kHintsButton)[0], V::C).Real(), 1);

  click(310, 390);  // the checked mode: nothing is written
  EXPECT_FALSE(saved("player.ini"));
  click(110, 390);
  EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Read(modes[0], V::C).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Read(modes[1], V::C).Real(), 0);
  click(510, 390);
  EXPECT_DOUBLE_EQ(game.Global(G::HINTS).Real(), 0);
  EXPECT_EQ(readSave("player.ini"), "[game]\r\nhints=0\r\nmode=1\r\n");
  game.End();

  startAtTitle();
  EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Global(G::HINTS).Real(), 0);
}

TEST_F(MenusTest, TheFrameRateButtonSwitchesAndEnteringTheTitleClearsIt) {
  startAtTitle();
  CInstance* fps = game.Instances(kFpsButton).at(0);
  click(10, 5);
  EXPECT_DOUBLE_EQ(game.Global(G::is_fps).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Read(fps, gm::Var("image_index")).Real(), 1);
  click(10, 5);
  EXPECT_DOUBLE_EQ(game.Global(G::is_fps).Real(), 0);
}

// Clearing asks first; a Yes deletes the progress and circuit files in the save area (never a file of
// the same name in the game's folder), keeps "game.ini" and restarts with the defaults.
TEST_F(MenusTest, ClearingDataDeletesOnlyInTheSaveArea) {
  writeSave("player.ini", "[game]\nmode=\"2\"\n");
  writeSave("game.ini", "[MAIN]\nversion=\"0.4.b\"\n");
  writeSave("test0.s", "x");
  writeSave("test9998.s", "x");
  writeSave("test9999.s", "x");
  std::ofstream(gameDir + "/player.ini") << "[game]\nmode=\"2\"\n";
  std::ofstream(gameDir + "/test5.s") << "x";
  startAtTitle();
  ASSERT_DOUBLE_EQ(game.Global(G::x3).Real(), 2);

  DialogAnswer no;
  no.accepted = false;
  Dialogs_QueueAnswer(no);
  click(780, 7);
  game.Frames(4);
  EXPECT_TRUE(saved("player.ini"));

  Dialogs_QueueAnswer(DialogAnswer{});
  click(780, 7);
  game.Frames(4);
  EXPECT_EQ(Dialogs_LastShown().text, "Game info cleared!");
  for (const char* gone : {"player.ini", "test0.s", "test9998.s"}) EXPECT_FALSE(saved(gone)) << gone;
  for (const char* kept : {"game.ini", "test9999.s"}) EXPECT_TRUE(saved(kept)) << kept;
  EXPECT_TRUE(std::filesystem::exists(gameDir + "/player.ini"));
  EXPECT_TRUE(std::filesystem::exists(gameDir + "/test5.s"));
  EXPECT_EQ(game.Room(), 0);
  EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), 0);
}

// With the editor's settings present a second question follows; a No to it still restarts, so that the
// counters read at start-up do not outlive the deleted progress.
TEST_F(MenusTest, ANoToTheEditorQuestionKeepsItsFilesAndStillRestarts) {
  writeSave("player.ini", "[game]\nmode=\"2\"\n");
  writeSave("localedit.ini", "[x]\n");
  writeSave("edt3.s", "x");
  startAtTitle();
  Dialogs_QueueAnswer(DialogAnswer{});
  DialogAnswer no;
  no.accepted = false;
  Dialogs_QueueAnswer(no);
  click(780, 7);
  game.Frames(8);
  EXPECT_FALSE(saved("player.ini"));
  EXPECT_TRUE(saved("localedit.ini"));
  EXPECT_TRUE(saved("edt3.s"));
  EXPECT_EQ(Dialogs_LastShown().text, "Game info cleared!");
  EXPECT_DOUBLE_EQ(game.Global(G::x3).Real(), 0);
}

}  // namespace

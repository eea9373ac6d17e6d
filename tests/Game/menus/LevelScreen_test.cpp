// What the menus put into a level room: the ways out of a level (Escape, Backspace and the back button),
// which save the circuit and return to where the level was started, and the backdrop of view 0.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/Game/menus/PlayFixture.h"

void ksc_Object_toback_Mouse_4(CInstance* self, CInstance* other);

namespace {

using menus_test::PlayTest;

constexpr int32_t kBackButton = 40;
constexpr int32_t kBackdrop = 41;
constexpr int32_t kRunSpeedButton = 32;
constexpr int32_t kEditorTestRoom = 70, kUserLevelRoom = 71, kEditor = 72, kBrowser = 2;

class LevelScreenTest : public PlayTest {
 protected:
  void pressBack() {
    CInstance* button = game.Instances(kBackButton).at(0);
    ksc_Object_toback_Mouse_4(button, button);
    game.Frames(1);
  }
};

// A level started from its bubble is left by each of the three ways; each saves the circuit (here the
// stored one, loaded at the start) under the level's number and returns to the selection.
TEST_F(LevelScreenTest, EachWayOutSavesTheCircuitAndReturnsToTheSelection) {
  enum Way { Escape = 27, Backspace = 8, Button = 0 };
  for (Way way : {Escape, Backspace, Button}) {
    SCOPED_TRACE(way);
    writeSave("test9.s", menus_test::kStoredCircuit);
    openSelection();
    enterLevel(9);
    game.Frames(3);
    ASSERT_EQ(game.Instances(23).size(), 1u) << "the stored AND gate is on the board";
    std::remove(savePath("test9.s").c_str());
    if (way == Button) {
      pressBack();
    } else {
      game.KeyDown(way);
      game.Frames(1);
      game.KeyUp(way);
    }
    game.Frames(1);
    EXPECT_EQ(game.Room(), menus_test::kSelection);
    std::string saved = readSave("test9.s");
    EXPECT_NE(saved.find("gates=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("cright=1"), std::string::npos) << saved;
    game.End();
  }
}

// Where a level returns to: the editor after its test run (whatever the room), the browser from a
// downloaded level, the selection otherwise.
TEST_F(LevelScreenTest, TheWayBackDependsOnWhereTheLevelCameFrom) {
  struct Case {
    int32_t room;
    double backToEditor, ntest;
    int32_t back;
  } cases[] = {{4 + 2, 0, 3, menus_test::kSelection},
               {kEditorTestRoom, 1, 555, kEditor},
               {kUserLevelRoom, 0, 1005, kBrowser},
               {kUserLevelRoom, 1, 555, kEditor},
               {4 + 2, 1, 555, kEditor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    ASSERT_TRUE(game.Start(c.room));
    game.Frames(2);
    gm::SetGlobal(G::back_to_ed, c.backToEditor);
    gm::SetGlobal(G::ntest, c.ntest);
    game.KeyDown(27);
    game.Frames(1);
    EXPECT_EQ(game.Room(), c.back);
    EXPECT_TRUE(saved(("test" + std::to_string(static_cast<int>(c.ntest)) + ".s").c_str()));
    game.End();
  }
}

// While the board is the main view (Vlevel false) the back button does nothing, not even the save.
TEST_F(LevelScreenTest, TheBackButtonWaitsForTheLevelView) {
  ASSERT_TRUE(game.Start(4));
  game.Frames(2);
  gm::SetGlobal(G::ntest, 4);
  gm::SetOf(game.Global(G::m2), V::n, 0);
  pressBack();
  EXPECT_EQ(game.Room(), 4);
  EXPECT_FALSE(saved("test4.s"));
  gm::SetOf(game.Global(G::m2), V::n, 1);
  pressBack();
  EXPECT_EQ(game.Room(), menus_test::kSelection);
  EXPECT_TRUE(saved("test4.s"));
}

// The backdrop: the grid tile on layer 0, and view 0 filled with dark grey (64, 64, 64) tinted by 25 %
// of the zoom tint, orange (255, 160, 64) with 20 % blue = (204, 128, 102): about (99, 80, 74); while
// the run-speed button is held, by 35 % of orange with 60 % green (102, 140, 25): about (77, 91, 50).
TEST_F(LevelScreenTest, TheBackdropFillsViewZeroWithTheTintOfTheMoment) {
  game.DrawFrames(true);
  ASSERT_TRUE(game.Start(4));
  game.Frames(3);
  CInstance* backdrop = game.Instances(kBackdrop).at(0);
  const gm::Val u0 = game.Read(backdrop, V::u)[0];
  EXPECT_DOUBLE_EQ(game.Read(backdrop, V::U).Real(), u0.Real());
  EXPECT_DOUBLE_EQ(game.Read(backdrop, V::u)[1].Real(), 32768);
  EXPECT_DOUBLE_EQ(gm::Get(backdrop, gm::Var("background_index"), 0).Real(), 0);

  // A pixel of view 0 that neither the level view nor the board view covers.
  int32_t px = -1, py = -1;
  for (int32_t y : {431, 0})
    for (int32_t x : {799, 0}) {
      bool covered = false;
      for (int v = 1; v <= 2; ++v) {
        double x0 = gm::Get(backdrop, gm::Var("view_xport"), v).Real(), y0 = gm::Get(backdrop, gm::Var("view_yport"), v).Real();
        double w = gm::Get(backdrop, gm::Var("view_wport"), v).Real(), h = gm::Get(backdrop, gm::Var("view_hport"), v).Real();
        covered = covered || (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h);
      }
      if (!covered && px < 0) px = x, py = y;
    }
  ASSERT_GE(px, 0);
  auto pixel = [&](int channel) {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (!game.GrabFrame(&rgba, &w, &h)) return -1;
    return static_cast<int>(rgba[(static_cast<size_t>(py) * w + px) * 4 + channel]);
  };
  const int plain[3] = {99, 80, 74}, held[3] = {77, 91, 50};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel(c), plain[c], 2) << c;
  gm::SetOf(kRunSpeedButton, V::stp, 1);
  game.Frames(1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel(c), held[c], 2) << c;
  gm::SetOf(kRunSpeedButton, V::stp, 0);
  game.Frames(1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel(c), plain[c], 2) << c;
}

}  // namespace

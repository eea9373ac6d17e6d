// Taps on the menus: a press and its release that both reach the window before one frame work as a
// longer press does, on the title's frame-rate button and with Escape in a level.
#include <gtest/gtest.h>

#include "tests/Game/menus/PlayFixture.h"

namespace {

class MenuTapTest : public menus_test::PlayTest {};

TEST_F(MenuTapTest, ATapOnTheFrameRateButtonSwitchesIt) {
  startAtTitle();
  for (double expected : {1, 0, 1}) {
    game.MouseMove(10, 5);
    game.MouseDown(1);
    game.MouseUp(1);
    game.Frames(1);
    EXPECT_DOUBLE_EQ(game.Global(G::is_fps).Real(), expected);
  }
}

TEST_F(MenuTapTest, ATapOfEscapeLeavesALevel) {
  writeSave("test9.s", menus_test::kStoredCircuit);
  openSelection();
  enterLevel(9);
  game.Frames(3);
  game.KeyDown(27);
  game.KeyUp(27);
  game.Frames(1);
  EXPECT_EQ(game.Room(), menus_test::kSelection);
}

}  // namespace

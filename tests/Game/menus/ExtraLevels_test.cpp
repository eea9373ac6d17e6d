// The special-level buttons of the selection screen, earned through the player's file, shown and pressed
// on the first page only; and the level scroller placed in a level room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Circuit/Circuit.h"
#include "support/GoldenImage.h"
#include "tests/Game/menus/MenusFixture.h"

namespace {

using gm::Val;
using menus_test::MenusTest;

constexpr int32_t kSpecial = 56;
constexpr int32_t kScroller = 42;
constexpr int32_t kEpRS1 = 61;
const gm::Var vx("x"), vy("y"), vvisible("visible");
const gm::BuiltIn instance_create{"instance_create"};

class ExtraLevelsTest : public MenusTest {
 protected:
  void openSelection() {
    startAtTitle();
    click(400, 185);
    game.Frames(5);
    ASSERT_EQ(game.Room(), 1);
  }
  struct Button {
    double lvl, rm, co, x, y;
    bool operator==(const Button&) const = default;
  };
  std::vector<Button> buttons() {
    std::vector<Button> out;
    for (CInstance* b : game.Instances(kSpecial))
      out.push_back({game.Read(b, V::lvl).Real(), game.Read(b, V::rm).Real(), game.Read(b, V::co).Real(),
                     game.Read(b, vx).Real(), game.Read(b, vy).Real()});
    return out;
  }
};

TEST_F(ExtraLevelsTest, TheButtonsFollowTheStoredProgress) {
  struct Case {
    const char* completed;
    std::vector<Button> want;
  } cases[] = {
      {"t66=\"1\"\nt67=\"1\"\n", {}},
      {"sp13=\"1\"\n", {{66, 61, 0, 716, 290}}},
      {"sp13=\"1\"\nt66=\"1\"\n", {{66, 61, 1, 716, 290}, {67, 62, 0, 716, 357}}},
      {"sp13=\"1\"\nt66=\"1\"\nt67=\"1\"\n", {{66, 61, 1, 716, 290}, {67, 62, 1, 716, 357}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.completed);
    writeSave("player.ini", std::string("[COMPLETED]\n") + c.completed);
    openSelection();
    EXPECT_EQ(buttons(), c.want);
    for (CInstance* b : game.Instances(kSpecial)) EXPECT_TRUE(gm::Truth(game.Read(b, vvisible)));
    game.End();
  }
}

TEST_F(ExtraLevelsTest, AButtonEntersItsLevelFromTheFirstPageOnly) {
  writeSave("player.ini", "[COMPLETED]\nsp13=\"1\"\n[MAIN]\npage=\"2\"\n");
  openSelection();
  CInstance* b = game.Instances(kSpecial).at(0);
  EXPECT_FALSE(gm::Truth(game.Read(b, vvisible)));
  click(716, 290);
  game.Frames(1);
  EXPECT_EQ(game.Room(), 1) << "hidden on page 2, a press does nothing";
  EXPECT_EQ(game.Global(G::ntest).Real(), 0);

  gm::SetOf(44 /* title */, V::page, 1);  // back to page 1, as the left arrow turns it
  game.Frames(1);
  EXPECT_TRUE(gm::Truth(game.Read(b, vvisible)));
  click(716, 290);
  game.Frames(1);
  EXPECT_EQ(game.Room(), kEpRS1);
  EXPECT_EQ(game.Global(G::ntest).Real(), 66);
}

TEST_F(ExtraLevelsTest, PictureOfTheSelectionWithBothSpecialButtons) {
  game.DrawFrames(true);
  writeSave("player.ini", "[COMPLETED]\nsp13=\"1\"\nt66=\"1\"\n");
  openSelection();
  game.Frames(8);
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&rgba, &w, &h));
  EXPECT_EQ(Golden_Compare("menus_selection_extras", rgba, w, h, {8, 300}), "");
}

// Each press queues 80 pixels, scrolled 8 a step: three presses move the level world by 240 pixels in
// thirty steps, and the level controller's shift keeps the count. The scroller stands in the frame,
// right of the small board; the picture shows it there, and the level view with the level's panel moved
// 240 pixels to the right (the run buttons moved with it, out of the window).
TEST_F(ExtraLevelsTest, TheScrollerMovesTheLevelEightPixelsAStep) {
  game.DrawFrames(true);
  openSelection();
  click(177 + 74 * 2, 183);  // level 3, which has a robot
  game.Frames(1);
  ASSERT_EQ(game.Room(), 6);
  CInstance* controller = game.Instances(obj::cnt).at(0);
  CInstance* robot = game.Instances(obj::man).at(0);
  // Window (400, 300) in the frame's view, which maps the window one to one from its corner.
  const gm::Var vview_xview("view_xview"), vview_yview("view_yview");
  double frameX = gm::Get(controller, vview_xview, 0).Real(), frameY = gm::Get(controller, vview_yview, 0).Real();
  instance_create(controller, controller, {frameX + 400, frameY + 300, kScroller});
  CInstance* scroller = game.Instances(kScroller).at(0);
  game.Frames(1);
  EXPECT_TRUE(gm::Truth(game.Read(scroller, vvisible)));
  double x0 = game.Read(robot, vx).Real(), shift0 = game.Read(controller, V::shift).Real();
  for (int i = 0; i < 3; ++i) click(420, 310);
  EXPECT_EQ(game.Read(scroller, V::shift).Real(), 240 - 6 * 8) << "every step since the first press scrolled";
  game.Frames(23);
  EXPECT_EQ(game.Read(scroller, V::shift).Real(), 8);
  game.Frames(1);
  EXPECT_EQ(game.Read(scroller, V::shift).Real(), 0);
  game.Frames(3);
  EXPECT_EQ(game.Read(robot, vx).Real(), x0 + 240);
  EXPECT_EQ(game.Read(controller, V::shift).Real(), shift0 + 240);
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&rgba, &w, &h));
  EXPECT_EQ(Golden_Compare("level_scrolled", rgba, w, h, {8, 300}), "");
}

}  // namespace

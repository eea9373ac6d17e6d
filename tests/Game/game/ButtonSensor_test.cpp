// The push-button sensor: its rows and pin, the latch worked by left presses with hit limits exact to
// the pixel, the pair whose hit boxes overlap, and the stop that springs it out.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kViewMockUp = 36;  // oMock

class ButtonTest : public CircuitTest {
 protected:
  CInstance* button(double y) {
    CInstance* b = create(obj::timer_btn, 8, y);
    EXPECT_NE(b, nullptr);
    return b;
  }
  // A left press at a room point (the level room's views map the window one to one).
  void click(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    game.Frames(1);
  }
  double output(CInstance* b) { return sig(pinOf(b, V::p, 0)); }
};

TEST_F(ButtonTest, RowsAndPinByPlacement) {
  const struct {
    double y;
    double row;
  } cases[] = {{148, 156}, {144, 156}, {120, 132}, {192, 204}, {80, 92}, {208, 220}};
  for (const auto& c : cases) {
    CInstance* b = button(c.y);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(var(b, "x"), 44);
    EXPECT_EQ(var(b, V::y1), c.row) << "created at y " << c.y;
    CInstance* pin = pinOf(b, V::p, 0);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(var(pin, "x"), 80);
    EXPECT_EQ(var(pin, "y"), c.row);
    EXPECT_EQ(var(pin, V::w), b->id);
    EXPECT_EQ(var(pin, V::o), -4);
    EXPECT_EQ(var(b, V::time), -1);
  }
}

TEST_F(ButtonTest, EachPressFlipsTheLatchAndHoldingDoesNothing) {
  CInstance* b = button(144);
  game.Frames(1);
  EXPECT_EQ(output(b), 0);
  game.MouseMove(44, 156);
  game.MouseDown(1);
  game.Frames(1);
  EXPECT_EQ(var(b, V::s1), 1);
  EXPECT_EQ(output(b), 1) << "the pin follows in the same step";
  game.Frames(20);  // held
  EXPECT_EQ(output(b), 1);
  game.MouseUp(1);
  game.Frames(1);
  EXPECT_EQ(output(b), 1) << "the button latches";
  click(44, 156);
  EXPECT_EQ(output(b), 0);
}

TEST_F(ButtonTest, HitLimitsExactToThePixel) {
  CInstance* b = button(144);  // centre (44, 156)
  const struct {
    int32_t dx, dy;
    bool hits;
  } cases[] = {{28, 0, true}, {29, 0, false}, {-28, 0, true}, {-29, 0, false},
               {0, 36, true}, {0, 37, false}, {0, -36, true}, {0, -37, false}, {28, 36, true}};
  for (const auto& c : cases) {
    double before = var(b, V::s1);
    click(44 + c.dx, 156 + c.dy);
    EXPECT_EQ(var(b, V::s1) != before, c.hits) << "press at offset (" << c.dx << ", " << c.dy << ")";
  }
}

TEST_F(ButtonTest, APairFromALevelTextOverlapsOnOneRow) {
  CInstance* upper = button(120);  // row 132
  CInstance* lower = button(192);  // row 204
  click(44, 168);
  EXPECT_EQ(output(upper), 1);
  EXPECT_EQ(output(lower), 1) << "a press between the rows flips both";
  click(44, 167);
  EXPECT_EQ(output(upper), 0);
  EXPECT_EQ(output(lower), 1);
  click(44, 169);
  EXPECT_EQ(output(upper), 0);
  EXPECT_EQ(output(lower), 0);
}

TEST_F(ButtonTest, AStopSpringsThePressedButtonOut) {
  CInstance* b = button(144);
  click(44, 156);
  ASSERT_EQ(output(b), 1);
  pressKey(kSpace);
  EXPECT_NEAR(var(b, V::time), 1 + 0.0333333333333333, 1e-9) << "from 1, one step on";
  EXPECT_EQ(output(b), 1) << "a button pressed before the start stays in";
  game.Frames(30);
  EXPECT_NEAR(var(b, V::time), 1 + 31 * 0.0333333333333333, 1e-9);
  pressKey(kZero);
  EXPECT_EQ(var(b, V::time), -1);
  EXPECT_EQ(var(b, V::s1), 0);
  game.Frames(1);
  EXPECT_EQ(output(b), 0);
  click(44, 156);
  EXPECT_EQ(output(b), 1) << "clicks work while stopped";
}

TEST_F(ButtonTest, AfterTheExitClicksStillWork) {
  CInstance* b = button(144);
  CInstance* toolbar = create(obj::nord, 3040, 1872);
  ASSERT_NE(toolbar, nullptr);
  pressKey(kSpace);
  game.Frames(10);
  gm::Set(toolbar, V::completed, 1);
  double at = var(b, V::time);
  click(44, 156);
  EXPECT_EQ(output(b), 1);
  EXPECT_EQ(var(b, V::time), at);
}

TEST_F(ButtonTest, InTheLevelViewOnlyTheLevelCopyTakesClicks) {
  CInstance* first = button(80);
  CInstance* second = button(208);
  gm::Set(second, V::sme, 80);
  CInstance* mock = create(kViewMockUp, 3508, 1500);
  ASSERT_NE(mock, nullptr);
  stillMockUp(mock);
  gm::SetGlobal(G::m2, Val(mock->id));
  gm::Set(mock, V::n, 1);
  gm::Set(mock, V::en, -1);
  static const gm::Var view_yport{"view_yport"};
  static const gm::Var view_hport{"view_hport"};
  ASSERT_TRUE(gm::Set(controller, view_yport, 300, 2));
  // Kept inside the window, as the mock-ups keep it, so the ports map to the window one to one.
  ASSERT_TRUE(gm::Set(controller, view_hport, 132, 2));
  game.Frames(1);
  EXPECT_EQ(var(first, V::up), 1);
  EXPECT_EQ(var(first, V::ny1), 300);
  click(44, 92);  // the board copy of the first button
  EXPECT_EQ(output(first), 0);
  click(25, 255);  // its level copy, (nx1 + 25, ny1 - 45)
  EXPECT_EQ(output(first), 1);
  EXPECT_EQ(output(second), 0);
  click(105 + 28, 255);  // the second one's copy sits 80 to the right
  EXPECT_EQ(output(first), 1);
  EXPECT_EQ(output(second), 1);
  gm::Set(mock, V::en, 0);  // zooming: the board copy takes the clicks again
  click(44, 220);
  EXPECT_EQ(output(second), 0);
  gm::SetGlobal(G::m2, 0);
}

}  // namespace
}  // namespace circuit_test

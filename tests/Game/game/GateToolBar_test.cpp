// The gate tool bar driven by the mouse: picking, switching and dropping tools, the hover reach, the
// information box opened and closed, "Clear all", a run dropping the tool, and the completion circle.
#include "tests/Game/game/BoardFixture.h"

// Declared outside the namespace so that it names the global draw event, which the completion test
// calls directly.
void ksc_Object_nord_Draw_0(CInstance* self, CInstance* other);

namespace circuit_test {
namespace {

// Both points lie within the "Clear all" hit area, x 3285 to 3451 and y 2066 to 2119, so the
// picked tool decides which button a click there meets.
constexpr int32_t kInfoX = 3300, kInfoY = 2080;    // inside the "INFORMATION" button
constexpr int32_t kClearX = 3368, kClearY = 2080;  // inside the "Clear all" button
const gm::Var vview_visible{"view_visible"};

class GateToolBarTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    setUpBoard();
  }
  // The slot number of the picked tool, or -1 when none is picked.
  double picked() { return var(bar, V::T); }
  // Runs the script with the bar as both self and other. With test 1 the result tells whether the
  // mouse is over the button, and -1 means the tool has none.
  Val drawGate(int tool, int test) { return gm::CallScript(ksc_Script_DrawGate, bar, bar, {tool, test}); }
  Val drawClear(int test) { return gm::CallScript(ksc_Script_DrawClear, bar, bar, {test}); }
  // The frame is needed for the new mouse position to reach the game before anything reads it.
  void hover(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.Frames(1);
  }
};

TEST_F(GateToolBarTest, TheBarStandsTwelvePixelsUpWithItsSixTools) {
  EXPECT_EQ(var(bar, "x"), 3040);
  EXPECT_EQ(var(bar, "y"), 1860);
  const double tools[] = {obj::andgate, obj::orgate, obj::notgate, obj::xorgate, obj::dubler, obj::deleter};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(var(bar, V::o, i), tools[i]) << "slot " << i;
  EXPECT_EQ(game.Global(G::comblue).Real(), 0);
}

TEST_F(GateToolBarTest, PickSwitchAndDrop) {
  click(iconX(kOr), kIconY);
  EXPECT_EQ(picked(), kOr);
  click(iconX(kXor), kIconY);
  EXPECT_EQ(picked(), kXor) << "another icon switches";
  click(iconX(kXor), kIconY);
  EXPECT_EQ(picked(), -1) << "the same icon again drops it";
  click(iconX(kNot), kIconY);
  click(3000, 2300);  // neither an icon, nor a button, nor the board
  EXPECT_EQ(picked(), -1);
  EXPECT_TRUE(game.Instances(obj::GATE_P).empty()) << "and places nothing";
}

TEST_F(GateToolBarTest, AnIconIsHoveredWithinTwentyFivePixels) {
  // The reach is a true distance and must be below 25: (-15, -20) is exactly 25 away and misses,
  // while (-15, 19) is about 24.2 away and hits.
  const struct {
    int32_t dx, dy;
    double m;
  } cases[] = {{0, 0, kSplitter}, {24, 0, kSplitter}, {25, 0, -1}, {-15, -20, -1}, {-15, 19, kSplitter}, {0, -24, kSplitter}};
  for (const auto& c : cases) {
    hover(iconX(kSplitter) + c.dx, kIconY + c.dy);
    EXPECT_EQ(var(bar, V::m), c.m) << "offset (" << c.dx << ", " << c.dy << ")";
  }
}

TEST_F(GateToolBarTest, EachPlacementNeedsItsOwnPick) {
  place(kNot, 200, 120);
  // No tool is picked at this point, so the click must leave the single NOT gate alone.
  click(300, 200);
  EXPECT_EQ(game.Instances(obj::notgate).size(), 1u);
  place(kSplitter, 300, 200);
  EXPECT_EQ(game.Instances(obj::dubler).size(), 1u);
}

TEST_F(GateToolBarTest, TheInformationBoxOpensAndClosesAfterSevenSteps) {
  click(iconX(kAnd), kIconY);
  hover(kInfoX, kInfoY);
  EXPECT_EQ(drawGate(kAnd, 1).Real(), 1);
  EXPECT_EQ(drawGate(kRemove, 1).Real(), -1) << "the remove tool has no such button";
  click(kInfoX, kInfoY);
  EXPECT_EQ(var(bar, V::t_info), 1);
  EXPECT_EQ(picked(), kAnd) << "the tool stays picked";
  EXPECT_EQ(gm::Get(bar, vview_visible, 1).Real(), 0) << "the level and board views are hidden";
  EXPECT_EQ(drawGate(kAnd, 0).Real(), 0);
  game.Frames(6);
  EXPECT_EQ(var(bar, V::can_close), 1);
  // The point is on the board, where other tests place gates. With the AND tool still picked, a
  // press that was not swallowed would place one.
  click(200, 120);
  EXPECT_EQ(var(bar, V::t_info), 0) << "the next press anywhere closes it";
  EXPECT_EQ(picked(), kAnd);
  EXPECT_TRUE(game.Instances(obj::GATE_P).empty()) << "and does nothing else";
  EXPECT_EQ(gm::Get(bar, vview_visible, 2).Real(), 1);
}

TEST_F(GateToolBarTest, ButtonsAreHitFourPixelsBesideAndSixteenBelowButNotAbove) {
  // Each pair of cases stands one pixel either side of an edge: left 3285, right 3451, bottom 2119
  // and top 2066 are the last positions that count.
  const struct {
    int32_t x, y;
    double over;
  } cases[] = {{3285, 2080, 1}, {3284, 2080, 0}, {3451, 2080, 1}, {3452, 2080, 0},
               {3300, 2119, 1}, {3300, 2120, 0}, {3300, 2066, 1}, {3300, 2065, 0}};
  for (const auto& c : cases) {
    hover(c.x, c.y);
    EXPECT_EQ(drawClear(1).Real(), c.over) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST_F(GateToolBarTest, ClearAllEmptiesTheBoard) {
  CInstance* box = create(obj::cright, 572, 136);
  place(kAnd, 200, 120);
  place(kSplitter, 300, 200);
  CInstance* a = sensorPin(4);
  CInstance* gate = newest(obj::andgate);
  // Wires the sensor pin to the gate's input and the gate's output to the box, so clearing has
  // links to undo on pins that outlive the gates.
  clickOn(a);
  clickOn(pinOf(gate, V::p1));
  clickOn(pinOf(gate, V::out));
  clickOn(pinOf(box, V::p1));
  // Nonzero values are planted so that the resets checked below can be told from untouched
  // defaults.
  gm::Set(a, V::s, 1);
  gm::SetGlobal(G::sg, 40);
  // The button belongs to the remove tool, so that tool is picked before the click.
  click(iconX(kRemove), kIconY);
  click(kClearX, kClearY);
  game.Frames(1);
  EXPECT_TRUE(game.Instances(obj::GATE_P).empty());
  EXPECT_EQ(picked(), -1) << "the press outside the board drops the remove tool";
  for (CInstance* pin : game.Instances(obj::inp)) {
    EXPECT_EQ(var(pin, V::o), -4);
    EXPECT_EQ(var(pin, V::s), 0);
    EXPECT_EQ(var(pin, V::S), 0);
    EXPECT_EQ(var(pin, V::C), 0);
  }
  EXPECT_EQ(var(pinOf(box, V::p1), V::w), -4);
  EXPECT_EQ(var(a, V::w), game.Instances(obj::timer)[0]->id) << "an output pin keeps its owner";
  EXPECT_EQ(game.Global(G::IDP).Real(), 1);
  EXPECT_EQ(game.Global(G::sg).Real(), 1);
}

TEST_F(GateToolBarTest, ARunDropsTheToolAndClosesTheBox) {
  click(iconX(kOr), kIconY);
  click(kInfoX, kInfoY);
  // Gives the box time to set can_close, which the later presses depend on.
  game.Frames(7);
  pressKey(32);
  game.Frames(1);
  EXPECT_EQ(picked(), -1);
  EXPECT_EQ(var(bar, V::t_info), 0);
  // This press is used up clearing can_close. Without it the next click would be swallowed too,
  // and the last check would pass without showing that the run blocks picking.
  click(iconX(kOr), kIconY);
  EXPECT_EQ(var(bar, V::can_close), 0) << "the run left can_close set: the first press only clears it";
  click(iconX(kOr), kIconY);
  EXPECT_EQ(picked(), -1) << "nothing can be picked during a run";
}

TEST_F(GateToolBarTest, TheCompletionCircleLeadsToTheCompletionRoomInItsTwentySixthDraw) {
  // Calling the draw event by hand, with no frames between, makes the count exact: completed must
  // stay below 1400 for 25 draws and reach it in the 26th.
  gm::Set(bar, V::completed, 1);
  for (int drawn = 1; drawn <= 26; ++drawn) {
    ksc_Object_nord_Draw_0(bar, bar);
    EXPECT_EQ(var(bar, V::completed) >= 1400, drawn == 26) << "draw " << drawn;
  }
  // The room change shows only after a frame has run; 69 is r_completion.
  game.Frames(1);
  EXPECT_EQ(game.Room(), 69);
}

}  // namespace
}  // namespace circuit_test

// A level room with its whole board set up (wire tool, renderer, tool bar, run sensor, buttons, view
// mock-ups) and the board view large, driven by the real mouse through the harness: the room's views map
// the window one to one, so a press at a window point is a press at that room point, and the mock-ups
// keep them so.
#pragma once
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {

inline const gm::Var vview_xview{"view_xview"};

class BoardTest : public CircuitTest {
 public:
  // The tool bar's icon centres once CrtAll has made it: (3040 + 32 + 70 i, 1872 - 12 + 25).
  static int32_t iconX(int i) { return 3072 + 70 * i; }
  static constexpr int32_t kIconY = 1885;
  enum Tool { kAnd, kOr, kNot, kXor, kSplitter, kRemove };

  // The board as a level's start makes it (the level controller runs CrtAll once), zoomed to the board.
  void setUpBoard() {
    if (game.Instances(obj::adrw).empty()) gm::CallScript(ksc_Script_CrtAll, controller, controller);
    // The mock-ups' layout and zoom would move the views off the one-to-one mapping the tests press through.
    for (CInstance* mock : game.Instances(obj::oMock)) stillMockUp(mock);
    gm::SetGlobal(G::mock, gm::Global(G::m1));
    ASSERT_EQ(game.Instances(obj::adrw).size(), 1u);
    boardLarge(true);
    tool = game.Instances(obj::adrw)[0];
    bar = game.Instances(obj::nord)[0];
  }
  // The level mock-up's n is what Vlevel answers; the board mock-up's is always the opposite.
  void boardLarge(bool large) {
    gm::SetOf(gm::Global(G::m2), V::n, large ? 0 : 1);
    gm::SetOf(gm::Global(G::m1), V::n, large ? 1 : 0);
  }
  void click(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    game.Frames(1);
  }
  // Picks a tool from the bar and presses at a board point: the tool's object is placed there.
  void place(Tool t, int32_t x, int32_t y) {
    click(iconX(t), kIconY);
    click(x, y);
  }
  CInstance* newest(int32_t object) {
    auto all = game.Instances(object);
    return all.empty() ? nullptr : all.back();
  }
  // The n-th output pin of the run sensor (at x 44, y 276 - 40 n).
  CInstance* sensorPin(int n) { return pinOf(game.Instances(obj::timer)[0], V::p, n); }
  static int32_t px(CInstance* i) { return static_cast<int32_t>(var(i, "x")); }
  static int32_t py(CInstance* i) { return static_cast<int32_t>(var(i, "y")); }
  void clickOn(CInstance* i, int32_t dx = 0, int32_t dy = 0) { click(px(i) + dx, py(i) + dy); }
  static bool linked(CInstance* from, CInstance* to) {
    return var(from, V::o) == to->id && var(to, V::w) == from->id && var(from, V::C) > 0;
  }

  CInstance* tool = nullptr;
  CInstance* bar = nullptr;
};

}  // namespace circuit_test

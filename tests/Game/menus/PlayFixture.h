// The menus with a level played in between: the selection screen reached from the title, its pages
// turned with the arrows, a level started from its bubble and played on a small layout of our own with a
// circuit stored in the save area beforehand, and the way back to the selection.
#pragma once
#include <cmath>
#include <string>

#include "tests/Game/menus/MenusFixture.h"

namespace menus_test {

inline constexpr int32_t kSelection = 1;
inline constexpr int32_t kCompletion = 69;
inline constexpr int32_t kTitleObject = 44;
inline constexpr int32_t kBubbleObject = 49;
inline constexpr int32_t kArrowObject = 52;
inline constexpr int32_t kLevelController = 6;
inline constexpr int32_t kToolBar = 5;

// The circuit every played level finds stored: the elapsed-time sensor's first output wired to the
// right-move box, and one AND gate left unconnected (pins are numbered in creation order: the sensor's
// seven outputs, the three boxes' inputs, then the gates' pins).
inline const char* const kStoredCircuit =
    "[MAIN]\r\ngates=1\r\ncright=1\r\nmaxgid=1\r\n"
    "[GATE1]\r\nobject=23\r\nx=200\r\ny=104\r\nID=1\r\nobjname=andgate\r\n"
    "[ON]\r\nmaxnum=0\r\n";

class PlayTest : public MenusTest {
 protected:
  // From the title screen through START, once the selection is built.
  void openSelection() {
    startAtTitle();
    click(400, 185);
    game.Frames(3);
    ASSERT_EQ(game.Room(), kSelection);
  }
  CInstance* selection() { return game.Instances(kTitleObject).at(0); }
  double page() { return game.Read(selection(), V::page).Real(); }
  CInstance* bubble(int n) {
    for (CInstance* b : game.Instances(kBubbleObject))
      if (game.Read(b, V::N).Real() == n) return b;
    return nullptr;
  }
  // Runs frames until every bubble is where it flies to (at most 200 steps). A spot off the view need
  // not be a whole number, and an instance keeps its place in single precision: near enough counts.
  bool bubblesAtRest() {
    for (int i = 0; i < 200; ++i) {
      bool rest = true;
      for (CInstance* b : game.Instances(kBubbleObject))
        rest = rest && std::abs(game.Read(b, gm::Var("x")).Real() - game.Read(b, V::X_).Real()) < 0.01 &&
               std::abs(game.Read(b, gm::Var("y")).Real() - game.Read(b, V::Y_).Real()) < 0.01;
      if (rest) return true;
      game.Frames(1);
    }
    return false;
  }
  // Turns the selection to page p with the arrows (left arrow at x 90, right at 710).
  void turnTo(int p) {
    if (page() == p) return;
    click(p == 2 ? 710 : 90, 200);
    ASSERT_EQ(page(), p);
    ASSERT_TRUE(bubblesAtRest());
  }
  // Presses the bubble of level n; the level room is entered at the end of that frame, before its first
  // step, and the small layout is put in place of the room's own before the stored circuit loads.
  void enterLevel(int n) {
    CInstance* b = bubble(n);
    ASSERT_NE(b, nullptr);
    game.MouseMove(static_cast<int32_t>(game.Read(b, gm::Var("x")).Real()),
                   static_cast<int32_t>(game.Read(b, gm::Var("y")).Real()));
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    ASSERT_NE(game.Room(), kSelection);
    buildLevel();
  }
  // Starts the run with the space key and runs until the completion screen comes (at most 400 steps).
  bool playToCompletion() {
    game.KeyDown(32);
    game.Frames(1);
    game.KeyUp(32);
    for (int i = 0; i < 400 && game.Room() != kCompletion; ++i) game.Frames(1);
    return game.Room() == kCompletion;
  }

  // Robot A on a floor in the level panel with the exit ahead, the elapsed-time sensor and robot A's boxes;
  // the level world, sensors, boxes and pins the room made itself are taken away first.
  void buildLevel() {
    static const gm::BuiltIn instance_create{"instance_create"}, instance_destroy{"instance_destroy"};
    CInstance* self = game.Instances(kLevelController).at(0);
    CInstance* other = self;
    for (int32_t object : {77 /* lvl_obj */, 14 /* timer */, 7 /* controllers */, 0 /* inp */, 91, 98})
      gm::With(object, self, other, [&] { instance_destroy(self, other); });
    auto make = [&](double x, double y, int32_t object) { instance_create(self, other, {x, y, object}); };
    make(8, 8, 14);
    make(572, 72, 9);    // cjet
    make(572, 136, 10);  // cright
    make(572, 200, 8);   // cleft
    for (int32_t x = 352; x <= 688; x += 16) make(x, 328, 63);  // wall
    make(384, 296, 65);                                          // man
    make(448, 296, 58);                                          // exel
  }
};

}  // namespace menus_test

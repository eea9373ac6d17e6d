// Taps on the board: a press and its release that both reach the window before one frame (a touchpad's
// tap-to-click, a remote desktop, a quick player) work as a longer press does.
#include "tests/Game/game/BoardFixture.h"

namespace circuit_test {
namespace {

class TapTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    setUpBoard();
    sensor = game.Instances(obj::timer).at(0);
  }
  // Press and release at a window point before one frame.
  void tap(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.MouseDown(1);
    game.MouseUp(1);
    game.Frames(1);
  }
  void tapKey(int32_t key) {
    game.KeyDown(key);
    game.KeyUp(key);
    game.Frames(1);
  }
  CInstance* sensor = nullptr;
};

TEST_F(TapTest, ATapOnAPinStartsAndEndsAWire) {
  CInstance* source = sensorPin(4);
  CInstance* box = create(obj::cright, 572, 136);
  CInstance* boxPin = pinOf(box, V::p1);
  tap(px(source), py(source));
  EXPECT_EQ(var(tool, V::INP), source->id) << "the tap picked the output pin";
  tap(px(boxPin), py(boxPin));
  EXPECT_TRUE(linked(source, boxPin)) << "the second tap finished the wire";
}

TEST_F(TapTest, ATapOfSpaceStartsAndStopsTheRun) {
  ASSERT_EQ(var(sensor, V::time), -1);
  tapKey(kSpace);
  EXPECT_GE(var(sensor, V::time), 0) << "the run started";
  game.Frames(2);
  tapKey(kSpace);
  EXPECT_EQ(var(sensor, V::time), -1) << "and stopped";
}

}  // namespace
}  // namespace circuit_test

// The run control and the elapsed-time sensor: the steps at which its outputs light, the time limit with
// and without exits, the second cycle of game mode 2, and the pins' signals given back at a stop.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {


class RunTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    ASSERT_TRUE(game.Instances(obj::exel).empty());
    sensor = create(obj::timer, 8, 8);
    ASSERT_NE(sensor, nullptr);
  }
  double output(int k) { return sig(pinOf(sensor, V::p, k)); }
  double time() { return var(sensor, V::time); }
  // Starts a run with Space: the frame of the press runs the first Step of the run.
  void start() { pressKey(kSpace); }
  // The step of the run in which the run fails (time back to -1), counting the start frame as step 1.
  int failingStep(int limit) {
    start();
    for (int step = 1; step <= limit; ++step) {
      if (time() < 0) return step;
      game.Frames(1);
    }
    return -1;
  }

  CInstance* sensor = nullptr;
};

TEST_F(RunTest, TheSensorsPinsAndTheirPlaces) {
  for (int k = 0; k < 7; ++k) {
    CInstance* pin = pinOf(sensor, V::p, k);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(var(pin, "x"), 44);
    EXPECT_EQ(var(pin, "y"), 276 - 40 * k);
    EXPECT_EQ(var(pin, V::w), sensor->id);
  }
  EXPECT_EQ(var(sensor, V::width), 271);
  EXPECT_EQ(time(), -1);
}

TEST_F(RunTest, OutputsLightAtTheirStepsAndNeverGoLowDuringARun) {
  start();  // step 1
  EXPECT_EQ(output(0), 1);
  EXPECT_EQ(output(1), 0);
  for (int step = 2; step <= 190; ++step) {
    game.Frames(1);
    for (int k = 1; k < 7; ++k) ASSERT_EQ(output(k), step >= 31 * k ? 1 : 0) << "output " << k << " step " << step;
    ASSERT_EQ(output(0), 1);
  }
}

TEST_F(RunTest, ARunWithNoExitFailsInIts242ndStep) {
  EXPECT_EQ(failingStep(400), 242);
  EXPECT_EQ(game.Instances(obj::fail).size(), 1u);
  EXPECT_EQ(output(0), 0) << "the stop gives the run-start signals back";
}

TEST_F(RunTest, EachExitAddsFifteenSteps) {
  create(obj::exel, 600, 300);
  EXPECT_EQ(failingStep(400), 257);
  create(obj::exel, 640, 300);
  create(obj::exel, 680, 300);
  create(obj::exel, 720, 300);
  EXPECT_EQ(failingStep(400), 302) << "four exits: a limit of 10 run seconds";
}

TEST_F(RunTest, GameModeTwoRunsASecondCycle) {
  gm::SetGlobal(G::x3, 2);
  start();
  for (int step = 2; step < 242; ++step) game.Frames(1);
  EXPECT_EQ(var(sensor, V::cyc), 0);
  game.Frames(1);  // step 242: the first limit
  EXPECT_EQ(time(), 0);
  EXPECT_EQ(var(sensor, V::cyc), 1);
  EXPECT_EQ(output(0), 1) << "output 0 goes high again in the same step";
  EXPECT_EQ(output(1), 0);
  EXPECT_TRUE(game.Instances(obj::fail).empty());
  pressKey(kZero);  // a stop in between resets the cycle
  EXPECT_EQ(var(sensor, V::cyc), 0);
  EXPECT_EQ(time(), -1);
  gm::SetGlobal(G::x3, 0);
}

TEST_F(RunTest, AStopGivesEveryPinItsRunStartSignal) {
  CInstance* gate = create(obj::notgate, 300, 100);
  link(pinOf(sensor, V::p, 0), pinOf(gate, V::p1));
  game.Frames(2);
  ASSERT_EQ(sig(pinOf(gate, V::out)), 1);
  start();
  game.Frames(60);
  EXPECT_EQ(sig(pinOf(gate, V::out)), 0);
  EXPECT_EQ(output(1), 1);
  pressKey(kSpace);  // the toggle while running stops
  EXPECT_EQ(time(), -1);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(output(k), 0) << "the column goes dark";
  EXPECT_EQ(sig(pinOf(gate, V::p1)), 0);
  EXPECT_EQ(var(pinOf(gate, V::p1), V::S), 0);
  pressKey(kZero);  // a stop while stopped changes nothing
  EXPECT_EQ(time(), -1);
}

TEST_F(RunTest, AnExitReachedStopsTheClockWithoutALimit) {
  CInstance* toolbar = create(obj::nord, 3040, 1872);
  start();
  game.Frames(29);
  // The bar's completion circle would take the game to the completion room in its 26th draw.
  gm::Set(toolbar, gm::Var("visible"), 0);
  gm::Set(toolbar, V::completed, 1);
  double at = time();
  game.Frames(300);
  EXPECT_EQ(time(), at);
  EXPECT_TRUE(game.Instances(obj::fail).empty());
}

}  // namespace
}  // namespace circuit_test

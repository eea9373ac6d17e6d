// A level played on the harness: robot A driven by its control boxes from the elapsed-time sensor walks
// along a floor to the exit and completes the level with the run's result; water on the way ends the run
// as failed and the run reset puts the level back.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kWater = 67;
constexpr int32_t kRmanwtr = 82;

class LevelRunTest : public CircuitTest {
 protected:
  // Robot A at (96, 200) on a floor from x 64 to 400, boxes and the elapsed-time sensor; the sensor's
  // first output (high from the run's first step) drives the right box.
  void SetUp() override {
    CircuitTest::SetUp();
    for (int32_t box : {obj::cjet, obj::cright, obj::cleft}) boxes.push_back(create(box, 572, 100));
    sensor = create(obj::timer, 8, 8);
    panel = create(obj::nord, 3040, 1872);
    gm::Set(panel, V::completed, 0);
    link(pinOf(sensor, V::p, 0), pinOf(boxes[1], V::p1));
    robot = create(obj::man, 96, 200);
    exit = create(obj::exel, 320, 200);
    create(obj::andgate, 200, 104);
  }
  // The floor, with water in the two cells from gapX on.
  void floor(int32_t gapX = -100) {
    for (int32_t x = 64; x <= 400; x += 16) create(x == gapX || x == gapX + 16 ? kWater : kWall, x, 232);
  }
  double time() { return var(sensor, V::time); }

  std::vector<CInstance*> boxes;
  CInstance* sensor = nullptr;
  CInstance* panel = nullptr;
  CInstance* robot = nullptr;
  CInstance* exit = nullptr;
};

TEST_F(LevelRunTest, TheRobotWalksToTheExitAndCompletesTheLevel) {
  floor();
  game.Frames(5);
  EXPECT_EQ(var(robot, "x"), 96) << "no run: the boxes do not move the robot";
  EXPECT_EQ(var(robot, "y"), 200) << "standing on the floor";
  pressKey(kSpace);
  int steps = 0;
  while (var(panel, V::completed) < 0.5 && steps < 200) {
    game.Frames(1);
    ++steps;
  }
  ASSERT_GE(var(panel, V::completed), 1);
  EXPECT_EQ(var(robot, "y"), 200);
  EXPECT_GT(var(robot, "x"), 300);
  EXPECT_EQ(var(robot, V::ms), 0);
  EXPECT_NEAR(gm::Global(G::ctime).Real(), time(), 1e-9);
  EXPECT_GT(gm::Global(G::ctime).Real(), 1.5);
  EXPECT_EQ(gm::Global(G::cand).Real(), 1);
  EXPECT_EQ(gm::Global(G::cor).Real(), 0);
  double x = var(robot, "x");
  game.Frames(5);
  EXPECT_EQ(var(robot, "x"), x) << "the robot stays at the goal";
}

TEST_F(LevelRunTest, WaterEndsTheRunAndTheResetPutsTheRobotBack) {
  floor(208);
  pressKey(kSpace);
  int steps = 0;
  while (game.Instances(kRmanwtr).empty() && steps < 100) {
    game.Frames(1);
    ++steps;
  }
  ASSERT_EQ(game.Instances(kRmanwtr).size(), 1u);
  EXPECT_EQ(var(robot, "x"), -1000);
  game.Frames(24);
  EXPECT_GT(time(), 0);
  EXPECT_TRUE(game.Instances(obj::fail).empty());
  game.Frames(1);
  EXPECT_EQ(game.Instances(obj::fail).size(), 1u);
  EXPECT_EQ(time(), -1);
  EXPECT_TRUE(game.Instances(kRmanwtr).empty());
  EXPECT_EQ(var(robot, "x"), 96);
  EXPECT_EQ(var(robot, "y"), 200);
  EXPECT_EQ(var(robot, V::fuel), 100);
}

TEST_F(LevelRunTest, AShortJetBurnsNineUnits) {
  floor();
  gm::Set(pinOf(boxes[1], V::p1), V::w, -4);
  gm::Set(pinOf(sensor, V::p, 0), V::o, -4);
  pressKey(kSpace);
  gm::Set(boxes[0], V::s, 1);  // one step of jet signal
  game.Frames(1);
  EXPECT_EQ(var(robot, V::fuel), 99);
  EXPECT_LT(var(robot, "y"), 200) << "lifted";
  game.Frames(12);
  EXPECT_EQ(var(robot, V::fuel), 91);
  EXPECT_EQ(var(robot, V::wf), 0);
}

}  // namespace
}  // namespace circuit_test

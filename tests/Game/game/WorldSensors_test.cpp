// The bonus, wall and fuel sensors: their rows and pins in both layouts, the bonus in sight of robot B
// (stopped by walls, seen up to the 200th probe), walls right next to it, and the fuel thresholds.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kRobotB = 66;  // chap
constexpr int32_t kBonus = 60;   // spdbon (7 x 7 box from (5, 5))
constexpr int32_t kZ = 90;
// Robot B at (400, 1000): the scans start from its centre.
constexpr double kOx = 416, kOy = 1016;

class WorldSensorTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    for (CInstance* robot : game.Instances(obj::man)) destroy(robot);
  }
  CInstance* sensor(int32_t object) {
    CInstance* s = create(object, 8, 8);
    EXPECT_NE(s, nullptr);
    return s;
  }
  std::vector<double> pins(CInstance* s, V slot, int n) {
    std::vector<double> out;
    for (int k = 0; k < n; ++k) out.push_back(slot == V::s ? sig(pinOf(s, V::p, k)) : var(pinOf(s, V::p, k), slot == V::x1 ? "x" : "y"));
    return out;
  }
  // A bonus whose box is centred on the point.
  void bonusAt(double cx, double cy) { create(kBonus, cx - 8, cy - 8); }
  void wallAt(double left, double top) { create(kWall, left, top); }
  // up, right, left, down
  std::vector<double> outputs(CInstance* s) { return pins(s, V::s, 4); }
};

TEST_F(WorldSensorTest, RowsAndPinsInBothLayouts) {
  CInstance* bonus = sensor(obj::timer_bonus);
  CInstance* wall = sensor(obj::timer_wall);
  CInstance* fuel = sensor(obj::timer_fuel);
  CInstance* lone = sensor(obj::timer_wall);
  EXPECT_EQ(pins(bonus, V::y1, 4), (std::vector<double>{60, 124, 188, 252}));
  EXPECT_EQ(pins(bonus, V::x1, 4), (std::vector<double>{60, 60, 60, 60}));
  EXPECT_EQ(pins(fuel, V::y1, 3), (std::vector<double>{68, 148, 228}));
  EXPECT_EQ(pins(fuel, V::x1, 3), (std::vector<double>{76, 76, 76}));
  EXPECT_EQ(var(pinOf(wall, V::p, 0), V::w), wall->id);
  static const gm::Var depth{"depth"};
  for (CInstance* s : {bonus, wall, fuel}) gm::Set(s, depth, 1);
  game.Frames(1);
  EXPECT_EQ(pins(bonus, V::y1, 4), (std::vector<double>{36, 68, 100, 132}));
  EXPECT_EQ(pins(bonus, V::x1, 4), (std::vector<double>{60, 60, 60, 60}));
  EXPECT_EQ(pins(wall, V::y1, 4), (std::vector<double>{172, 204, 236, 268}));
  EXPECT_EQ(pins(fuel, V::y1, 3), (std::vector<double>{36, 76, 116}));
  EXPECT_EQ(pins(fuel, V::x1, 3), (std::vector<double>{60, 60, 60}));
  EXPECT_EQ(var(fuel, V::x1), 36);
  EXPECT_EQ(var(bonus, V::scale), 0.85);
  EXPECT_EQ(var(fuel, V::scale), 0.75);
  EXPECT_EQ(var(bonus, "depth"), 0);
  EXPECT_EQ(pins(lone, V::y1, 4), (std::vector<double>{60, 124, 188, 252})) << "a single sensor keeps its rows";
  EXPECT_EQ(var(lone, V::scale), 1);
  pressKey(kZ);
  EXPECT_EQ(var(wall, V::scale), 0.75);
  EXPECT_EQ(var(lone, V::scale), 0.75);
  EXPECT_EQ(var(bonus, V::scale), 0.85) << "Z is the wall sensor's only";
}

TEST_F(WorldSensorTest, BonusInSightOfRobotB) {
  CInstance* s = sensor(obj::timer_bonus);
  game.Frames(1);
  EXPECT_EQ(outputs(s), (std::vector<double>{0, 0, 0, 0})) << "no robot B";
  create(kRobotB, 400, 1000);
  bonusAt(kOx + 100, kOy);        // right, in sight
  bonusAt(kOx - 200, kOy);        // left, behind a wall
  wallAt(kOx - 120, kOy - 8);
  bonusAt(kOx, kOy + 40);         // below, a wall on the same probe
  wallAt(kOx - 8, kOy + 32);
  bonusAt(kOx + 12, kOy - 300);   // above but beside the line
  game.Frames(1);
  EXPECT_EQ(outputs(s), (std::vector<double>{0, 1, 0, 0}));
}

TEST_F(WorldSensorTest, TheBonusScanEndsAtTheTwoHundredthProbe) {
  CInstance* s = sensor(obj::timer_bonus);
  create(kRobotB, 400, 1900);  // centre (416, 1916)
  bonusAt(kOx, 1916 - 1600);
  game.Frames(1);
  EXPECT_EQ(outputs(s)[0], 1) << "a bonus 1600 pixels above is seen";
  for (CInstance* b : game.Instances(kBonus)) destroy(b);
  bonusAt(kOx, 1916 - 1600 - 12);  // only probes beyond the 200th would meet it
  game.Frames(1);
  EXPECT_EQ(outputs(s)[0], 0);
}

TEST_F(WorldSensorTest, WallsRightNextToRobotB) {
  CInstance* s = sensor(obj::timer_wall);
  create(kRobotB, 400, 1000);
  wallAt(kOx + 16, kOy - 8);   // right, within the second probe
  wallAt(kOx - 56, kOy - 8);   // left, too far
  bonusAt(kOx, kOy + 12);      // below: a bonus is no wall
  wallAt(kOx - 8, kOy - 28);   // above, within the second probe
  game.Frames(1);
  EXPECT_EQ(outputs(s), (std::vector<double>{1, 1, 0, 0}));
}

TEST_F(WorldSensorTest, FuelThresholds) {
  CInstance* s = sensor(obj::timer_fuel);
  game.Frames(1);
  EXPECT_EQ(pins(s, V::s, 3), (std::vector<double>{0, 0, 0})) << "no robot, no fuel";
  CInstance* robot = create(kRobotB, 400, 1000);
  const struct {
    double fuel;
    std::vector<double> out;
  } cases[] = {{100, {1, 1, 1}}, {75, {1, 1, 1}}, {74.9, {0, 1, 1}}, {50, {0, 1, 1}}, {25, {0, 0, 1}}, {24.9, {0, 0, 0}}};
  for (const auto& c : cases) {
    gm::Set(robot, V::fuel, c.fuel);
    game.Frames(1);
    EXPECT_EQ(pins(s, V::s, 3), c.out) << "fuel " << c.fuel;
  }
}

}  // namespace
}  // namespace circuit_test

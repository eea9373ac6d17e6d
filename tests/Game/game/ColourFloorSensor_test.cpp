// The colour-floor sensor: the fixed pins, the components each floor gives, the order in which floors and
// robots decide, and the outputs following the robot while stopped.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kRobotB = 66;  // chap
enum Floor : int32_t { ugreen = 69, ublue = 70, ured = 71, upurple = 72, uteal = 73, uyellow = 74, uwhite = 75 };

class ColourTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    // Robots already in the room go first, so the outputs depend only on the robots a test
    // creates.
    for (CInstance* robot : game.Instances(obj::man)) destroy(robot);
    sensor = create(obj::color_timer, 8, 8);
    ASSERT_NE(sensor, nullptr);
  }
  // red, green, blue as a three-digit number (101 for purple).
  int outputs() {
    int rgb = 0;
    // Each pass shifts the earlier digits left: signals 1, 0, 1 give 1, then 10, then 101. The
    // cast drops fractions, so a signal below 1 reads as 0.
    for (int k = 0; k < 3; ++k) rgb = rgb * 10 + static_cast<int>(sig(pinOf(sensor, V::p, k)));
    return rgb;
  }
  CInstance* sensor = nullptr;
};

TEST_F(ColourTest, PinsStandOnTheFixedRows) {
  // Created at another place, yet expected to have its pins at the same coordinates; only w tells
  // the two sets apart.
  CInstance* elsewhere = create(obj::color_timer, 300, 200);
  for (CInstance* s : {sensor, elsewhere}) {
    for (int k = 0; k < 3; ++k) {
      CInstance* pin = pinOf(s, V::p, k);
      ASSERT_NE(pin, nullptr);
      EXPECT_EQ(var(pin, "x"), 76);
      EXPECT_EQ(var(pin, "y"), (std::vector<double>{68, 156, 244})[k]);
      EXPECT_EQ(var(pin, V::w), s->id);
    }
  }
}

TEST_F(ColourTest, EachFloorGivesItsComponents) {
  const struct {
    int32_t floor;
    // Leading zeros are left out: 10 is green alone (0, 1, 0) and 1 is blue alone (0, 0, 1).
    int rgb;
  } cases[] = {{ured, 100}, {ugreen, 10}, {ublue, 1}, {upurple, 101}, {uyellow, 110}, {uteal, 11}, {uwhite, 0}};
  for (const auto& c : cases) {
    CInstance* robot = create(obj::man, 400, 1000);
    CInstance* floor = create(c.floor, 408, 1008);
    game.Frames(1);
    EXPECT_EQ(outputs(), c.rgb) << "floor object " << c.floor;
    // Both go before the next case, so each colour is read with a single robot on a single floor.
    destroy(robot);
    destroy(floor);
  }
  game.Frames(1);
  EXPECT_EQ(outputs(), 0) << "no robot, no floor";
}

TEST_F(ColourTest, FloorsAndRobotsDecideInOrder) {
  CInstance* robot = create(obj::man, 400, 1000);
  create(ured, 404, 1008);
  create(uyellow, 412, 1008);
  game.Frames(1);
  EXPECT_EQ(outputs(), 110) << "red and yellow at once read as yellow";
  CInstance* other = create(obj::man, 800, 1000);
  // This pair tells choosing from merging: red merged with green would give 110, while the
  // expected 100 is one floor's code taken whole.
  create(ured, 804, 1008);
  create(ugreen, 812, 1008);
  destroy(robot);
  game.Frames(1);
  EXPECT_EQ(outputs(), 100) << "red and green at once read as red";
  create(kRobotB, 1200, 1000);  // newest, visited first, on no floor
  game.Frames(1);
  EXPECT_EQ(outputs(), 100) << "a robot off the floors does not clear the code";
  (void)other;
}

TEST_F(ColourTest, OutputsFollowTheRobotStoppedAndRunning) {
  CInstance* robot = create(obj::man, 400, 1000);
  create(ublue, 408, 1008);
  game.Frames(1);
  EXPECT_EQ(outputs(), 1) << "stopped, the outputs already follow";
  pressKey(kSpace);
  EXPECT_NEAR(var(sensor, V::time), 1 + 0.0333333333333333, 1e-9) << "from 1, one step on";
  gm::Set(robot, gm::Var("x"), 900);
  game.Frames(1);
  EXPECT_EQ(outputs(), 0);
  pressKey(kZero);
  EXPECT_EQ(var(sensor, V::time), -1);
  // The outputs were 0 before the stop, so the 1 expected below must be worked out afresh while
  // time is -1.
  gm::Set(robot, gm::Var("x"), 400);
  game.Frames(1);
  EXPECT_EQ(outputs(), 1);
}

}  // namespace
}  // namespace circuit_test

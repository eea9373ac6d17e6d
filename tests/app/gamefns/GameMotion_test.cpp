// Motion and placement built-ins of the "Game.." family: snapping tests, random placement, wrapping,
// box distances, and the motion and path setters.
#include <cmath>

#include "engine/core/Base/Random.h"
#include "app/gamefns/GameTestSupport.h"

namespace {

using gametest::GameFnTest;
using gametest::kBox;
using gametest::kChild;
using gametest::kDot;
using gametest::kWall;
using gametest::Real;
using gametest::Text;

// Unlike a fixture that starts the world in SetUp, this one leaves StartWorld to each test,
// because some must add a room or a path to `game` first.
class GameMotionTest : public GameFnTest {};

TEST_F(GameMotionTest, PlaceSnappedAllowsAThousandthOfAPixel) {
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kDot, 0, 0);
  struct Case {
    float x, y;
    double h, v, want;
  };
  // Columns are x, y, the two snaps and the answer. 48.0005 and 47.9995 both lie 0.0005 from 48,
  // so the distance to a multiple counts on either side, while 48.002 is 0.002 off and fails. A
  // snap of zero or less leaves its axis free. Both axes must pass: 40 is a multiple of 8, but 33
  // is not one of 10.
  const Case cases[] = {
      {48.0005f, 5, 16, 0, 1},  {48.002f, 5, 16, 0, 0},  {47.9995f, 5, 16, 0, 1}, {40, 5, 16, 0, 0},
      {40, 33, 0, 11, 1},       {40, 33, 8, 10, 0},      {3.3f, 7.7f, 0, 0, 1},    {3.3f, 7.7f, -16, -1, 1},
      {-32, 0, 16, 16, 1},      {24, 0, 16, 16, 0},
  };
  for (const Case& c : cases) {
    a->SetPosition(c.x, c.y);
    EXPECT_EQ(Call("place_snapped", a, nullptr, {Real(c.h), Real(c.v)}), c.want)
        << c.x << "," << c.y << " by " << c.h << "," << c.v;
  }
  // Text snaps count as 0 and accept anything.
  a->SetPosition(3.3f, 1);
  // Neither 3.3 nor 1 is near a multiple of 16, so reading the text as the number 16 would give 0
  // here.
  EXPECT_EQ(Call("place_snapped", a, nullptr, {Text("16"), Text("16")}), 1);
  EXPECT_EQ(Call("place_snapped", {Real(16), Real(16)}), 0) << "no instance";
}

TEST_F(GameMotionTest, MoveRandomKeepsTheBoxInTheRoomAndSnaps) {
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kBox, 0, 0);
  // A fixed seed makes the 50 draws the same on each run.
  Random_SetSeed(12345);
  for (int n = 0; n < 50; ++n) {
    Call("move_random", a, nullptr, {Real(32), Real(0)});
    EXPECT_EQ(std::fmod(a->x, 32.0f), 0.0f) << a->x;
    EXPECT_GE(a->x, 0.0f);
    // The box spans x to x + 15. With a snap of 32 the largest x that fits is 608.
    EXPECT_LE(a->x, 640.0f - 16.0f);
    EXPECT_GE(a->y, 0.0f);
    // The y snap is 0, so y may be any drawn value up to 465, where the box's bottom edge y + 15
    // reaches 480.
    EXPECT_LE(a->y, 480.0f - 15.0f);
  }
}

TEST_F(GameMotionTest, MoveRandomOverAnEmptyRangeUsesItsOneValue) {
  // A room exactly as narrow as the instance's box allows leaves one x: the instance's own.
  RoomDesc narrow = frametest::Room("narrow", {});
  // The box reaches 15 pixels right of x, so the range for x runs from 0 to 15 - 15 = 0.
  narrow.width = 15;
  game.rooms.push_back(narrow);
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kBox, 0, 100);
  Random_SetSeed(7);
  for (int n = 0; n < 20; ++n) {
    Call("move_random", a, nullptr, {Real(0), Real(0)});
    EXPECT_EQ(a->x, 0.0f);
  }
  EXPECT_NE(a->y, 100.0f) << "y still moves";
}

TEST_F(GameMotionTest, MoveRandomStaysWhereItIsWhenNothingIsFree) {
  ASSERT_TRUE(StartWorld());
  CInstance* wall = Make(kWall, 0, 0);
  // The wall's 16-pixel box scaled by 40 and 30 covers 640 by 480, the whole room. The instance
  // starts outside the room, so any place taken inside would show in its position.
  wall->SetImageXScale(40);
  wall->SetImageYScale(30);
  CInstance* a = Make(kBox, 1000, 1000);
  Call("move_random", a, nullptr, {Real(0), Real(0)});
  EXPECT_EQ(a->x, 1000.0f);
  EXPECT_EQ(a->y, 1000.0f);
}

TEST_F(GameMotionTest, MoveWrapCrossesTheRoomPastTheMargin) {
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kDot, -11, 100);
  struct Case {
    float x, y;
    double hor, vert, margin;
    float wantX, wantY;
  };
  // Past a margin the instance moves by the room's size plus two margins: 651 > 640 + 10 gives 651
  // - 660 = -9, and 491 gives 491 - 500 = -9. The switches are rounded, so 0.4 leaves x alone
  // while 0.5 still wraps y. With margin 0 the shift is the plain room size, -1 + 640 = 639.
  const Case cases[] = {
      {-11, 100, 1, 1, 10, 649, 100},  // x < -10: + 640 + 20
      {-10, 100, 1, 1, 10, -10, 100},  // at the margin: stays
      {651, 491, 1, 1, 10, -9, -9},    // past both far edges
      {651, 491, 0.4, 0.5, 10, 651, -9},
      {-1, -1, 1, 1, 0, 639, 479},
  };
  for (const Case& c : cases) {
    a->SetPosition(c.x, c.y);
    Call("move_wrap", a, nullptr, {Real(c.hor), Real(c.vert), Real(c.margin)});
    EXPECT_EQ(a->x, c.wantX) << c.x;
    EXPECT_EQ(a->y, c.wantY) << c.y;
  }
}

TEST_F(GameMotionTest, DistancesAreMeasuredBetweenBoxes) {
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kBox, 100, 100);  // box 100 .. 115
  EXPECT_EQ(Call("distance_to_point", a, nullptr, {Real(110), Real(105)}), 0);
  // The point is 118 - 115 = 3 right of the box and 119 - 115 = 4 below it, which gives 5.
  EXPECT_EQ(Call("distance_to_point", a, nullptr, {Real(118), Real(119)}), 5);
  EXPECT_EQ(Call("distance_to_point", a, nullptr, {Real(97), Real(100)}), 3);
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(kWall)}), 1000000) << "no live instance";
  CInstance* wall = Make(kWall, 125, 100);  // box 125 .. 140: 10 right of a's right edge
  CInstance* child = Make(kChild, 100, 135);
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(kWall)}), 10);
  // The wall at 10 is nearer than the child at 135 - 115 = 20, and the smallest distance is the
  // answer.
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(COMMAND_TARGET_ALL)}), 10);
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(kBox)}), 20) << "self does not count";
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(child->id)}), 20);
  EXPECT_EQ(Call("distance_to_object", a, wall, {Real(-2)}), 10);
  // Self is left out even when it is the target, so nothing remains to measure and the far value
  // comes back.
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(-1)}), 1000000);
  Instance_SetDeactivated(wall, true);
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(wall->id)}), 1000000);
  EXPECT_EQ(Call("distance_to_object", a, nullptr, {Real(COMMAND_TARGET_ALL)}), 20);
}

TEST_F(GameMotionTest, MotionAndPathSettersTakeTextAsZero) {
  game.paths.push_back(PathDesc{"line", 0, false, 4, {{0, 0, 100}, {100, 0, 100}}});
  ASSERT_TRUE(StartWorld());
  CInstance* a = Make(kDot, 0, 0);
  // Direction 90 points up and y grows downwards, hence the negative vspeed.
  Call("motion_set", a, nullptr, {Real(90), Real(4)});
  EXPECT_FLOAT_EQ(a->vspeed, -4);
  Call("motion_add", a, nullptr, {Real(0), Real(3)});
  EXPECT_FLOAT_EQ(a->hspeed, 3);
  // Read as a number, "180" would turn the instance left; as text it counts as direction 0.
  Call("motion_set", a, nullptr, {Text("180"), Real(2)});
  EXPECT_EQ(a->direction, 0.0f);
  EXPECT_EQ(a->speed, 2.0f);
  Call("path_start", a, nullptr, {Real(0), Real(5), Real(1), Real(1)});
  EXPECT_EQ(a->path_index, 0);
  EXPECT_EQ(a->Track().path_speed, 5.0f);
  EXPECT_EQ(a->Track().path_endaction, 1);
  Call("path_end", a, nullptr, {});
  EXPECT_EQ(a->path_index, -1);
}

TEST_F(GameMotionTest, MoveContactStepsToTheWallOrOutOfIt) {
  ASSERT_TRUE(StartWorld());
  Make(kWall, 100, 0);
  CInstance* a = Make(kBox, 0, 0);
  // At x = 84 the box's right edge is 99, the last pixel before the wall's left edge at 100.
  Call("move_contact", a, nullptr, {Real(0)});
  EXPECT_EQ(a->x, 84.0f);
  a->SetPosition(95, 0);  // inside the wall: steps out, the way it is told
  Call("move_contact", a, nullptr, {Real(180)});
  EXPECT_EQ(a->x, 84.0f);
  // At 90 the box would reach 105 and overlap the wall, while 84 only brings it alongside.
  EXPECT_EQ(Call("place_free", a, nullptr, {Real(90), Real(0)}), 0);
  EXPECT_EQ(Call("place_empty", a, nullptr, {Real(84), Real(0)}), 1);
  EXPECT_EQ(Call("place_meeting", a, nullptr, {Real(90), Real(0), Real(kWall)}), 1);
}

}  // namespace

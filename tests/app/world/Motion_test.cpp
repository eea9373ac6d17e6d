// World commands that move instances, and the step planners.
#include <cmath>
#include <limits>

#include "engine/world/Path/Path.h"
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::FrameTest;
using frametest::gActions;
using frametest::Obj;
using frametest::On;
using frametest::Room;

// Object 0 a non-solid mover, object 1 a solid wall; both 16 x 16 (sprite 0); a 640 x 480 room.
class MotionTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    game.objects.push_back(Obj("mover", {On(ev_create, 0, 0)}));
    ObjectDesc wall = Obj("wall", {On(ev_create, 0, 0)});
    wall.solid = true;
    game.objects.push_back(wall);
    game.rooms.push_back(Room("r0", {}));
    gActions[0] = [](CInstance* self) { self->SetSpriteIndex(0); };
    ASSERT_TRUE(Start());
  }
  static CInstance* Make(int32_t object, float x, float y) { return Command_InstanceCreate(x, y, object); }
};

TEST_F(MotionTest, SnapRoundsHalvesToEven) {
  CInstance* a = Make(0, 0, 0);
  struct Case {
    float x, y, h, v, wantX, wantY;
  };
  for (Case k : {Case{24, 7, 16, 0, 32, 7}, Case{40, 7, 16, 0, 32, 7}, Case{41, 7, 16, 0, 48, 7},
                 Case{-24, 23, 0, 16, -24, 16}, Case{5, 5, -1, 10, 5, 0}}) {
    a->SetPosition(k.x, k.y);
    Command_MoveSnap(a, k.h, k.v);
    EXPECT_FLOAT_EQ(a->x, k.wantX) << k.x;
    EXPECT_FLOAT_EQ(a->y, k.wantY) << k.y;
  }
}

TEST_F(MotionTest, WrapMovesAcrossTheRoomBySpriteSize) {
  CInstance* a = Make(0, -4, 100);
  a->SetHSpeed(-2);
  Command_MoveWrap(a, true, true);
  EXPECT_FLOAT_EQ(a->x, 640 - 4 + 16);
  a->SetPosition(650, 500);
  a->SetHSpeed(2);
  a->SetVSpeed(3);
  Command_MoveWrap(a, false, true);
  EXPECT_FLOAT_EQ(a->x, 650);
  EXPECT_FLOAT_EQ(a->y, 500 - 480 - 16);
  // Moving away from the edge it is past: nothing.
  a->SetPosition(-50, 10);
  a->SetHSpeed(2);
  Command_MoveWrap(a, true, true);
  EXPECT_FLOAT_EQ(a->x, -50);
}

TEST_F(MotionTest, TowardsPointAimsAtThePointWithTheGivenSpeed) {
  CInstance* a = Make(0, 10, 10);
  Command_MoveTowardsPoint(a, 10, 0, 4);
  EXPECT_FLOAT_EQ(a->direction, 90);
  EXPECT_FLOAT_EQ(a->speed, 4);
  EXPECT_FLOAT_EQ(a->vspeed, -4);
}

TEST_F(MotionTest, ContactStopsBeforeTheWallOrAfterAThousandSteps) {
  CInstance* a = Make(0, 0, 100);
  Make(1, 100, 100);
  Command_MoveContact(a, 0, 0, false);
  EXPECT_FLOAT_EQ(a->x, 84);  // the next pixel would touch the wall at 100
  CInstance* b = Make(0, 0, 300);
  Command_MoveContact(b, 0, 0, false);
  EXPECT_FLOAT_EQ(b->x, 1000);
  Command_MoveContact(b, 180, 5.4f, false);
  EXPECT_FLOAT_EQ(b->x, 995);
  // Not free where it stands: nothing happens.
  CInstance* c = Make(0, 95, 100);
  Command_MoveContact(c, 180, 0, false);
  EXPECT_FLOAT_EQ(c->x, 95);
  // Only solid instances block unless all of them are asked for.
  CInstance* d = Make(0, 0, 140);
  Make(0, 50, 140);
  Command_MoveContact(d, 0, 100, true);
  EXPECT_FLOAT_EQ(d->x, 34);
}

TEST_F(MotionTest, OutsideStepsOutOfTheWall) {
  Make(1, 100, 100);
  CInstance* a = Make(0, 110, 100);
  EXPECT_TRUE(Command_MoveOutside(a, 0, 0, false));
  EXPECT_FLOAT_EQ(a->x, 116);
  CInstance* b = Make(0, 110, 100);
  EXPECT_FALSE(Command_MoveOutside(b, 0, 3, false));
  EXPECT_FLOAT_EQ(b->x, 113);
}

TEST_F(MotionTest, SimpleBounceReversesTheBlockedAxes) {
  // A vertical wall to the right: only hspeed reverses.
  Make(1, 40, 0);
  Make(1, 40, 16);
  Make(1, 40, 32);
  CInstance* a = Make(0, 22, 16);
  a->SetHSpeed(4);
  a->SetVSpeed(2);
  Command_MoveBounce(a, false, false);
  EXPECT_FLOAT_EQ(a->hspeed, -4);
  EXPECT_FLOAT_EQ(a->vspeed, 2);
  // A corner met only diagonally: both reverse.
  Make(1, 200, 200);
  CInstance* b = Make(0, 182, 182);
  b->SetHSpeed(4);
  b->SetVSpeed(4);
  Command_MoveBounce(b, false, false);
  EXPECT_FLOAT_EQ(b->hspeed, -4);
  EXPECT_FLOAT_EQ(b->vspeed, -4);
  // Free all around: nothing changes.
  CInstance* c = Make(0, 400, 400);
  c->SetHSpeed(3);
  Command_MoveBounce(c, false, false);
  EXPECT_FLOAT_EQ(c->hspeed, 3);
}

TEST_F(MotionTest, BounceFromInsideAWallGoesBackToThePreviousPosition) {
  Make(1, 100, 100);
  CInstance* a = Make(0, 90, 100);
  a->xprevious = 80;
  a->yprevious = 100;
  a->SetHSpeed(4);
  Command_MoveBounce(a, false, false);
  EXPECT_FLOAT_EQ(a->x, 80);
  EXPECT_FLOAT_EQ(a->hspeed, 4);  // from the previous position the way ahead is free
}

TEST_F(MotionTest, AdvancedBounceTurnsAwayFromTheWall) {
  for (int i = 0; i < 5; ++i) Make(1, 40, static_cast<float>(i * 16));
  CInstance* a = Make(0, 20, 32);
  a->SetDirection(0);
  a->SetSpeed(8);
  Command_MoveBounce(a, true, false);
  // Straight into a vertical wall: the free angles found on both sides are symmetric, so it turns back.
  EXPECT_NEAR(a->direction, 180.0f, 0.001f);
  CInstance* b = Make(0, 300, 300);
  b->SetDirection(30);
  b->SetSpeed(4);
  Command_MoveBounce(b, true, false);
  EXPECT_FLOAT_EQ(b->direction, 30);
}

TEST_F(MotionTest, DirectionAndAngleDifference) {
  struct Case {
    float x1, y1, x2, y2, want;
  };
  for (Case k : {Case{0, 0, 1, 0, 0}, Case{0, 0, 0, -1, 90}, Case{0, 0, -1, 0, 180}, Case{0, 0, 0, 1, 270},
                 Case{0, 0, 0, 0, 0}, Case{0, 0, 1, 1, 315}})
    EXPECT_NEAR(Command_PointDirection(k.x1, k.y1, k.x2, k.y2), k.want, 1e-4) << k.x2 << "," << k.y2;
  EXPECT_FLOAT_EQ(Command_AngleDifference(10, 350), 20);
  EXPECT_FLOAT_EQ(Command_AngleDifference(-90, 90), 180);
  EXPECT_FLOAT_EQ(Command_AngleDifference(725, 5), 0);
  // A huge angle is brought into range at once.
  EXPECT_GE(Command_AngleDifference(1e30f, 0), 0.0f);
}

TEST_F(MotionTest, LinearStepReportsTheGoalEvenWhenItIsBlocked) {
  CInstance* a = Make(0, 0, 0);
  Make(1, 40, 0);
  EXPECT_TRUE(Command_MpLinearStep(a, 30, 0, 50, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->x, 0);
  EXPECT_FALSE(Command_MpLinearStep(a, 0, 100, 10, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->y, 10);
  EXPECT_FLOAT_EQ(a->direction, 270);
  EXPECT_TRUE(Command_MpLinearStep(a, 0, 10, 10, COMMAND_TARGET_ALL, false));
}

TEST_F(MotionTest, PathPlannersFindAFreeWayOrGiveUp) {
  CInstance* a = Make(0, 0, 200);
  CPath path;
  EXPECT_TRUE(Command_MpLinearPath(a, &path, 100, 200, 10, COMMAND_TARGET_ALL, false));
  EXPECT_EQ(path.GetNumber(), 11);  // 0, 10, ..., 90 and the goal
  EXPECT_FLOAT_EQ(a->x, 0);  // position and direction are restored
  EXPECT_FALSE(Command_MpLinearPath(a, &path, 100, 200, 0, COMMAND_TARGET_ALL, false));
  {
    // A NaN step, a goal at infinity or NaN, and a start at NaN give up at once instead of walking
    // without end.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
      float startX, goalX, goalY, step;
    };
    for (const Case& c : {Case{0, 100, 200, nan}, Case{0, inf, 200, 10}, Case{0, 100, -inf, 10},
                          Case{0, nan, 200, 10}, Case{nan, 100, 200, 10}}) {
      a->SetPosition(c.startX, 200);
      EXPECT_FALSE(Command_MpLinearPath(a, &path, c.goalX, c.goalY, c.step, COMMAND_TARGET_ALL, false))
          << c.startX << " " << c.goalX << " " << c.goalY << " " << c.step;
    }
    a->SetPosition(0, 200);
  }
  Make(1, 50, 200);
  EXPECT_FALSE(Command_MpLinearPath(a, &path, 100, 200, 10, COMMAND_TARGET_ALL, false));
  // The potential planner walks around the wall.
  EXPECT_TRUE(Command_MpPotentialPath(a, &path, 100, 200, 4, 4, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->x, 0);
  EXPECT_FLOAT_EQ(a->y, 200);
}

TEST_F(MotionTest, PotentialPlannerEndsWhenTheInstanceIsWalledIn) {
  CInstance* a = Make(0, 300, 300);
  for (float dx : {-16.0f, 0.0f, 16.0f})
    for (float dy : {-16.0f, 0.0f, 16.0f})
      if (dx != 0.0f || dy != 0.0f) Make(1, 300 + dx, 300 + dy);
  CPath path;
  for (bool onSpot : {true, false}) {
    Command_MpPotentialSettings(30, 10, 3, onSpot);
    EXPECT_FALSE(Command_MpPotentialPath(a, &path, 500, 300, 4, 2, COMMAND_TARGET_ALL, false));
    EXPECT_FLOAT_EQ(a->x, 300);
  }
}

// A goal or factor that makes the length limit infinite would walk (and grow the path) without end.
TEST_F(MotionTest, PotentialPlannerGivesUpOnAnEndlessLimit) {
  CInstance* a = Make(0, 300, 300);
  CPath path;
  float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(Command_MpPotentialPath(a, &path, inf, 300, 4, 2, COMMAND_TARGET_ALL, false));
  EXPECT_FALSE(Command_MpPotentialPath(a, &path, 500, -inf, 4, 2, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->x, 300);
  EXPECT_EQ(path.GetNumber(), 1);
}

TEST_F(MotionTest, PotentialSettingsHaveAFloorOfOne) {
  Command_MpPotentialSettings(0, 0, 0, false);
  const SMpPotentialSettings& s = Command_MpSettings();
  EXPECT_EQ(s.maxRotation, 1);
  EXPECT_EQ(s.rotationStep, 1);
  EXPECT_EQ(s.ahead, 1);
  EXPECT_FALSE(s.onSpot);
}

TEST_F(MotionTest, PotentialStepTurnsTowardTheGoal) {
  CInstance* a = Make(0, 0, 100);
  a->SetDirection(0);
  EXPECT_FALSE(Command_MpPotentialStep(a, 100, 100, 10, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->x, 10);
  EXPECT_TRUE(Command_MpPotentialStep(a, 15, 100, 10, COMMAND_TARGET_ALL, false));
  EXPECT_FLOAT_EQ(a->x, 15);
  EXPECT_TRUE(Command_MpPotentialStep(a, 15, 100, 10, COMMAND_TARGET_ALL, false));
}

}  // namespace

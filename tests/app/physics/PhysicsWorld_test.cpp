// The world's step against analytic answers (free fall, sub-steps), materials, collision categories,
// sensors and the collision events and contact points raised from the contacts.
#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using frametest::At;
using physicstest::kBall;
using physicstest::kGhost;
using physicstest::kGround;
using physicstest::kSensor;
using physicstest::PhysicsTest;

// Semi-implicit Euler from rest: after n steps of h the drop is g h^2 n (n + 1) / 2.
double drop(double g, double h, int n) { return g * h * h * n * (n + 1) / 2.0; }

TEST_F(PhysicsTest, AFreeBodyFallsAtTheRoomsGravityAndScale) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}));
  CInstance* ball = First(kBall);
  ASSERT_NE(ball->PhysicsBody(), nullptr);
  EXPECT_EQ(World()->updateSpeed, 30);
  Frames(30);
  // Metres back to pixels: / 0.1.
  EXPECT_NEAR(ball->y, 100.0 + drop(10.0, 1.0 / 30, 30) / 0.1, 0.01);
  EXPECT_NEAR(ball->x, 100.0, 1e-4);
  EXPECT_NEAR(ball->PhysicsBody()->body->GetLinearVelocity().y, 10.0, 1e-4);
}

TEST_F(PhysicsTest, SubStepsAddUpToOneRoomStep) {
  struct Case {
    int32_t roomSpeed, updateSpeed;
    double velocityAfterOneFrame;  // metres per second
    double dropAfterOneFrame;      // metres
  };
  const Case cases[] = {
      {30, 60, 10.0 / 30, drop(10, 1.0 / 60, 2)},                               // two steps of 1/60
      {60, 90, 10.0 / 60, 10.0 / 90 / 90 + (10.0 / 90 + 10.0 / 180) / 180},  // 1/90 then 1/180
      {60, 30, 10.0 / 60, drop(10, 1.0 / 60, 1)},                               // one step of 1/60
  };
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}));
  b2Body* body = First(kBall)->PhysicsBody()->body;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roomSpeed << " / " << c.updateSpeed);
    Room_GetCurrent()->room_speed = c.roomSpeed;
    Call("physics_world_update_speed", {double(c.updateSpeed)});
    body->SetTransform(b2Vec2(10.0f, 10.0f), 0.0f);
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    Frames(1);
    EXPECT_NEAR(body->GetLinearVelocity().y, c.velocityAfterOneFrame, 1e-5);
    EXPECT_NEAR(body->GetPosition().y - 10.0, c.dropAfterOneFrame, 1e-5);
  }
}

TEST_F(PhysicsTest, APausedWorldAndAZeroUpdateSpeedDoNotStep) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}));
  CInstance* ball = First(kBall);
  Call("physics_pause_enable", {1});
  Frames(5);
  EXPECT_EQ(ball->y, 100.0f);
  Call("physics_pause_enable", {0});
  Call("physics_world_update_speed", {0});
  Frames(5);
  EXPECT_EQ(ball->y, 100.0f);
}

TEST_F(PhysicsTest, RestingOnTheGroundRaisesOneEventPairEveryStep) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 90)}));
  int32_t box = Template(100, 10, 0);
  CInstance* ground = Body(kGround, 100, 108, box);
  EXPECT_EQ(ground->PhysicsBody()->body->GetType(), b2_staticBody);
  // Well before it falls asleep (half a second at rest), when no contact is solved any more.
  Frames(5);
  CInstance* ball = First(kBall);
  // The ball (radius 8) rests on the ground's top at y 98 (polygon skin 0.01 m = 0.1 pixel).
  EXPECT_NEAR(ball->y, 90.0, 0.3);
  frametest::gCalls.clear();
  // Inside the event the contact is readable: its points lie on the ground's top, the normal points
  // from the ball into the ground or back.
  int32_t points = -1;
  float px = 0, py = 0, ny = 0;
  frametest::gActions[1] = [&](CInstance* self) {
    CPhysicsWorld* w = World();
    points = w->GetCollisionPointCount(self);
    w->GetCollisionPoint(self, 0, &px, &py);
    float nx;
    w->GetCollisionNormal(self, 0, &nx, &ny);
    EXPECT_FALSE(w->GetCollisionPoint(self, points, &nx, &nx));
  };
  Frames(3);
  EXPECT_EQ(Count(1), 3);
  EXPECT_EQ(Count(2), 3);
  EXPECT_GE(points, 1);
  EXPECT_NEAR(py, 98.0, 0.3);
  EXPECT_NEAR(std::fabs(ny), 1.0, 1e-4);
  EXPECT_EQ(World()->GetCollisionPointCount(ball), 0) << "no contact outside the event";
}

TEST_F(PhysicsTest, AnObjectWithoutCollisionEventsCollidesWithNothing) {
  ASSERT_TRUE(StartWorld({}));
  CInstance* ground = Body(kGround, 100, 200, Template(100, 10, 0));
  CInstance* ghost = Body(kGhost, 100, 100, Template(8, 8, 1));
  CInstance* ball = Command_InstanceCreate(130, 100, kBall);
  Frames(60);
  EXPECT_LT(ball->y, 190.0f) << "the ball lands on the ground";
  EXPECT_GT(ghost->y, 300.0f) << "the ghost falls through it";
  EXPECT_EQ(ghost->PhysicsBody()->categorySlot, -1);
  EXPECT_EQ(PhysicsFilter_Category(ghost->PhysicsBody()->body->GetFixtureList()), 0u);
  // Ball and ground own one category each and see each other through their masks.
  const b2Fixture* g = ground->PhysicsBody()->body->GetFixtureList();
  const b2Fixture* b = ball->PhysicsBody()->body->GetFixtureList();
  EXPECT_EQ(PhysicsFilter_Mask(g) & PhysicsFilter_Category(b), PhysicsFilter_Category(b));
  EXPECT_EQ(PhysicsFilter_Mask(b) & PhysicsFilter_Category(g), PhysicsFilter_Category(g));
}

TEST_F(PhysicsTest, ASensorRaisesOneEventPairWhenTouchingBegins) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}, 0.0f));
  int32_t box = Template(30, 30, 0);
  Call("physics_fixture_set_sensor", {double(box), 1});
  Body(kSensor, 100, 100, box);
  Frames(10);
  EXPECT_EQ(Count(3), 1);
  EXPECT_EQ(First(kBall)->y, 100.0f) << "a sensor pushes nothing";
}

TEST_F(PhysicsTest, RestitutionOfOneBouncesBackToTheStartingHeight) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}));
  int32_t floor = Template(1000, 10, 0);
  Call("physics_fixture_set_restitution", {double(floor), 1});
  Body(kGround, 500, 300, floor);
  CInstance* ball = First(kBall);
  EXPECT_EQ(Call("physics_set_restitution", {0, 1}, ball), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_get_restitution", {0}, ball)), 1.0f);
  bool bounced = false;
  double top = 1e9;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    float vy = ball->PhysicsBody()->body->GetLinearVelocity().y;
    if (vy < 0) bounced = true;
    if (bounced) top = std::min(top, double(ball->y));
  }
  ASSERT_TRUE(bounced);
  EXPECT_NEAR(top, 100.0, 8.0);
}

TEST_F(PhysicsTest, FrictionSlowsASlidingBoxAtMuTimesG) {
  ASSERT_TRUE(StartWorld({}));
  int32_t floor = Template(1000, 10, 0);
  Call("physics_fixture_set_friction", {double(floor), 0.5});
  Body(kGround, 500, 300, floor);
  int32_t slider = Template(10, 10, 1);
  Call("physics_fixture_set_friction", {double(slider), 0.5});
  CInstance* box = Body(kBall, 300, 280, slider);
  Frames(5);
  box->PhysicsBody()->SetLinearVelocity(5.0f, 0.0f);
  Frames(15);
  // Friction 0.5 on both (mixed as the square root of the product) slows it at 0.5 g for 0.5 s.
  EXPECT_NEAR(box->PhysicsBody()->body->GetLinearVelocity().x, 5.0 - 0.5 * 10 * 0.5, 0.15);
  EXPECT_NEAR(box->y, 280.0, 0.3);
}

TEST_F(PhysicsTest, CategoriesAreSharedWithAParentOfTheSamePartnerCountAndRunOut) {
  // A child of the ground whose one partner is the ball, as the ground's is: it takes the ground's slot.
  game.objects.push_back(frametest::Obj("child", {frametest::On(ev_collision, kBall, 4)}, kGround));
  ASSERT_TRUE(StartWorld({}));
  CPhysicsWorld* w = World();
  int32_t groundSlot = w->SetupObjectCategory(kGround);
  EXPECT_GE(groundSlot, 0);
  EXPECT_EQ(w->ResolveCategoryObject(4, 1), kGround);
  EXPECT_EQ(w->SetupObjectCategory(4), groundSlot);
  int32_t ballSlot = w->SetupObjectCategory(kBall);
  EXPECT_NE(ballSlot, groundSlot);
  EXPECT_EQ(w->categories[groundSlot].mask & w->categories[ballSlot].bits, w->categories[ballSlot].bits);
  EXPECT_EQ(w->SetupObjectCategory(kGhost), -1);
  // Fill every slot, then the next object is refused with the message naming it.
  for (int32_t s = 0; s < kCategorySlots; ++s)
    if (w->categories[s].owner == -1) w->categories[s] = {1000 + s, 1u << s, 0};
  EXPECT_EQ(w->AssignCategory(kSensor), -1);
  EXPECT_NE(TakeError().find("Unable to assign a collision category for object sensor."), std::string::npos);
}

}  // namespace

// The physics variables over a real body: unit conversions with the world scale and the room speed,
// degrees, flags, derived values, and the refusals without a body, a world or a collision.
#include <cmath>

#include "BuiltInVarsTestSupport.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Services.h"

namespace {

using builtinvarstest::BuiltInVarTest;
using frametest::At;
using frametest::Obj;
using frametest::Room;

class PhysicsVarTest : public BuiltInVarTest {
 protected:
  // Room 0 has a physics world of scale 0.1 (metres per pixel), speed 30 and no gravity, room 1 none;
  // one instance of object 0 (a dynamic circle of radius 8 pixels) in each.
  void SetUp() override {
    BuiltInVarTest::SetUp();
    ObjectDesc ball = Obj("ball", {});
    ball.sprite = 0;
    ball.physics.uses = true;
    ball.physics.shape = 0;
    ball.physics.points = {{8, 8}, {8, 0}};
    ball.physics.linearDamping = 0;
    ball.physics.angularDamping = 0;
    game.objects.push_back(ball);
    RoomDesc world = Room("world", {At(0, 10, 20)});
    world.usesPhysics = true;
    world.pixelsToMetres = 0.1f;
    world.gravityY = 0.0f;
    game.rooms.push_back(world);
    game.rooms.push_back(Room("flat", {At(0, 1, 1)}));
    ASSERT_TRUE(Start());
    self = First(0);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(Room_GetCurrent()->physicsWorld, nullptr);
    ASSERT_NE(self->PhysicsBody(), nullptr);
    body = self->PhysicsBody()->body;
  }
  void TearDown() override {
    BuiltInVarTest::TearDown();
    Physics_Shutdown();
  }

  CInstance* self = nullptr;
  b2Body* body = nullptr;
};

TEST_F(PhysicsVarTest, PositionsAndVelocitiesConvertWithTheScaleAndTheRoomSpeed) {
  EXPECT_FLOAT_EQ(body->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(body->GetPosition().y, 2.0f);
  EXPECT_TRUE(Set("phy_position_x", 100, self));
  EXPECT_FLOAT_EQ(body->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(body->GetPosition().y, 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_position_x", self)), 100.0f);
  body->SetLinearVelocity(b2Vec2(3.0f, -4.0f));
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_speed_x", self)), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_linear_velocity_y", self)), -40.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_speed", self)), 5.0f / 3.0f);
  EXPECT_TRUE(Set("phy_speed_y", 2, self));
  EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 6.0f);
  EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 3.0f);
  // One step at 3 m/s of 1/30 s moves the instance 1 pixel; the previous position is remembered.
  Frames(1);
  EXPECT_NEAR(self->x, 101.0f, 1e-3);
  EXPECT_NEAR(Get("phy_position_xprevious", self), 100.0, 1e-3);
  EXPECT_NEAR(Get("phy_com_x", self), 101.0, 1e-3);
}

TEST_F(PhysicsVarTest, AnglesAreDegreesAndFlagsTakeValuesAboveOneHalf) {
  EXPECT_TRUE(Set("phy_rotation", 90, self));
  EXPECT_FLOAT_EQ(body->GetAngle(), 3.1415927f / 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_rotation", self)), 90.0f);
  EXPECT_TRUE(Set("phy_angular_velocity", 360, self));
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_angular_velocity", self)), 360.0f);
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  const Case cases[] = {{"phy_bullet", 0.5, 0},        {"phy_bullet", 0.51, 1}, {"phy_fixed_rotation", 1, 1},
                        {"phy_fixed_rotation", -3, 0}, {"phy_active", 0.2, 0},  {"phy_active", 0.7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value, self));
    EXPECT_EQ(Get(c.name, self), c.reads);
  }
  EXPECT_TRUE(Set("phy_linear_damping", 0.25, self));
  EXPECT_EQ(Get("phy_linear_damping", self), 0.25);
}

TEST_F(PhysicsVarTest, DerivedValuesOfTheBody) {
  // A circle of 0.8 m at density 0.5: mass 0.5 pi 0.64, inertia about the centre m r^2 / 2.
  float mass = 0.5f * 3.14159265f * 0.64f;
  EXPECT_NEAR(Get("phy_mass", self), mass, 1e-4);
  EXPECT_NEAR(Get("phy_inertia", self), mass * 0.64f / 2.0f, 1e-4);
  EXPECT_EQ(Get("phy_dynamic", self), 1);
  EXPECT_EQ(Get("phy_kinematic", self), 0);
  EXPECT_EQ(Get("phy_sleeping", self), 0);
}

TEST_F(PhysicsVarTest, ContactValuesOutsideACollisionEventAreEmpty) {
  EXPECT_EQ(Get("phy_collision_points", self), 0);
  SValue out{};
  Value_SetReal(&out, -99);
  EXPECT_FALSE(Read("phy_collision_x", self, 0, &out));
  EXPECT_EQ(out.value.real, -99);
}

TEST_F(PhysicsVarTest, WithoutABodyOrAWorldNothingIsReadOrWritten) {
  SValue out{};
  Value_SetReal(&out, -99);
  EXPECT_FALSE(Read("phy_mass", nullptr, -1, &out));
  EXPECT_EQ(out.value.real, -99) << "the out value stays unwritten";
  // A string is refused before it reaches the body; a number the library cannot take is ignored.
  EXPECT_FALSE(SetText("phy_position_x", "3", self));
  Set("phy_position_x", NAN, self);
  EXPECT_FLOAT_EQ(body->GetPosition().x, 1.0f);
  // In a room without a world there is no body at all.
  Command_RoomGoto(1);
  Frames(1);
  ASSERT_EQ(Room_GetCurrentIndex(), 1);
  self = First(0);
  EXPECT_EQ(self->PhysicsBody(), nullptr);
  EXPECT_FALSE(Read("phy_mass", self, -1, &out));
  EXPECT_FALSE(Set("phy_speed_x", 1, self));
  EXPECT_FALSE(Read("phy_collision_points", self, -1, &out));
  EXPECT_EQ(out.value.real, -99);
}

}  // namespace

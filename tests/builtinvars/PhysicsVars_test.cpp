// The physics variables over a stand-in body: unit conversions with the world scale and the room speed,
// degrees, flags, derived values, the contact points, and the refusals without a body or a world.
#include <cmath>

#include "BuiltInVarsTestSupport.h"

namespace {

using builtinvarstest::BuiltInVarTest;
using frametest::At;
using frametest::Obj;
using frametest::Room;

// The stand-in body of the test: the physics object pointer names this record.
SPhysicsBodyState gBody;
struct Contact {
  int32_t index;
  float x, y, nx, ny;
};
std::vector<Contact> gContacts;

CPhysicsObject* fakeObject() { return reinterpret_cast<CPhysicsObject*>(&gBody); }

const SPhysicsBodySource kSource = {
    [](const CPhysicsObject* object) -> SPhysicsBodyState* {
      return object == fakeObject() ? &gBody : nullptr;
    },
    [](CPhysicsWorld*, CInstance*) { return static_cast<int32_t>(gContacts.size()); },
    [](CPhysicsWorld*, CInstance*, int32_t index, bool normal, float* x, float* y) {
      for (const Contact& c : gContacts) {
        if (c.index != index) continue;
        *x = normal ? c.nx : c.x;
        *y = normal ? c.ny : c.y;
        return true;
      }
      return false;
    },
};

class PhysicsVarTest : public BuiltInVarTest {
 protected:
  // Room 0 has a physics world of scale 0.1 (metres per pixel) and speed 30, room 1 none; one instance
  // of object 0 in each. The instance of the current room carries the stand-in body.
  void SetUp() override {
    BuiltInVarTest::SetUp();
    gBody = SPhysicsBodyState{};
    gContacts.clear();
    PhysicsBody_SetSource(&kSource);
    game.objects.push_back(Obj("ball", {}));
    RoomDesc world = Room("world", {At(0, 10, 20)});
    world.usesPhysics = true;
    world.pixelsToMetres = 0.1f;
    game.rooms.push_back(world);
    game.rooms.push_back(Room("flat", {At(0, 1, 1)}));
    ASSERT_TRUE(Start());
    self = First(0);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(Room_GetCurrent()->physicsWorld, nullptr);
    self->physicsBody = fakeObject();
  }
  void TearDown() override {
    if (self) self->physicsBody = nullptr;
    BuiltInVarTest::TearDown();
  }

  CInstance* self = nullptr;
};

TEST_F(PhysicsVarTest, PositionsAndVelocitiesConvertWithTheScaleAndTheRoomSpeed) {
  gBody.y = 4.0f;
  EXPECT_TRUE(Set("phy_position_x", 100, self));
  EXPECT_FLOAT_EQ(gBody.x, 10.0f);
  EXPECT_EQ(gBody.y, 4.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_position_x", self)), 100.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_position_y", self)), 40.0f);
  gBody.linearVelocityX = 3.0f;
  gBody.linearVelocityY = -4.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_speed_x", self)), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_linear_velocity_y", self)), -40.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_speed", self)), 5.0f / 3.0f);
  // Pixels per step back to metres per second; the other component is kept.
  EXPECT_TRUE(Set("phy_speed_y", 2, self));
  EXPECT_FLOAT_EQ(gBody.linearVelocityY, 6.0f);
  EXPECT_EQ(gBody.linearVelocityX, 3.0f);
  EXPECT_TRUE(Set("phy_linear_velocity_x", -50, self));
  EXPECT_FLOAT_EQ(gBody.linearVelocityX, -5.0f);
  gBody.worldCentreX = 1.5f;
  gBody.previousY = 0.25f;
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_com_x", self)), 15.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_position_yprevious", self)), 2.5f);
}

TEST_F(PhysicsVarTest, AnglesAreDegreesAndFlagsTakeValuesAboveOneHalf) {
  gBody.angle = 3.1415927f / 2.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_rotation", self)), 90.0f);
  EXPECT_TRUE(Set("phy_rotation", 180, self));
  EXPECT_FLOAT_EQ(gBody.angle, 3.1415927f);
  gBody.type = PHYSICS_BODY_DYNAMIC;
  EXPECT_TRUE(Set("phy_angular_velocity", 360, self));
  EXPECT_FLOAT_EQ(static_cast<float>(Get("phy_angular_velocity", self)), 360.0f);
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  const Case cases[] = {{"phy_bullet", 0.5, 0},         {"phy_bullet", 0.51, 1},  {"phy_fixed_rotation", 1, 1},
                        {"phy_fixed_rotation", -3, 0},  {"phy_active", 0.2, 0},   {"phy_active", 0.7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value, self));
    EXPECT_EQ(Get(c.name, self), c.reads);
  }
  EXPECT_TRUE(Set("phy_linear_damping", 0.25, self));
  EXPECT_EQ(Get("phy_linear_damping", self), 0.25);
}

TEST_F(PhysicsVarTest, DerivedValuesOfTheBody) {
  gBody.mass = 2.0f;
  gBody.inertia = 1.0f;
  gBody.localCentreX = 3.0f;
  gBody.localCentreY = 4.0f;
  gBody.type = PHYSICS_BODY_KINEMATIC;
  gBody.awake = false;
  EXPECT_EQ(Get("phy_mass", self), 2);
  EXPECT_EQ(Get("phy_inertia", self), 51);
  EXPECT_EQ(Get("phy_kinematic", self), 1);
  EXPECT_EQ(Get("phy_dynamic", self), 0);
  EXPECT_EQ(Get("phy_sleeping", self), 1);
}

TEST_F(PhysicsVarTest, ContactPointsNeedOnlyTheWorldAndPassTheIndexOn) {
  self->physicsBody = nullptr;
  gContacts = {{0, 1, 2, 0, -1}, {1, 5, 6, 1, 0}};
  EXPECT_EQ(Get("phy_collision_points", self), 2);
  EXPECT_EQ(Get("phy_collision_x", self, 1), 5);
  EXPECT_EQ(Get("phy_col_normal_y", self, 0), -1);
  SValue out{};
  Value_SetReal(&out, -99);
  EXPECT_FALSE(Read("phy_collision_y", self, 2, &out));
  EXPECT_EQ(out.value.real, -99);
}

TEST_F(PhysicsVarTest, WithoutABodyOrAWorldNothingIsReadOrWritten) {
  self->physicsBody = nullptr;
  SValue out{};
  Value_SetReal(&out, -99);
  EXPECT_FALSE(Read("phy_mass", self, -1, &out));
  EXPECT_EQ(out.value.real, -99) << "the out value stays unwritten";
  EXPECT_FALSE(Set("phy_rotation", 10, self));
  EXPECT_FALSE(Read("phy_mass", nullptr, -1, &out));
  self->physicsBody = fakeObject();
  // A string is refused before it reaches the body.
  EXPECT_FALSE(SetText("phy_position_x", "3", self));
  EXPECT_EQ(gBody.x, 0.0f);
  // In a room without a world the scaled variables fail; the body's own values still read.
  self->physicsBody = nullptr;
  Command_RoomGoto(1);
  Frames(1);
  ASSERT_EQ(Room_GetCurrentIndex(), 1);
  self = First(0);
  self->physicsBody = fakeObject();
  gBody.mass = 4.0f;
  EXPECT_EQ(Get("phy_mass", self), 4);
  EXPECT_FALSE(Read("phy_position_x", self, -1, &out));
  EXPECT_FALSE(Set("phy_speed_x", 1, self));
  EXPECT_FALSE(Read("phy_collision_points", self, -1, &out));
  EXPECT_EQ(out.value.real, -99);
}

}  // namespace

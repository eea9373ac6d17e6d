// The physics built-ins: templates and binding, body types, forces and impulses, each joint kind's
// constraint, joint values, the life of joints and bodies, debug drawing, and the messages for bad
// input (none of which may reach an assertion of the library).
#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using frametest::At;
using physicstest::kBall;
using physicstest::kGhost;
using physicstest::kGround;
using physicstest::PhysicsTest;

// Calls the physics built-ins by name and checks their effect on the Box2D bodies and in the
// values other built-ins report. A test starts a world, makes fixture templates, binds them to
// instances, which gives these their bodies, then joins or pushes the bodies and advances with
// Frames. Positions and sizes go in as pixels and come out of Box2D as metres at 0.1 metres per
// pixel, so 100 pixels are 10 m. Errors do not stop a test: they are collected until TakeError
// returns and clears them.
double distance(float ax, float ay, float bx, float by) { return std::hypot(double(ax) - bx, double(ay) - by); }

TEST_F(PhysicsTest, TemplatesBindAsStaticKinematicOrDynamicBodies) {
  // No gravity, so the bodies stay where they are put.
  ASSERT_TRUE(StartWorld({}, 0.0f));
  int32_t first = static_cast<int32_t>(Call("physics_fixture_create", {}));
  Call("physics_fixture_delete", {double(first)});
  int32_t still = Template(10, 10, 0);
  EXPECT_GT(still, first) << "a deleted id is not handed out again";
  int32_t moving = Template(10, 10, 0.5);
  // Density 0 would make this body static like the first one; the kinematic flag set on the
  // template before the bind decides otherwise.
  int32_t driven = Template(10, 10, 0);
  Call("physics_fixture_set_kinematic", {double(driven)});
  CInstance* a = Body(kGhost, 0, 0, still);
  CInstance* b = Body(kGhost, 50, 0, moving);
  CInstance* c = Body(kGhost, 100, 0, driven);
  EXPECT_EQ(a->PhysicsBody()->body->GetType(), b2_staticBody);
  EXPECT_EQ(b->PhysicsBody()->body->GetType(), b2_dynamicBody);
  EXPECT_EQ(c->PhysicsBody()->body->GetType(), b2_kinematicBody);
  // A second bind adds a fixture at index 1 and keeps the body's type; removing a missing index fails.
  EXPECT_EQ(Call("physics_fixture_bind", {double(moving), double(a->id)}), 1);
  // The template just bound has density 0.5, which made a dynamic body of b, but here the body
  // already existed and its type came from the first bind.
  EXPECT_EQ(a->PhysicsBody()->body->GetType(), b2_staticBody);
  EXPECT_EQ(Call("physics_remove_fixture", {double(a->id), 5}), 0);
  // Removing index 1 leaves each of the three bodies with one fixture at index 0, which the answer
  // of the bind to all below relies on.
  EXPECT_EQ(Call("physics_remove_fixture", {double(a->id), 1}), 1);
  // Target -3 binds every instance of the room and answers the last bind's index.
  int32_t circle = Template(4, 0, 1);
  EXPECT_EQ(Call("physics_fixture_bind", {double(circle), -3}), 1);
  // Index 1 on b is the circle of density 1, which shows that the bind reached this instance too;
  // index 0 is still its box.
  EXPECT_EQ(Call("physics_get_density", {1}, b), 1);
  // No friction was set on the template, so this is its starting value. It is compared with a
  // float literal because 0.2 as a double differs from the stored float.
  EXPECT_EQ(Call("physics_get_friction", {0}, b), 0.2f);
}

TEST_F(PhysicsTest, ABindOffsetTurnsWithTheInstance) {
  ASSERT_TRUE(StartWorld({}, 0.0f));
  CInstance* i = Command_InstanceCreate(100, 100, kGhost);
  // The angle has to be set before the bind, which places the body from the instance's position
  // and angle at that moment.
  i->SetImageAngle(90);
  int32_t box = Template(4, 4, 1);
  EXPECT_EQ(Call("physics_fixture_bind_ext", {double(box), double(i->id), 16, 0}), 0);
  b2Body* body = i->PhysicsBody()->body;
  EXPECT_NEAR(body->GetPosition().x, 10.0, 1e-5);
  // The body lies at the instance minus the turned offset. 16 pixels are 1.6 m; turned by -90
  // degrees with y downwards, (1.6, 0) becomes (0, -1.6), and 10 + 1.6 = 11.6.
  EXPECT_NEAR(body->GetPosition().y, 11.6, 1e-5);
  EXPECT_NEAR(body->GetAngle(), -kPhysicsPi / 2, 1e-6);
  Frames(1);
  // After a step the instance gets its position from the body, with the offset added back: 11.6 -
  // 1.6 = 10 m, or 100 pixels. Without that it would jump by 16 pixels.
  EXPECT_NEAR(i->x, 100.0, 1e-3);
  EXPECT_NEAR(i->y, 100.0, 1e-3);
}

TEST_F(PhysicsTest, ForcesImpulsesAndTorqueChangeVelocitiesByTheMass) {
  ASSERT_TRUE(StartWorld({}, 0.0f));
  CInstance* i = Body(kGhost, 100, 100, Template(10, 10, 2));  // a 2 m square of density 2
  b2Body* body = i->PhysicsBody()->body;
  float mass = body->GetMass();
  // Half sizes of 10 pixels make sides of 20 pixels or 2 m, so the mass is 4 square metres times
  // 2.
  EXPECT_NEAR(mass, 8.0f, 1e-5);
  // The point is in pixels but the impulse is not scaled: 0.08 / 8 gives 0.01 m/s. It acts at
  // once, so no frame is needed before the check.
  Call("physics_apply_impulse", {100, 100, 0.08, 0}, i);
  EXPECT_NEAR(body->GetLinearVelocity().x, 0.08 / mass, 1e-5);
  body->SetLinearVelocity(b2Vec2(0, 0));
  // A force through the centre for one step of 1/30 s.
  Call("physics_apply_force", {100, 100, 0, 2.4}, i);
  Frames(1);
  // 2.4 / 8 / 30 = 0.01 m/s. The force acts through the centre of mass, so the body must not start
  // to spin.
  EXPECT_NEAR(body->GetLinearVelocity().y, 2.4 / mass / 30, 1e-4);
  EXPECT_NEAR(body->GetAngularVelocity(), 0.0, 1e-6);
  Call("physics_apply_torque", {1}, i);
  Frames(1);
  // The inertia of the square is 8 * (4 + 4) / 12 = 5.33, so one step of torque 1 gives about
  // 0.00625 radians per second.
  EXPECT_NEAR(body->GetAngularVelocity(), 1.0 / body->GetInertia() / 30, 1e-3);
  // The force was cleared after the step: the velocity stays.
  float vy = body->GetLinearVelocity().y;
  Frames(1);
  EXPECT_NEAR(body->GetLinearVelocity().y, vy, 1e-5);
  // Overrides the mass of 8 that came from the shape and density. With the centre at the origin,
  // any positive inertia is large enough for the mass of 3.
  Call("physics_mass_properties", {3, 0, 0, 1}, i);
  EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
}

TEST_F(PhysicsTest, EachJointKindHoldsItsConstraint) {
  ASSERT_TRUE(StartWorld({}));
  int32_t anchor = Template(4, 4, 0);
  int32_t weight = Template(4, 4, 1);
  // The pin has density 0 and so is static: the three joints attached to it hold their bodies
  // against a fixed point while gravity pulls.
  CInstance* pin = Body(kGhost, 100, 100, anchor);
  CInstance* rod = Body(kGhost, 200, 100, weight);
  CInstance* hinge = Body(kGhost, 300, 100, weight);
  CInstance* slide = Body(kGhost, 400, 100, weight);
  CInstance* left = Body(kGhost, 500, 200, weight);
  CInstance* right = Body(kGhost, 600, 200, weight);
  int32_t distanceId = static_cast<int32_t>(
      Call("physics_joint_distance_create", {double(pin->id), double(rod->id), 100, 100, 200, 100, 0}));
  int32_t revoluteId = static_cast<int32_t>(
      Call("physics_joint_revolute_create", {double(pin->id), double(hinge->id), 250, 100, -30, 30, 0, 0, 0, 0, 0}));
  // The axis (0, 1) points down the screen and the limits are 50 pixels either way, so gravity
  // drives the body to the upper one.
  int32_t prismaticId = static_cast<int32_t>(Call(
      "physics_joint_prismatic_create", {double(pin->id), double(slide->id), 400, 100, 0, 1, -50, 50, 1, 0, 0, 0, 0}));
  int32_t pulleyId = static_cast<int32_t>(Call("physics_joint_pulley_create",
                                               {double(left->id), double(right->id), 500, 100, 600, 100, 0, 0, 0, 0,
                                                1, 0, 0, 0}));
  ASSERT_GT(distanceId, 0);
  // Joint ids are handed out in sequence.
  EXPECT_EQ(revoluteId, distanceId + 1);
  ASSERT_GT(prismaticId, 0);
  ASSERT_GT(pulleyId, 0);
  auto value = [](int32_t joint, int kind) { return Call("physics_joint_get_value", {double(joint), double(kind)}); };
  // Taken before the first step, as the sum the pulley has to keep. With a ratio of 1, what one
  // side gains the other loses.
  double pulleyTotal = value(pulleyId, 15) + value(pulleyId, 16);
  // Both weights start at 0.8 m * 0.8 m * 1 = 0.64, which would balance; a mass of 2 on the right
  // makes that side sink.
  right->PhysicsBody()->SetMassProperties(2.0f, 0, 0, 1);
  Frames(60);
  // Distance: the anchors stay 10 m apart; revolute: both anchors meet; prismatic: no sideways motion,
  // stopped at the upper limit; pulley: the two sides add up as before.
  EXPECT_NEAR(distance(value(distanceId, 0), value(distanceId, 1), value(distanceId, 2), value(distanceId, 3)), 10.0,
              0.05);
  EXPECT_NEAR(value(distanceId, 15), 10.0, 1e-4);
  EXPECT_NEAR(distance(value(revoluteId, 0), value(revoluteId, 1), value(revoluteId, 2), value(revoluteId, 3)), 0.0,
              0.05);
  EXPECT_NEAR(slide->x, 400.0, 0.1);
  // The limit of 50 pixels reads back as 5 m: the joint's translation is in metres.
  EXPECT_NEAR(value(prismaticId, 11), 5.0, 0.05);
  EXPECT_NEAR(value(pulleyId, 15) + value(pulleyId, 16), pulleyTotal, 0.05);
  EXPECT_GT(right->y, 200.0f) << "the heavier side goes down";
  // Joint values by kind: degrees for the revolute limits, 0 where a kind does not apply.
  EXPECT_EQ(value(distanceId, 8), 0);
  // Kind 19 is the lower limit and 20 the upper. Setting one must leave the other at its 30
  // degrees.
  Call("physics_joint_set_value", {double(revoluteId), 19, -45});
  EXPECT_NEAR(value(revoluteId, 19), -45.0, 1e-4);
  EXPECT_NEAR(value(revoluteId, 20), 30.0, 1e-4);
  Call("physics_joint_set_value", {double(distanceId), 18, 4});
  EXPECT_EQ(value(distanceId, 18), 4);
}

TEST_F(PhysicsTest, GearJointsNeedRevoluteOrPrismaticJointsAndGoWithThem) {
  ASSERT_TRUE(StartWorld({}, 0.0f));
  int32_t anchor = Template(4, 4, 0);
  int32_t wheel = Template(8, 0, 1);
  CInstance* ground = Body(kGhost, 0, 0, anchor);
  CInstance* a = Body(kGhost, 100, 100, wheel);
  CInstance* b = Body(kGhost, 200, 100, wheel);
  // Both wheels turn on the same static body, and each joint sits at its wheel's centre, so the
  // wheels can spin but not move away.
  double ga = Call("physics_joint_revolute_create", {double(ground->id), double(a->id), 100, 100, 0, 0, 0, 0, 0, 0, 0});
  double gb = Call("physics_joint_revolute_create", {double(ground->id), double(b->id), 200, 100, 0, 0, 0, 0, 0, 0, 0});
  double rod = Call("physics_joint_distance_create", {double(a->id), double(b->id), 100, 100, 200, 100, 0});
  // A distance joint has no angle or translation for a gear to couple, so the call is refused with
  // -1 and no gear is made.
  EXPECT_EQ(Call("physics_joint_gear_create", {double(a->id), double(b->id), ga, rod, 1}), -1);
  Call("physics_joint_delete", {rod});
  double gear = Call("physics_joint_gear_create", {double(a->id), double(b->id), ga, gb, 2});
  ASSERT_GT(gear, 0);
  a->PhysicsBody()->SetAngularVelocity(90);
  Frames(10);
  // The gear keeps angle a plus 2 times angle b constant, so b turns the other way at half the
  // speed of a.
  EXPECT_NEAR(b->PhysicsBody()->body->GetAngularVelocity(), -a->PhysicsBody()->body->GetAngularVelocity() / 2, 1e-3);
  // Deleting one of its joints takes the gear along, so it never points at a freed joint.
  Call("physics_joint_delete", {ga});
  EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(gear)), nullptr);
  Frames(2);
  // Destroying an instance with a body removes its joints from the table.
  Command_InstanceDestroy(b);
  Frames(1);
  EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(gb)), nullptr);
  // An id whose joint is gone must be answered with a report, not by following a stale pointer.
  Call("physics_joint_get_value", {gb, 0});
  EXPECT_NE(TakeError().find("A joint does not exist"), std::string::npos);
}

TEST_F(PhysicsTest, BodiesAndJointsGoWithTheRoomAndTheOverlapTestSeesThem) {
  RoomDesc other = frametest::Room("plain", {});
  // Added before StartWorld adds its own room, so the game begins without physics and the ball is
  // not there until the change of room.
  game.rooms.push_back(other);
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}, 0.0f));
  Command_RoomGoto(1);  // the physics room is index 1 after "plain"
  Frames(1);
  CInstance* ball = First(kBall);
  ASSERT_NE(ball, nullptr);
  CInstance* box = Body(kGhost, 100, 130, Template(10, 10, 0));
  // The test places the ball at the given position instead of its own. At y 125 its radius of 8
  // reaches 133, past the box's top at 120; at y 100 it ends at 108 and misses.
  EXPECT_EQ(Call("physics_test_overlap", {100, 125, 0, double(box->id)}, ball), 1);
  EXPECT_EQ(Call("physics_test_overlap", {100, 100, 0, double(box->id)}, ball), 0);
  int32_t joint = static_cast<int32_t>(
      Call("physics_joint_distance_create", {double(ball->id), double(box->id), 100, 100, 100, 130, 0}));
  ASSERT_GT(joint, 0);
  Command_RoomRestart();
  Frames(1);
  // A restart is enough to drop the joint: its bodies belong to the world that the room took with
  // it.
  EXPECT_EQ(PhysicsJoint_Find(joint), nullptr);
  Command_RoomGoto(0);
  Frames(1);
  // The plain room has no physics, so no world may be left current after the change.
  EXPECT_EQ(Physics_CurrentWorld(), nullptr);
}

TEST_F(PhysicsTest, DebugDrawingRunsOverEveryShapeAndJoint) {
  ASSERT_TRUE(StartWorld({At(kBall, 100, 100)}));
  CInstance* ground = Body(kGround, 100, 200, Template(100, 10, 0));
  // Adds an edge to the ground's box, so that with the ball's circle all three kinds of shape are
  // drawn.
  int32_t edge = static_cast<int32_t>(Call("physics_fixture_create", {}));
  Call("physics_fixture_set_edge_shape", {double(edge), 0, 0, 50, 0});
  Call("physics_fixture_bind", {double(edge), double(ground->id)});
  CInstance* ball = First(kBall);
  Call("physics_joint_revolute_create", {double(ground->id), double(ball->id), 100, 100, 0, 0, 0, 0, 0, 0, 0});
  Call("physics_joint_pulley_create",
       {double(ground->id), double(ball->id), 0, 0, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  Frames(2);
  // Sets the seven lowest flags, 127 in all. The test looks for reported errors, not at the
  // picture.
  Call("physics_world_draw_debug", {1 + 2 + 4 + 8 + 16 + 32 + 64});
  Call("physics_draw_debug", {}, ball);
  Call("physics_draw_debug", {}, ground);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(PhysicsTest, BadInputIsReportedAndNeverReachesTheLibrary) {
  ASSERT_TRUE(StartWorld({}));
  CInstance* a = Body(kGhost, 100, 100, Template(10, 10, 1));
  CInstance* plain = Command_InstanceCreate(300, 300, kGhost);
  // This template is given no shape, and the refused shape calls in the table must leave it so: a
  // later row binds it and expects the report of missing shape data.
  int32_t t = static_cast<int32_t>(Call("physics_fixture_create", {}));
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<double> args;
    CInstance* self;
    const char* message;
    double result;
  };
  // The rows run in order on the same template and bodies, so each refused call must also leave no
  // trace. In the inertia row, a mass of 1 with its centre 50 away needs far more than 0.001.
  const Case cases[] = {
      {"physics_fixture_set_density", {999, 1}, nullptr, "The physics fixture does not exist", 0},
      {"physics_fixture_set_circle_shape", {double(t), nan}, nullptr, "physics_fixture_set_circle_shape: The argument is not valid", 0},
      {"physics_fixture_set_circle_shape", {double(t), -5}, nullptr, "physics_fixture_set_circle_shape: The argument is not valid", 0},
      {"physics_fixture_set_box_shape", {double(t), 0, 5}, nullptr, "physics_fixture_set_box_shape: The argument is not valid", 0},
      {"physics_fixture_set_edge_shape", {double(t), 1, 1, 1, 1}, nullptr, "physics_fixture_set_edge_shape: The argument is not valid", 0},
      {"physics_fixture_set_density", {double(t), -1}, nullptr, "physics_fixture_set_density: The argument is not valid", 0},
      {"physics_fixture_set_linear_damping", {double(t), INFINITY}, nullptr, "physics_fixture_set_linear_damping: The argument is not valid", 0},
      {"physics_fixture_bind", {double(t), double(a->id)}, nullptr, "No fixture shape data present for ghost\n", -1},
      {"physics_fixture_bind", {double(t), 123456}, nullptr, "  is not valid.", -1},
      {"physics_world_update_speed", {1e9}, nullptr, "physics_world_update_speed: The argument is not valid", 0},
      {"physics_world_update_iterations", {1e9}, nullptr, "physics_world_update_iterations: The argument is not valid", 0},
      {"physics_world_gravity", {nan, 0}, nullptr, "physics_world_gravity: The argument is not valid", 0},
      {"physics_world_create", {0}, nullptr, "physics_world_create: The argument is not valid", 0},
      {"physics_apply_torque", {1}, plain, "The instance does not have an associated physics representation", 0},
      {"physics_get_friction", {0}, plain, "The instance does not have an associated physics representation", -1},
      {"physics_set_density", {0, -2}, a, "", 0},
      {"physics_mass_properties", {1, 50, 0, 0.001}, a, "physics_mass_properties: The inertia must exceed mass times the squared centre distance", 0},
      {"physics_mass_properties", {nan, 0, 0, 1}, a, "physics_mass_properties: The mass data is not valid", 0},
      {"physics_joint_revolute_create", {double(a->id), double(a->id), 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, "physics_joint_revolute_create: A joint cannot join a body to itself", -1},
      {"physics_joint_revolute_create", {double(a->id), double(plain->id), 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, "physics_joint_revolute_create: An instance does not have an associated physics representation", -1},
      {"physics_joint_distance_create", {double(a->id), 777777, 0, 0, 0, 0, 0}, nullptr, "Unable to find instance: 777777", -1},
      {"physics_joint_gear_create", {double(a->id), -1, 998, 999, 1}, nullptr, "", -1},
      {"physics_joint_delete", {12345}, nullptr, "", 0},
      {"physics_joint_set_value", {12345, 0, 0}, nullptr, "A joint does not exist", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Call(c.name, c.args, c.self), c.result);
    std::string shown = TakeError();
    // Looks for the text anywhere in the report, which may hold more around it. Taking the report
    // clears it, so each row sees its own.
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
  }
  // The row that set density -2 on this body must have left the template's 1 in place.
  EXPECT_FLOAT_EQ(a->PhysicsBody()->body->GetFixtureList()->GetDensity(), 1.0f);
  // Polygons: the points must turn clockwise on screen; too few or collinear points bind nothing.
  int32_t poly = static_cast<int32_t>(Call("physics_fixture_create", {}));
  Call("physics_fixture_set_polygon_shape", {double(poly)});
  // With y downwards, going right and then down is clockwise on screen, the accepted order.
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) Call("physics_fixture_add_point", {double(poly), double(x), double(y)});
  EXPECT_EQ(TakeError(), "");
  // Choosing the polygon shape again starts a new list of points. The next three go right and then
  // up, which is anticlockwise; the turn can first be seen at the third point.
  Call("physics_fixture_set_polygon_shape", {double(poly)});
  Call("physics_fixture_add_point", {double(poly), 0, 10});
  Call("physics_fixture_add_point", {double(poly), 10, 10});
  Call("physics_fixture_add_point", {double(poly), 10, 0});
  EXPECT_NE(TakeError().find("The fixture must be a polygon shape"), std::string::npos);
  Call("physics_fixture_set_polygon_shape", {double(poly)});
  for (int k = 0; k < 3; ++k) Call("physics_fixture_add_point", {double(poly), double(k), double(k)});
  // Drops whatever the points on one line reported, as what counts here is that the bind fails and
  // leaves the instance without a body.
  TakeError();
  EXPECT_EQ(Call("physics_fixture_bind", {double(poly), double(plain->id)}), -1);
  EXPECT_EQ(plain->PhysicsBody(), nullptr);
  Call("physics_fixture_set_polygon_shape", {double(poly)});
  Call("physics_fixture_add_point", {double(poly), 0, 0});
  // The list was started afresh and holds one point, too few for a polygon, so the bind answers -1
  // and its message names the object.
  EXPECT_EQ(Call("physics_fixture_bind", {double(poly), double(plain->id)}), -1);
  EXPECT_NE(TakeError().find("Too few vertices in polygon shape fixture for ghost"), std::string::npos);
}

}  // namespace

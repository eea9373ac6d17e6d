// Shared fixture of the physics tests: the frame tests' game with four objects and a room with a physics
// world, built-in calls by name, and the run-time error reports collected instead of shown.
//
// Objects: 0 "ball" (a dynamic circle of radius 8 pixels from its own shape, no damping; collision
// event with "ground" runs code 1), 1 "ground" (collision event with "ball" runs code 2), 2 "ghost" (no
// collision events), 3 "sensor" (collision event with "ball" runs code 3). Only the ball has a body of
// its own; the others get theirs from the fixture built-ins.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BuiltInCaller.h"
#include "engine/code/Code_Error.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Services.h"
#include "app/frame/FrameTestSupport.h"

namespace physicstest {

inline constexpr int32_t kBall = 0, kGround = 1, kGhost = 2, kSensor = 3;

class PhysicsTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Error_FreeState();
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
    ObjectDesc ball = frametest::Obj("ball", {frametest::On(ev_collision, kGround, 1)});
    ball.sprite = 0;
    ball.physics.uses = true;
    ball.physics.shape = 0;
    ball.physics.points = {{8, 8}, {8, 0}};
    ball.physics.linearDamping = 0;
    ball.physics.angularDamping = 0;
    game.objects.push_back(ball);
    game.objects.push_back(frametest::Obj("ground", {frametest::On(ev_collision, kBall, 2)}));
    game.objects.push_back(frametest::Obj("ghost", {}));
    game.objects.push_back(frametest::Obj("sensor", {frametest::On(ev_collision, kBall, 3)}));
  }
  void TearDown() override {
    FrameTest::TearDown();
    Physics_Shutdown();
    Error_SetDialogHandler(nullptr);
    builtintest::ResetErrors();
  }

  // Starts the game in one room with a physics world of scale 0.1 metres per pixel.
  bool StartWorld(std::vector<InstanceDesc> instances, float gravityY = 10.0f, int32_t speed = 30) {
    RoomDesc room = frametest::Room("world", std::move(instances));
    room.usesPhysics = true;
    room.pixelsToMetres = 0.1f;
    room.gravityX = 0.0f;
    room.gravityY = gravityY;
    room.speed = speed;
    game.rooms.push_back(room);
    return Start();
  }

  static CPhysicsWorld* World() { return Physics_CurrentWorld(); }

  // Calls a built-in by name; its real result.
  static double Call(const char* name, std::vector<double> args, CInstance* self = nullptr, CInstance* other = nullptr) {
    int32_t index = builtintest::IndexOf(name);
    EXPECT_GE(index, 0) << name;
    if (index >= 0) {
      EXPECT_EQ(Code_Function_Get(index)->argc, static_cast<int32_t>(args.size())) << name;
    }
    builtintest::Call call(name, builtintest::RealArgs(args), self, other);
    return call.kind() == KIND_REAL ? call.value().value.real : -999999.0;
  }

  // The last reported run-time error ("" when none), cleared for the next report.
  static std::string TakeError() { return builtintest::TakeError(); }

  // A template of the shape: a box of the half sizes in pixels, or a circle when halfHeight is 0.
  static int32_t Template(float halfWidth, float halfHeight, float density) {
    int32_t id = static_cast<int32_t>(Call("physics_fixture_create", {}));
    if (halfHeight > 0)
      Call("physics_fixture_set_box_shape", {double(id), halfWidth, halfHeight});
    else
      Call("physics_fixture_set_circle_shape", {double(id), halfWidth});
    Call("physics_fixture_set_density", {double(id), density});
    return id;
  }

  // Creates an instance of the object and binds a template to it; the instance.
  static CInstance* Body(int32_t object, float x, float y, int32_t fixture) {
    CInstance* i = Command_InstanceCreate(x, y, object);
    EXPECT_GE(Call("physics_fixture_bind", {double(fixture), double(i->id)}), 0);
    return i;
  }

  // How many recorded calls ran the code.
  static int Count(int code) {
    return static_cast<int>(std::count_if(frametest::gCalls.begin(), frametest::gCalls.end(),
                                          [code](const frametest::Call& c) { return c.code == code; }));
  }
};

}  // namespace physicstest

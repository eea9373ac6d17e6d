// The fixture an instance of a physics object describes for the room's physics world.
#pragma once
#include <cstdint>

// Fixture shape kinds of an object.
inline constexpr int32_t PHYSICS_SHAPE_CIRCLE = 0;
inline constexpr int32_t PHYSICS_SHAPE_BOX = 1;
inline constexpr int32_t PHYSICS_SHAPE_POLYGON = 2;
// A polygon fixture holds at most this many points.
inline constexpr int32_t PHYSICS_MAX_POLYGON_POINTS = 8;

// A fixture as an instance describes it: a circle radius or polygon points (in metres), and the
// properties taken from the object.
struct SPhysicsFixtureDesc {
  int32_t shape = PHYSICS_SHAPE_CIRCLE;
  float radius = 0.0f;
  int32_t pointCount = 0;
  float pointX[PHYSICS_MAX_POLYGON_POINTS] = {};
  float pointY[PHYSICS_MAX_POLYGON_POINTS] = {};
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool sensor = false;
  int32_t group = 0;
  float density = 0.0f;
  float restitution = 0.0f;
  float friction = 0.0f;
  bool awake = true;
  bool kinematic = false;
};

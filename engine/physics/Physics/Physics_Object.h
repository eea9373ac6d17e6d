// What instances ask of the physics subsystem: a room world's scale, building and binding a fixture to
// an instance, and destroying an instance's body.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CPhysicsObject;
class CPhysicsFixture;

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

// The world's pixels-to-metres factor (metres per pixel).
float PhysicsWorld_GetScale(const CPhysicsWorld* world);
// Creates a fixture from the description and binds it to the instance at the offset, creating the
// body (and the instance's physics object, stored in the instance, when it has none); the physics
// object, or null when nothing could be bound.
CPhysicsObject* PhysicsWorld_BindFixture(CPhysicsWorld* world, const SPhysicsFixtureDesc& fixture,
                                         CInstance* instance, float offsetX, float offsetY);
// Destroys the physics object's body in its own world (its joints first) and frees the object.
void PhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object);
// Deletes the joints on the body, destroys it in the world it belongs to and frees the object.
void PhysicsObject_Destroy(CPhysicsObject* object);

// What the physics variables ask of an instance's physics object and of the room's physics world: the
// body's state (Box2D units: metres, radians, seconds), the setters that move, turn, push and flag the
// body, and the contact points of the collision being handled.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;

// Box2D body types.
inline constexpr int32_t PHYSICS_BODY_STATIC = 0;
inline constexpr int32_t PHYSICS_BODY_KINEMATIC = 1;
inline constexpr int32_t PHYSICS_BODY_DYNAMIC = 2;

struct SPhysicsBodyState {
  float x = 0.0f, y = 0.0f;  // position of the body origin, metres
  float angle = 0.0f;        // radians
  float linearVelocityX = 0.0f, linearVelocityY = 0.0f;  // metres per second
  float angularVelocity = 0.0f;                          // radians per second
  float mass = 0.0f;
  float inertia = 0.0f;  // about the centre of mass
  float localCentreX = 0.0f, localCentreY = 0.0f;
  float worldCentreX = 0.0f, worldCentreY = 0.0f;
  float linearDamping = 0.0f, angularDamping = 0.0f;
  float previousX = 0.0f, previousY = 0.0f;  // position before the world's last step
  int32_t type = PHYSICS_BODY_STATIC;
  bool awake = true;
  bool bullet = false;
  bool fixedRotation = false;
  bool active = true;
};

// Copies the body's state; false when the object has no body.
bool PhysicsObject_GetState(const CPhysicsObject* object, SPhysicsBodyState* out);
// Moves the body (metres), keeps its angle, wakes it.
void PhysicsObject_SetPosition(CPhysicsObject* object, float x, float y);
// Sets the body's angle from degrees, keeps its position, wakes it.
void PhysicsObject_SetRotation(CPhysicsObject* object, float degrees);
// Sets the velocity (metres per second); a non-zero velocity on a static body makes it kinematic; wakes it.
void PhysicsObject_SetLinearVelocity(CPhysicsObject* object, float x, float y);
// Sets the angular velocity of a non-static body from degrees per second; wakes it.
void PhysicsObject_SetAngularVelocity(CPhysicsObject* object, float degreesPerSecond);
void PhysicsObject_SetLinearDamping(CPhysicsObject* object, float damping);
void PhysicsObject_SetAngularDamping(CPhysicsObject* object, float damping);
void PhysicsObject_SetBullet(CPhysicsObject* object, bool bullet);
// Sets the flag, then computes the body's mass data again.
void PhysicsObject_SetFixedRotation(CPhysicsObject* object, bool fixed);
// Activates or deactivates the body in its world.
void PhysicsObject_SetActive(CPhysicsObject* object, bool active);

// The contact points of the collision being handled when the instance takes part in it, else 0.
int32_t PhysicsWorld_GetCollisionPointCount(CPhysicsWorld* world, CInstance* instance);
// The world point (divided by the scale) of a contact point, or the normal of the manifold holding it;
// false when the instance is not in the contact or there is no such point.
bool PhysicsWorld_GetCollisionPoint(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y);
bool PhysicsWorld_GetCollisionNormal(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y);

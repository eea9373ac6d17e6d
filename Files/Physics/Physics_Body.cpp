// Placeholder of the physics body services until the physics subsystem exists: every call works on the
// state record of the body source in place, or answers "no body" without one.
#include "Files/Physics/Physics_Body.h"

namespace {

constexpr float kPi = 3.1415927f;

// One source serves the whole program; with its callbacks empty, the functions below find no body,
// no contact and no point.
SPhysicsBodySource gSource{};

// Asks the callback anew on each call, so no body pointer is kept here between calls. Null means a
// null object, no callback or no body, and the setters then do nothing.
SPhysicsBodyState* bodyOf(const CPhysicsObject* object) {
  return object && gSource.body ? gSource.body(object) : nullptr;
}

}  // namespace

// The struct is copied, so the caller's own need not outlive the call. Null uninstalls the source
// by resetting its callbacks.
void PhysicsBody_SetSource(const SPhysicsBodySource* source) { gSource = source ? *source : SPhysicsBodySource{}; }

bool PhysicsObject_GetState(const CPhysicsObject* object, SPhysicsBodyState* out) {
  SPhysicsBodyState* body = bodyOf(object);
  // On false, out is left unwritten.
  if (!body || !out) return false;
  *out = *body;
  return true;
}

void PhysicsObject_SetPosition(CPhysicsObject* object, float x, float y) {
  if (SPhysicsBodyState* body = bodyOf(object)) {
    body->x = x;
    body->y = y;
    body->awake = true;
  }
}

void PhysicsObject_SetRotation(CPhysicsObject* object, float degrees) {
  if (SPhysicsBodyState* body = bodyOf(object)) {
    // The record holds radians and the angle is not wrapped: 90 degrees becomes about 1.571 and
    // 450 becomes about 7.854.
    body->angle = degrees * kPi / 180.0f;
    body->awake = true;
  }
}

void PhysicsObject_SetLinearVelocity(CPhysicsObject* object, float x, float y) {
  if (SPhysicsBodyState* body = bodyOf(object)) {
    // A static body becomes kinematic as soon as it gets a non-zero velocity; (0, 0) leaves it
    // static. Nothing here turns it back when the velocity returns to zero.
    if (body->type == PHYSICS_BODY_STATIC && (x != 0.0f || y != 0.0f)) body->type = PHYSICS_BODY_KINEMATIC;
    body->linearVelocityX = x;
    body->linearVelocityY = y;
    body->awake = true;
  }
}

void PhysicsObject_SetAngularVelocity(CPhysicsObject* object, float degreesPerSecond) {
  SPhysicsBodyState* body = bodyOf(object);
  // Unlike the linear setter, this one does not change the type: a static body drops the spin and
  // is not woken. To give a static body both, set a non-zero linear velocity first.
  if (!body || body->type == PHYSICS_BODY_STATIC) return;
  body->angularVelocity = degreesPerSecond * kPi / 180.0f;
  body->awake = true;
}

// Damping and the flags below leave awake alone, unlike position, rotation and velocity.
void PhysicsObject_SetLinearDamping(CPhysicsObject* object, float damping) {
  if (SPhysicsBodyState* body = bodyOf(object)) body->linearDamping = damping;
}

void PhysicsObject_SetAngularDamping(CPhysicsObject* object, float damping) {
  if (SPhysicsBodyState* body = bodyOf(object)) body->angularDamping = damping;
}

void PhysicsObject_SetBullet(CPhysicsObject* object, bool bullet) {
  if (SPhysicsBodyState* body = bodyOf(object)) body->bullet = bullet;
}

void PhysicsObject_SetFixedRotation(CPhysicsObject* object, bool fixed) {
  if (SPhysicsBodyState* body = bodyOf(object)) body->fixedRotation = fixed;
}

void PhysicsObject_SetActive(CPhysicsObject* object, bool active) {
  if (SPhysicsBodyState* body = bodyOf(object)) body->active = active;
}

int32_t PhysicsWorld_GetCollisionPointCount(CPhysicsWorld* world, CInstance* instance) {
  return world && gSource.contactCount ? gSource.contactCount(world, instance) : 0;
}

bool PhysicsWorld_GetCollisionPoint(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
  // The same callback serves points and normals; the bool picks the normal. Without a world or a
  // callback x and y are not written.
  return world && gSource.contactPoint && gSource.contactPoint(world, instance, index, false, x, y);
}

bool PhysicsWorld_GetCollisionNormal(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
  return world && gSource.contactPoint && gSource.contactPoint(world, instance, index, true, x, y);
}

/*
 * Gives the fixture and body calls empty answers: binding yields null, destroying does nothing and
 * the scale is fixed at 0.1.
 */
#include "Files/Physics/Physics_Object.h"

float PhysicsWorld_GetScale(const CPhysicsWorld*) { return 0.1f; }

CPhysicsObject* PhysicsWorld_BindFixture(CPhysicsWorld*, const SPhysicsFixtureDesc&, CInstance*, float, float) {
  return nullptr;
}

void PhysicsWorld_DestroyBody(CPhysicsWorld*, CPhysicsObject*) {}

void PhysicsObject_Destroy(CPhysicsObject*) {}

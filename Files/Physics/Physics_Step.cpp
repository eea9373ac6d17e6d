/*
 * Accepts a step request and moves nothing, whatever the arguments.
 */
#include "Files/Physics/Physics_Step.h"

void PhysicsWorld_Step(CPhysicsWorld*, int32_t, bool) {}

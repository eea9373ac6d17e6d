// The frame's physics step: the current room's world is stepped in place of the plain motion step.
#pragma once
#include <cstdint>

class CPhysicsWorld;

// Steps the world at the room speed; anyPath tells whether some instance follows a path.
void PhysicsWorld_Step(CPhysicsWorld* world, int32_t roomSpeed, bool anyPath);

// What rooms ask of the physics subsystem: making a room's world, its gravity, copying it into a room
// built from a resource, and destroying it.
#pragma once
#include <cstdint>

class CPhysicsWorld;

// A new world with the pixels-to-metres scale (metres per pixel) and the update speed (the room speed).
CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int32_t updateSpeed);
// Sets the world's gravity; a non-zero gravity wakes every dynamic body.
void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y);
// A new world with the other's settings and gravity (null for null).
CPhysicsWorld* PhysicsWorld_CopyFrom(const CPhysicsWorld* other);
// Destroys the world (its bodies and joints first when it is the current room's); null does nothing.
void PhysicsWorld_Destroy(CPhysicsWorld* world);

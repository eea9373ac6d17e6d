// What instances ask of the physics subsystem: a room world's scale, building and binding a fixture to
// an instance, and destroying an instance's body.
#pragma once
#include <cstdint>

#include "engine/world/Object/Instance_PhysicsFixture.h"

class CInstance;
class CPhysicsWorld;
class CPhysicsObject;
class CPhysicsFixture;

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

/*
 * Keeps the settings of a physics world in a block from the tracked allocator. Creation sets scale
 * and speed, gravity is set separately, and a copy is made by doing both from another world's
 * values.
 */
#include "Files/Physics/Physics_World.h"

#include <new>

#include "Platform/MemoryManager.h"

// The world's settings; bodies come with the physics subsystem.
class CPhysicsWorld {
 public:
  float scale = 0.1f;
  int32_t speed = 30;
  float gravityX = 0.0f;
  float gravityY = 0.0f;
};

CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int32_t updateSpeed) {
  // Placement new runs the member initialisers over the raw block, so gravity is 0 until it is
  // set.
  auto* world = new (MEM_ALLOC(sizeof(CPhysicsWorld))) CPhysicsWorld{};
  world->scale = pixelsToMetres;
  world->speed = updateSpeed;
  return world;
}

void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y) {
  if (!world) return;
  world->gravityX = x;
  world->gravityY = y;
}

CPhysicsWorld* PhysicsWorld_CopyFrom(const CPhysicsWorld* other) {
  if (!other) return nullptr;
  CPhysicsWorld* world = PhysicsWorld_Create(other->scale, other->speed);
  PhysicsWorld_SetGravity(world, other->gravityX, other->gravityY);
  return world;
}

// The block is freed without a destructor call, which is enough only while the members are plain
// numbers.
void PhysicsWorld_Destroy(CPhysicsWorld* world) { MEM_FREE(world); }

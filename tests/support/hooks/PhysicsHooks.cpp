// The physics library's part of the hooks: the rooms' physics worlds and the instances' bodies.
#include "engine/physics/Physics_Object.h"
#include "engine/physics/Physics_World.h"
#include "support/TestHooks.h"

void TestHooks_physics(STestHooks* h) {
  TestHooks_audio(h);
  SWorldHooks& w = h->world;
  w.physicsCreate = PhysicsWorld_Create;
  w.physicsSetGravity = PhysicsWorld_SetGravity;
  w.physicsCopy = PhysicsWorld_CopyFrom;
  w.physicsDestroy = PhysicsWorld_Destroy;
  w.physicsScale = PhysicsWorld_GetScale;
  w.physicsBind = PhysicsWorld_BindFixture;
  w.physicsDestroyBody = PhysicsWorld_DestroyBody;
  w.physicsDestroyObject = PhysicsObject_Destroy;
  TestHooks_InstallRender(h);
}

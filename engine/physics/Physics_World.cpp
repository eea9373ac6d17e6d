// The physics world of a room: its life cycle, gravity, the game step with its sub-steps, placing the
// instances of bodies, the collision categories, and the removal of bodies.
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Step.h"
#include "engine/physics/Physics_World.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/Object_EventLists.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/Platform/MemoryManager.h"

// Runs the Box2D world of a room and keeps instances and bodies in step. Each Step moves path
// followers, records old positions, advances the solver in sub-steps, copies the bodies back to
// the instances and only then performs the collision events gathered in contacts. Bodies find
// their instance through Physics_BodyInstance, and scale (metres per pixel) converts between the
// two. Collision pairs become category bits and masks held in categories. Removal goes joints
// first, then fixture references, then the body, so nothing is left pointing at freed Box2D data.
void* CPhysicsWorld::operator new(size_t size) { return MEM_ALLOC(size); }
void CPhysicsWorld::operator delete(void* p) { MEM_FREE(p); }

// Gravity starts at 10 along positive y, which is down on screen.
CPhysicsWorld::CPhysicsWorld(float scale_, int32_t updateSpeed_) : updateSpeed(updateSpeed_), scale(scale_) {
  init(b2Vec2(0.0f, 10.0f));
}

// Copies settings and gravity only: bodies, joints and categories start empty, and the copy is not
// paused.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : updateSpeed(other.updateSpeed), iterations(other.iterations), scale(other.scale) {
  init(other.world->GetGravity());
}

void CPhysicsWorld::init(b2Vec2 gravity) {
  world = new b2World(gravity);
  world->SetAllowSleeping(true);
  // Forces must last through all sub-steps of one game step, so Step clears them itself at the
  // end.
  world->SetAutoClearForces(false);
  paused = false;
  currentContact = nullptr;
  listener = new CRunnerContactListener(this);
  world->SetContactListener(listener);
  filter = new CRunnerContactFilter();
  world->SetContactFilter(filter);
  // An owner of -1 marks a free slot.
  for (int32_t s = 0; s < kCategorySlots; ++s) categories[s] = {-1, 0, 0};
  debugRender = new CPhysicsDebugRender(this);
  world->SetDebugDraw(debugRender);
}

CPhysicsWorld::~CPhysicsWorld() {
  // Destroying bodies ends their contacts, which would call the listener, so it is detached before
  // it is deleted.
  world->SetContactListener(nullptr);
  delete listener;
  // Every body of this world goes with it, current room or not, so no instance keeps a body of a
  // freed world and no joint handle outlives its joint.
  DestroyAllBodies();
  DeleteAllJoints();
  PhysicsJoint_ForgetWorld(this);
  // The Box2D world still points at the filter and the debug renderer, so it goes before them.
  delete world;
  delete filter;
  delete debugRender;
}

void CPhysicsWorld::SetGravity(float x, float y) {
  if (!Physics_Magnitude(x) || !Physics_Magnitude(y)) return;
  world->SetGravity(b2Vec2(x, y));
  // Sleeping bodies do not feel a gravity change, so they are woken below; zero gravity gives them
  // no reason to move.
  if (x == 0.0f && y == 0.0f) return;
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

// Advances the world by one game step, 1 / roomSpeed seconds in total.
void CPhysicsWorld::Step(int32_t roomSpeed, bool someInstanceOnPath) {
  if (roomSpeed <= 0) return;
  if (someInstanceOnPath) syncInstancesToBodies();
  if (paused) return;
  rememberPositions();
  float u = static_cast<float>(updateSpeed);
  float dt = 1.0f / u;
  // The number of sub-steps, possibly fractional. With update speed 60 and room speed 24 it is
  // 2.5: two steps of 1/60 and one of half that, together 1/24 second.
  float c = u / static_cast<float>(roomSpeed);
  while (c > 0.0f) {
    world->Step(c > 1.0f ? dt : c * dt, iterations, iterations);
    c -= 1.0f;
  }
  world->ClearForces();
  updateInstances();
  // Events run after the solver, when the world is no longer locked and scripts may change bodies.
  dispatchCollisionEvents();
}

void CPhysicsWorld::syncInstancesToBodies() {
  CRoom* room = Room_GetCurrent();
  for (CInstance* i = room ? room->activeFirst : nullptr; i;) {
    // Saved first because the event below may take the instance out of the list.
    CInstance* next = i->next;
    if (i->path_index >= 0) {
      if (i->UpdatePath()) World_PerformEvent(i, i, ev_other, ev_end_of_path);
      // Fetched after the event, which may have changed or removed the body. Dynamic bodies are
      // left to the solver.
      CPhysicsObject* o = i->PhysicsBody();
      if (o && o->world == this && o->body->GetType() != b2_dynamicBody)
        o->SetPosition(i->x * scale, i->y * scale);
    }
    i = next;
  }
}

void CPhysicsWorld::rememberPositions() {
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_BodyInstance(b);
    if (!i || !i->PhysicsBody()) continue;
    i->PhysicsBody()->previousX = b->GetPosition().x;
    i->PhysicsBody()->previousY = b->GetPosition().y;
  }
}

// Writes each body's place back to its instance in pixels: with scale 0.1, a body at x = 5 metres
// gives 50 plus the offset.
void CPhysicsWorld::updateInstances() {
  float inverse = 1.0f / scale;
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_BodyInstance(b);
    if (!i || !i->PhysicsBody()) continue;
    float a = b->GetAngle();
    float ox = i->PhysicsBody()->offsetX, oy = i->PhysicsBody()->offsetY;
    // The offset turns with the body, so the instance keeps its place relative to it.
    Physics_RotateOffset(a, &ox, &oy);
    i->x = b->GetPosition().x * inverse + ox;
    i->y = b->GetPosition().y * inverse + oy;
    // Body angles grow clockwise on screen and image angles the other way, hence the minus sign.
    i->SetImageAngle(-a * 180.0f / kPhysicsPi);
    i->MarkBoxDirty();
  }
}

void CPhysicsWorld::dispatchCollisionEvents() {
  PhysicsContact record;
  while (contacts.Pop(&record)) {
    // Earlier events may have removed a fixture or body of a queued contact; such records are
    // skipped.
    if (!record.fixtureA || !record.fixtureB) continue;
    CInstance* a = Physics_BodyInstance(record.fixtureA->GetBody());
    CInstance* b = Physics_BodyInstance(record.fixtureB->GetBody());
    if (!a || !b) continue;
    contacts.SetCurrent(record);
    currentContact = contacts.Current();
    // Both instances get the event, each with the other as partner, while currentContact is set
    // for scripts to query.
    World_PerformEvent(a, b, ev_collision, b->object_index);
    World_PerformEvent(b, a, ev_collision, a->object_index);
    currentContact = nullptr;
    contacts.ClearCurrent();
  }
}

namespace {

// The partners of an object in the collision pair list, in list order, -1 sides skipped.
int32_t partnerCount(int32_t object) {
  int32_t count = 0, n = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  for (int32_t k = 0; pairs && k < count; ++k) {
    const SCollisionPair& p = pairs[k];
    // An object paired with itself counts once. For object 3, the pairs (3, 5), (7, 3) and (3, -1)
    // give 2.
    if (p.indexA == object && p.indexB != -1) ++n;
    else if (p.indexB == object && p.indexA != -1) ++n;
  }
  return n;
}

}  // namespace

// Returns the category slot for the object, or -1 when it has no collision partners or no slot is
// free.
int32_t CPhysicsWorld::SetupObjectCategory(int32_t objectIndex) {
  int32_t count = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  int32_t partners = partnerCount(objectIndex);
  if (partners == 0) return -1;
  int32_t slot = AssignCategory(ResolveCategoryObject(objectIndex, partners));
  if (slot < 0) return -1;
  for (int32_t k = 0; k < count; ++k) {
    int32_t partner = pairs[k].indexA == objectIndex   ? pairs[k].indexB
                      : pairs[k].indexB == objectIndex ? pairs[k].indexA
                                                       : -1;
    if (partner == -1) continue;
    for (int32_t s = 0; s < kCategorySlots; ++s) {
      if (categories[s].owner != partner) continue;
      // Masks are widened on both sides because Box2D needs each fixture to accept the other.
      // Slots 0 and 1 have bits 1 and 2, so slot 0 gains 2 and slot 1 gains 1. A partner without a
      // slot yet is linked when its own turn comes.
      categories[slot].mask |= categories[s].bits;
      categories[s].mask |= categories[slot].bits;
    }
  }
  return slot;
}

// Climbs to the highest ancestor reached while each parent has the same partner count n, so that
// relatives share one of the few slots.
int32_t CPhysicsWorld::ResolveCategoryObject(int32_t objectIndex, int32_t n) {
  int32_t current = objectIndex;
  // The walk is bounded by the object count: the loader refuses a parent cycle.
  for (int32_t guard = 0; guard <= Object_Count(); ++guard) {
    CObject* o = Object_Get(current);
    if (!o || o->parent < 0) return current;
    if (!Object_Get(o->parent)) return current;
    if (partnerCount(o->parent) != n) return current;
    current = o->parent;
  }
  return current;
}

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
  for (int32_t s = 0; s < kCategorySlots; ++s)
    if (categories[s].owner == objectIndex) return s;
  for (int32_t s = 0; s < kCategorySlots; ++s) {
    if (categories[s].owner != -1) continue;
    // Each slot owns one bit, so slot 3 gets 8; the empty mask accepts nothing until pairs are
    // linked.
    categories[s] = {objectIndex, 1u << s, 0};
    return s;
  }
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer,
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                "collision overheads where possible.",
                Object_GetName(objectIndex));
  Physics_Report(buffer);
  return -1;
}

// Masks can grow as further objects are set up, so this writes the current ones to every fixture
// of bodies with a slot.
void CPhysicsWorld::ApplyCollisionFilters() {
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_BodyInstance(b);
    if (!i || !i->PhysicsBody() || i->PhysicsBody()->categorySlot < 0) continue;
    const SCollisionCategory& c = categories[i->PhysicsBody()->categorySlot];
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      PhysicsFilter_Set(f, c.bits, c.mask, f->GetFilterData().groupIndex);
  }
}

void CPhysicsWorld::DestroyAllBodies() {
  for (b2Body* b = world->GetBodyList(); b;) {
    b2Body* next = b->GetNext();
    CInstance* i = Physics_BodyInstance(b);
    if (i && i->PhysicsBody() && i->PhysicsBody()->body == b) {
      CPhysicsObject* o = i->PhysicsBody();
      // The instance lets go of the object before it is deleted.
      i->SetPhysicsBody(nullptr);
      o->Destroy();
      delete o;
      // Destroying a body may destroy joints but never another body: the walk goes on from next.
    }
    b = next;
  }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
  if (!object || !object->body) return;
  b2Body* body = object->body;
  for (b2JointEdge* e = body->GetJointList(); e;) {
    b2JointEdge* next = e->next;
    if (CPhysicsJoint* h = PhysicsJoint_FindByB2Joint(e->joint)) {
      PhysicsJoint_Delete(this, h->id);
      // The saved next edge may have been freed as well, so the walk restarts from the list's
      // head.
      next = body->GetJointList();  // a gear joint may have gone with it: start again
    }
    e = next;
  }
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
  // Cuts the link to the instance before Box2D takes the body apart. Joints without a handle go
  // with the body.
  body->GetUserData().pointer = 0;
  if (Physics_Unlocked(this)) world->DestroyBody(body);
  object->body = nullptr;
}

// Restarts from the head after each handled deletion, as the saved joint may be gone; joints
// without a handle are passed over.
void CPhysicsWorld::DeleteAllJoints() {
  for (b2Joint* j = world->GetJointList(); j;) {
    b2Joint* next = j->GetNext();
    if (CPhysicsJoint* h = PhysicsJoint_FindByB2Joint(j)) {
      PhysicsJoint_Delete(this, h->id);
      next = world->GetJointList();  // gear joints over it went too
    }
    j = next;
  }
}

bool CPhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(this, id); }

// The entry points rooms, instances and the frame use.

CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int32_t updateSpeed) {
  return new CPhysicsWorld(pixelsToMetres, updateSpeed);
}

void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y) {
  if (world) world->SetGravity(x, y);
}

CPhysicsWorld* PhysicsWorld_CopyFrom(const CPhysicsWorld* other) {
  return other ? new CPhysicsWorld(*other) : nullptr;
}

void PhysicsWorld_Destroy(CPhysicsWorld* world) { delete world; }

void PhysicsWorld_Step(CPhysicsWorld* world, int32_t roomSpeed, bool anyPath) {
  if (world) world->Step(roomSpeed, anyPath);
}

// Gives 0 without a world, so a caller must not divide by the result untested.
float PhysicsWorld_GetScale(const CPhysicsWorld* world) { return world ? world->scale : 0.0f; }

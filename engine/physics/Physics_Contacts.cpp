// Contacts of a world: the growable record stack, the listener that fills it, the contact queries of a
// collision event, and the debug drawing of the whole world.
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/world/Object/Instance.h"
#include "engine/physics/Physics_Body.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Turns the contacts Box2D reports during a step into records, one per fixture pair, and answers
// queries about the record that currentContact points to. The listener picks which callbacks count
// and hands the contact to the world; Push merges repeated reports of a pair, and Pop returns
// records newest first. Forget must run before a fixture dies, since records keep raw fixture
// pointers. The queries number the points of all manifolds in a record as one run. Points and
// debug shapes are divided by the world's scale to get from metres back to pixels.
constexpr int32_t kContactGrowth = 10;

// The pair matches in either order, so (A, B) and (B, A) share a record. A record with a side
// cleared by Forget no longer matches a live pair.
bool sameFixtures(const PhysicsContact& r, const b2Fixture* a, const b2Fixture* b) {
  return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
}

}  // namespace

// The two arrays run in parallel: index k is the same manifold in local and in world form. Once
// the record is full, further manifolds are dropped with a warning and the earlier ones stay.
void PhysicsContact::AddManifold(const b2Manifold& manifold, const b2WorldManifold& world) {
  if (manifoldCount >= kMaxContactManifolds) {
    if (DebugConsole) DebugConsole->Output("WARNING: Too many manifolds in collision\n");
    return;
  }
  manifolds[manifoldCount] = manifold;
  worldManifolds[manifoldCount] = world;
  ++manifoldCount;
}

// The array is raw memory and no record constructor runs, so entries from m_count upward hold
// nothing usable until Push fills them.
PhysicsContactStack::PhysicsContactStack()
    : m_records(static_cast<PhysicsContact*>(MEM_ALLOC(sizeof(PhysicsContact) * kContactGrowth))),
      m_count(0),
      m_capacity(kContactGrowth) {}

PhysicsContactStack::~PhysicsContactStack() { MEM_FREE(m_records); }

// The manifold is copied, not referenced, because Box2D owns it and rewrites it on later steps.
// World points are worked out here, while the bodies still have the transforms of this contact.
void PhysicsContactStack::Push(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  b2WorldManifold world;
  world.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                   b->GetBody()->GetTransform(), b->GetShape()->m_radius);
  for (int32_t i = 0; i < m_count; ++i) {
    if (!sameFixtures(m_records[i], a, b)) continue;
    m_records[i].AddManifold(*contact->GetManifold(), world);
    return;
  }
  // Growth is by a fixed step: with 10 records held, the eleventh push allocates 20. The bytes are
  // copied as they are, so a record must not own memory or point into itself, and a reference to a
  // record does not survive a Push.
  if (m_count == m_capacity) {
    auto* grown = static_cast<PhysicsContact*>(MEM_ALLOC(sizeof(PhysicsContact) * (m_capacity + kContactGrowth)));
    std::memcpy(static_cast<void*>(grown), m_records, sizeof(PhysicsContact) * m_count);
    MEM_FREE(m_records);
    m_records = grown;
    m_capacity += kContactGrowth;
  }
  PhysicsContact& r = m_records[m_count++];
  // The slot may be raw memory or a popped record, so the count restarts at 1; manifolds beyond
  // the count are leftovers.
  r.manifoldCount = 1;
  r.fixtureA = a;
  r.fixtureB = b;
  r.manifolds[0] = *contact->GetManifold();
  r.worldManifolds[0] = world;
}

// The record is copied out before its slot can be reused, so a later Push cannot change what the
// caller holds. On an empty stack the output is left untouched.
bool PhysicsContactStack::Pop(PhysicsContact* out) {
  if (m_count == 0) return false;
  *out = m_records[--m_count];
  return true;
}

// Records stay in place with the fixture's side set to null, so Pop can return a record with one
// or both sides missing and its readers must test for that.
void PhysicsContactStack::Forget(const b2Fixture* fixture) {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_records[i].fixtureA == fixture) m_records[i].fixtureA = nullptr;
    if (m_records[i].fixtureB == fixture) m_records[i].fixtureB = nullptr;
  }
  // The current record is kept apart from the array, so the loop above does not reach it.
  if (m_current.fixtureA == fixture) m_current.fixtureA = nullptr;
  if (m_current.fixtureB == fixture) m_current.fixtureB = nullptr;
}

// Box2D does not solve sensor contacts, so PostSolve is not called for them and this is their one
// chance to be recorded. Solid contacts are left to PostSolve, which keeps their points from being
// counted twice.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->AddContact(contact);
}

// Continuous collision can solve a pair again within one step, so the same fixtures may arrive
// here more than once.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_world->AddContact(contact); }

// Either side may have been cleared by Forget, so each is tested before its body is read.
bool CPhysicsWorld::contactHas(const CInstance* instance) const {
  const PhysicsContact* c = currentContact;
  if (!c || !instance) return false;
  return (c->fixtureA && Physics_BodyInstance(c->fixtureA->GetBody()) == instance) ||
         (c->fixtureB && Physics_BodyInstance(c->fixtureB->GetBody()) == instance);
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
  if (!contactHas(instance)) return 0;
  int32_t total = 0;
  for (int32_t k = 0; k < currentContact->manifoldCount; ++k) total += currentContact->manifolds[k].pointCount;
  return total;
}

// Maps an index over the whole record to a manifold and a point in it. With manifolds of 2 and 1
// points, index 2 passes the first (total 2) and stops at the second (total 3) with point 0.
const b2WorldManifold* CPhysicsWorld::manifoldOfPoint(const CInstance* instance, int32_t index, int32_t* point) const {
  if (!contactHas(instance) || index < 0) return nullptr;
  int32_t before = 0;
  for (int32_t k = 0; k < currentContact->manifoldCount; ++k) {
    int32_t total = before + currentContact->manifolds[k].pointCount;
    if (total > index) {
      *point = index - before;
      return &currentContact->worldManifolds[k];
    }
    before = total;
  }
  return nullptr;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const {
  int32_t point = 0;
  const b2WorldManifold* m = manifoldOfPoint(instance, index, &point);
  if (!m) return false;
  // The scale is metres per pixel: at 0.1, a point at 5 metres comes out as 50 pixels.
  float inverse = 1.0f / scale;
  *x = m->points[point].x * inverse;
  *y = m->points[point].y * inverse;
  return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const {
  int32_t point = 0;
  const b2WorldManifold* m = manifoldOfPoint(instance, index, &point);
  // A normal is a direction of unit length, so it is not scaled. Points of the same manifold share
  // it.
  if (!m) return false;
  *x = m->normal.x;
  *y = m->normal.y;
  return true;
}

int32_t PhysicsWorld_GetCollisionPointCount(CPhysicsWorld* world, CInstance* instance) {
  return world ? world->GetCollisionPointCount(instance) : 0;
}

bool PhysicsWorld_GetCollisionPoint(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
  return world && world->GetCollisionPoint(instance, index, x, y);
}

bool PhysicsWorld_GetCollisionNormal(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
  return world && world->GetCollisionNormal(instance, index, x, y);
}

// Debug drawing of the whole world.

namespace {

// Red goes in the lowest byte, then green, then blue: (0.5, 0, 0.25) gives 0x400080.
uint32_t colourOf(const b2Color& c) {
  auto part = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 256.0f)) & 0xFFu; };
  return part(c.r) | part(c.g) << 8 | part(c.b) << 16;
}

}  // namespace

float CPhysicsDebugRender::factor() const { return 1.0f / m_world->scale; }

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  GR_Draw_SetColour(colourOf(colour));
  float k = factor();
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    // The modulo closes the outline: with 4 vertices, the last edge joins vertex 3 to vertex 0.
    const b2Vec2& b = v[(i + 1) % count];
    GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  GR_Draw_SetColour(colourOf(colour));
  float k = factor();
  // Draws a fan around vertex 0, which works because Box2D polygons are convex; 4 vertices give
  // triangles 0-1-2 and 0-2-3.
  for (int32 i = 2; i < count; ++i)
    GR_Draw_Triangle(v[0].x * k, v[0].y * k, v[i - 1].x * k, v[i - 1].y * k, v[i].x * k, v[i].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
  GR_Draw_SetColour(colourOf(colour));
  float k = factor();
  GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour) {
  GR_Draw_SetColour(colourOf(colour));
  float k = factor();
  GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  GR_Draw_SetColour(colourOf(colour));
  float k = factor();
  GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  // Axis length in metres, scaled to pixels like the rest.
  constexpr float kAxis = 0.4f;
  float k = factor();
  b2Vec2 p = xf.p;
  b2Vec2 x = p + kAxis * xf.q.GetXAxis();
  b2Vec2 y = p + kAxis * xf.q.GetYAxis();
  // In the byte order of colourOf this is full red, for the x axis; the y axis below is full blue.
  GR_Draw_SetColour(255);
  GR_Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
  GR_Draw_SetColour(16711680);
  GR_Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void CPhysicsWorld::DrawDebug(int32_t flags) {
  // Box2D orders its draw bits differently, so each is mapped by hand: 5 draws shapes and centres
  // of mass.
  uint32 bits = 0;
  if (flags & 1) bits |= b2Draw::e_shapeBit;
  if (flags & 2) bits |= b2Draw::e_jointBit;
  if (flags & 4) bits |= b2Draw::e_centerOfMassBit;
  if (flags & 8) bits |= b2Draw::e_aabbBit;
  if (flags & 64) bits |= b2Draw::e_pairBit;
  debugRender->SetFlags(bits);
  world->DebugDraw();
  debugRender->SetFlags(0);
}

// The physics object of an instance: its body's fixtures by index, the setters and forces the variables
// and built-ins use, the overlap test, the per-body debug drawing and the body's removal.
#include <cmath>

#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/world/Object/Instance.h"
#include "engine/physics/Physics_Body.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Object.h"
#include "engine/core/Platform/MemoryManager.h"

// Wraps one Box2D body for an instance and keeps the index numbers by which its fixtures are
// reached. Numeric setters and forces check their input first, so a refused value is not passed to
// the body, and changes Box2D forbids during a step also need Physics_Unlocked. Removing a
// fixture, changing a density or switching fixed rotation is tried out with Physics_MassSafe
// before the body is touched. The PhysicsObject_ functions at the end accept a null object.
// Destroy gives up the body through the world, after which the object is an empty shell to be
// deleted.
void* CPhysicsObject::operator new(size_t size) { return MEM_ALLOC(size); }
void CPhysicsObject::operator delete(void* p) { MEM_FREE(p); }

// The previous position starts at the body's current one, so a read before the first step shows no
// movement.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world_, b2Body* body_, int32_t slot, float ox, float oy)
    : world(world_),
      body(body_),
      offsetX(ox),
      offsetY(oy),
      previousX(body_->GetPosition().x),
      previousY(body_->GetPosition().y),
      categorySlot(slot) {}

// Only the index table is emptied: the fixtures themselves belong to the Box2D body.
CPhysicsObject::~CPhysicsObject() { fixtures.Clear(HASH_KEEP_VALUE); }

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  // RemoveFixture does not lower the counter, so the index of a removed fixture is not handed out
  // again.
  int32_t index = fixtureCounter++;
  fixtures.Insert(index, fixture);
  return index;
}

// The body test matters because fixture pointers die with the body; once it is gone, every index
// reads as missing.
b2Fixture* CPhysicsObject::GetFixture(int32_t index) const { return body ? fixtures.Find(index) : nullptr; }

// Returns false and changes nothing when the index is unknown, the world is locked or the
// remaining fixtures would give an unacceptable mass.
bool CPhysicsObject::RemoveFixture(int32_t index) {
  b2Fixture* f = GetFixture(index);
  if (!f || !Physics_Unlocked(world)) return false;
  SMassChange change;
  change.removed = f;
  if (!Physics_MassSafe(body, change)) {
    Physics_Report("Removing the fixture would give the body a mass or rotational inertia out of range");
    return false;
  }
  // The world must drop its references while the pointer is still valid, since DestroyFixture
  // frees the fixture; the table entry goes last.
  world->ForgetFixture(f);
  body->DestroyFixture(f);
  fixtures.Delete(index, HASH_KEEP_VALUE);
  return true;
}

// A missing fixture reads as 0, which a caller cannot tell from a real friction of 0; density and
// restitution do the same.
double CPhysicsObject::GetFriction(int32_t index) const {
  b2Fixture* f = GetFixture(index);
  return f ? f->GetFriction() : 0.0;
}

double CPhysicsObject::GetDensity(int32_t index) const {
  b2Fixture* f = GetFixture(index);
  return f ? f->GetDensity() : 0.0;
}

double CPhysicsObject::GetRestitution(int32_t index) const {
  b2Fixture* f = GetFixture(index);
  return f ? f->GetRestitution() : 0.0;
}

// Negative, non-finite or oversized values are ignored silently. Box2D contacts that already exist
// keep their mixed friction; the new value counts for contacts made later.
void CPhysicsObject::SetFriction(int32_t index, float value) {
  b2Fixture* f = GetFixture(index);
  if (f && Physics_Magnitude(value) && value >= 0.0f) f->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t index, float value) {
  b2Fixture* f = GetFixture(index);
  if (f && Physics_Magnitude(value) && value >= 0.0f) f->SetRestitution(value);
}

void CPhysicsObject::SetDensity(int32_t index, float value) {
  b2Fixture* f = GetFixture(index);
  if (!f) return;
  // The library asserts this itself; a value it would abort on is refused here instead.
  if (!Physics_Magnitude(value) || value < 0.0f) {
    Physics_Assert("b2IsValid(density) && density >= 0.0f");
    return;
  }
  // Describes the density as if it were already set, so the resulting mass can be judged before
  // the fixture changes.
  SMassChange change;
  change.changed = f;
  change.changedDensity = value;
  if (!Physics_MassSafe(body, change) || !Physics_Unlocked(world)) {
    Physics_Report("The density would give the body a mass or rotational inertia out of range");
    return;
  }
  f->SetDensity(value);
  // Box2D does not update the mass when a density changes, so it is recomputed here. This also
  // replaces any mass given earlier through SetMassProperties.
  body->ResetMassData();
}

// Takes metres and keeps the current angle. The move is a jump, not a motion: the velocity stays
// as it was.
void CPhysicsObject::SetPosition(float x, float y) {
  if (!body || !Physics_Coordinate(x) || !Physics_Coordinate(y) || !Physics_Unlocked(world)) return;
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  // SetTransform does not wake a sleeping body, which would otherwise hang at its new place until
  // something touched it.
  body->SetAwake(true);
}

// The sign is kept as given, while CPhysicsWorld::updateInstances negates the body angle: 30
// degrees here gives a body angle of about 0.524 radians and an image angle of -30 after the next
// step if the body does not turn.
void CPhysicsObject::SetRotation(float degrees) {
  float a = degrees * kPhysicsPi / 180.0f;
  if (!body || !Physics_Finite(a) || !Physics_Unlocked(world)) return;
  body->SetTransform(body->GetPosition(), a);
  body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  if (!body || !Physics_Magnitude(vx) || !Physics_Magnitude(vy) || !Physics_Unlocked(world)) return;
  // Box2D ignores velocities on static bodies, so a non-zero one turns the body kinematic; a zero
  // velocity leaves it static. The type change is why this setter needs an unlocked world.
  if (vx * vx + vy * vy > 0.0f && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  body->SetLinearVelocity(b2Vec2(vx, vy));
  body->SetAwake(true);
}

// Converts degrees per second to radians per second. Unlike the linear setter it leaves a static
// body static, and the spin is then not applied.
void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
  if (!body) return;
  float w = degreesPerSecond * kPhysicsPi / 180.0f;
  if (body->GetType() != b2_staticBody && Physics_Magnitude(w)) body->SetAngularVelocity(w);
  body->SetAwake(true);
}

// Point and force are in world axes, in metres and newtons. A force off the centre of mass also
// turns the body, and it adds up with others until the world clears forces at the end of its Step.
void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
  if (!body || !Physics_Coordinate(px) || !Physics_Coordinate(py) || !Physics_Magnitude(fx) || !Physics_Magnitude(fy))
    return;
  body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

// An impulse changes the velocity at once, so unlike a force it does not depend on the length of
// the step.
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
  if (!body || !Physics_Coordinate(px) || !Physics_Coordinate(py) || !Physics_Magnitude(ix) || !Physics_Magnitude(iy))
    return;
  body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// The point is rotated and shifted into the world, the force only rotated. For a body at (5, 5)
// turned by 90 degrees, local point (1, 0) becomes (5, 6) and force (1, 0) becomes (0, 1).
// ApplyForce then does the range checks on the converted values.
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
  if (!body) return;
  b2Vec2 p = body->GetWorldPoint(b2Vec2(lx, ly));
  b2Vec2 f = body->GetWorldVector(b2Vec2(fx, fy));
  ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
  if (!body) return;
  b2Vec2 p = body->GetWorldPoint(b2Vec2(lx, ly));
  b2Vec2 i = body->GetWorldVector(b2Vec2(ix, iy));
  ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
  if (body && Physics_Magnitude(torque)) body->ApplyTorque(torque, true);
}

// Overrides the mass computed from the fixtures. The centre is in body coordinates and the inertia
// is taken about the body's origin, not about the centre of mass.
void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
  if (!body || !Physics_Unlocked(world)) return;
  if (!Physics_Magnitude(mass) || !Physics_Coordinate(centreX) || !Physics_Coordinate(centreY) ||
      !Physics_Magnitude(inertia)) {
    Physics_Report("physics_mass_properties: The mass data is not valid");
    return;
  }
  b2MassData md;
  md.mass = mass;
  md.center.Set(centreX, centreY);
  md.I = inertia;
  // A mass of zero or less passes this test because Box2D replaces it with 1 kg on a dynamic body.
  if (mass > 0.0f && (mass < kMinMass || mass > kMaxMass)) {
    Physics_Report("physics_mass_properties: The mass is out of range");
    return;
  }
  // Box2D subtracts mass times squared centre distance from the inertia and needs a positive rest.
  // With mass 2 and centre (3, 0) that product is 18: inertia 20 leaves 2, while 18 leaves 0 and
  // is refused. The 1.0e-5 share keeps out rests that are mere rounding, and the negated
  // comparison also catches NaN.
  if (body->GetType() == b2_dynamicBody && inertia > 0.0f && !body->IsFixedRotation()) {
    float m = mass > 0.0f ? mass : 1.0f;
    double rest = static_cast<double>(inertia) - static_cast<double>(m) * b2Dot(md.center, md.center);
    if (!(rest > std::fabs(static_cast<double>(inertia)) * 1.0e-5) || rest < kMinInertia || rest > kMaxInertia) {
      Physics_Report("physics_mass_properties: The inertia must exceed mass times the squared centre distance");
      return;
    }
  }
  // Box2D applies this to dynamic bodies only. A later ResetMassData, as in SetDensity, puts the
  // fixtures' own values back.
  body->SetMassData(&md);
}

// Draws the body's fixtures as outlines and then its joints; factor turns metres into drawing
// units.
void CPhysicsObject::DrawDebug(float factor) {
  if (!body) return;
  const b2Transform& xf = body->GetTransform();
  b2Vec2 at = body->GetPosition();
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    if (s->GetType() == b2Shape::e_circle) {
      float r = s->m_radius;
      GR_Draw_Ellipse((at.x - r) * factor, (at.y - r) * factor, (at.x + r) * factor, (at.y + r) * factor, true);
      continue;
    }
    const b2Vec2* v = nullptr;
    int32_t n = 0;
    if (s->GetType() == b2Shape::e_polygon) {
      auto* p = static_cast<const b2PolygonShape*>(s);
      v = p->m_vertices;
      n = p->m_count;
    } else if (s->GetType() == b2Shape::e_edge) {
      // An edge keeps its two ends in separate members, so v stays null and the branch below reads
      // them. Other shape kinds leave n at 0 and draw nothing.
      n = 2;
    }
    b2Vec2 w[b2_maxPolygonVertices];
    if (n == 2) {
      auto* e = static_cast<const b2EdgeShape*>(s);
      w[0] = b2Mul(xf, e->m_vertex1);
      w[1] = b2Mul(xf, e->m_vertex2);
    } else {
      for (int32_t i = 0; i < n; ++i) w[i] = b2Mul(xf, v[i]);
    }
    for (int32_t i = 0; i < n; ++i) {
      const b2Vec2& a = w[i];
      // The remainder closes the outline: with four corners the last line runs from 3 back to 0.
      const b2Vec2& b = w[(i + 1) % n];
      GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
    }
  }
  for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
    const b2Joint* j = e->joint;
    b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
    switch (j->GetType()) {
      case e_revoluteJoint:
        // A revolute joint is a small cross of fixed size: an anchor at (1, 1) with factor 32
        // gives lines across (30, 30) to (34, 34).
        GR_Draw_Line(a.x * factor - 2, a.y * factor - 2, a.x * factor + 2, a.y * factor + 2);
        GR_Draw_Line(a.x * factor - 2, a.y * factor + 2, a.x * factor + 2, a.y * factor - 2);
        break;
      case e_prismaticJoint:
        GR_Draw_Line(a.x * factor, a.y * factor, at.x * factor, at.y * factor);
        break;
      case e_distanceJoint:
        GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
        break;
      case e_pulleyJoint: {
        auto* p = static_cast<const b2PulleyJoint*>(j);
        // Only this body's side of the pulley is drawn, plus the line between the ground anchors;
        // drawing the other body adds its rope.
        bool first = const_cast<b2Joint*>(j)->GetBodyA() == body;
        b2Vec2 anchor = first ? a : b;
        b2Vec2 ground = first ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
        GR_Draw_Line(anchor.x * factor, anchor.y * factor, ground.x * factor, ground.y * factor);
        b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
        GR_Draw_Line(ga.x * factor, ga.y * factor, gb.x * factor, gb.y * factor);
        break;
      }
      default:
        break;
    }
  }
}

// The world call comes first because it still needs the body pointer. Clearing the body again
// covers an object without a world, and a second call does nothing more.
void CPhysicsObject::Destroy() {
  if (world) world->DestroyBody(this);
  body = nullptr;
  fixtures.Clear(HASH_KEEP_VALUE);
}

// Asks what would happen if the first instance stood at the given place: only a temporary
// transform is used, and neither body moves. The other instance is tested where its body is now.
bool Physics_TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) {
  if (!instance || !other || !instance->PhysicsBody() || !other->PhysicsBody()) return false;
  const b2Body* a = instance->PhysicsBody()->body;
  const b2Body* b = other->PhysicsBody()->body;
  if (!a || !b || !Physics_Coordinate(x) || !Physics_Coordinate(y) || !Physics_Finite(angle)) return false;
  b2Transform xfA(b2Vec2(x, y), b2Rot(angle));
  const b2Transform& xfB = b->GetTransform();
  for (const b2Fixture* fa = a->GetFixtureList(); fa; fa = fa->GetNext())
    for (const b2Fixture* fb = b->GetFixtureList(); fb; fb = fb->GetNext())
      if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xfA, xfB)) return true;
  return false;
}

// What the instance and the variables use.

void PhysicsWorld_DestroyBody(CPhysicsWorld*, CPhysicsObject* object) { PhysicsObject_Destroy(object); }

// Does not clear an instance's pointer to the object; CPhysicsWorld::DestroyAllBodies does that
// itself before deleting.
void PhysicsObject_Destroy(CPhysicsObject* object) {
  if (!object) return;
  object->Destroy();
  delete object;
}

// Builds the whole state locally and copies it at the end, so out is untouched when false is
// returned.
bool PhysicsObject_GetState(const CPhysicsObject* object, SPhysicsBodyState* out) {
  if (!object || !object->body || !out) return false;
  const b2Body* b = object->body;
  SPhysicsBodyState s;
  s.x = b->GetPosition().x;
  s.y = b->GetPosition().y;
  s.angle = b->GetAngle();
  s.linearVelocityX = b->GetLinearVelocity().x;
  s.linearVelocityY = b->GetLinearVelocity().y;
  s.angularVelocity = b->GetAngularVelocity();
  s.mass = b->GetMass();
  s.localCentreX = b->GetLocalCenter().x;
  s.localCentreY = b->GetLocalCenter().y;
  // GetInertia is about the body's origin; taking off mass times squared centre distance gives the
  // inertia about the centre of mass. With 20, mass 2 and centre (3, 0) the result is 2.
  s.inertia = b->GetInertia() - s.mass * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
  s.worldCentreX = b->GetWorldCenter().x;
  s.worldCentreY = b->GetWorldCenter().y;
  s.linearDamping = b->GetLinearDamping();
  s.angularDamping = b->GetAngularDamping();
  s.previousX = object->previousX;
  s.previousY = object->previousY;
  s.type = b->GetType() == b2_dynamicBody     ? PHYSICS_BODY_DYNAMIC
           : b->GetType() == b2_kinematicBody ? PHYSICS_BODY_KINEMATIC
                                              : PHYSICS_BODY_STATIC;
  s.awake = b->IsAwake();
  s.bullet = b->IsBullet();
  s.fixedRotation = b->IsFixedRotation();
  s.active = b->IsEnabled();
  *out = s;
  return true;
}

void PhysicsObject_SetPosition(CPhysicsObject* object, float x, float y) {
  if (object) object->SetPosition(x, y);
}

void PhysicsObject_SetRotation(CPhysicsObject* object, float degrees) {
  if (object) object->SetRotation(degrees);
}

void PhysicsObject_SetLinearVelocity(CPhysicsObject* object, float x, float y) {
  if (object) object->SetLinearVelocity(x, y);
}

void PhysicsObject_SetAngularVelocity(CPhysicsObject* object, float degreesPerSecond) {
  if (object) object->SetAngularVelocity(degreesPerSecond);
}

void PhysicsObject_SetLinearDamping(CPhysicsObject* object, float damping) {
  if (object && object->body && Physics_Magnitude(damping) && damping >= 0.0f) object->body->SetLinearDamping(damping);
}

void PhysicsObject_SetAngularDamping(CPhysicsObject* object, float damping) {
  if (object && object->body && Physics_Magnitude(damping) && damping >= 0.0f) object->body->SetAngularDamping(damping);
}

void PhysicsObject_SetBullet(CPhysicsObject* object, bool bullet) {
  if (object && object->body) object->body->SetBullet(bullet);
}

// Fixed rotation takes the inertia out of play and freeing it brings it back, so the mass check
// runs on the wanted setting first.
void PhysicsObject_SetFixedRotation(CPhysicsObject* object, bool fixed) {
  if (!object || !object->body || !Physics_Unlocked(object->world)) return;
  SMassChange change;
  change.fixedRotation = fixed ? 1 : 0;
  if (!Physics_MassSafe(object->body, change)) {
    Physics_Report("Freeing the rotation would give the body a rotational inertia out of range");
    return;
  }
  object->body->SetFixedRotation(fixed);
  object->body->ResetMassData();
}

// Enabling or disabling adds or removes the body's collision proxies, which Box2D does not allow
// during a step.
void PhysicsObject_SetActive(CPhysicsObject* object, bool active) {
  if (object && object->body && Physics_Unlocked(object->world)) object->body->SetEnabled(active);
}

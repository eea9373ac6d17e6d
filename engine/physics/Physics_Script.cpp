// The physics built-ins' calls: each reaches the world, template, body or joint it is given.
#include "engine/physics/Physics_Script.h"

#include "engine/physics/Physics_Internal.h"
#include "engine/world/Object/Instance.h"

// Thin calls that let the built-ins work on worlds, fixture templates, bodies and joints through
// handles, without seeing the classes. World and template settings are mostly written straight
// into fields, while body and joint calls go on to methods that do the work and the checks. Apart
// from PhysicsObject_OfInstance, these functions use their handles without a null test, so a
// caller must look the handle up and test it first. Template settings matter when the template is
// bound, and body calls act on the live body.
void PhysicsWorld_SetScale(CPhysicsWorld* world, float pixelsToMetres) { world->scale = pixelsToMetres; }
// Read at the next Step, which divides by it, so it must be above zero. In a room of speed 30,
// going from 30 to 60 turns one step of 1/30 second into two of 1/60.
void PhysicsWorld_SetUpdateSpeed(CPhysicsWorld* world, int32_t updateSpeed) { world->updateSpeed = updateSpeed; }
// One number serves as both the velocity and the position iterations of the solver.
void PhysicsWorld_SetIterations(CPhysicsWorld* world, int32_t iterations) { world->iterations = iterations; }
// A paused world still lets instances follow their paths, because Step does that before it looks
// at this flag.
void PhysicsWorld_SetPaused(CPhysicsWorld* world, bool paused) { world->paused = paused; }
void PhysicsWorld_DrawDebug(CPhysicsWorld* world, int32_t flags) { world->DrawDebug(flags); }

// The offset is in pixels, unlike the metres used for shapes.
int32_t PhysicsWorld_BindTemplate(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                  float offsetY) {
  return world->BindFixture(fixture, instance, offsetX, offsetY);
}

int32_t PhysicsFixture_Id(const CPhysicsFixture* fixture) { return fixture->id; }
// There is no way back to false through this call; the template stays kinematic.
void PhysicsFixture_SetKinematic(CPhysicsFixture* fixture) { fixture->kinematic = true; }
void PhysicsFixture_SetAwake(CPhysicsFixture* fixture, bool awake) { fixture->awake = awake; }

// Stores the value as given, with no range check here. Damping lies beside def rather than in it
// because in Box2D it belongs to the body, not to the fixture.
void PhysicsFixture_SetFloat(CPhysicsFixture* fixture, PhysicsFixtureFloat setting, float value) {
  switch (setting) {
    case PhysicsFixtureFloat::Density: fixture->def.density = value; break;
    case PhysicsFixtureFloat::Restitution: fixture->def.restitution = value; break;
    case PhysicsFixtureFloat::Friction: fixture->def.friction = value; break;
    case PhysicsFixtureFloat::LinearDamping: fixture->linearDamping = value; break;
    case PhysicsFixtureFloat::AngularDamping: fixture->angularDamping = value; break;
  }
}

// In Box2D two fixtures sharing a positive group always collide and two sharing a negative one
// never do; otherwise category and mask decide. CPhysicsWorld::ApplyCollisionFilters keeps this
// group when it writes those two.
void PhysicsFixture_SetCollisionGroup(CPhysicsFixture* fixture, int16_t group) { fixture->def.filter.groupIndex = group; }
// A Box2D sensor reports overlaps but pushes nothing away.
void PhysicsFixture_SetSensor(CPhysicsFixture* fixture, bool sensor) { fixture->def.isSensor = sensor; }
bool PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius) { return fixture->SetCircleShape(radius); }
// Takes half sizes: a box 2 metres wide and 1 high is passed as 1 and 0.5.
bool PhysicsFixture_SetBoxShape(CPhysicsFixture* fixture, float halfWidth, float halfHeight) {
  return fixture->SetBoxShape(halfWidth, halfHeight);
}
// Must come before the AddPoint calls that supply the corners one by one.
void PhysicsFixture_BeginPolygon(CPhysicsFixture* fixture) { fixture->BeginPolygon(); }
bool PhysicsFixture_SetEdgeShape(CPhysicsFixture* fixture, float x1, float y1, float x2, float y2) {
  return fixture->SetEdgeShape(x1, y1, x2, y2);
}
bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y) { return fixture->AddPoint(x, y); }

// An object can outlive its body after Destroy, so the body is tested too. A non-null result is
// what the calls below expect.
CPhysicsObject* PhysicsObject_OfInstance(CInstance* instance) {
  return instance && instance->PhysicsBody() && instance->PhysicsBody()->body ? instance->PhysicsBody() : nullptr;
}

// Compares the Box2D bodies, not the wrappers. Both objects must be non-null.
bool PhysicsObject_SameBody(const CPhysicsObject* a, const CPhysicsObject* b) { return a->body == b->body; }

void PhysicsObject_ApplyForce(CPhysicsObject* object, float px, float py, float fx, float fy) {
  object->ApplyForce(px, py, fx, fy);
}
void PhysicsObject_ApplyImpulse(CPhysicsObject* object, float px, float py, float ix, float iy) {
  object->ApplyImpulse(px, py, ix, iy);
}
// Point and force are in the body's own axes and turn with it; the method converts them to world
// axes and then uses ApplyForce.
void PhysicsObject_ApplyLocalForce(CPhysicsObject* object, float lx, float ly, float fx, float fy) {
  object->ApplyLocalForce(lx, ly, fx, fy);
}
void PhysicsObject_ApplyLocalImpulse(CPhysicsObject* object, float lx, float ly, float ix, float iy) {
  object->ApplyLocalImpulse(lx, ly, ix, iy);
}
void PhysicsObject_ApplyTorque(CPhysicsObject* object, float torque) { object->ApplyTorque(torque); }
// The inertia is about the body's origin, so it must exceed mass times squared centre distance on
// a dynamic body that may rotate; refused data is reported and changes nothing.
void PhysicsObject_SetMassProperties(CPhysicsObject* object, float mass, float centreX, float centreY, float inertia) {
  object->SetMassProperties(mass, centreX, centreY, inertia);
}
void PhysicsObject_DrawDebug(CPhysicsObject* object, float factor) { object->DrawDebug(factor); }
// False covers both an unknown index and a removal refused because of the mass left behind.
bool PhysicsObject_RemoveFixture(CPhysicsObject* object, int32_t index) { return object->RemoveFixture(index); }
// Gives 0 for an unknown index, as the two getters after it do.
double PhysicsObject_GetFriction(const CPhysicsObject* object, int32_t index) { return object->GetFriction(index); }
double PhysicsObject_GetDensity(const CPhysicsObject* object, int32_t index) { return object->GetDensity(index); }
double PhysicsObject_GetRestitution(const CPhysicsObject* object, int32_t index) {
  return object->GetRestitution(index);
}
void PhysicsObject_SetFriction(CPhysicsObject* object, int32_t index, float value) { object->SetFriction(index, value); }
// Unlike friction and restitution, a new density also recomputes the body's mass.
void PhysicsObject_SetDensity(CPhysicsObject* object, int32_t index, float value) { object->SetDensity(index, value); }
void PhysicsObject_SetRestitution(CPhysicsObject* object, int32_t index, float value) {
  object->SetRestitution(index, value);
}

int32_t PhysicsWorld_CreateDistanceJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float ax, float ay,
                                         float bx, float by, bool collide) {
  return world->CreateDistanceJoint(a, b, ax, ay, bx, by, collide);
}

int32_t PhysicsWorld_CreateRevoluteJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                         float lower, float upper, bool enableLimit, float maxMotorTorque,
                                         float motorSpeed, bool enableMotor, bool collide) {
  return world->CreateRevoluteJoint(a, b, x, y, lower, upper, enableLimit, maxMotorTorque, motorSpeed, enableMotor,
                                    collide);
}

int32_t PhysicsWorld_CreatePrismaticJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                          float axisX, float axisY, float lower, float upper, bool enableLimit,
                                          float maxMotorForce, float motorSpeed, bool enableMotor, bool collide) {
  return world->CreatePrismaticJoint(a, b, x, y, axisX, axisY, lower, upper, enableLimit, maxMotorForce, motorSpeed,
                                     enableMotor, collide);
}

int32_t PhysicsWorld_CreatePulleyJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float gax, float gay,
                                       float gbx, float gby, float lax, float lay, float lbx, float lby, float ratio,
                                       float maxLengthA, float maxLengthB, bool collide) {
  return world->CreatePulleyJoint(a, b, gax, gay, gbx, gby, lax, lay, lbx, lby, ratio, maxLengthA, maxLengthB,
                                  collide);
}

// The gear is built on the Box2D joints inside the two handles, so both must still be alive.
// Deleting one of them later takes the gear with it.
int32_t PhysicsWorld_CreateGearJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b,
                                     const CPhysicsJoint* jointA, const CPhysicsJoint* jointB, float ratio) {
  return world->CreateGearJoint(a, b, jointA->joint, jointB->joint, ratio);
}

bool PhysicsWorld_DeleteJoint(CPhysicsWorld* world, int32_t id) { return world->DeleteJoint(id); }
// Lets a caller holding only a joint find the world to pass to PhysicsWorld_DeleteJoint.
CPhysicsWorld* PhysicsJoint_World(const CPhysicsJoint* joint) { return joint->world; }
void PhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on) { joint->EnableMotor(on); }
double PhysicsJoint_GetValue(const CPhysicsJoint* joint, int32_t kind) { return joint->GetValue(kind); }
void PhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t kind, float value) { joint->SetValue(kind, value); }

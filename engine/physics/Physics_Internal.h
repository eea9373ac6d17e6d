// What the physics module shares inside itself: the world, the physics object of an instance, fixture
// templates, joint handles, the contact records, and the guards that stand between script input and the
// rigid-body library. The library aborts the process on a failed assertion, so every call that could
// reach one is checked here first and refused instead (Physics_Guard.cpp).
//
// Units: instances work in pixels and degrees (y down), bodies in metres and radians. Pixel values are
// multiplied by the world's scale on the way in and by 1/scale on the way out.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

#include "engine/core/Platform/Hash.h"
#include "engine/physics/Physics_Script.h"

class CInstance;
class CPhysicsWorld;
class CPhysicsObject;

// The most manifolds one touching fixture pair keeps per step.
inline constexpr int32_t kMaxContactManifolds = 8;
// Collision category slots of a world.
inline constexpr int32_t kCategorySlots = 32;
// Largest coordinate or length, and largest speed, force, density or other factor, the guards let
// through (metres, seconds, kilograms, newtons). Together with the bounds on masses and inertias below
// they keep every product the solver forms finite, so no NaN reaches the library's assertions.
inline constexpr float kMaxCoordinate = 1.0e6f;
inline constexpr float kMaxMagnitude = 1.0e9f;
// Bounds of a dynamic body's mass and of its rotational inertia about the centre (0 stays allowed: the
// library then takes a mass of 1, or no rotation).
inline constexpr double kMinMass = 1.0e-9, kMaxMass = 1.0e12;
inline constexpr double kMinInertia = 1.0e-12, kMaxInertia = 1.0e24;
// Smallest circle radius (metres): below it the library's contact slop swallows the shape.
inline constexpr float kMinRadius = 0.5f * b2_linearSlop;
// Largest spring frequency (Hz) and damping ratio of a distance joint.
inline constexpr float kMaxSpring = 1000.0f;

// 32-bit collision filter words of a body fixture. The library's own filter is 16 bits wide, so the words
// live in the fixture's user data (category in the low half, mask in the high half) and the world's
// contact filter compares them; the group stays in the library's 16-bit group index.
uint32_t PhysicsFilter_Category(const b2Fixture* fixture);
uint32_t PhysicsFilter_Mask(const b2Fixture* fixture);
void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group);

// One touching fixture pair collected during a step.
struct PhysicsContact {
  int32_t manifoldCount;
  b2Fixture* fixtureA;
  b2Fixture* fixtureB;
  b2Manifold manifolds[kMaxContactManifolds];
  b2WorldManifold worldManifolds[kMaxContactManifolds];
  // Appends a manifold; a record that holds 8 keeps them and the warning goes to the debug console.
  void AddManifold(const b2Manifold& manifold, const b2WorldManifold& world);
};

// A growable stack of contact records: capacity 10 at first, grown by 10; records come off the end.
class PhysicsContactStack {
 public:
  PhysicsContactStack();
  ~PhysicsContactStack();
  PhysicsContactStack(const PhysicsContactStack&) = delete;
  PhysicsContactStack& operator=(const PhysicsContactStack&) = delete;
  // Collects a contact: merged into the record of the same fixture pair, else appended.
  void Push(b2Contact* contact);
  // The last record (copied out), false when empty.
  bool Pop(PhysicsContact* out);
  // Clears fixture A or B in every held record naming the fixture.
  void Forget(const b2Fixture* fixture);
  int32_t Count() const { return m_count; }
  // The record whose events are being performed: kept here so that Forget reaches it too.
  void SetCurrent(const PhysicsContact& record) { m_current = record; }
  const PhysicsContact* Current() const { return &m_current; }
  void ClearCurrent() { m_current.fixtureA = m_current.fixtureB = nullptr; }

 private:
  PhysicsContact m_current{};
  PhysicsContact* m_records;
  int32_t m_count;
  int32_t m_capacity;
};

class CRunnerContactListener : public b2ContactListener {
 public:
  explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  CPhysicsWorld* m_world;
};

// Compares the 32-bit filter words of two fixtures the way a 16-bit filter compares its own.
class CRunnerContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

 private:
  float factor() const;
  CPhysicsWorld* m_world;
};

struct SCollisionCategory {
  int32_t owner;  // object index, -1 when free
  uint32_t bits;
  uint32_t mask;
};

// A fixture template: a shape with its material and body settings, kept by id for the whole run.
class CPhysicsFixture {
 public:
  enum class Shape { None, Circle, Box, Polygon, Edge };

  explicit CPhysicsFixture(int32_t id);
  ~CPhysicsFixture();
  CPhysicsFixture(const CPhysicsFixture&) = delete;
  CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

  // Shape setters (metres); each drops the current shape and points. False (nothing set) for a size
  // the library cannot take; the caller reports it.
  bool SetCircleShape(float radius);
  bool SetBoxShape(float halfWidth, float halfHeight);
  void BeginPolygon();
  bool SetEdgeShape(float x1, float y1, float x2, float y2);
  // Appends a point to a polygon being built; false unless building with fewer than 8 points, or when
  // the points are not convex and clockwise on screen (the point stays).
  bool AddPoint(float x, float y);
  bool CheckConvex();
  // Turns the built points into the polygon at bind time; false after reporting when it cannot.
  bool FinishPolygon(CInstance* instance);

  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool awake = true;
  int32_t pointCount = 0;
  b2Vec2* points = nullptr;
  bool kinematic = false;
  int32_t id;
  Shape shape = Shape::None;
  bool shapeReady = false;  // the shape member holds a shape the library can use
  b2FixtureDef def;         // def.shape points at one of the members below when shapeReady
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  // 32-bit filter of the definition.
  uint32_t category = 1;
  uint32_t mask = 0xFFFFFFFFu;

 private:
  void clearShape();
};

// The physics object of an instance: its body and the body's fixtures by per-body index.
class CPhysicsObject {
 public:
  CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t slot, float offsetX, float offsetY);
  ~CPhysicsObject();
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  int32_t AddFixture(b2Fixture* fixture);
  bool RemoveFixture(int32_t index);
  b2Fixture* GetFixture(int32_t index) const;
  double GetFriction(int32_t index) const;
  double GetDensity(int32_t index) const;
  double GetRestitution(int32_t index) const;
  void SetFriction(int32_t index, float value);
  void SetRestitution(int32_t index, float value);
  void SetDensity(int32_t index, float value);
  void SetPosition(float x, float y);
  void SetRotation(float degrees);
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degreesPerSecond);
  void ApplyForce(float px, float py, float fx, float fy);
  void ApplyImpulse(float px, float py, float ix, float iy);
  void ApplyLocalForce(float lx, float ly, float fx, float fy);
  void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
  void ApplyTorque(float torque);
  void SetMassProperties(float mass, float centreX, float centreY, float inertia);
  void DrawDebug(float factor);
  // Deletes the joints on the body, destroys the body in its world, empties the fixture table.
  void Destroy();

  CPhysicsWorld* world;
  b2Body* body;
  float offsetX, offsetY;
  float previousX, previousY;
  int32_t categorySlot;
  int32_t fixtureCounter = 0;
  Hash<b2Fixture> fixtures{16};
};

class CPhysicsWorld {
 public:
  CPhysicsWorld(float scale, int32_t updateSpeed);
  // A new world with the other's update speed, iterations, scale and gravity.
  explicit CPhysicsWorld(const CPhysicsWorld& other);
  ~CPhysicsWorld();
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  void SetGravity(float x, float y);
  void Step(int32_t roomSpeed, bool someInstanceOnPath);
  void DrawDebug(int32_t flags);
  // Collision categories.
  int32_t SetupObjectCategory(int32_t objectIndex);
  int32_t ResolveCategoryObject(int32_t objectIndex, int32_t partnerCount);
  int32_t AssignCategory(int32_t objectIndex);
  void ApplyCollisionFilters();
  // Contacts.
  void AddContact(b2Contact* contact) { contacts.Push(contact); }
  void ForgetFixture(const b2Fixture* fixture) { contacts.Forget(fixture); }
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  bool GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
  bool GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const;
  // Bodies and joints.
  int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
  void DestroyAllBodies();
  void DestroyBody(CPhysicsObject* object);
  void DeleteAllJoints();
  bool DeleteJoint(int32_t id);
  int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                              bool collide);
  int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                              bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                              bool collide);
  int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                               float lower, float upper, bool enableLimit, float maxMotorForce, float motorSpeed,
                               bool enableMotor, bool collide);
  int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby,
                            float lax, float lay, float lbx, float lby, float ratio, float maxLengthA,
                            float maxLengthB, bool collide);
  int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, b2Joint* jointA, b2Joint* jointB, float ratio);

  PhysicsContactStack contacts;
  const PhysicsContact* currentContact = nullptr;
  b2World* world = nullptr;
  CPhysicsDebugRender* debugRender = nullptr;
  CRunnerContactListener* listener = nullptr;
  CRunnerContactFilter* filter = nullptr;
  int32_t updateSpeed;
  int32_t iterations = 10;
  float scale;
  bool paused = false;
  SCollisionCategory categories[kCategorySlots];

 private:
  void init(b2Vec2 gravity);
  void syncInstancesToBodies();
  void rememberPositions();
  void updateInstances();
  void dispatchCollisionEvents();
  bool contactHas(const CInstance* instance) const;
  const b2WorldManifold* manifoldOfPoint(const CInstance* instance, int32_t index, int32_t* point) const;
};


// The instance a body carries (null when none).
inline CInstance* Physics_BodyInstance(const b2Body* body) {
  // The library offers the user data of a const body only through its non-const accessor.
  return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// Rotates (x, y) by a radians; (0, 0) stays as it is.
void Physics_RotateOffset(float a, float* x, float* y);


// Reports a failure as a non-fatal run-time error.
void Physics_Report(const char* text);
// Reports a library assertion that the adapter caught before the call, through the assertion hook.
void Physics_Assert(const char* text);

// Fixture templates: Physics_Fixture.cpp owns the table (PhysicsFixture_Create, _Find and _Delete are in
// Physics_Script.h).

// Joint handles (Physics_Joint.cpp owns the table).
struct CPhysicsJoint {
  b2Joint* joint;
  int32_t id;
  CPhysicsWorld* world;
  float frequency;     // distance joints: spring frequency (Hz) and damping ratio, as scripts see them
  float dampingRatio;
  void EnableMotor(bool on);
  double GetValue(int32_t kind) const;
  void SetValue(int32_t kind, float value);
};
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def);
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
CPhysicsJoint* PhysicsJoint_FindByB2Joint(const b2Joint* joint);
// Empties the handle table (program end).
void PhysicsJoint_FreeTable();
// Drops the handles of the world's joints without touching the library (the world is going).
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);

// Guards (Physics_Guard.cpp; Physics_Finite and Physics_Magnitude are in Physics_Script.h).
bool Physics_Coordinate(float x);  // finite and within kMaxCoordinate
// Whether the points make a polygon the library accepts (3 to 8 distinct points spanning an area).
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count);
// Whether the body's mass data can be computed again without the library's inertia assertion, after
// the change described: an added fixture (shape, density), one fixture's new density, one fixture gone,
// or the fixed-rotation flag set to `fixedRotation`.
struct SMassChange {
  const b2Shape* addedShape = nullptr;
  float addedDensity = 0.0f;
  const b2Fixture* changed = nullptr;
  float changedDensity = 0.0f;
  const b2Fixture* removed = nullptr;
  int fixedRotation = -1;  // -1 as the body has it
};
bool Physics_MassSafe(const b2Body* body, const SMassChange& change);
// Whether the world may be changed now (not inside a step).
bool Physics_Unlocked(const CPhysicsWorld* world);

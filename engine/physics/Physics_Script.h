// What the physics built-ins ask of the module: the current room's world and its settings, fixture
// templates, an instance's body (forces, mass, materials, fixtures), the overlap test and joints.
// Lengths are in metres and angles in radians (the built-ins convert); worlds, templates, bodies and
// joints are handles the built-ins pass back.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CPhysicsObject;
class CPhysicsFixture;
struct CPhysicsJoint;

// pi as the engine converts angles with it (the 32-bit float value).
inline constexpr float kPhysicsPi = 3.1415927410125732f;
// Upper bounds of the step settings, so that no script can make one game step run without end.
inline constexpr int32_t kMaxUpdateSpeed = 1000;
inline constexpr int32_t kMaxIterations = 1000;

// The guards between script input and the rigid-body library.
bool Physics_Finite(float x);
bool Physics_Magnitude(float x);  // finite and within the largest magnitude the solver takes

// The current room's world, null when there is none.
CPhysicsWorld* Physics_CurrentWorld();
void PhysicsWorld_SetScale(CPhysicsWorld* world, float pixelsToMetres);
void PhysicsWorld_SetUpdateSpeed(CPhysicsWorld* world, int32_t updateSpeed);
void PhysicsWorld_SetIterations(CPhysicsWorld* world, int32_t iterations);
void PhysicsWorld_SetPaused(CPhysicsWorld* world, bool paused);
void PhysicsWorld_DrawDebug(CPhysicsWorld* world, int32_t flags);
// Binds the template to the instance at the offset (pixels); the fixture's index on the body, or -1.
int32_t PhysicsWorld_BindTemplate(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                  float offsetY);

// Fixture templates.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
int32_t PhysicsFixture_Id(const CPhysicsFixture* fixture);
void PhysicsFixture_SetKinematic(CPhysicsFixture* fixture);
void PhysicsFixture_SetAwake(CPhysicsFixture* fixture, bool awake);
// The template's material and damping settings, as PhysicsFixture_SetFloat sets them.
enum class PhysicsFixtureFloat { Density, Restitution, Friction, LinearDamping, AngularDamping };
void PhysicsFixture_SetFloat(CPhysicsFixture* fixture, PhysicsFixtureFloat setting, float value);
void PhysicsFixture_SetCollisionGroup(CPhysicsFixture* fixture, int16_t group);
void PhysicsFixture_SetSensor(CPhysicsFixture* fixture, bool sensor);
// Shape setters (metres); false (nothing set) for a size the library cannot take.
bool PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius);
bool PhysicsFixture_SetBoxShape(CPhysicsFixture* fixture, float halfWidth, float halfHeight);
void PhysicsFixture_BeginPolygon(CPhysicsFixture* fixture);
bool PhysicsFixture_SetEdgeShape(CPhysicsFixture* fixture, float x1, float y1, float x2, float y2);
// Appends a point to a polygon being built; false unless building with fewer than 8 points, or when the
// points are not convex and clockwise on screen (the point stays).
bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y);

// An instance's body: the physics object when it has a body in a world, else null.
CPhysicsObject* PhysicsObject_OfInstance(CInstance* instance);
bool PhysicsObject_SameBody(const CPhysicsObject* a, const CPhysicsObject* b);
void PhysicsObject_ApplyForce(CPhysicsObject* object, float px, float py, float fx, float fy);
void PhysicsObject_ApplyImpulse(CPhysicsObject* object, float px, float py, float ix, float iy);
void PhysicsObject_ApplyLocalForce(CPhysicsObject* object, float lx, float ly, float fx, float fy);
void PhysicsObject_ApplyLocalImpulse(CPhysicsObject* object, float lx, float ly, float ix, float iy);
void PhysicsObject_ApplyTorque(CPhysicsObject* object, float torque);
void PhysicsObject_SetMassProperties(CPhysicsObject* object, float mass, float centreX, float centreY, float inertia);
void PhysicsObject_DrawDebug(CPhysicsObject* object, float factor);
bool PhysicsObject_RemoveFixture(CPhysicsObject* object, int32_t index);
// A fixture's material by its index on the body (-1 for a missing fixture), and its setters.
double PhysicsObject_GetFriction(const CPhysicsObject* object, int32_t index);
double PhysicsObject_GetDensity(const CPhysicsObject* object, int32_t index);
double PhysicsObject_GetRestitution(const CPhysicsObject* object, int32_t index);
void PhysicsObject_SetFriction(CPhysicsObject* object, int32_t index, float value);
void PhysicsObject_SetDensity(CPhysicsObject* object, int32_t index, float value);
void PhysicsObject_SetRestitution(CPhysicsObject* object, int32_t index, float value);

// Whether the instance's fixtures, placed at (x, y) metres and angle radians, overlap the other's body.
bool Physics_TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle);

// Joints: the creators give the new joint's id, or -1 when the library cannot take the settings.
int32_t PhysicsWorld_CreateDistanceJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float ax, float ay,
                                         float bx, float by, bool collide);
int32_t PhysicsWorld_CreateRevoluteJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                         float lower, float upper, bool enableLimit, float maxMotorTorque,
                                         float motorSpeed, bool enableMotor, bool collide);
int32_t PhysicsWorld_CreatePrismaticJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                          float axisX, float axisY, float lower, float upper, bool enableLimit,
                                          float maxMotorForce, float motorSpeed, bool enableMotor, bool collide);
int32_t PhysicsWorld_CreatePulleyJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b, float gax, float gay,
                                       float gbx, float gby, float lax, float lay, float lbx, float lby, float ratio,
                                       float maxLengthA, float maxLengthB, bool collide);
// A gear over two joints of the world; -1 when they are of the wrong kind.
int32_t PhysicsWorld_CreateGearJoint(CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b,
                                     const CPhysicsJoint* jointA, const CPhysicsJoint* jointB, float ratio);
bool PhysicsWorld_DeleteJoint(CPhysicsWorld* world, int32_t id);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// The world the joint belongs to.
CPhysicsWorld* PhysicsJoint_World(const CPhysicsJoint* joint);
void PhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on);
double PhysicsJoint_GetValue(const CPhysicsJoint* joint, int32_t kind);
void PhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t kind, float value);

// The physics variables of an instance: its body's position, angle, velocities, damping, flags, mass and
// the contact points of the collision being handled. Positions and velocities are converted with the
// current room's world scale k (metres per pixel) and angles between radians and degrees; a getter or
// setter without an instance, a body, or a world where the scale or the contacts are needed, gives false
// and changes nothing.
#include <cmath>

#include "engine/world/Object/Instance.h"
#include "engine/physics/Physics_Body.h"
#include "engine/physics/Physics_Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn_Internal.h"

namespace {

// pi as the single-precision constant the conversions use.
constexpr float kPi = 3.1415927f;

bool bodyOf(const CInstance* self, SPhysicsBodyState* state) {
  return self && self->PhysicsBody() && PhysicsObject_GetState(self->PhysicsBody(), state);
}

CPhysicsWorld* currentWorld() {
  CRoom* room = Room_GetCurrent();
  return room ? room->physicsWorld : nullptr;
}

// The world's scale; false without a world, or with a scale that no position can be divided by.
bool worldScale(float* k) {
  CPhysicsWorld* world = currentWorld();
  if (!world) return false;
  *k = PhysicsWorld_GetScale(world);
  return *k > 0.0f && std::isfinite(*k);
}

// The body's state and the scale, for the variables that need both.
bool bodyAndScale(const CInstance* self, SPhysicsBodyState* state, float* k) {
  return bodyOf(self, state) && worldScale(k);
}

float roomSpeed() { return static_cast<float>(Globals_RoomSpeed()); }

// The value's number in single precision, with the body's state (and the scale when asked).
bool setterInput(const CInstance* self, const SValue* value, SPhysicsBodyState* state, float* f, float* k) {
  double x;
  if (!BuiltIn_Number(value, &x) || !bodyOf(self, state)) return false;
  if (k && !worldScale(k)) return false;
  *f = BuiltIn_ToSingle(x);
  return true;
}

bool getRotation(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.angle * 180.0f / kPi);
}

bool setRotation(CInstance* self, int32_t, const SValue* value) {
  SPhysicsBodyState s;
  float f;
  if (!setterInput(self, value, &s, &f, nullptr)) return false;
  PhysicsObject_SetRotation(self->PhysicsBody(), f);
  return true;
}

template <bool X>
bool getPosition(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  float k;
  return bodyAndScale(self, &s, &k) && BuiltIn_Real(out, (X ? s.x : s.y) / k);
}

template <bool X>
bool setPosition(CInstance* self, int32_t, const SValue* value) {
  SPhysicsBodyState s;
  float f, k;
  if (!setterInput(self, value, &s, &f, &k)) return false;
  if (X)
    PhysicsObject_SetPosition(self->PhysicsBody(), k * f, s.y);
  else
    PhysicsObject_SetPosition(self->PhysicsBody(), s.x, k * f);
  return true;
}

bool getAngularVelocity(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.angularVelocity * 180.0f / kPi);
}

bool setAngularVelocity(CInstance* self, int32_t, const SValue* value) {
  SPhysicsBodyState s;
  float f;
  if (!setterInput(self, value, &s, &f, nullptr)) return false;
  PhysicsObject_SetAngularVelocity(self->PhysicsBody(), f);
  return true;
}

// Metres per second over k: pixels per second; over the room speed as well: pixels per step.
template <bool X, bool PerStep>
bool getVelocity(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  float k;
  if (!bodyAndScale(self, &s, &k)) return false;
  float v = (X ? s.linearVelocityX : s.linearVelocityY) / k;
  return BuiltIn_Real(out, PerStep ? v / roomSpeed() : v);
}

template <bool X, bool PerStep>
bool setVelocity(CInstance* self, int32_t, const SValue* value) {
  SPhysicsBodyState s;
  float f, k;
  if (!setterInput(self, value, &s, &f, &k)) return false;
  float v = PerStep ? k * f * roomSpeed() : k * f;
  if (X)
    PhysicsObject_SetLinearVelocity(self->PhysicsBody(), v, s.linearVelocityY);
  else
    PhysicsObject_SetLinearVelocity(self->PhysicsBody(), s.linearVelocityX, v);
  return true;
}

template <float SPhysicsBodyState::*Field>
bool getBodyFloat(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.*Field);
}

template <bool SPhysicsBodyState::*Field>
bool getBodyFlag(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.*Field ? 1.0 : 0.0);
}

template <void (*Apply)(CPhysicsObject*, float)>
bool setBodyFloat(CInstance* self, int32_t, const SValue* value) {
  SPhysicsBodyState s;
  float f;
  if (!setterInput(self, value, &s, &f, nullptr)) return false;
  Apply(self->PhysicsBody(), f);
  return true;
}

// Set when the value is above 0.5 (not rounded), else cleared.
template <void (*Apply)(CPhysicsObject*, bool)>
bool setBodyFlag(CInstance* self, int32_t, const SValue* value) {
  double x;
  SPhysicsBodyState s;
  if (!BuiltIn_Number(value, &x) || !bodyOf(self, &s)) return false;
  Apply(self->PhysicsBody(), x > 0.5);
  return true;
}

// The rotational inertia about the body's centre: I + mass × (cx² + cy²).
bool getInertia(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  if (!bodyOf(self, &s)) return false;
  float centre = s.localCentreX * s.localCentreX + s.localCentreY * s.localCentreY;
  return BuiltIn_Real(out, s.inertia + s.mass * centre);
}

template <bool X>
bool getCentre(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  float k;
  return bodyAndScale(self, &s, &k) && BuiltIn_Real(out, (X ? s.worldCentreX : s.worldCentreY) / k);
}

bool getSpeed(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  float k;
  if (!bodyAndScale(self, &s, &k)) return false;
  float speed = roomSpeed();
  float sx = s.linearVelocityX / k / speed;
  float sy = s.linearVelocityY / k / speed;
  return BuiltIn_Real(out, std::sqrt(sx * sx + sy * sy));
}

template <int32_t Type>
bool getBodyType(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.type == Type ? 1.0 : 0.0);
}

bool getSleeping(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  return bodyOf(self, &s) && BuiltIn_Real(out, s.awake ? 0.0 : 1.0);
}

template <bool X>
bool getPrevious(CInstance* self, int32_t, SValue* out) {
  SPhysicsBodyState s;
  float k;
  return bodyAndScale(self, &s, &k) && BuiltIn_Real(out, (X ? s.previousX : s.previousY) / k);
}

// The contact variables need the room's world only, not the instance's body.
bool getCollisionPoints(CInstance* self, int32_t, SValue* out) {
  CPhysicsWorld* world = currentWorld();
  return world && BuiltIn_Real(out, PhysicsWorld_GetCollisionPointCount(world, self));
}

template <bool Normal, bool X>
bool getContact(CInstance* self, int32_t arrayIndex, SValue* out) {
  CPhysicsWorld* world = currentWorld();
  float x = 0.0f, y = 0.0f;
  if (!world) return false;
  bool found = Normal ? PhysicsWorld_GetCollisionNormal(world, self, arrayIndex, &x, &y)
                      : PhysicsWorld_GetCollisionPoint(world, self, arrayIndex, &x, &y);
  return found && BuiltIn_Real(out, X ? x : y);
}

constexpr SBuiltInRow kPhysicsRows[] = {
    {"phy_rotation", getRotation, setRotation},
    {"phy_position_x", getPosition<true>, setPosition<true>},
    {"phy_position_y", getPosition<false>, setPosition<false>},
    {"phy_angular_velocity", getAngularVelocity, setAngularVelocity},
    {"phy_linear_velocity_x", getVelocity<true, false>, setVelocity<true, false>},
    {"phy_linear_velocity_y", getVelocity<false, false>, setVelocity<false, false>},
    {"phy_speed_x", getVelocity<true, true>, setVelocity<true, true>},
    {"phy_speed_y", getVelocity<false, true>, setVelocity<false, true>},
    {"phy_angular_damping", getBodyFloat<&SPhysicsBodyState::angularDamping>,
     setBodyFloat<PhysicsObject_SetAngularDamping>},
    {"phy_linear_damping", getBodyFloat<&SPhysicsBodyState::linearDamping>,
     setBodyFloat<PhysicsObject_SetLinearDamping>},
    {"phy_bullet", getBodyFlag<&SPhysicsBodyState::bullet>, setBodyFlag<PhysicsObject_SetBullet>},
    {"phy_fixed_rotation", getBodyFlag<&SPhysicsBodyState::fixedRotation>,
     setBodyFlag<PhysicsObject_SetFixedRotation>},
    {"phy_active", getBodyFlag<&SPhysicsBodyState::active>, setBodyFlag<PhysicsObject_SetActive>},
    {"phy_mass", getBodyFloat<&SPhysicsBodyState::mass>, nullptr},
    {"phy_inertia", getInertia, nullptr},
    {"phy_com_x", getCentre<true>, nullptr},
    {"phy_com_y", getCentre<false>, nullptr},
    {"phy_speed", getSpeed, nullptr},
    {"phy_dynamic", getBodyType<PHYSICS_BODY_DYNAMIC>, nullptr},
    {"phy_kinematic", getBodyType<PHYSICS_BODY_KINEMATIC>, nullptr},
    {"phy_sleeping", getSleeping, nullptr},
    {"phy_position_xprevious", getPrevious<true>, nullptr},
    {"phy_position_yprevious", getPrevious<false>, nullptr},
    {"phy_collision_points", getCollisionPoints, nullptr},
    {"phy_collision_x", getContact<false, true>, nullptr},
    {"phy_collision_y", getContact<false, false>, nullptr},
    {"phy_col_normal_x", getContact<true, true>, nullptr},
    {"phy_col_normal_y", getContact<true, false>, nullptr},
};

}  // namespace

std::span<const SBuiltInRow> BuiltIn_PhysicsRows() { return kPhysicsRows; }

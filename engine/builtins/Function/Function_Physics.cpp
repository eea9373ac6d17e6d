// The "Physics.." family: the room's world, fixture templates and binding, forces and mass of the
// caller's body, the overlap test, fixture materials and joints. Arguments are read as reals; ids,
// indices, kinds and targets are rounded (halves to even). Pixel values are multiplied by the world's
// scale, degrees become radians. A missing room, world, template, joint, instance or body is reported by
// its fixed message and the built-in does nothing more.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Object.h"
#include "engine/physics/Physics_Script.h"
#include "engine/physics/Physics_Services.h"
#include "engine/physics/Physics_World.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"

namespace {

constexpr const char* M1 = "No room is available to create a physics world for";
constexpr const char* M2 = "The current room does not have a physics world representation";
constexpr const char* M3 = "The physics fixture does not exist";
constexpr const char* M4 = "The instance does not have an associated physics representation";
constexpr const char* M5 = "A joint does not exist";
constexpr const char* M6 = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* M7 = "  is not valid.";
constexpr const char* M9 = "physics_pause_enable() The current room does not have a physics world representation";
constexpr const char* M10 = "physics_test_overlap:   is not valid.";
// Reported by F_FixtureAddPoint whenever the template refuses a point; the one text lists the
// conditions together, so it does not tell which of them failed.
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// None of these argument helpers sees the argument count, so an index used by a built-in has to
// stay below the count given for it in kPhysicsFunctions.
double num(const SValue* a, int i) { return Value_RealOrZero(&a[i]); }
float f32(const SValue* a, int i) { return static_cast<float>(num(a, i)); }
// The rounding for ids, indices, kinds and targets: 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3.
int32_t idx(const SValue* a, int i) { return Convert_RoundToInt32(num(a, i)); }
// A flag that is rounded before it is tested: 0.5 rounds to 0 and is off, 0.6 rounds to 1 and is
// on, and negative values are off.
bool roundedOn(const SValue* a, int i) { return idx(a, i) >= 1; }
void setReal(SValue& r, double x) { Value_SetReal(&r, x); }
void report(const char* text) { Error_ShowRuntime(text, false); }
// A value the library cannot take, named by the built-in that was given it.
void reportInvalid(const char* builtIn) { report((std::string(builtIn) + ": The argument is not valid").c_str()); }

// Keeps the sign and does not wrap: 90 gives about 1.571 and 450 gives about 7.854.
float toRadians(float degrees) { return degrees * kPhysicsPi / 180.0f; }

CPhysicsWorld* world() { return Physics_CurrentWorld(); }
// The factor from pixels to world units. With a scale of 0.1, 50 pixels become 5 units.
// F_WorldCreate accepts only a finite scale above 0, and F_DrawDebug counts on that when it
// divides by the scale.
float scaleOf(const CPhysicsWorld* w) { return PhysicsWorld_GetScale(w); }
CPhysicsObject* bodyOf(CInstance* i) { return PhysicsObject_OfInstance(i); }

// Reads the template id from argument 0. M3 has already been reported when this gives null, so a
// caller only has to return.
CPhysicsFixture* fixtureArg(const SValue* a) {
  CPhysicsFixture* f = PhysicsFixture_Find(idx(a, 0));
  if (!f) report(M3);
  return f;
}

// The instances a fixture target names; false after `missing` is reported for an absent instance id.
bool targets(int32_t target, CInstance* self, const char* missing, std::vector<CInstance*>* out) {
  // Filters the walks over a room or an object. Self and an instance named by its id are added
  // without this test.
  auto usable = [](CInstance* i) { return i && !i->destroyed && !i->deactivated; };
  // Without a self the list stays empty and the call still succeeds, so the caller just has
  // nothing to loop over.
  if (target == -1) {
    if (self) out->push_back(self);
    return true;
  }
  // Everything in the current room's active list; without a room the loop does not start and the
  // list stays empty.
  if (target == -3) {
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next)
      if (usable(i)) out->push_back(i);
    return true;
  }
  // Numbers from 100000 up are instance ids and lower ones are object indices: 100005 looks up one
  // instance, 12 looks up object 12. Only this branch can fail, because only here has the script
  // named one particular instance.
  if (target >= 100000) {
    CInstance* i = Instance_Get(target);
    if (!i) {
      report(missing);
      return false;
    }
    out->push_back(i);
    return true;
  }
  // An unknown object counts as an object without instances: no message, an empty list and
  // success. F_FixtureBind then returns -1 in silence.
  CObject* o = Object_Get(target);
  if (!o) return true;
  SLinkedList<CInstance>::Iterator it(&o->instancesRecursive);
  for (CInstance* i = it.First(); i; i = it.Next())
    if (usable(i)) out->push_back(i);
  return true;
}

// A joint creator's instance argument; null after "Unable to find instance: %d".
CInstance* jointInstance(const SValue* a, int i, CInstance* self, CInstance* other) {
  // Resolves to exactly one instance, where targets() collects a list. It also accepts -2 for
  // other, and it has no case for -3, which goes to the object lookup like any other number below
  // 100000.
  int32_t n = idx(a, i);
  CInstance* found = nullptr;
  if (n == -1) {
    found = self;
  } else if (n == -2) {
    found = other;
  } else if (n >= 100000) {
    found = Instance_Get(n);
  } else if (CObject* o = Object_Get(n)) {
    // A joint needs a single instance per side, so an object index stands for the first one in
    // that object's list.
    SLinkedList<CInstance>::Iterator it(&o->instancesRecursive);
    found = it.First();
  }
  if (!found) {
    char buffer[256];
    // The fixed text has 25 characters and the longest 32-bit number 11, so the message fits the
    // buffer with room to spare.
    std::snprintf(buffer, sizeof buffer, "Unable to find instance: %d", n);
    report(buffer);
  }
  return found;
}

// The bodies a joint creator joins: null (after its message) unless both instances have one in a world.
bool jointBodies(const char* name, const SValue* a, CInstance* self, CInstance* other, CPhysicsObject** pa,
                 CPhysicsObject** pb) {
  // The first instance is resolved and reported before the second is looked up, so a call with two
  // bad arguments shows one message, not two.
  CInstance* ia = jointInstance(a, 0, self, other);
  if (!ia) return false;
  CInstance* ib = jointInstance(a, 1, self, other);
  if (!ib) return false;
  *pa = bodyOf(ia);
  *pb = bodyOf(ib);
  // Tested before the bodies, so that a room without a world is reported as that and not as an
  // instance without a body.
  if (!world()) {
    report(M2);
    return false;
  }
  if (!*pa || !*pb) {
    report((std::string(name) + ": An instance does not have an associated physics representation").c_str());
    return false;
  }
  // Also catches two arguments that name the same instance in different ways, such as -1 and the
  // caller's own id.
  if (PhysicsObject_SameBody(*pa, *pb)) {
    report((std::string(name) + ": A joint cannot join a body to itself").c_str());
    return false;
  }
  return true;
}

// Shared by both bind built-ins. The template is checked first, then the world, then the target,
// and each failure gives -1. The offsets are handed on as they came, without the world's scale, so
// a caller must not scale them first.
int32_t bindToTarget(int32_t id, int32_t target, CInstance* self, float ox, float oy) {
  CPhysicsFixture* f = PhysicsFixture_Find(id);
  if (!f) {
    report(M3);
    return -1;
  }
  CPhysicsWorld* w = world();
  if (!w) {
    report(M6);
    return -1;
  }
  std::vector<CInstance*> list;
  if (!targets(target, self, M7, &list)) return -1;
  int32_t result = -1;
  // Every instance in the list is bound from the same template, but only the last bind's value is
  // returned: with three instances the script gets the third one's. An empty list leaves -1.
  for (CInstance* i : list) result = PhysicsWorld_BindTemplate(w, f, i, ox, oy);
  return result;
}

// World.

BUILTIN(F_WorldCreate) {
  CRoom* room = Room_GetCurrent();
  if (!room) return report(M1);
  float scale = f32(args, 0);
  // Written as a negated comparison so that NaN fails it too, along with 0 and negative scales.
  // Every later conversion from pixels multiplies by this number.
  if (!Physics_Finite(scale) || !(scale > 0.0f)) return reportInvalid("physics_world_create");
  // A repeated call keeps the room's world and only gives it the new scale and the room's speed;
  // creating another one here would overwrite the pointer the room holds. A speed set earlier
  // through physics_world_update_speed is replaced by room_speed.
  if (room->physicsWorld) {
    PhysicsWorld_SetScale(room->physicsWorld, scale);
    PhysicsWorld_SetUpdateSpeed(room->physicsWorld, room->room_speed);
    return;
  }
  room->physicsWorld = PhysicsWorld_Create(scale, room->room_speed);
}

// The current room's world, after M1 or M2 when there is none.
CPhysicsWorld* worldOrReport() {
  // Tells a missing room from a room without a world. Built-ins that call world() directly report
  // one message for both cases.
  if (!Room_GetCurrent()) {
    report(M1);
    return nullptr;
  }
  CPhysicsWorld* w = world();
  if (!w) report(M2);
  return w;
}

// Both components must pass before either is used, so a bad second argument leaves the gravity as
// it was. The vector is not multiplied by the world's scale.
BUILTIN(F_WorldGravity) {
  CPhysicsWorld* w = worldOrReport();
  if (!w) return;
  if (!Physics_Magnitude(f32(args, 0)) || !Physics_Magnitude(f32(args, 1))) return reportInvalid("physics_world_gravity");
  PhysicsWorld_SetGravity(w, f32(args, 0), f32(args, 1));
}

BUILTIN(F_WorldUpdateSpeed) {
  CPhysicsWorld* w = worldOrReport();
  if (!w) return;
  // Rounded before the comparison, so the limit applies to the whole number that is handed on. A
  // speed equal to kMaxUpdateSpeed is accepted, and a refused one leaves the world's setting
  // unchanged.
  int32_t speed = idx(args, 0);
  if (speed > kMaxUpdateSpeed) return reportInvalid("physics_world_update_speed");
  PhysicsWorld_SetUpdateSpeed(w, speed);
}

BUILTIN(F_WorldUpdateIterations) {
  CPhysicsWorld* w = worldOrReport();
  if (!w) return;
  // Follows the same pattern as the update speed: rounded, compared with an upper limit that is
  // itself allowed, then stored.
  int32_t n = idx(args, 0);
  if (n > kMaxIterations) return reportInvalid("physics_world_update_iterations");
  PhysicsWorld_SetIterations(w, n);
}

BUILTIN(F_WorldDrawDebug) {
  CPhysicsWorld* w = world();
  if (!w) return report(M2);
  // Goes through Convert_RealToInt32 and not through idx(), so the value is not rounded the way
  // ids and kinds are.
  PhysicsWorld_DrawDebug(w, Convert_RealToInt32(num(args, 0)));
}

BUILTIN(F_PauseEnable) {
  CPhysicsWorld* w = world();
  if (!w) return report(M9);
  // Strictly above one half: 1 pauses, while 0.5 and 0 let the world run.
  PhysicsWorld_SetPaused(w, num(args, 0) > 0.5);
}

// Fixture templates.

BUILTIN(F_FixtureCreate) { setReal(result, PhysicsFixture_Id(PhysicsFixture_Create())); }

// Takes no on/off value: the call only turns the setting on, and this family has no built-in that
// turns it off again.
BUILTIN(F_FixtureSetKinematic) {
  if (CPhysicsFixture* f = fixtureArg(args)) PhysicsFixture_SetKinematic(f);
}

BUILTIN(F_FixtureSetAwake) {
  if (CPhysicsFixture* f = fixtureArg(args)) PhysicsFixture_SetAwake(f, num(args, 1) > 0.5);
}

// Settings that must be finite and, where NonNegative, not below 0 (a negative friction would make the
// library's mixed friction the root of a negative number).
template <PhysicsFixtureFloat Setting, bool NonNegative>
void setTemplateFloat(const char* name, SValue* a) {
  // The setting and its sign rule are fixed at compile time, so each built-in only supplies its
  // own name for the message.
  CPhysicsFixture* f = fixtureArg(a);
  if (!f) return;
  float v = f32(a, 1);
  // The test runs on the float, so it judges the very value that would be stored. With
  // NonNegative, 0 passes and -0.5 is refused; after a refusal the template keeps its former
  // value.
  if (!Physics_Magnitude(v) || (NonNegative && v < 0.0f)) return reportInvalid(name);
  PhysicsFixture_SetFloat(f, Setting, v);
}

// The five float settings from here on differ only in the enumerator and the reported name; each
// of them passes true for NonNegative.
BUILTIN(F_FixtureSetDensity) {
  setTemplateFloat<PhysicsFixtureFloat::Density, true>("physics_fixture_set_density", args);
}
BUILTIN(F_FixtureSetRestitution) {
  setTemplateFloat<PhysicsFixtureFloat::Restitution, true>("physics_fixture_set_restitution", args);
}
BUILTIN(F_FixtureSetFriction) {
  setTemplateFloat<PhysicsFixtureFloat::Friction, true>("physics_fixture_set_friction", args);
}
BUILTIN(F_FixtureSetLinearDamping) {
  setTemplateFloat<PhysicsFixtureFloat::LinearDamping, true>("physics_fixture_set_linear_damping", args);
}
BUILTIN(F_FixtureSetAngularDamping) {
  setTemplateFloat<PhysicsFixtureFloat::AngularDamping, true>("physics_fixture_set_angular_damping", args);
}

BUILTIN(F_FixtureSetCollisionGroup) {
  // The group is handed on in 16 bits, so it has to lie between -32768 and 32767 to arrive
  // unchanged.
  if (CPhysicsFixture* f = fixtureArg(args)) PhysicsFixture_SetCollisionGroup(f, static_cast<int16_t>(idx(args, 1)));
}

BUILTIN(F_FixtureSetSensor) {
  if (CPhysicsFixture* f = fixtureArg(args)) PhysicsFixture_SetSensor(f, num(args, 1) > 0.5);
}

// The template and the world of a shape setter, after M3 or M2.
bool shapeTarget(SValue* a, CPhysicsFixture** f, CPhysicsWorld** w) {
  *f = fixtureArg(a);
  // A false return can leave the world pointer unset, so callers must return before they touch it.
  // The world is needed because shape sizes are converted with its scale, which means a script has
  // to create the world before it gives a template its shape.
  if (!*f) return false;
  *w = world();
  if (!*w) report(M2);
  return *w != nullptr;
}

BUILTIN(F_FixtureSetCircleShape) {
  CPhysicsFixture* f;
  CPhysicsWorld* w;
  if (!shapeTarget(args, &f, &w)) return;
  // The radius is converted with the scale in force at this call: 16 pixels at a scale of 0.1 are
  // passed as 1.6. Changing the world's scale later does not repeat this conversion.
  if (!PhysicsFixture_SetCircleShape(f, f32(args, 1) * scaleOf(w))) reportInvalid("physics_fixture_set_circle_shape");
}

BUILTIN(F_FixtureSetBoxShape) {
  CPhysicsFixture* f;
  CPhysicsWorld* w;
  if (!shapeTarget(args, &f, &w)) return;
  if (!PhysicsFixture_SetBoxShape(f, f32(args, 1) * scaleOf(w), f32(args, 2) * scaleOf(w))) reportInvalid("physics_fixture_set_box_shape");
}

// Needs no world because it takes no lengths. It has to come before the physics_fixture_add_point
// calls that supply the corners, and those do need the world.
BUILTIN(F_FixtureSetPolygonShape) {
  if (CPhysicsFixture* f = fixtureArg(args)) PhysicsFixture_BeginPolygon(f);
}

BUILTIN(F_FixtureSetEdgeShape) {
  CPhysicsFixture* f;
  CPhysicsWorld* w;
  if (!shapeTarget(args, &f, &w)) return;
  // Read once and applied to all four coordinates, so both ends of the edge are in the same units.
  float k = scaleOf(w);
  if (!PhysicsFixture_SetEdgeShape(f, f32(args, 1) * k, f32(args, 2) * k, f32(args, 3) * k, f32(args, 4) * k))
    reportInvalid("physics_fixture_set_edge_shape");
}

BUILTIN(F_FixtureAddPoint) {
  CPhysicsFixture* f;
  CPhysicsWorld* w;
  if (!shapeTarget(args, &f, &w)) return;
  // The template itself judges each point as it arrives, so the message comes at the call that
  // added the refused point and not later at the bind.
  if (!PhysicsFixture_AddPoint(f, f32(args, 1) * scaleOf(w), f32(args, 2) * scaleOf(w))) report(kBadPoint);
}

BUILTIN(F_FixtureBind) {
  // Binding without an offset. The result is always written, with -1 for a missing template, world
  // or instance.
  setReal(result, bindToTarget(idx(args, 0), idx(args, 1), self, 0.0f, 0.0f));
}

BUILTIN(F_FixtureBindExt) {
  // The offsets go in as raw pixels, unlike the lengths of the shape setters, because bindToTarget
  // passes them on unscaled.
  setReal(result, bindToTarget(idx(args, 0), idx(args, 1), self, f32(args, 2), f32(args, 3)));
}

// The id goes straight to the delete call, so an id without a template does not produce M3 here as
// it does in the setters.
BUILTIN(F_FixtureDelete) { PhysicsFixture_Delete(idx(args, 0)); }

// The caller's body.

// Self's body and the world, after M4 then M2.
CPhysicsObject* selfAndWorld(CInstance* self, CPhysicsWorld** w) {
  // The world pointer is written only when a body was found, so callers must test the returned
  // body before they use it.
  CPhysicsObject* o = bodyOf(self);
  if (!o) {
    report(M4);
    return nullptr;
  }
  *w = world();
  if (!*w) {
    report(M2);
    return nullptr;
  }
  return o;
}

// The function to apply is a template argument, which lets four built-ins share one body. Only the
// position is converted: at a scale of 0.1 the point (100, 50) becomes (10, 5), while a force of
// (20, 0) stays (20, 0).
template <void (*Apply)(CPhysicsObject*, float, float, float, float)>
void applyAt(CInstance* self, SValue* a) {
  CPhysicsWorld* w;
  CPhysicsObject* o = selfAndWorld(self, &w);
  if (o) Apply(o, f32(a, 0) * scaleOf(w), f32(a, 1) * scaleOf(w), f32(a, 2), f32(a, 3));
}

BUILTIN(F_ApplyForce) { applyAt<PhysicsObject_ApplyForce>(self, args); }
BUILTIN(F_ApplyImpulse) {
  applyAt<PhysicsObject_ApplyImpulse>(self, args);
}
BUILTIN(F_ApplyLocalForce) {
  applyAt<PhysicsObject_ApplyLocalForce>(self, args);
}
BUILTIN(F_ApplyLocalImpulse) {
  applyAt<PhysicsObject_ApplyLocalImpulse>(self, args);
}

// A torque has no point of attack, so there is nothing to scale and the world is not looked up; a
// missing body is the only error reported.
BUILTIN(F_ApplyTorque) {
  CPhysicsObject* o = bodyOf(self);
  if (!o) return report(M4);
  PhysicsObject_ApplyTorque(o, f32(args, 0));
}

BUILTIN(F_MassProperties) {
  CPhysicsWorld* w;
  CPhysicsObject* o = selfAndWorld(self, &w);
  // Only the two middle arguments are converted from pixels; the first and the last are handed on
  // as given.
  if (o) PhysicsObject_SetMassProperties(o, f32(args, 0), f32(args, 1) * scaleOf(w), f32(args, 2) * scaleOf(w), f32(args, 3));
}

BUILTIN(F_DrawDebug) {
  CPhysicsWorld* w = world();
  if (!w) return report(M2);
  // The inverse of the usual factor, leading from world units back to pixels: a scale of 0.1 gives
  // 10. A caller without a body draws nothing and causes no message.
  if (CPhysicsObject* o = bodyOf(self)) PhysicsObject_DrawDebug(o, 1.0f / scaleOf(w));
}

BUILTIN(F_TestOverlap) {
  // Set first so that each early return below leaves a plain "no overlap" for the script.
  setReal(result, 0.0);
  CPhysicsWorld* w;
  if (!selfAndWorld(self, &w)) return;
  int32_t target = idx(args, 3);
  // Replaces -1 by the caller's id, which sends it through the instance lookup in targets(), where
  // an id that is not found is reported with M10.
  if (target == -1) target = self->id;
  std::vector<CInstance*> list;
  if (!targets(target, self, M10, &list)) return;
  float k = scaleOf(w);
  for (CInstance* i : list) {
    // The pose given by the arguments is tested against one instance at a time, with the position
    // in world units and the angle in radians. The first hit settles the answer and ends the loop.
    if (Physics_TestOverlap(self, i, f32(args, 0) * k, f32(args, 1) * k, toRadians(f32(args, 2)))) {
      setReal(result, 1.0);
      return;
    }
  }
}

BUILTIN(F_RemoveFixture) {
  // Stays -1 when no listed instance has a body, which a script can tell from the 0 of a removal
  // that did not succeed.
  setReal(result, -1.0);
  if (!world()) return report(M6);
  std::vector<CInstance*> list;
  if (!targets(idx(args, 0), self, M7, &list)) return;
  // Each body overwrites the result, so it describes the last one: if the first removal works and
  // the second does not, the script gets 0. Instances without a body are skipped.
  for (CInstance* i : list)
    if (CPhysicsObject* o = bodyOf(i)) setReal(result, PhysicsObject_RemoveFixture(o, idx(args, 1)) ? 1.0 : 0.0);
}

// Shared by the three getters. Without a body the script gets M4 and -1; otherwise the fixture
// index is passed on and the getter's answer is returned as it is.
template <double (*Get)(const CPhysicsObject*, int32_t)>
void getMaterial(SValue& r, CInstance* self, SValue* a) {
  setReal(r, -1.0);
  CPhysicsObject* o = bodyOf(self);
  if (!o) return report(M4);
  setReal(r, Get(o, idx(a, 0)));
}

// Shared by the three setters. The result is 0 whether or not the caller has a body, so only the
// M4 message tells the two apart.
template <void (*Set)(CPhysicsObject*, int32_t, float)>
void setMaterial(SValue& r, CInstance* self, SValue* a) {
  setReal(r, 0.0);
  CPhysicsObject* o = bodyOf(self);
  if (!o) return report(M4);
  Set(o, idx(a, 0), f32(a, 1));
}

BUILTIN(F_GetFriction) { getMaterial<PhysicsObject_GetFriction>(result, self, args); }
BUILTIN(F_GetDensity) { getMaterial<PhysicsObject_GetDensity>(result, self, args); }
BUILTIN(F_GetRestitution) {
  getMaterial<PhysicsObject_GetRestitution>(result, self, args);
}
BUILTIN(F_SetFriction) { setMaterial<PhysicsObject_SetFriction>(result, self, args); }
BUILTIN(F_SetDensity) { setMaterial<PhysicsObject_SetDensity>(result, self, args); }
BUILTIN(F_SetRestitution) {
  setMaterial<PhysicsObject_SetRestitution>(result, self, args);
}

// Joints.

void createdOrInvalid(SValue& r, int32_t id, const char* name) {
  // The creators signal a refusal with a negative id. It is reported under the built-in's name and
  // still returned, so a script can test for a result below 0.
  if (id < 0) reportInvalid(name);
  setReal(r, id);
}

BUILTIN(F_JointDistance) {
  // Written before the bodies are looked up, because jointBodies() can end the call without
  // touching the result. The other joint creators do the same.
  setReal(result, -1.0);
  constexpr const char* kName = "physics_joint_distance_create";
  CPhysicsObject *pa, *pb;
  if (!jointBodies(kName, args, self, other, &pa, &pb)) return;
  // world() needs no test here, since jointBodies() has succeeded only if there is a current
  // world.
  float k = scaleOf(world());
  // Arguments 2 to 5 are the coordinates of the two anchor points in pixels. With a scale of 0.1,
  // anchors at (100, 50) and (200, 50) are passed as (10, 5) and (20, 5).
  createdOrInvalid(result, PhysicsWorld_CreateDistanceJoint(world(), pa, pb, f32(args, 2) * k, f32(args, 3) * k, f32(args, 4) * k, f32(args, 5) * k,
                                                   roundedOn(args, 6)),
                   kName);
}

BUILTIN(F_JointRevolute) {
  setReal(result, -1.0);
  constexpr const char* kName = "physics_joint_revolute_create";
  CPhysicsObject *pa, *pb;
  if (!jointBodies(kName, args, self, other, &pa, &pb)) return;
  float k = scaleOf(world());
  // Mixes units: arguments 2 and 3 are scaled as a position, 4 and 5 become radians, and 7 and 8
  // pass unchanged. The flags at 6, 9 and 10 follow the rounding rule of roundedOn().
  createdOrInvalid(result, PhysicsWorld_CreateRevoluteJoint(world(), pa, pb, f32(args, 2) * k, f32(args, 3) * k, toRadians(f32(args, 4)),
                                                   toRadians(f32(args, 5)), roundedOn(args, 6), f32(args, 7), f32(args, 8),
                                                   roundedOn(args, 9), roundedOn(args, 10)),
                   kName);
}

BUILTIN(F_JointPrismatic) {
  setReal(result, -1.0);
  constexpr const char* kName = "physics_joint_prismatic_create";
  CPhysicsObject *pa, *pb;
  if (!jointBodies(kName, args, self, other, &pa, &pb)) return;
  float k = scaleOf(world());
  // Here arguments 6 and 7 are lengths and get the scale, where the revolute joint takes angles in
  // the corresponding places. Arguments 4, 5, 9 and 10 pass unscaled.
  createdOrInvalid(result, PhysicsWorld_CreatePrismaticJoint(world(), pa, pb, f32(args, 2) * k, f32(args, 3) * k, f32(args, 4), f32(args, 5),
                                                    f32(args, 6) * k, f32(args, 7) * k, roundedOn(args, 8), f32(args, 9),
                                                    f32(args, 10), roundedOn(args, 11), roundedOn(args, 12)),
                   kName);
}

BUILTIN(F_JointPulley) {
  setReal(result, -1.0);
  constexpr const char* kName = "physics_joint_pulley_create";
  CPhysicsObject *pa, *pb;
  if (!jointBodies(kName, args, self, other, &pa, &pb)) return;
  float k = scaleOf(world());
  // Of the numbers from 2 to 12 only argument 10 is left unscaled; the others are positions and
  // lengths in pixels.
  createdOrInvalid(result, PhysicsWorld_CreatePulleyJoint(world(), pa, pb, f32(args, 2) * k, f32(args, 3) * k, f32(args, 4) * k, f32(args, 5) * k,
                                                 f32(args, 6) * k, f32(args, 7) * k, f32(args, 8) * k, f32(args, 9) * k,
                                                 f32(args, 10), f32(args, 11) * k, f32(args, 12) * k, roundedOn(args, 13)),
                   kName);
}

BUILTIN(F_JointGear) {
  setReal(result, -1.0);
  CPhysicsObject *pa, *pb;
  if (!jointBodies("physics_joint_gear_create", args, self, other, &pa, &pb)) return;
  // The two joints are looked up only after both bodies have been found, so instance errors are
  // reported ahead of M5.
  CPhysicsJoint* ja = PhysicsJoint_Find(idx(args, 2));
  CPhysicsJoint* jb = PhysicsJoint_Find(idx(args, 3));
  if (!ja || !jb) return report(M5);
  CPhysicsWorld* w = world();
  // Joint ids are not looked up per world, so a joint that belongs to another room's world can be
  // found here. Both must belong to the current world before a gear may link them.
  if (!w || PhysicsJoint_World(ja) != w || PhysicsJoint_World(jb) != w) return report(M2);
  // A gear over joints of the wrong kind is refused without a message.
  setReal(result, PhysicsWorld_CreateGearJoint(w, pa, pb, ja, jb, f32(args, 4)));
}

// Reads the joint id from argument 0 and reports M5 itself, so callers only skip their work on
// null.
CPhysicsJoint* jointArg(const SValue* a) {
  CPhysicsJoint* j = PhysicsJoint_Find(idx(a, 0));
  if (!j) report(M5);
  return j;
}

BUILTIN(F_JointEnableMotor) {
  if (CPhysicsJoint* j = jointArg(args)) PhysicsJoint_EnableMotor(j, roundedOn(args, 1));
}

BUILTIN(F_JointGetValue) {
  // The rounded kind in argument 1 selects what is read. For an unknown joint the result is not
  // written here at all.
  if (CPhysicsJoint* j = jointArg(args)) setReal(result, PhysicsJoint_GetValue(j, idx(args, 1)));
}

BUILTIN(F_JointSetValue) {
  // The value goes in as given: no scale and no conversion from degrees happens here, whatever the
  // kind.
  if (CPhysicsJoint* j = jointArg(args)) PhysicsJoint_SetValue(j, idx(args, 1), f32(args, 2));
}

BUILTIN(F_JointDelete) {
  CPhysicsWorld* w = world();
  if (!w) return report(M2);
  // The id is resolved by the world, so this built-in does not report M5 for an unknown one.
  PhysicsWorld_DeleteJoint(w, idx(args, 0));
}

// Each count is the number of arguments the function reads, one more than its highest index:
// F_JointPulley reads up to index 13 and is listed with 14. A change to a function's arguments has
// to be made in its row as well.
const SBuiltInEntry kPhysicsFunctions[] = {
    {"physics_world_create", F_WorldCreate, 1},
    {"physics_world_gravity", F_WorldGravity, 2},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_WorldDrawDebug, 1},
    {"physics_pause_enable", F_PauseEnable, 1},
    {"physics_fixture_create", F_FixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_FixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_FixtureSetAwake, 2},
    {"physics_fixture_set_density", F_FixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_FixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_FixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_FixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_FixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_FixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_FixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_FixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_FixtureSetBoxShape, 3},
    {"physics_fixture_set_polygon_shape", F_FixtureSetPolygonShape, 1},
    {"physics_fixture_set_edge_shape", F_FixtureSetEdgeShape, 5},
    {"physics_fixture_add_point", F_FixtureAddPoint, 3},
    {"physics_fixture_bind", F_FixtureBind, 2},
    {"physics_fixture_bind_ext", F_FixtureBindExt, 4},
    {"physics_fixture_delete", F_FixtureDelete, 1},
    {"physics_apply_force", F_ApplyForce, 4},
    {"physics_apply_impulse", F_ApplyImpulse, 4},
    {"physics_apply_local_force", F_ApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4},
    {"physics_apply_torque", F_ApplyTorque, 1},
    {"physics_mass_properties", F_MassProperties, 4},
    {"physics_draw_debug", F_DrawDebug, 0},
    {"physics_test_overlap", F_TestOverlap, 4},
    {"physics_remove_fixture", F_RemoveFixture, 2},
    {"physics_get_friction", F_GetFriction, 1},
    {"physics_get_density", F_GetDensity, 1},
    {"physics_get_restitution", F_GetRestitution, 1},
    {"physics_set_friction", F_SetFriction, 2},
    {"physics_set_density", F_SetDensity, 2},
    {"physics_set_restitution", F_SetRestitution, 2},
    {"physics_joint_distance_create", F_JointDistance, 7},
    {"physics_joint_revolute_create", F_JointRevolute, 11},
    {"physics_joint_prismatic_create", F_JointPrismatic, 13},
    {"physics_joint_pulley_create", F_JointPulley, 14},
    {"physics_joint_gear_create", F_JointGear, 5},
    {"physics_joint_enable_motor", F_JointEnableMotor, 2},
    {"physics_joint_get_value", F_JointGetValue, 2},
    {"physics_joint_set_value", F_JointSetValue, 3},
    {"physics_joint_delete", F_JointDelete, 1},
};
// Fails the build when a row is added or lost without this number being changed too.
static_assert(sizeof kPhysicsFunctions / sizeof kPhysicsFunctions[0] == 48);

}  // namespace

void InitPhysicsFunctions() { Code_Function_RegisterTable(kPhysicsFunctions); }

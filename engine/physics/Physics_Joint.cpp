// Joints: the handle table by id, the five kinds a world makes, motors, and the values scripts read and
// write. The library's distance joint has no spring frequency and damping ratio of its own; the handle
// keeps them and turns them into the joint's stiffness and damping. Its pulley joint has no maximum
// lengths; those arguments are checked and otherwise left unused.
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "engine/physics/Physics_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kJointBuckets = 512;

Hash<CPhysicsJoint>* gJoints = nullptr;
// Incremented before use, so the first handle gets id 1. It is not reset when the table is freed,
// so an old id does not come to name a newer joint, and ids stay clear of the -1 that the Create
// methods return on refusal.
int32_t gJointCounter = 0;

// Builds the table on first use. Only PhysicsJoint_Create goes through here; the other functions
// read gJoints directly and must allow for null until the first joint exists.
Hash<CPhysicsJoint>& table() {
  if (!gJoints) gJoints = new (MEM_ALLOC(sizeof(Hash<CPhysicsJoint>))) Hash<CPhysicsJoint>(kJointBuckets);
  return *gJoints;
}

// The solver skips sleeping bodies, so a joint made or a motor changed between two resting bodies
// would show no effect until something else stirred them.
void wakeBodies(b2Body* a, b2Body* b) {
  a->SetAwake(true);
  b->SetAwake(true);
}

// Spring settings of a distance joint as the older library had them: frequency 0 is a rigid rod.
void applySpring(CPhysicsJoint* h) {
  // The cast is unchecked: callers must pass the handle of a distance joint.
  auto* d = static_cast<b2DistanceJoint*>(h->joint);
  if (h->frequency > 0.0f) {
    float stiffness = 0.0f, damping = 0.0f;
    // Stiffness follows from the reduced mass of the two bodies. Two 2 kg bodies have a reduced
    // mass of 1 kg, so 1 Hz gives (2 pi)^2, about 39.5 N/m, and a damping ratio of 0.5 gives 2 * 1
    // * 0.5 * 6.28, about 6.28.
    b2LinearStiffness(stiffness, damping, h->frequency, h->dampingRatio, d->GetBodyA(), d->GetBodyB());
    // The length range is opened wide so that only the spring holds the joint. With minimum equal
    // to maximum the library solves a rigid constraint and ignores the stiffness.
    d->SetMinLength(0.0f);
    d->SetMaxLength(FLT_MAX);
    d->SetStiffness(stiffness);
    d->SetDamping(damping);
  } else {
    d->SetMinLength(d->GetLength());
    d->SetMaxLength(d->GetLength());
    d->SetStiffness(0.0f);
    d->SetDamping(0.0f);
  }
}

// Shared precondition of all five Create methods. The library asserts that a joint's two bodies
// differ and that the world is not inside a step, so both are refused here, as are bodies of
// another world.
bool usable(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b) {
  return a && b && a->body && b->body && a->world == w && b->world == w && a->body != b->body && Physics_Unlocked(w);
}

// A gear joint's handle whose gear works on the joint, null when none.
CPhysicsJoint* gearOver(const b2Joint* joint) {
  // Reads gJoints without a null test, which holds because PhysicsJoint_Delete calls this only
  // after finding a handle in the table.
  auto it = gJoints->Begin();
  for (CPhysicsJoint* g = it.First(); g; g = it.Next()) {
    if (g->joint->GetType() != e_gearJoint) continue;
    auto* gear = static_cast<b2GearJoint*>(g->joint);
    if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) return g;
  }
  return nullptr;
}

// Used only for the revolute limits in GetValue and SetValue; 180 degrees becomes pi.
// CreateRevoluteJoint takes its limits in radians already.
float toRadians(float degrees) { return degrees * kPhysicsPi / 180.0f; }
float toDegrees(float radians) { return radians * 180.0f / kPhysicsPi; }

}  // namespace

// Callers must have passed usable() first, since nothing is checked here. The definition may be a
// local of the caller, because the library builds its joint from it during the call. Frequency and
// damping ratio start at 0, which applySpring reads as a rigid rod.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def) {
  b2Joint* j = world->world->CreateJoint(&def);
  auto* h = static_cast<CPhysicsJoint*>(MEM_ALLOC(sizeof(CPhysicsJoint)));
  *h = CPhysicsJoint{j, ++gJointCounter, world, 0.0f, 0.0f};
  table().Insert(h->id, h);
  return h;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) { return gJoints ? gJoints->Find(id) : nullptr; }

// Walks the whole table, across all worlds, so its cost grows with the number of live joints;
// prefer PhysicsJoint_Find when the id is known.
CPhysicsJoint* PhysicsJoint_FindByB2Joint(const b2Joint* joint) {
  if (!gJoints || !joint) return nullptr;
  auto it = gJoints->Begin();
  for (CPhysicsJoint* h = it.First(); h; h = it.Next())
    if (h->joint == joint) return h;
  return nullptr;
}

// Returns false for an unknown id, a joint of another world, or a call during a step. With
// revolute joints 1 and 2 under gear 3, deleting 1 first deletes 3 and then 1, while joint 2
// stays.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
  CPhysicsJoint* h = PhysicsJoint_Find(id);
  if (!h || h->world != world || !Physics_Unlocked(world)) return false;
  // A gear joint keeps pointers to its two joints: it goes before either of them does.
  if (h->joint->GetType() != e_gearJoint) {
    // Several gears may share one joint, so the search repeats until none is left. It restarts
    // from the beginning each time because the deletion has changed the table. The recursion goes
    // one level deep, as a gear skips this loop.
    while (CPhysicsJoint* g = gearOver(h->joint))
      if (!PhysicsJoint_Delete(world, g->id)) return false;
  }
  b2Joint* joint = h->joint;
  // The handle leaves the table before the library joint is destroyed, so no lookup can reach a
  // dead joint. The table keeps its hands off the value, which is freed here; that is why the
  // joint pointer was copied out first.
  gJoints->Delete(id, HASH_KEEP_VALUE);
  MEM_FREE(h);
  world->world->DestroyJoint(joint);
  return true;
}

void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world) {
  if (!gJoints) return;
  auto it = gJoints->Begin();
  for (CPhysicsJoint* h = it.First(); h; h = it.Next()) {
    if (h->world != world) continue;
    // The walk continues after this removal, so it relies on the iterator's Next working once its
    // current node is gone. Gears need no special order here, because no library joint is touched.
    gJoints->DeleteNode(it.GetNode(), HASH_KEEP_VALUE);
    MEM_FREE(h);
  }
}

void PhysicsJoint_FreeTable() {
  if (!gJoints) return;
  gJoints->Clear(HASH_RELEASE_VALUE);
  // The table was constructed in place on memory from MEM_ALLOC, so the destructor is called by
  // hand before that memory is returned.
  gJoints->~Hash<CPhysicsJoint>();
  MEM_FREE(gJoints);
  // Null makes later lookups fail cleanly and lets a later PhysicsJoint_Create build a fresh
  // table.
  gJoints = nullptr;
}

// Making joints.

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx,
                                           float by, bool collide) {
  if (!usable(this, a, b) || !Physics_Coordinate(ax) || !Physics_Coordinate(ay) || !Physics_Coordinate(bx) ||
      !Physics_Coordinate(by))
    return -1;
  wakeBodies(a->body, b->body);
  b2DistanceJointDef def;
  // Anchors are world positions in metres, and their distance becomes the rest length: (0, 0) and
  // (3, 4) give 5.
  def.Initialize(a->body, b->body, b2Vec2(ax, ay), b2Vec2(bx, by));
  def.collideConnected = collide;
  CPhysicsJoint* h = PhysicsJoint_Create(this, def);
  applySpring(h);
  return h->id;
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                           bool enableMotor, bool collide) {
  // The finite tests must accompany the order test: a comparison with NaN is false, so lower >
  // upper alone would let a NaN limit through.
  if (!usable(this, a, b) || !Physics_Coordinate(x) || !Physics_Coordinate(y) || !Physics_Finite(lower) ||
      !Physics_Finite(upper) || lower > upper || !Physics_Magnitude(maxMotorTorque) || !Physics_Magnitude(motorSpeed))
    return -1;
  wakeBodies(a->body, b->body);
  b2RevoluteJointDef def;
  // Records the bodies' present relative angle as zero, so the limits count from the pose at
  // creation. The bodies must be in place before this call.
  def.Initialize(a->body, b->body, b2Vec2(x, y));
  def.lowerAngle = lower;
  def.upperAngle = upper;
  def.enableLimit = enableLimit;
  def.maxMotorTorque = maxMotorTorque;
  def.motorSpeed = motorSpeed;
  def.enableMotor = enableMotor;
  def.collideConnected = collide;
  return PhysicsJoint_Create(this, def)->id;
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool enableLimit,
                                            float maxMotorForce, float motorSpeed, bool enableMotor, bool collide) {
  // The axis gets normalised, so one too short to have a direction is refused. The test is on the
  // squared length: 0.0003 gives 9e-8, below b2_epsilon (about 1.2e-7), and fails, while 0.001
  // gives 1e-6 and passes.
  if (!usable(this, a, b) || !Physics_Coordinate(x) || !Physics_Coordinate(y) || !Physics_Magnitude(axisX) ||
      !Physics_Magnitude(axisY) || axisX * axisX + axisY * axisY <= b2_epsilon || !Physics_Coordinate(lower) ||
      !Physics_Coordinate(upper) || lower > upper || !Physics_Magnitude(maxMotorForce) || !Physics_Magnitude(motorSpeed))
    return -1;
  wakeBodies(a->body, b->body);
  b2PrismaticJointDef def;
  def.Initialize(a->body, b->body, b2Vec2(x, y), b2Vec2(axisX, axisY));
  def.lowerTranslation = lower;
  def.upperTranslation = upper;
  def.enableLimit = enableLimit;
  def.maxMotorForce = maxMotorForce;
  def.motorSpeed = motorSpeed;
  def.enableMotor = enableMotor;
  def.collideConnected = collide;
  return PhysicsJoint_Create(this, def)->id;
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx,
                                         float gby, float lax, float lay, float lbx, float lby, float ratio,
                                         float maxLengthA, float maxLengthB, bool collide) {
  for (float v : {gax, gay, gbx, gby, lax, lay, lbx, lby, maxLengthA, maxLengthB})
    if (!Physics_Coordinate(v)) return -1;
  if (!usable(this, a, b) || !Physics_Magnitude(ratio) || !(std::fabs(ratio) > b2_epsilon)) return -1;
  wakeBodies(a->body, b->body);
  // The attachment points arrive in body coordinates but Initialize wants world positions. For an
  // unrotated body at (10, 5), local (1, 0) becomes (11, 5).
  b2Vec2 anchorA = b2Mul(a->body->GetTransform(), b2Vec2(lax, lay));
  b2Vec2 anchorB = b2Mul(b->body->GetTransform(), b2Vec2(lbx, lby));
  b2PulleyJointDef def;
  // The present rope lengths fix the constant lengthA + ratio * lengthB. With lengths 4 and 3 and
  // ratio 2 it is 10, so when side A grows to 6, side B shrinks to 2.
  def.Initialize(a->body, b->body, b2Vec2(gax, gay), b2Vec2(gbx, gby), anchorA, anchorB, ratio);
  def.collideConnected = collide;
  return PhysicsJoint_Create(this, def)->id;
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, b2Joint* jointA, b2Joint* jointB,
                                       float ratio) {
  // The library's gear accepts only these two kinds and asserts on others. Null joints fail here
  // too, so a failed lookup can be passed straight in.
  auto kindOk = [](const b2Joint* j) { return j && (j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint); };
  if (!kindOk(jointA) || !kindOk(jointB) || jointA == jointB) return -1;
  if (!usable(this, a, b) || !Physics_Magnitude(ratio)) return -1;
  // The gear works on the second bodies of its joints; those must differ for the library.
  if (jointA->GetBodyB() == jointB->GetBodyB()) return -1;
  wakeBodies(a->body, b->body);
  // This definition has no Initialize, so its fields are filled by hand. The gear keeps
  // coordinate1 + ratio * coordinate2 constant: with two revolute joints and ratio 2, turning the
  // second by 0.5 rad turns the first by -1 rad.
  b2GearJointDef def;
  def.bodyA = a->body;
  def.bodyB = b->body;
  def.joint1 = jointA;
  def.joint2 = jointB;
  def.ratio = ratio;
  def.collideConnected = false;
  return PhysicsJoint_Create(this, def)->id;
}

// Handle operations.

void CPhysicsJoint::EnableMotor(bool on) {
  switch (joint->GetType()) {
    case e_revoluteJoint:
      wakeBodies(joint->GetBodyA(), joint->GetBodyB());
      static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
      break;
    case e_prismaticJoint:
      wakeBodies(joint->GetBodyA(), joint->GetBodyB());
      static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
      break;
    default:
      break;
  }
}

double CPhysicsJoint::GetValue(int32_t kind) const {
  b2JointType type = joint->GetType();
  // Each pointer is null unless the joint is of that kind, so every case tests the type before
  // using one. A kind that does not apply to the joint reads as 0, as do 10 and 14, which can only
  // be set.
  auto* revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
  auto* prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
  auto* distance = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(joint) : nullptr;
  auto* pulley = type == e_pulleyJoint ? static_cast<b2PulleyJoint*>(joint) : nullptr;
  // The older library's reaction getters were called with the step length here, not its inverse.
  float step = 1.0f / static_cast<float>(world->updateSpeed);
  switch (kind) {
    case 0: return joint->GetAnchorA().x;
    case 1: return joint->GetAnchorA().y;
    case 2: return joint->GetAnchorB().x;
    case 3: return joint->GetAnchorB().y;
    // The library multiplies the last step's impulse by the argument: at update speed 60 an
    // impulse of 6 reads as 6 / 60 = 0.1.
    case 4: return joint->GetReactionForce(step).x;
    case 5: return joint->GetReactionForce(step).y;
    case 6: return joint->GetReactionTorque(step);
    case 7:
      if (type == e_revoluteJoint) return revolute->GetMotorSpeed();
      if (type == e_prismaticJoint) return prismatic->GetMotorSpeed();
      return 0.0;
    case 8: return type == e_revoluteJoint ? revolute->GetJointAngle() : 0.0;
    // The older library gave the motor's impulse; an inverse step of 1 gives the same.
    case 9: return type == e_revoluteJoint ? revolute->GetMotorTorque(1.0f) : 0.0;
    case 11: return type == e_prismaticJoint ? prismatic->GetJointTranslation() : 0.0;
    case 12: return type == e_prismaticJoint ? prismatic->GetJointSpeed() : 0.0;
    case 13: return type == e_prismaticJoint ? prismatic->GetMotorForce(1.0f) : 0.0;
    // For a distance joint this is the rest length, not the current distance of the anchors; for a
    // pulley it is the current length of side A, which SetValue does not change.
    case 15:
      if (type == e_distanceJoint) return distance->GetLength();
      if (type == e_pulleyJoint) return pulley->GetCurrentLengthA();
      return 0.0;
    case 16: return type == e_pulleyJoint ? pulley->GetCurrentLengthB() : 0.0;
    case 17: return type == e_distanceJoint ? dampingRatio : 0.0;
    case 18: return type == e_distanceJoint ? frequency : 0.0;
    // Limits are converted to degrees, whereas the angle of kind 8 and the speed of kind 7 come
    // back in the library's radians.
    case 19: return type == e_revoluteJoint ? toDegrees(revolute->GetLowerLimit()) : 0.0;
    case 20: return type == e_revoluteJoint ? toDegrees(revolute->GetUpperLimit()) : 0.0;
    case 21: return type == e_revoluteJoint && revolute->IsLimitEnabled() ? 1.0 : 0.0;
    default: return 0.0;
  }
}

void CPhysicsJoint::SetValue(int32_t kind, float value) {
  b2JointType type = joint->GetType();
  auto* revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
  auto* prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
  auto* distance = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(joint) : nullptr;
  // Applies to every kind before any joint is touched. Refused values are dropped silently, so a
  // caller who must know has to read the value back.
  if (!Physics_Magnitude(value)) return;
  switch (kind) {
    case 7:
      if (type != e_revoluteJoint && type != e_prismaticJoint) return;
      wakeBodies(joint->GetBodyA(), joint->GetBodyB());
      if (type == e_revoluteJoint) revolute->SetMotorSpeed(value);
      else prismatic->SetMotorSpeed(value);
      return;
    case 10:
      // The motor impulse is clamped between minus and plus this maximum, so a negative one would
      // turn the range inside out.
      if (type == e_revoluteJoint && value >= 0.0f) revolute->SetMaxMotorTorque(value);
      return;
    case 14:
      if (type == e_prismaticJoint && value >= 0.0f) prismatic->SetMaxMotorForce(value);
      return;
    case 15:
      if (type == e_distanceJoint && Physics_Coordinate(value)) {
        distance->SetLength(value);
        applySpring(this);
      }
      return;
    case 17:
      // With frequency 0 the ratio is stored but has no effect until kind 18 sets a frequency,
      // when applySpring picks it up.
      if (type == e_distanceJoint && value >= 0.0f && value <= kMaxSpring) {
        dampingRatio = value;
        applySpring(this);
      }
      return;
    case 18:
      // Setting 0 after a positive frequency turns the spring back into a rigid rod of the rest
      // length.
      if (type == e_distanceJoint && value >= 0.0f && value <= kMaxSpring) {
        frequency = value;
        applySpring(this);
      }
      return;
    case 19:
      // The library asserts lower <= upper, so a crossing limit is refused and the order of calls
      // matters. To move 0..45 degrees to 90..180, set the upper limit (kind 20) first; setting
      // the lower to 90 first is ignored because it exceeds 45.
      if (type == e_revoluteJoint && toRadians(value) <= revolute->GetUpperLimit())
        revolute->SetLimits(toRadians(value), revolute->GetUpperLimit());
      return;
    case 20:
      if (type == e_revoluteJoint && revolute->GetLowerLimit() <= toRadians(value))
        revolute->SetLimits(revolute->GetLowerLimit(), toRadians(value));
      return;
    case 21:
      // Scripts pass the flag as a number: 1 switches the limit on, while 0.5 and below switch it
      // off.
      if (type == e_revoluteJoint) revolute->EnableLimit(value > 0.5f);
      return;
    default:
      return;
  }
}

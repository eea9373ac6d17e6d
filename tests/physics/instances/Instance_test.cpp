#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Buffer/Buffer.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Path/Path.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_Names.h"

namespace {

// Every test starts with two objects (0 plain, 1 solid and persistent at depth 7 with mask 4) and no
// paths; it ends with no objects, paths, hooks or instances in the id hash.
class Instances : public testing::Test {
 protected:
  void SetUp() override {
    Object_Init();
    Object_Add();
    CObject* o = Object_Get(Object_Add());
    o->SetSolid(true);
    o->SetPersistent(true);
    o->SetVisible(false);
    o->depth = 7;
    o->mask = 4;
    o->sprite = 12;
    Path_Init();
  }
  void TearDown() override {
    Instance_FreeAll();
    Instance_SetHooks(nullptr);
    Instance_SetSlotCount(0);
    Object_Free();
    Path_Free();
  }
};

TEST_F(Instances, DefaultsComeFromTheTableAndTheObject) {
  CInstance* a = new CInstance(10.5f, -3, 100001, 1, true);
  EXPECT_EQ(a->id, 100001);
  EXPECT_EQ(a->object_index, 1);
  EXPECT_EQ(a->object, Object_Get(1));
  EXPECT_TRUE(a->solid);
  EXPECT_TRUE(a->persistent);
  EXPECT_FALSE(a->visible);
  EXPECT_FLOAT_EQ(a->depth, 7);
  EXPECT_EQ(a->mask_index, 4);
  EXPECT_EQ(a->sprite_index, 12);
  EXPECT_FLOAT_EQ(a->xstart, 10.5f);
  EXPECT_FLOAT_EQ(a->yprevious, -3);
  EXPECT_FLOAT_EQ(a->image_speed, 1);
  EXPECT_FLOAT_EQ(a->image_xscale, 1);
  EXPECT_FLOAT_EQ(a->image_alpha, 1);
  EXPECT_EQ(a->image_blend, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(a->gravity_direction, 270);
  EXPECT_FLOAT_EQ(a->Track().path_scale, 1);
  EXPECT_FLOAT_EQ(a->Track().timeline_speed, 1);
  EXPECT_EQ(a->path_index, -1);
  EXPECT_EQ(a->Track().timeline_index, -1);
  EXPECT_TRUE(a->bboxDirty);
  for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) EXPECT_EQ(a->GetAlarm(i), -1);
  EXPECT_EQ(a->variables, nullptr);  // made on the first variable
  EXPECT_NE(Instance_GetVariableList(a), nullptr);
  EXPECT_EQ(a->Slots(), nullptr);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 1);

  // -1 is stored as object 0; a missing object leaves the pointer null and gives nothing.
  CInstance* b = new CInstance(0, 0, 100002, -1, true);
  EXPECT_EQ(b->object_index, 0);
  EXPECT_EQ(b->object, Object_Get(0));
  CInstance* c = new CInstance(0, 0, 100003, 55, true);
  EXPECT_EQ(c->object, nullptr);
  EXPECT_EQ(c->object_index, 55);
  EXPECT_FALSE(c->visible);
  EXPECT_EQ(c->sprite_index, 0);

  EXPECT_EQ(b->GetAlarm(12), -1);
  EXPECT_EQ(b->GetAlarm(-1), -1);
  b->SetAlarm(12, 5);
  b->SetAlarm(3, 9);
  EXPECT_EQ(b->GetAlarm(3), 9);
  b->SetPathPosition(1.5f);
  EXPECT_FLOAT_EQ(b->Track().path_position, 1);
  b->SetPathPositionPrevious(-0.5f);
  EXPECT_FLOAT_EQ(b->Track().path_positionprevious, 0);
  delete a;
  delete b;
  delete c;
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
}

TEST_F(Instances, SlotArraysWhenTheGameIsCompiled) {
  Instance_SetSlotCount(3);
  CInstance* a = new CInstance(0, 0, 100001, 0, false);
  int32_t count = 0;
  ASSERT_NE(Instance_GetSlots(a, &count), nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Instance_GetVariableList(a), nullptr);
  Value_SetString(&a->Slots()[1], "text");
  SValue arr = {};
  Value_SetReal(&arr, 4);
  Value_WriteElement(&a->Slots()[2], &arr, 5);

  CInstance* copy = new CInstance(0, 0, 100002, 1, false);
  copy->CopyFrom(a, true);
  EXPECT_EQ(copy->id, 100001);
  EXPECT_EQ(copy->object_index, 0);
  EXPECT_STREQ(copy->Slots()[1].value.text, "text");
  EXPECT_NE(copy->Slots()[1].value.text, a->Slots()[1].value.text);
  EXPECT_NE(copy->Slots()[2].value.array, a->Slots()[2].value.array);
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 1);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
  delete a;
  delete copy;
}

struct MotionCase {
  float h, v;
  float direction, speed;
};

TEST_F(Instances, SpeedPartsGiveDirectionAndSpeed) {
  for (MotionCase c : {MotionCase{3, -4, 53.130102f, 5}, MotionCase{0, 2, 270, 2}, MotionCase{0, -2, 90, 2},
                       MotionCase{0, 0, 0, 0}, MotionCase{-1, 0, 180, 1}, MotionCase{2, 0, 0, 2},
                       MotionCase{1, 1, 315, std::sqrt(2.0f)}}) {
    CInstance i(0, 0, 100001, 0, false);
    i.hspeed = c.h;
    i.vspeed = c.v;
    i.ComputeDirectionSpeed();
    EXPECT_NEAR(i.direction, c.direction, 1e-4) << c.h << "," << c.v;
    EXPECT_FLOAT_EQ(i.speed, c.speed) << c.h << "," << c.v;
  }
  CInstance i(0, 0, 100001, 0, false);
  i.SetHSpeed(3);
  i.SetVSpeed(-4);
  EXPECT_EQ(i.speed, 5.0f);
}

TEST_F(Instances, DirectionAndSpeedGiveTheParts) {
  CInstance i(0, 0, 100001, 0, false);
  i.SetSpeed(3);
  i.SetDirection(90);
  EXPECT_EQ(i.hspeed, 0.0f);
  EXPECT_EQ(i.vspeed, -3.0f);
  for (auto [given, expected] : {std::pair{-30.0f, 330.0f}, std::pair{720.0f, 0.0f}, std::pair{360.0f, 0.0f},
                                 std::pair{-720.0f, 0.0f}, std::pair{1e30f, std::fmod(1e30f, 360.0f)},
                                 std::pair{INFINITY, 0.0f}, std::pair{NAN, 0.0f}}) {
    i.SetDirection(given);
    EXPECT_NEAR(i.direction, expected, 1e-3) << given;
    EXPECT_GE(i.direction, 0.0f);
    EXPECT_LT(i.direction, 360.0f);
  }
  i.SetDirection(180);
  EXPECT_EQ(i.hspeed, -3.0f);
  EXPECT_EQ(i.vspeed, 0.0f);
  // Setting an equal value changes nothing and leaves the box clean.
  i.ComputeBoundingBox();
  i.SetSpeed(3);
  i.SetHSpeed(-3);
  i.SetPosition(0, 0);
  EXPECT_FALSE(i.bboxDirty);
  i.SetPosition(1, 0);
  EXPECT_TRUE(i.bboxDirty);
}

TEST_F(Instances, FrictionStopsAndGravityAccelerates) {
  CInstance i(0, 0, 100001, 0, false);
  i.SetSpeed(0.3f);
  i.friction = 0.5f;
  i.ApplyFrictionGravity();
  EXPECT_EQ(i.speed, 0.0f);
  EXPECT_EQ(i.hspeed, 0.0f);

  i.SetDirection(0);
  i.SetSpeed(2);
  i.ApplyFrictionGravity();
  EXPECT_FLOAT_EQ(i.speed, 1.5f);
  EXPECT_FLOAT_EQ(i.hspeed, 1.5f);
  i.SetSpeed(-2);
  i.ApplyFrictionGravity();
  EXPECT_FLOAT_EQ(i.speed, -1.5f);

  CInstance g(0, 0, 100002, 0, false);
  g.gravity = 1;
  g.ApplyFrictionGravity();
  g.ApplyFrictionGravity();
  EXPECT_NEAR(g.hspeed, 0, 1e-6);
  EXPECT_FLOAT_EQ(g.vspeed, 2);
  EXPECT_FLOAT_EQ(g.direction, 270);
  EXPECT_FLOAT_EQ(g.speed, 2);
}

// A straight open path from (0, 0) to (100, 0), length 100, speed factor 100 everywhere.
int32_t straightPath() {
  int32_t p = Path_Add();
  Path_Get(p)->SetClosed(false);
  Path_Get(p)->AddPoint(0, 0, 100);
  Path_Get(p)->AddPoint(100, 0, 100);
  return p;
}

TEST_F(Instances, PathsStartAndFollow) {
  int32_t p = straightPath();
  CInstance i(50, 50, 100001, 0, false);
  i.StartPath(p, 10, 1, 0, true, PATH_END_STOP);
  EXPECT_EQ(i.path_index, p);
  EXPECT_FLOAT_EQ(i.Track().pathStartX, 50);
  EXPECT_FALSE(i.UpdatePath());
  EXPECT_FLOAT_EQ(i.Track().path_position, 0.1f);
  EXPECT_FLOAT_EQ(i.x, 60);
  EXPECT_FLOAT_EQ(i.y, 50);
  EXPECT_EQ(i.speed, 0.0f);
  EXPECT_FLOAT_EQ(i.direction, 0);

  // Scale 2 and orientation 90 turn and stretch the path; the step along it is in pixels.
  CInstance r(0, 0, 100002, 0, false);
  r.StartPath(p, 20, 2, 90, true, PATH_END_STOP);
  r.UpdatePath();
  EXPECT_FLOAT_EQ(r.Track().path_position, 0.1f);
  EXPECT_NEAR(r.x, 0, 1e-4);
  EXPECT_NEAR(r.y, -20, 1e-4);

  // An absolute path moves the instance onto the path, also when it starts at the end.
  CInstance a(7, 7, 100003, 0, false);
  a.StartPath(p, -10, 1, 0, false, PATH_END_STOP);
  EXPECT_FLOAT_EQ(a.Track().path_position, 1);
  EXPECT_FLOAT_EQ(a.x, 100);
  a.UpdatePath();
  EXPECT_FLOAT_EQ(a.x, 90);
  EXPECT_FLOAT_EQ(a.y, 0);

  // Missing and empty paths end it; a negative path is path_end.
  i.StartPath(99, 1, 1, 0, true, 0);
  EXPECT_EQ(i.path_index, -1);
  int32_t empty = Path_Add();
  i.StartPath(empty, 1, 1, 0, true, 0);
  EXPECT_EQ(i.path_index, -1);
  EXPECT_FALSE(i.UpdatePath());
}

TEST_F(Instances, PathEndActions) {
  int32_t p = straightPath();
  struct Case {
    int32_t action;
    float speed;
    float start;
    float position;
    float pathSpeed;
    int32_t index;
    float startX;
  };
  // Each case starts at `start` and takes one step of |speed| pixels.
  const Case cases[] = {
      {PATH_END_STOP, -10, 0.05f, 1, -10, -1, 0},        {PATH_END_STOP, 10, 0.95f, 1, 10, -1, 0},
      {PATH_END_RESTART, 10, 0.95f, 0.05f, 10, 0, 0},    {PATH_END_RESTART, -10, 0.05f, 0.95f, -10, 0, 0},
      {PATH_END_REVERSE, 10, 0.95f, 0.95f, -10, 0, 0},   {PATH_END_REVERSE, -10, 0.05f, 0.05f, 10, 0, 0},
      {PATH_END_CONTINUE, 10, 0.95f, 0.05f, 10, 0, 100}, {PATH_END_CONTINUE, -10, 0.05f, 0.95f, -10, 0, -100},
      {7, 10, 0.95f, 1, 10, -1, 0},
      // Arriving exactly at the start while running backward counts as passing the start.
      {PATH_END_REVERSE, -50, 0.5f, 0, 50, 0, 0},        {PATH_END_RESTART, -50, 0.5f, 1, -50, 0, 0},
      {PATH_END_CONTINUE, -50, 0.5f, 1, -50, 0, -100},
  };
  for (Case c : cases) {
    CInstance i(0, 0, 100001, 0, false);
    i.StartPath(p, c.speed, 1, 0, true, c.action);
    i.EditTrack().path_position = c.start;
    EXPECT_TRUE(i.UpdatePath()) << c.action << " " << c.speed;
    EXPECT_NEAR(i.Track().path_position, c.position, 1e-5) << c.action << " " << c.speed;
    EXPECT_FLOAT_EQ(i.Track().path_speed, c.pathSpeed) << c.action << " " << c.speed;
    EXPECT_EQ(i.path_index, c.index < 0 ? -1 : p) << c.action << " " << c.speed;
    EXPECT_FLOAT_EQ(i.Track().pathStartX, c.startX) << c.action << " " << c.speed;
    EXPECT_NEAR(i.x, c.startX + 100 * i.Track().path_position, 1e-3) << c.action << " " << c.speed;
  }
  // A zero speed at an end reports nothing; a zero scale does not move along the path.
  CInstance still(0, 0, 100002, 0, false);
  still.StartPath(p, 0, 1, 0, true, PATH_END_STOP);
  EXPECT_FALSE(still.UpdatePath());
  EXPECT_EQ(still.path_index, p);
  CInstance flat(0, 0, 100003, 0, false);
  flat.StartPath(p, 5, 0, 0, true, PATH_END_RESTART);
  flat.EditTrack().path_position = 0.5f;
  EXPECT_FALSE(flat.UpdatePath());
  EXPECT_FLOAT_EQ(flat.Track().path_position, 0.5f);
}

// Records what the deferred hooks were given.
std::vector<std::string> gHookLog;
void logObjectChange(CInstance* i) { gHookLog.push_back("object " + std::to_string(i->id)); }
void logDepthChange(CInstance* i) { gHookLog.push_back("depth " + std::to_string(i->id)); }
void logResort(CInstance* i) { gHookLog.push_back("resort " + std::to_string(i->id)); }

TEST_F(Instances, ObjectChangesInTwoPhases) {
  SInstanceHooks hooks = {logObjectChange, logDepthChange, logResort, nullptr};
  Instance_SetHooks(&hooks);
  gHookLog.clear();
  CInstance* i = new CInstance(0, 0, 100001, 0, true);
  i->ChangeObject(1);
  EXPECT_EQ(gHookLog, (std::vector<std::string>{"object 100001", "depth 100001"}));
  EXPECT_EQ(i->object_index, 1);
  EXPECT_EQ(i->object, Object_Get(1));
  EXPECT_EQ(i->PreviousObject(), Object_Get(0));
  EXPECT_TRUE(i->solid);
  EXPECT_FLOAT_EQ(i->depth, 7);
  // The lists change only at the deferred step.
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 1);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
  // A second change before the step keeps the first previous object.
  i->ChangeObject(0);
  i->ChangeObject(1);
  EXPECT_EQ(i->PreviousObject(), Object_Get(0));
  i->ApplyObjectChange();
  EXPECT_EQ(i->PreviousObject(), nullptr);
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 0);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 1);
  EXPECT_EQ(gHookLog.back(), "resort 100001");
  i->ApplyObjectChange();
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 1);

  // Deleting an instance with a change pending leaves its previous object's lists.
  CInstance* j = new CInstance(0, 0, 100002, 0, true);
  j->ChangeObject(1);
  delete j;
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 0);
  delete i;
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
}

// Changes applied in a step, some instances queued twice, some changed back, one never listed: each
// ends listed once, under its object, in the order the changes were applied.
TEST_F(Instances, QueuedObjectChangesListEachInstanceOnce) {
  SInstanceHooks hooks = {nullptr, nullptr, nullptr, nullptr};
  Instance_SetHooks(&hooks);
  std::vector<CInstance*> all;
  for (int32_t k = 0; k < 4; ++k) all.push_back(new CInstance(0, 0, 100001 + k, 0, true));
  CInstance* unlisted = new CInstance(0, 0, 100009, 1, false);
  all.push_back(unlisted);
  all[0]->ChangeObject(1);
  all[1]->ChangeObject(1);
  all[2]->ChangeObject(1);
  all[2]->ChangeObject(0);  // back where it was
  all[3]->ChangeObject(1);
  // The queue as the step holds it: the twice-changed instance twice, then the one never listed.
  for (CInstance* i : {all[0], all[1], all[2], all[1], all[3], all[2], all[0], unlisted, unlisted})
    i->ApplyObjectChange();
  auto ids = [](CObject* o) {
    std::vector<int32_t> out;
    SLinkedList<CInstance>::Iterator walk = o->instances.Begin();
    for (CInstance* i = walk.First(); i; i = walk.Next()) out.push_back(i->id);
    return out;
  };
  EXPECT_EQ(ids(Object_Get(0)), (std::vector<int32_t>{100003}));
  EXPECT_EQ(ids(Object_Get(1)), (std::vector<int32_t>{100001, 100002, 100004, 100009}));
  for (CInstance* i : all) delete i;
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 0);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
}

TEST_F(Instances, IdHashHoldsEveryInstanceUntilFreed) {
  CInstance* a = new CInstance(0, 0, 100001, 0, true);
  CInstance* b = new CInstance(0, 0, 100001 + INSTANCE_HASH_BUCKETS, 0, true);
  Instance_AddToHash(a);
  Instance_AddToHash(b);
  EXPECT_EQ(Instance_Get(100001), a);
  EXPECT_EQ(Instance_Get(100001 + INSTANCE_HASH_BUCKETS), b);
  EXPECT_EQ(Instance_Get(5), nullptr);
  EXPECT_TRUE(Instance_IsLiveId(100001));
  Instance_RemoveFromHash(a);
  EXPECT_EQ(Instance_Get(100001), nullptr);
  EXPECT_FALSE(Instance_IsLiveId(100001));
  EXPECT_EQ(Instance_Get(100001 + INSTANCE_HASH_BUCKETS), b);
  EXPECT_TRUE(Instance_IsLiveId(100001 + INSTANCE_HASH_BUCKETS));
  delete a;
  Instance_FreeAll();
  EXPECT_EQ(Instance_Hash()->GetCount(), 0);
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 0);

  uint64_t serial = Instance_TakeSerial();
  EXPECT_EQ(Instance_CurrentSerial(), serial + 1);
  CInstance fresh(0, 0, 1, 0, false);
  EXPECT_EQ(fresh.creationSerial, serial + 1);
  EXPECT_GT(fresh.creationSerial, serial);
}

// An instance added to the hash twice is in it twice (the second time in a node of the pool): walked
// twice, found until it has left as often as it came in, and able to come in again after; a record
// deleted while the hash still holds it leaves the hash and its id.
TEST_F(Instances, AnInstanceAddedTwiceLeavesOnceAtATimeAndDeletedLeavesTheHash) {
  CInstance* a = new CInstance(0, 0, 100001, 0, false);
  CInstance* b = new CInstance(0, 0, 100001 + INSTANCE_HASH_BUCKETS, 0, false);
  auto walk = [] {
    std::vector<CInstance*> seen;
    Hash<CInstance>::Iterator it = Instance_Hash()->Begin();
    for (CInstance* i = it.First(); i; i = it.Next()) seen.push_back(i);
    return seen;
  };
  Instance_AddToHash(a);
  Instance_AddToHash(b);
  Instance_AddToHash(a);
  EXPECT_EQ(walk(), (std::vector<CInstance*>{a, b, a}));
  EXPECT_EQ(Instance_Get(100001), a);
  Instance_RemoveFromHash(a);
  EXPECT_EQ(walk(), (std::vector<CInstance*>{b, a}));
  EXPECT_EQ(Instance_Get(100001), a);
  Instance_RemoveFromHash(a);
  EXPECT_EQ(walk(), (std::vector<CInstance*>{b}));
  EXPECT_EQ(Instance_Get(100001), nullptr);
  Instance_AddToHash(a);
  EXPECT_EQ(walk(), (std::vector<CInstance*>{b, a}));
  delete a;
  EXPECT_EQ(walk(), (std::vector<CInstance*>{b}));
  EXPECT_EQ(Instance_Get(100001), nullptr);
  EXPECT_EQ(Instance_Get(100001 + INSTANCE_HASH_BUCKETS), b);
  b->id = 100002;  // written directly: the id entry no longer finds it, the hash still holds it
  delete b;
  EXPECT_TRUE(walk().empty());
}

// Reads the typed values of a buffer back in order.
struct Reader {
  IBuffer* b;
  double get(int32_t type) {
    b->Read(type, &b->scratch);
    return b->scratch.value.real;
  }
};

// 100,000 ids and a few that share an id: lookup gives, for every id, the first instance still in the
// hash that has it (in the order they came in), while removals from the middle, the front and the back
// of long chains and of shared ids go on; the hash keeps its bucket-ordered walk throughout.
TEST_F(Instances, IdLookupAfterManyIdsAndSharedIds) {
  constexpr int32_t kCount = 100000;
  std::vector<CInstance*> made;
  made.reserve(kCount);
  for (int32_t k = 0; k < kCount; ++k) {
    made.push_back(new CInstance(0, 0, 100001 + k, 0, false));
    Instance_AddToHash(made.back());
  }
  // Three more for id 100001 (the first stays the one found) and one for an id never used before.
  CInstance* twins[3];
  for (CInstance*& t : twins) {
    t = new CInstance(0, 0, 100001, 0, false);
    Instance_AddToHash(t);
  }
  CInstance* lone = new CInstance(0, 0, -7, 0, false);
  Instance_AddToHash(lone);
  EXPECT_EQ(Instance_Hash()->GetCount(), kCount + 4);
  for (int32_t k = 0; k < kCount; k += 997) EXPECT_EQ(Instance_Get(100001 + k), made[k]) << k;
  EXPECT_EQ(Instance_Get(100001 + kCount - 1), made.back());
  EXPECT_EQ(Instance_Get(100001 + kCount), nullptr);
  EXPECT_EQ(Instance_Get(-7), lone);

  // Removing every third instance; the others are still found, the removed ones are not.
  for (int32_t k = 1; k < kCount; k += 3) Instance_RemoveFromHash(made[k]);
  for (int32_t k = 1; k < 3000; ++k) EXPECT_EQ(Instance_Get(100001 + k), k % 3 == 1 ? nullptr : made[k]) << k;
  // Shared id: a later twin leaving keeps the first; the first leaving hands the id to the next in line.
  Instance_RemoveFromHash(twins[1]);
  EXPECT_EQ(Instance_Get(100001), made[0]);
  Instance_RemoveFromHash(made[0]);
  EXPECT_EQ(Instance_Get(100001), twins[0]);
  Instance_RemoveFromHash(twins[0]);
  EXPECT_EQ(Instance_Get(100001), twins[2]);
  Instance_RemoveFromHash(twins[2]);
  EXPECT_EQ(Instance_Get(100001), nullptr);
  Instance_RemoveFromHash(twins[2]);  // not in the hash any more: nothing happens
  Instance_RemoveFromHash(lone);
  EXPECT_EQ(Instance_Get(-7), nullptr);

  // The walk still goes bucket by bucket (id modulo the bucket count), each chain in insertion order.
  int32_t previousBucket = -1, previousId = 0, walked = 0;
  Hash<CInstance>::Iterator it = Instance_Hash()->Begin();
  for (CInstance* i = it.First(); i; i = it.Next(), ++walked) {
    int32_t bucket = i->id & (INSTANCE_HASH_BUCKETS - 1);
    ASSERT_GE(bucket, previousBucket);
    if (bucket == previousBucket) {
      ASSERT_GT(i->id, previousId);
    }
    previousBucket = bucket;
    previousId = i->id;
  }
  EXPECT_EQ(walked, Instance_Hash()->GetCount());
  for (int32_t k = 1; k < kCount; k += 3) delete made[k];
  delete made[0];
  for (CInstance* t : twins) delete t;
  delete lone;
}

// Lookup by id against a model over random adds and removals of ids the way rooms hand them out (one
// after another from the first) mixed with ids below the first, far above every other (some of which the
// handed-out ids reach later) and negative, then again after the hash is emptied: every id gives the
// first instance still added with it, and is live exactly while that instance is not marked destroyed
// (shared ids hand both on when their first instance leaves, inside the dense ids and outside them).
TEST_F(Instances, IdLookupMatchesAModelForDenseSparseAndLowIds) {
  std::map<int32_t, std::vector<CInstance*>> model;
  std::vector<CInstance*> gone;
  std::mt19937 random(7);
  auto pickId = [&](int32_t next) {
    if (next == 200001) return next;  // the first id, as a room's
    switch (random() % 8) {
      case 0:  // below the first id
        return 150000 + static_cast<int32_t>(random() % 100);
      case 1:  // far above: some the handed-out ids reach later, one beyond them all
        return random() % 2 ? 220001 + static_cast<int32_t>(random() % 5000) : 1200001;
      case 2:  // negative
        return -static_cast<int32_t>(1 + random() % 5);
      case 3:  // one already handed out
        return 200001 + static_cast<int32_t>(random() % (next - 200000));
      default: return next;
    }
  };
  auto check = [&](int32_t upTo) {
    std::vector<std::pair<int32_t, int32_t>> ranges = {
        {-5, 1}, {150000, 150100}, {200000, upTo}, {220001, 225001}, {1200001, 1200002}};
    for (auto [from, to] : ranges)
      for (int32_t id = from; id < to; ++id) {
        CInstance* first = model.count(id) && !model[id].empty() ? model[id].front() : nullptr;
        ASSERT_EQ(Instance_Get(id), first) << id;
        ASSERT_EQ(Instance_IsLiveId(id), first && !first->destroyed) << id;
      }
  };
  int32_t next = 200001;
  for (int step = 0; step < 30000; ++step) {
    if (random() % 11 == 0 && !model.empty()) {  // a destroy mark on one instance of an id
      auto at = model.begin();
      std::advance(at, random() % model.size());
      if (!at->second.empty()) Instance_MarkDestroyed(at->second[random() % at->second.size()]);
    } else if (random() % 3 != 0 || step == 0) {
      int32_t id = pickId(next);
      if (id == next) ++next;
      CInstance* instance = new CInstance(0, 0, id, 0, false);
      Instance_AddToHash(instance);
      model[id].push_back(instance);
    } else {
      auto at = model.begin();
      std::advance(at, random() % model.size());
      if (at->second.empty()) continue;
      size_t which = random() % at->second.size();
      CInstance* instance = at->second[which];
      Instance_RemoveFromHash(instance);
      at->second.erase(at->second.begin() + static_cast<ptrdiff_t>(which));
      gone.push_back(instance);
    }
    if (step % 5000 == 0) check(next + 10);
  }
  check(next + 10);
  for (CInstance* instance : gone) delete instance;
  Instance_FreeAll();
  model.clear();
  EXPECT_EQ(Instance_Get(200001), nullptr);
  CInstance* low = new CInstance(0, 0, 5, 0, false);  // the first id of an empty table
  Instance_AddToHash(low);
  EXPECT_EQ(Instance_Get(5), low);
  EXPECT_EQ(Instance_Get(6), nullptr);
  EXPECT_EQ(Instance_Get(200001), nullptr);
}

// The path and time-line state lives beside the record, made on the first write: until then every
// field reads its default, and a copy or a saved record of an instance without one makes none; once
// written, each field is kept apart from the others and carried by a copy and by a saved record.
TEST_F(Instances, PathAndTimeLineStateReadsDefaultsUntilWrittenAndIsCarried) {
  struct Case {
    const char* name;
    float SInstanceTrack::*field;
    float defaultValue;
    float written;
  };
  const Case cases[] = {
      {"path_position", &SInstanceTrack::path_position, 0, 0.25f},
      {"path_positionprevious", &SInstanceTrack::path_positionprevious, 0, 0.5f},
      {"path_speed", &SInstanceTrack::path_speed, 0, -3},
      {"path_scale", &SInstanceTrack::path_scale, 1, 2.5f},
      {"path_orientation", &SInstanceTrack::path_orientation, 0, 90},
      {"pathStartX", &SInstanceTrack::pathStartX, 0, 12},
      {"pathStartY", &SInstanceTrack::pathStartY, 0, -7},
      {"timeline_position", &SInstanceTrack::timeline_position, 0, 7.5f},
      {"timeline_speed", &SInstanceTrack::timeline_speed, 1, 0.5f},
  };
  // Saved and read back into a fresh record.
  auto roundTrip = [](CInstance* from) {
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    from->Serialise(&buffer);
    buffer.Seek(0, 0);
    auto* to = new CInstance(0, 0, 1, 0, false);
    to->Deserialise(&buffer, false);
    return to;
  };
  CInstance plain(0, 0, 100001, 0, false);
  for (const Case& c : cases) EXPECT_EQ(plain.Track().*c.field, c.defaultValue) << c.name;
  EXPECT_EQ(plain.Track().path_endaction, PATH_END_STOP);
  CInstance copied(0, 0, 100002, 0, false);
  copied.CopyFrom(&plain, false);
  CInstance* loaded = roundTrip(&plain);
  EXPECT_FALSE(plain.HasTrack() || copied.HasTrack() || loaded->HasTrack());
  delete loaded;
  CInstance stale(0, 0, 100005, 0, false);  // a copy of an instance without the state drops the one it had
  stale.EditTrack().path_endaction = PATH_END_CONTINUE;
  stale.CopyFrom(&plain, false);
  EXPECT_EQ(stale.Track().path_endaction, PATH_END_STOP);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance one(0, 0, 100003, 0, false);
    one.EditTrack().*c.field = c.written;
    CInstance copy(0, 0, 100004, 0, false);
    copy.EditTrack().path_endaction = PATH_END_CONTINUE;  // a copy replaces the state it had
    copy.CopyFrom(&one, false);
    CInstance* saved = roundTrip(&one);
    for (const CInstance* i : {static_cast<const CInstance*>(&one), static_cast<const CInstance*>(&copy),
                               static_cast<const CInstance*>(saved)}) {
      for (const Case& other : cases)
        EXPECT_EQ(i->Track().*other.field, &other == &c ? c.written : other.defaultValue) << other.name;
      EXPECT_EQ(i->Track().path_endaction, PATH_END_STOP);
    }
    delete saved;
  }
}

// The alarms and the time line an instance names are kept beside the record with its other rare state: a
// copy carries them and drops the ones the copy had, and an instance that never set one reads none.
TEST_F(Instances, AlarmsAndTheTimeLineIndexAreCarriedByACopy) {
  CInstance plain(0, 0, 100001, 0, false);
  CInstance one(0, 0, 100002, 0, false);
  one.SetAlarm(3, 7);
  one.EditTrack().timeline_index = 2;
  struct Case {
    const char* name;
    const CInstance* source;
    int32_t alarm;
    int32_t timeLine;
  };
  const Case cases[] = {{"from one that set them", &one, 7, 2}, {"from one that never did", &plain, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance copy(0, 0, 100003, 0, false);
    copy.SetAlarm(5, 1);
    copy.EditTrack().timeline_index = 9;
    copy.CopyFrom(c.source, false);
    EXPECT_EQ(copy.GetAlarm(3), c.alarm);
    EXPECT_EQ(copy.GetAlarm(5), -1);
    EXPECT_EQ(copy.Track().timeline_index, c.timeLine);
  }
  EXPECT_EQ(plain.GetAlarm(3), -1);
  EXPECT_EQ(plain.Track().timeline_index, -1);
  EXPECT_FALSE(plain.HasTrack());
}

TEST_F(Instances, SavedRecordOrderAndRoundTrip) {
  CInstance* a = new CInstance(12.5f, 7, 100123, 1, true);
  Instance_SetDeactivated(a, false);
  a->image_blend = 0xABCDEF;
  a->image_index = 3;
  a->SetAlarm(0, 44);
  a->SetAlarm(11, 9);
  a->EditTrack().path_endaction = PATH_END_REVERSE;
  a->EditTrack().pathStartX = 4;
  a->timeline_loop = true;
  a->outsideRoom = true;
  int32_t score = Code_Variable_LookupOrAdd("saved_score");
  SValue v = {};
  Value_SetReal(&v, 6.25);
  a->VariableList()->Write(score, VALUE_WHOLE, &v);
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  a->Serialise(&buffer);
  buffer.Seek(0, 0);
  Reader r{&buffer};
  EXPECT_EQ(r.get(BUFFER_S32), 100123);
  EXPECT_EQ(r.get(BUFFER_S32), 0);
  EXPECT_EQ(r.get(BUFFER_S32), 1);
  EXPECT_EQ(r.get(BUFFER_S32), 12);
  EXPECT_EQ(r.get(BUFFER_F32), 3);    // image_index
  EXPECT_EQ(r.get(BUFFER_F32), 1);    // image_speed
  for (int i = 0; i < 4; ++i) r.get(BUFFER_F32);
  EXPECT_EQ(r.get(BUFFER_U32), 0xABCDEF);
  EXPECT_EQ(r.get(BUFFER_S32), 4);    // mask_index
  EXPECT_EQ(r.get(BUFFER_F32), 7);    // depth
  EXPECT_EQ(r.get(BUFFER_S32), 0);    // precise
  EXPECT_EQ(r.get(BUFFER_F32), 12.5); // x
  for (int i = 0; i < 12; ++i) r.get(BUFFER_F32);
  EXPECT_EQ(r.get(BUFFER_S32), 12);   // box left, right, top, bottom: the position without a sprite
  EXPECT_EQ(r.get(BUFFER_S32), 12);
  EXPECT_EQ(r.get(BUFFER_S32), 7);
  EXPECT_EQ(r.get(BUFFER_S32), 7);
  EXPECT_EQ(r.get(BUFFER_S32), 0);    // visible
  EXPECT_EQ(r.get(BUFFER_S32), 1);    // solid
  EXPECT_EQ(r.get(BUFFER_S32), 1);    // persistent
  EXPECT_EQ(r.get(BUFFER_S32), 44);   // alarm 0
  const int32_t header = 4 * (4 + 7 + 3 + 13 + 4 + 3 + 12 + 1 + 1 + 5 + 1 + 2 + 1 + 2 + 3);
  buffer.Seek(0, header);
  EXPECT_EQ(r.get(BUFFER_S32), 1);    // variable count of the list record

  CInstance* b = new CInstance(0, 0, 1, 0, true);
  buffer.Seek(0, 0);
  b->Deserialise(&buffer, true);
  EXPECT_EQ(buffer.position, buffer.usedSize);
  EXPECT_EQ(b->id, 100123);
  EXPECT_EQ(b->object, Object_Get(1));
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 2);
  EXPECT_EQ(Object_Get(0)->instances.GetCount(), 0);
  EXPECT_EQ(b->image_blend, 0xABCDEFu);
  EXPECT_FLOAT_EQ(b->image_index, 3);
  EXPECT_EQ(b->GetAlarm(11), 9);
  EXPECT_EQ(b->Track().path_endaction, PATH_END_REVERSE);
  EXPECT_FLOAT_EQ(b->Track().pathStartX, 4);
  EXPECT_TRUE(b->timeline_loop);
  EXPECT_TRUE(b->outsideRoom);
  EXPECT_TRUE(b->solid);
  EXPECT_EQ(b->bbox.left, 12);
  SValue out = {};
  EXPECT_TRUE(b->VariableList()->Read(score, VALUE_WHOLE, &out));
  EXPECT_EQ(out.value.real, 6.25);

  // A deactivated record joins no list.
  Instance_SetDeactivated(a, true);
  buffer.Seek(0, 0);
  a->Serialise(&buffer);
  buffer.Seek(0, 0);
  CInstance* c = new CInstance(0, 0, 1, 0, false);
  c->Deserialise(&buffer, true);
  EXPECT_TRUE(c->deactivated);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 2);
  delete a;
  delete b;
  delete c;
  Variable_FreeNames();
}

// The count of records holding a sprite follows every way sprite_index changes and returns to where it
// started once they are gone: drawing skips its walk while it is 0.
TEST_F(Instances, SpriteHoldersFollowEverySpriteChange) {
  const int64_t start = Instance_SpriteHolders();
  CInstance* plain = new CInstance(0, 0, 100001, 0, true);  // object without a sprite
  EXPECT_EQ(Instance_SpriteHolders(), start);
  CInstance* withSprite = new CInstance(0, 0, 100002, 1, true);
  CInstance* missingObject = new CInstance(0, 0, 100003, 55, true);  // sprite 0
  EXPECT_EQ(Instance_SpriteHolders(), start + 2);
  plain->SetSpriteIndex(3);
  EXPECT_EQ(Instance_SpriteHolders(), start + 3);
  plain->SetSpriteIndex(-1);
  withSprite->SetSpriteIndex(-1);
  EXPECT_EQ(Instance_SpriteHolders(), start + 1);
  withSprite->ChangeObject(1);  // takes the object's sprite again
  EXPECT_EQ(Instance_SpriteHolders(), start + 2);
  plain->CopyFrom(withSprite, false);
  EXPECT_EQ(Instance_SpriteHolders(), start + 3);
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  missingObject->SetSpriteIndex(-1);
  missingObject->Serialise(&buffer);
  buffer.Seek(0, 0);
  plain->Deserialise(&buffer, false);  // a record without a sprite
  EXPECT_EQ(Instance_SpriteHolders(), start + 1);
  delete plain;
  delete withSprite;
  delete missingObject;
  EXPECT_EQ(Instance_SpriteHolders(), start);
}

TEST_F(Instances, SavedSlotValuesBeyondTheSlotsAreDropped) {
  struct Case {
    int32_t saved, slots;
    bool warns;
  };
  for (Case c : {Case{300, 373, true}, Case{5, 3, true}, Case{3, 3, false}}) {
    Instance_SetSlotCount(c.saved);
    CInstance* a = new CInstance(0, 0, 100001, 0, false);
    for (int32_t k = 0; k < c.saved; ++k) Value_SetReal(&a->Slots()[k], k + 0.5);
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    a->Serialise(&buffer);
    Value_SetReal(&buffer.scratch, 4242);
    buffer.Write(BUFFER_S32, &buffer.scratch.value);
    Instance_SetSlotCount(c.slots);
    CInstance* b = new CInstance(0, 0, 1, 0, false);
    buffer.Seek(0, 0);
    testing::internal::CaptureStdout();
    b->Deserialise(&buffer, false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("WARNING! game_load variable mismatch - unpredictable results!") != std::string::npos, c.warns)
        << out;
    for (int32_t k = 0; k < c.slots; ++k) EXPECT_EQ(b->Slots()[k].value.real, k < c.saved ? k + 0.5 : 0.0) << k;
    // The whole record was consumed: the next value is the one written after it.
    Reader r{&buffer};
    EXPECT_EQ(r.get(BUFFER_S32), 4242) << c.saved << " " << c.slots;
    delete a;
    delete b;
  }
  // A saved count the buffer cannot hold stops at its end.
  Instance_SetSlotCount(2);
  CInstance* a = new CInstance(0, 0, 100001, 0, false);
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  a->Serialise(&buffer);
  buffer.Seek(0, buffer.usedSize - 4 - 2 * 12);
  Value_SetReal(&buffer.scratch, 2147483647.0);
  buffer.Write(BUFFER_S32, &buffer.scratch.value);
  buffer.Seek(0, 0);
  testing::internal::CaptureStdout();
  a->Deserialise(&buffer, false);
  testing::internal::GetCapturedStdout();
  delete a;
}

}  // namespace

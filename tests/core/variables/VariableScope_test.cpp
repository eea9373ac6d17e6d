// Reads and writes through scope codes: all, noone, object indices with child objects, instance ids,
// destroyed and deactivated instances, the frame's deferred lists, built-in variables and slots.
#include <gtest/gtest.h>

#include "VariableWorld.h"

namespace {

constexpr int32_t kHp = 100000;  // a user variable id

// A world of objects 0 (parent) and 1 (child of 0) and 2 (unrelated):
//   100001 object 0, 100002 object 1 (also in 0's list), 100003 object 2, 100004 object 0 destroyed,
//   100005 object 0 deactivated.
class ScopeTest : public VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    world = std::make_unique<FakeWorld>();
    world->DefineObject(3);  // an object without instances
    FakeInstance* destroyed = world->Add(100004, 0);
    destroyed->destroyed = true;
    a = world->Add(100001, 0);
    b = world->Add(100002, 1, {0});
    c = world->Add(100003, 2);
    d = world->Add(100005, 0);
    world->Deactivate(d);
    for (FakeInstance* f : world->owned) {
      SValue v = Real(f->id - 100000);
      f->vars->Write(kHp, -1, &v);
    }
  }
  void TearDown() override {
    world.reset();
    VariableTest::TearDown();
  }
  double Hp(FakeInstance* f) {
    SValue out = {};
    f->vars->Read(kHp, -1, &out);
    return out.value.real;
  }

  std::unique_ptr<FakeWorld> world;
  FakeInstance *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(ScopeTest, ReadsReachTheFirstLiveTarget) {
  struct Case {
    int32_t target;
    bool ok;
    double value;
  } cases[] = {
      {SCOPE_ALL, true, 1},       // the destroyed first instance is skipped
      {SCOPE_NOONE, false, -9},   // nothing read
      {SCOPE_SELF, false, -9},    // resolved by the callers, not here
      {SCOPE_GLOBAL, false, -9},
      {SCOPE_LOCAL, false, -9},
      {0, true, 1},               // object 0: first live of its list
      {1, true, 2},               // the child object
      {2, true, 3},
      {3, false, -9},             // an object without instances
      {77, false, -9},            // no such object
      {100002, true, 2},          // an instance id
      {100005, true, 5},          // a deactivated instance is read by id
      {100004, false, -9},        // a destroyed one is not
      {100099, false, -9},        // a missing one
  };
  for (const Case& k : cases) {
    SValue out = Real(-9);
    EXPECT_EQ(Variable_ReadScoped(k.target, kHp, -1, &out), k.ok) << k.target;
    if (k.ok) {
      EXPECT_EQ(out.value.real, k.value) << k.target;
    }
  }
}

TEST_F(ScopeTest, WritesReachEveryLiveTarget) {
  struct Case {
    int32_t target;
    bool ok;
    std::vector<int32_t> changed;  // instance ids that end with 50
  } cases[] = {
      {SCOPE_ALL, true, {100001, 100002, 100003}},
      {SCOPE_NOONE, false, {}},
      {SCOPE_GLOBALVAR, false, {}},
      {0, true, {100001, 100002}},  // the child's instance too; not the deactivated or destroyed ones
      {1, true, {100002}},
      {3, true, {}},                // no instances: nothing to do
      {77, true, {}},               // no such object
      {100005, true, {100005}},     // a deactivated instance is written by id
      {100004, false, {}},          // a destroyed one is refused
      {100099, false, {}},          // a missing one is refused
  };
  for (const Case& k : cases) {
    for (FakeInstance* f : world->owned) {
      SValue v = Real(0);
      f->vars->Write(kHp, -1, &v);
    }
    SValue fifty = Real(50);
    EXPECT_EQ(Variable_WriteScoped(k.target, kHp, -1, &fifty), k.ok) << k.target;
    for (FakeInstance* f : world->owned) {
      bool expected = std::find(k.changed.begin(), k.changed.end(), f->id) != k.changed.end();
      EXPECT_EQ(Hp(f), expected ? 50 : 0) << "target " << k.target << " instance " << f->id;
    }
  }
}

TEST_F(ScopeTest, AllWithNoInstancesWritesTrueButReadsFalse) {
  world->active.clear();
  SValue v = Real(1), out = Real(-9);
  EXPECT_TRUE(Variable_WriteScoped(SCOPE_ALL, kHp, -1, &v));
  EXPECT_FALSE(Variable_ReadScoped(SCOPE_ALL, kHp, -1, &out));
  EXPECT_EQ(out.value.real, -9);
}

TEST_F(ScopeTest, DeferredListsReachInstancesNotYetInTheirObjectsLists) {
  // c was just changed to object 3; e was just activated as an instance of object 3.
  c->objectIndex = 3;
  world->objectChanges.push_back(c);
  FakeInstance* e = world->Add(100006, 4);
  e->objectIndex = 3;
  SValue six = Real(6);
  e->vars->Write(kHp, -1, &six);
  world->activations.push_back(e);

  SValue out = {};
  ASSERT_TRUE(Variable_ReadScoped(3, kHp, -1, &out));
  EXPECT_EQ(out.value.real, 3) << "the object-change list comes before the activation list";
  world->objectChanges.clear();
  ASSERT_TRUE(Variable_ReadFromObject(3, kHp, -1, &out));
  EXPECT_EQ(out.value.real, 6);

  // Writes take the object-change list but not the activation list.
  world->objectChanges.push_back(c);
  SValue v = Real(70);
  EXPECT_TRUE(Variable_WriteScoped(3, kHp, -1, &v));
  EXPECT_EQ(Hp(c), 70);
  EXPECT_EQ(Hp(e), 6);
}

TEST_F(ScopeTest, InstancesWithoutAListReadMissingAndRefuseWrites) {
  FakeInstance* bare = world->Add(100010, 2, {}, 2);  // slots only
  SValue out = Real(-9), v = Real(1);
  EXPECT_TRUE(Variable_ReadInstance(AsInstance(bare), kHp, -1, &out));
  EXPECT_EQ(out.value.real, 0);
  SetUninitialisedAreErrors(true);
  EXPECT_FALSE(Variable_ReadInstance(AsInstance(bare), kHp, -1, &out));
  EXPECT_EQ(out.value.real, 12345678.9);
  EXPECT_FALSE(Variable_WriteInstance(AsInstance(bare), kHp, -1, &v));
  EXPECT_FALSE(Variable_WriteScoped(100010, kHp, -1, &v));
  EXPECT_FALSE(Variable_WriteInstance(nullptr, kHp, -1, &v));
  // Writing to an object whose instances cannot hold the variable reports the last write.
  EXPECT_FALSE(Variable_WriteScoped(2, kHp, -1, &v));
}

struct BuiltInProbe {
  static inline CInstance* lastInstance = nullptr;
  static inline int32_t lastIndex = 0;
  static inline double stored = 0;
  static bool get(CInstance* instance, int32_t index, SValue* out) {
    lastInstance = instance;
    lastIndex = index;
    Value_SetReal(out, stored);
    return true;
  }
  static bool set(CInstance* instance, int32_t index, const SValue* value) {
    lastInstance = instance;
    lastIndex = index;
    stored = value->value.real;
    return true;
  }
};

TEST_F(ScopeTest, BuiltInVariablesGoThroughTheirGetterAndSetter) {
  Variable_RegisterBuiltIn("speed", BuiltInProbe::get, BuiltInProbe::set);
  Variable_RegisterBuiltIn("id", BuiltInProbe::get, nullptr);
  SValue v = Real(4), out = {};
  ASSERT_TRUE(Variable_WriteScoped(100002, 0, 7, &v));
  EXPECT_EQ(BuiltInProbe::lastInstance, AsInstance(b));
  EXPECT_EQ(BuiltInProbe::lastIndex, 7);
  ASSERT_TRUE(Variable_ReadScoped(1, 0, -1, &out));
  EXPECT_EQ(out.value.real, 4);
  EXPECT_EQ(BuiltInProbe::lastInstance, AsInstance(b));
  // A read-only built-in ignores the write.
  BuiltInProbe::stored = 9;
  EXPECT_FALSE(Variable_WriteInstance(AsInstance(a), 1, -1, &v));
  EXPECT_EQ(BuiltInProbe::stored, 9);
  // Ids between the table's end and 10000 name nothing.
  EXPECT_FALSE(Variable_ReadInstance(AsInstance(a), 2, -1, &out));
  EXPECT_FALSE(Variable_WriteInstance(AsInstance(a), 9999, -1, &v));
}

TEST(ScopeSlotTest, SlotsFollowTheSameTargets) {
  FakeWorld world;
  FakeInstance* p = world.Add(100001, 0, {}, 2);
  FakeInstance* q = world.Add(100002, 1, {0}, 2);
  FakeInstance* gone = world.Add(100003, 1, {0}, 2);
  gone->destroyed = true;

  SValue v = Real(5), out = Real(-9);
  EXPECT_TRUE(Variable_WriteSlotScoped(0, 1, -1, &v));
  EXPECT_EQ(p->slots[1].value.real, 5);
  EXPECT_EQ(q->slots[1].value.real, 5);
  EXPECT_EQ(gone->slots[1].value.real, 0);
  v = Real(6);
  EXPECT_TRUE(Variable_WriteSlotScoped(100002, 0, 3, &v));  // an element write makes an array
  ASSERT_TRUE(Variable_ReadSlotScoped(SCOPE_ALL, 1, -1, &out));
  EXPECT_EQ(out.value.real, 5);
  ASSERT_TRUE(Variable_ReadSlotById(100002, 0, 3, &out));
  EXPECT_EQ(out.value.real, 6);
  // An index error still counts as found.
  EXPECT_TRUE(Variable_ReadSlotFromObject(1, 0, 9, &out));
  EXPECT_TRUE(ArrayIndexError.failed);

  struct Miss {
    int32_t target;
    int32_t slot;
    bool writeOk;  // writes to an object without instances succeed
  } misses[] = {{SCOPE_NOONE, 0, false}, {100003, 0, false}, {100099, 0, false}, {7, 0, true},
                {100001, 2, false},      {100001, -1, false}, {0, 2, false}};
  for (const Miss& m : misses) {
    out = Real(-9);
    EXPECT_FALSE(Variable_ReadSlotScoped(m.target, m.slot, -1, &out)) << m.target;
    EXPECT_EQ(out.value.real, -9) << "left alone";
    EXPECT_EQ(Variable_WriteSlotScoped(m.target, m.slot, -1, &v), m.writeOk) << m.target;
  }
}

}  // namespace

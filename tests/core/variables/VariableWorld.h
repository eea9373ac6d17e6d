// A small world of fake instances and objects put in place of the game's for the scoped routines, and
// the fixture that leaves the variable module empty after each test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"

struct FakeInstance {
  int32_t id = 0;
  int32_t objectIndex = 0;
  bool destroyed = false;
  bool deactivated = false;
  CVariableList* vars = nullptr;
  SValue slots[4] = {};
  int32_t slotCount = 0;
  // Fields that tests give built-in variables of their own: a plain float, and a position with the flag
  // of a box computed from it and the count of times the box was marked for recomputing.
  float plain = 0, posX = 0, posY = 0;
  bool boxDirty = true;
  int32_t boxMarks = 0;
};

struct FakeObject {
  std::vector<FakeInstance*> all;  // own and descendants'
};

inline CInstance* AsInstance(FakeInstance* f) { return reinterpret_cast<CInstance*>(f); }
inline FakeInstance* AsFake(CInstance* i) { return reinterpret_cast<FakeInstance*>(i); }

// A real value.
inline SValue Real(double x) {
  SValue v = {};
  Value_SetReal(&v, x);
  return v;
}

// Owns its instances; installs itself as the variable world while it lives.
class FakeWorld {
 public:
  FakeWorld() {
    Current() = this;
    Variable_SetHooks(&kTable);
  }
  ~FakeWorld() {
    Variable_SetHooks(nullptr);
    Current() = nullptr;
    for (FakeInstance* f : owned) {
      delete f->vars;
      for (SValue& v : f->slots) Value_Free(&v);
      delete f;
    }
  }
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  // A live instance with a variable list (or slotCount slots and no list), added to the id table, to the
  // room's active list and to the all-instances lists of its object and of the objects in alsoIn.
  FakeInstance* Add(int32_t id, int32_t objectIndex, std::vector<int32_t> alsoIn = {}, int32_t slotCount = 0) {
    auto* f = new FakeInstance;
    f->id = id;
    f->objectIndex = objectIndex;
    f->slotCount = slotCount;
    if (slotCount == 0) f->vars = new CVariableList();
    owned.push_back(f);
    byId[id] = f;
    active.push_back(f);
    objects[objectIndex].all.push_back(f);
    for (int32_t o : alsoIn) objects[o].all.push_back(f);
    return f;
  }
  void DefineObject(int32_t index) { objects[index]; }
  // Marks an instance destroyed and counts the mark, as the game's world does.
  static void Destroy(FakeInstance* f) {
    f->destroyed = true;
    ++marks;
  }
  // Deactivates an instance the way rooms do: out of the active and object lists, still in the id table.
  void Deactivate(FakeInstance* f) {
    f->deactivated = true;
    std::erase(active, f);
    for (auto& [index, object] : objects) std::erase(object.all, f);
  }

  std::map<int32_t, FakeInstance*> byId;
  std::map<int32_t, FakeObject> objects;
  std::vector<FakeInstance*> active, objectChanges, activations;
  std::vector<FakeInstance*> owned;

 private:
  static FakeWorld*& Current() {
    static FakeWorld* world = nullptr;
    return world;
  }
  // The world's words: no id ever names another instance here; marks made through Destroy are counted.
  static inline uint64_t idChanges = 0;
  static inline uint64_t marks = 0;
  static void walk(const std::vector<FakeInstance*>& list, InstanceVisitor visit, void* context) {
    for (FakeInstance* f : list)
      if (!visit(AsInstance(f), context)) return;
  }
  static const FakeInstance* fake(const CInstance* i) { return reinterpret_cast<const FakeInstance*>(i); }

  static constexpr SVariableHooks kTable = {
      [](int32_t id) -> CInstance* {
        auto it = Current()->byId.find(id);
        return it == Current()->byId.end() ? nullptr : AsInstance(it->second);
      },
      [](int32_t index) -> CObject* {
        auto it = Current()->objects.find(index);
        return it == Current()->objects.end() ? nullptr : reinterpret_cast<CObject*>(&it->second);
      },
      [](CInstance* i) { return AsFake(i)->vars; },
      [](CInstance* i, int32_t* count) -> SValue* {
        *count = AsFake(i)->slotCount;
        return AsFake(i)->slotCount ? AsFake(i)->slots : nullptr;
      },
      [](const CInstance* i) { return fake(i)->destroyed; },
      [](const CInstance* i) { return fake(i)->deactivated; },
      [](const CInstance* i) { return fake(i)->objectIndex; },
      [](CObject* o, InstanceVisitor visit, void* context) {
        walk(reinterpret_cast<FakeObject*>(o)->all, visit, context);
      },
      [](InstanceVisitor visit, void* context) { walk(Current()->active, visit, context); },
      [](InstanceVisitor visit, void* context) { walk(Current()->objectChanges, visit, context); },
      [](InstanceVisitor visit, void* context) { walk(Current()->activations, visit, context); },
      static_cast<int32_t>(offsetof(FakeInstance, vars)),
      // The live ones of an object's list, one place grown at a time when full.
      [](CObject* o, SInstanceCollection* into) {
        for (FakeInstance* f : reinterpret_cast<FakeObject*>(o)->all) {
          if (f->destroyed || f->deactivated) continue;
          if (into->count == into->capacity) into->grow(into);
          into->slots[into->count++] = AsInstance(f);
        }
      },
      &idChanges,
      &marks,
  };
};

// Every test starts with empty tables and the uninitialised-variable option clear, and leaves the
// module freed (names, built-ins, globals, spare nodes).
class VariableTest : public testing::Test {
 protected:
  void SetUp() override {
    savedOption = Option_Get().words[kOptUninitialisedAreErrors / 4];
    SetUninitialisedAreErrors(false);
    Variable_CreateGlobals();
  }
  void TearDown() override {
    Option_Get().words[kOptUninitialisedAreErrors / 4] = savedOption;
    Variable_Free();
  }
  static void SetUninitialisedAreErrors(bool on) { Option_Get().words[kOptUninitialisedAreErrors / 4] = on ? 1 : 0; }

  uint32_t savedOption = 0;
};

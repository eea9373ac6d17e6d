/*
 * Turns a target code into the instances it stands for and carries a variable read or write to
 * them. Instances are found and tested through the callback table behind gWorld, so the same
 * routines run over whichever world is installed. A read settles on one instance, then goes by id
 * range to that instance's variable list or to a built-in's getter. A write to an object or to all
 * walks whole lists instead, with a visitor that repeats the single-instance write. The slot forms
 * choose instances the same way but address an SValue array directly.
 */
#include "engine/core/VarStore/Variable_Scope.h"

#include "engine/core/Base/Value.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Hooks.h"

namespace {

// The world before start-up installs the game's: no instances, no objects.
const SVariableHooks kEmptyWorld = {
    [](int32_t) -> CInstance* { return nullptr; },
    [](int32_t) -> CObject* { return nullptr; },
    [](CInstance*) -> CVariableList* { return nullptr; },
    [](CInstance*, int32_t* count) -> SValue* {
      if (count) *count = 0;
      return nullptr;
    },
    [](const CInstance*) { return true; },
    [](const CInstance*) { return false; },
    [](const CInstance*) { return int32_t{-1}; },
    [](CObject*, InstanceVisitor, void*) {},
    [](InstanceVisitor, void*) {},
    [](InstanceVisitor, void*) {},
    [](InstanceVisitor, void*) {},
    0,
    nullptr,
    nullptr,
    nullptr,
};

// Neither pointer is ever null, because both setters substitute a table for null; readers
// therefore dereference without a test. Only the address is kept, so an installed table must
// outlive its use.
const SVariableHooks* gDefaultWorld = &kEmptyWorld;
const SVariableHooks* gWorld = &kEmptyWorld;

}  // namespace

const SVariableHooks& Variable_Hooks() { return *gWorld; }

void Variable_SetHooks(const SVariableHooks* world) {
  gWorld = world ? world : gDefaultWorld;
  CVariableList::NoteChange();
}

void Variable_SetDefaultHooks(const SVariableHooks* world) {
  // Must be worked out before gDefaultWorld changes, or the comparison would be against the new
  // default. A world put in by Variable_SetHooks stays in use; the new default then waits for a
  // null there.
  bool inUse = gWorld == gDefaultWorld;
  gDefaultWorld = world ? world : &kEmptyWorld;
  if (inUse) {
    gWorld = gDefaultWorld;
    CVariableList::NoteChange();
  }
}

namespace {

bool isLive(const SVariableHooks& world, const CInstance* instance) {
  return !world.isDestroyed(instance) && !world.isDeactivated(instance);
}

// The slot of an instance, or null when the instance has no such slot.
SValue* slotOf(CInstance* instance, int32_t slot) {
  // Starting from 0 means that a callback which leaves the count alone makes each slot out of
  // range. With a count of 3, slots 0 to 2 pass.
  int32_t count = 0;
  SValue* slots = Variable_Hooks().slots(instance, &count);
  if (!slots || slot < 0 || slot >= count) return nullptr;
  return &slots[slot];
}

struct FirstMatch {
  const SVariableHooks* world;
  int32_t objectIndex;  // -1: any live instance
  CInstance* found;
};

// Returning true passes over an instance and goes on; false ends the walk, so found keeps the
// earliest match in list order.
bool takeFirstLive(CInstance* instance, void* context) {
  auto* match = static_cast<FirstMatch*>(context);
  if (!isLive(*match->world, instance)) return true;
  if (match->objectIndex >= 0 && match->world->objectIndex(instance) != match->objectIndex) return true;
  match->found = instance;
  return false;
}

// The first live instance of the room's active list.
CInstance* firstActive() {
  const SVariableHooks& world = Variable_Hooks();
  FirstMatch match = {&world, -1, nullptr};
  world.forEachActive(takeFirstLive, &match);
  return match.found;
}

// The instance that a read from an object index reaches.
CInstance* firstOfObject(int32_t objectIndex) {
  const SVariableHooks& world = Variable_Hooks();
  FirstMatch match = {&world, -1, nullptr};
  if (CObject* object = world.findObject(objectIndex)) world.forEachOfObject(object, takeFirstLive, &match);
  if (match.found) return match.found;
  // The object's own list already includes descendants, so the first walk runs unfiltered. The
  // deferred lists can hold instances of other objects and need the exact index: for target 5 with
  // a child object 7, a live 7 in the list of 5 is taken, but a 7 found only among the deferred
  // ones is not.
  match.objectIndex = objectIndex;
  world.forEachObjectChange(takeFirstLive, &match);
  if (match.found) return match.found;
  world.forEachActivation(takeFirstLive, &match);
  return match.found;
}

// The instance with that id unless it is missing or destroyed.
CInstance* instanceById(int32_t instanceId) {
  const SVariableHooks& world = Variable_Hooks();
  CInstance* instance = world.findInstance(instanceId);
  // Deactivation is deliberately not tested here, unlike in isLive: an id still reaches a
  // deactivated instance.
  if (!instance || world.isDestroyed(instance)) return nullptr;
  return instance;
}

// One write to many instances: a variable by id, or a slot.
struct WriteAll {
  const SVariableHooks* world;
  int32_t objectIndex;  // -1: every live instance
  bool toSlot;
  int32_t idOrSlot;
  int32_t index;
  SValue* value;
  bool result;
};

bool writeOne(CInstance* instance, void* context) {
  auto* write = static_cast<WriteAll*>(context);
  if (!isLive(*write->world, instance)) return true;
  if (write->objectIndex >= 0 && write->world->objectIndex(instance) != write->objectIndex) return true;
  if (write->toSlot) {
    SValue* slot = slotOf(instance, write->idOrSlot);
    if (slot) {
      Value_WriteElement(slot, write->value, write->index);
    } else {
      // A missing slot makes the result false for good, since a later success never sets it back.
      // The variable form below overwrites it each time: outcomes true, false, true give true
      // there, while a slot missing on the second of three instances gives false here.
      write->result = false;
    }
  } else {
    write->result = Variable_WriteInstance(instance, write->idOrSlot, write->index, write->value);
  }
  return true;
}

// Writes to all (-3) or to an object index; result as the write routines give it.
bool writeMany(int32_t target, bool toSlot, int32_t idOrSlot, int32_t index, SValue* value) {
  const SVariableHooks& world = Variable_Hooks();
  WriteAll write = {&world, -1, toSlot, idOrSlot, index, value, true};
  if (target == SCOPE_ALL) {
    // All means the active list alone; the deferred lists are not walked.
    world.forEachActive(writeOne, &write);
    return write.result;
  }
  if (CObject* object = world.findObject(target)) world.forEachOfObject(object, writeOne, &write);
  // Set only after the first walk, which must accept descendants. Unlike a read, a write walks the
  // object-change list even when the first walk found instances, and leaves the activation list
  // out.
  write.objectIndex = target;
  world.forEachObjectChange(writeOne, &write);
  return write.result;
}

bool readSlot(CInstance* instance, int32_t slot, int32_t index, SValue* out) {
  if (!instance) return false;
  // Cleared just before the access, so that a failure seen afterwards belongs to this read. A null
  // instance returns earlier and leaves the flag as it was.
  ArrayIndexError.failed = false;
  SValue* value = slotOf(instance, slot);
  if (!value) return false;
  Value_ReadElement(out, value, index);
  return true;
}

}  // namespace

namespace {

// The instance's variable list as the world's variableList gives it, read from its field while the list
// is made, without the call.
CVariableList* listOf(CInstance* instance) {
  const SVariableHooks& world = *gWorld;
  // Offset 0 means that the world has no such field, so it must not be read as a place in the
  // instance.
  if (world.listField) {
    auto* list =
        *reinterpret_cast<CVariableList* const*>(reinterpret_cast<const char*>(instance) + world.listField);
    if (list) return list;
  }
  return world.variableList(instance);
}

}  // namespace

bool Variable_ReadInstance(CInstance* instance, int32_t id, int32_t index, SValue* out) {
  if (id >= VARIABLE_LIST_MIN_ID) {
    // A null instance is accepted for user variables and reads like one without a list.
    CVariableList* list = instance ? listOf(instance) : nullptr;
    if (list) return list->Read(id, index, out);
    ArrayIndexError.failed = false;
    return CVariableList::ReadMissing(out);
  }
  const SBuiltInVariable* entry = Variable_GetBuiltIn(id);
  if (!entry || !entry->getter) return false;
  return entry->getter(instance, index, out);
}

bool Variable_WriteInstance(CInstance* instance, int32_t id, int32_t index, SValue* value) {
  if (id >= VARIABLE_LIST_MIN_ID) {
    CVariableList* list = instance ? listOf(instance) : nullptr;
    // A write has no missing-value fallback as a read has: without a list nothing is stored and
    // the caller gets false.
    if (!list) return false;
    list->Write(id, index, value);
    return true;
  }
  const SBuiltInVariable* entry = Variable_GetBuiltIn(id);
  if (!entry || !entry->setter) return false;
  return entry->setter(instance, index, value);
}

namespace {

// Variable_InstanceNode of an instance whose list the field does not hold (yet), out of line so that the
// common case saves no registers.
[[gnu::noinline]] SVariableNode* nodeOfListMade(CInstance* instance, int32_t id) {
  CVariableList* list = gWorld->variableList(instance);
  return list ? list->Find(id) : nullptr;
}

// The node of a list longer than it keeps inside, out of line for the same reason.
[[gnu::noinline]] SVariableNode* nodeOfLongList(const CVariableList* list, int32_t id) { return list->Find(id); }

}  // namespace

// Neither argument is checked: with a list field in use the instance is dereferenced at once, so
// it must not be null.
SVariableNode* Variable_InstanceNode(CInstance* instance, int32_t id) {
  int32_t field = gWorld->listField;
  CVariableList* list =
      field ? *reinterpret_cast<CVariableList* const*>(reinterpret_cast<const char*>(instance) + field) : nullptr;
  if (!list) [[unlikely]] return nodeOfListMade(instance, id);
  // Most instances hold few variables, which their lists keep inside.
  if (list->count <= CVariableList::kInlineCount) [[likely]] return list->FindShort(id);
  return nodeOfLongList(list, id);
}

bool Variable_ReadById(int32_t instanceId, int32_t id, int32_t index, SValue* out) {
  CInstance* instance = instanceById(instanceId);
  return instance && Variable_ReadInstance(instance, id, index, out);
}

bool Variable_ReadFromObject(int32_t objectIndex, int32_t id, int32_t index, SValue* out) {
  CInstance* instance = firstOfObject(objectIndex);
  return instance && Variable_ReadInstance(instance, id, index, out);
}

bool Variable_ReadScoped(int32_t target, int32_t id, int32_t index, SValue* out) {
  if (target == SCOPE_ALL) {
    CInstance* instance = firstActive();
    return instance && Variable_ReadInstance(instance, id, index, out);
  }
  // Has to come before the test for 0 and up, which instance ids pass as well: 100005 is an
  // instance id, 12 an object index, and -4 falls through to false.
  if (target >= SCOPE_INSTANCE_BASE) return Variable_ReadById(target, id, index, out);
  if (target >= 0) return Variable_ReadFromObject(target, id, index, out);
  return false;
}

bool Variable_WriteScoped(int32_t target, int32_t id, int32_t index, SValue* value) {
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* instance = instanceById(target);
    return instance && Variable_WriteInstance(instance, id, index, value);
  }
  if (target >= 0 || target == SCOPE_ALL) return writeMany(target, false, id, index, value);
  return false;
}

bool Variable_ReadSlotById(int32_t instanceId, int32_t slot, int32_t index, SValue* out) {
  return readSlot(instanceById(instanceId), slot, index, out);
}

bool Variable_ReadSlotFromObject(int32_t objectIndex, int32_t slot, int32_t index, SValue* out) {
  return readSlot(firstOfObject(objectIndex), slot, index, out);
}

bool Variable_ReadSlotScoped(int32_t target, int32_t slot, int32_t index, SValue* out) {
  if (target == SCOPE_ALL) return readSlot(firstActive(), slot, index, out);
  if (target >= SCOPE_INSTANCE_BASE) return Variable_ReadSlotById(target, slot, index, out);
  if (target >= 0) return Variable_ReadSlotFromObject(target, slot, index, out);
  return false;
}

bool Variable_WriteSlotScoped(int32_t target, int32_t slot, int32_t index, SValue* value) {
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* instance = instanceById(target);
    SValue* destination = instance ? slotOf(instance, slot) : nullptr;
    // Returns before the error flag is cleared, so a failed lookup leaves the earlier state in
    // place.
    if (!destination) return false;
    ArrayIndexError.failed = false;
    Value_WriteElement(destination, value, index);
    return true;
  }
  if (target >= 0 || target == SCOPE_ALL) {
    // Cleared once for the whole walk; writeOne does not clear it between instances.
    ArrayIndexError.failed = false;
    return writeMany(target, true, slot, index, value);
  }
  return false;
}

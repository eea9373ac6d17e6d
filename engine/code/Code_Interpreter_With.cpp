// The records of `with`: the instances a target names collected, visited from a record on the stack.
#include "engine/code/Code_Interpreter_With_Internal.h"

#include "engine/code/Code_Interpreter_Access_Internal.h"

#include <cstdint>
#include <cstring>

#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"

namespace vmloop {

bool isLive(const SVariableHooks& world, CInstance* instance) {
  return instance && !world.isDestroyed(instance) && !world.isDeactivated(instance);
}

// The instances of a `with` collected in its list form from the start: slot 0 of the block stays null for
// the visit's end, the instances follow in the order met (from slots, one past it). Up to two stay in the
// inline slots; more go to a block that grows by doubling (or at once to what a collection asks room
// for) and is handed to the record as it is.
struct Collected : SInstanceCollection {
  CInstance* small[3];
  CInstance** block = small;
  int32_t objectIndex = -1;  // -1: every instance; otherwise only those of this object index
  const SVariableHooks* world = nullptr;
  Collected() : SInstanceCollection{small + 1, 0, 2, growBlock} {}
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  ~Collected() {
    if (block != small) MEM_FREE(block);
  }
  CInstance* at(int32_t i) const { return slots[i]; }
  // The block for the record (slot 0 set null), which this no longer frees.
  CInstance** handOver() {
    CInstance** list = block;
    list[0] = nullptr;
    block = small;
    return list;
  }
  static bool add(CInstance* instance, void* context) {
    auto* c = static_cast<Collected*>(context);
    if (!isLive(*c->world, instance)) return true;
    if (c->objectIndex >= 0 && c->world->objectIndex(instance) != c->objectIndex) return true;
    if (c->count == c->capacity) [[unlikely]] growBlock(c);
    c->slots[c->count++] = instance;
    return true;
  }
  static void growBlock(SInstanceCollection* list) {
    auto* c = static_cast<Collected*>(list);
    c->capacity = c->wanted > 2 * c->capacity ? c->wanted : 2 * c->capacity;
    size_t bytes = sizeof(CInstance*) * static_cast<size_t>(c->capacity + 1);
    if (c->block == c->small) {
      auto* moved = static_cast<CInstance**>(MEM_ALLOC_NOCLEAR(bytes));
      std::memcpy(moved, c->small, sizeof c->small);
      c->block = moved;
    } else {
      c->block = static_cast<CInstance**>(MEM_RESIZE(c->block, bytes));
    }
    c->slots = c->block + 1;
  }
};

namespace {

// Whether no activation or deactivation waits for the frame: every listed instance's deactivated flag is
// then what it was when its lists last changed.
bool nothingWaits(const SVariableHooks& world) {
  bool waits = false;
  world.forEachActivation(
      [](CInstance*, void* context) {
        *static_cast<bool*>(context) = true;
        return false;
      },
      &waits);
  return !waits;
}

}  // namespace

bool beginWith(VMExecContext* cx, int32_t target, VMSlot*& sp, bool* skip) {
  if (target == SCOPE_OTHER || target == SCOPE_SELF) {
    // One instance visited in place, the most common `with`: decided first.
    CInstance* self = cx->self;
    CInstance* other = cx->other;
    sp -= 2;
    sp[1].pair = {self, other};
    sp[0].pair = {nullptr, nullptr};
    *skip = false;
    cx->other = self;
    if (target == SCOPE_OTHER) cx->self = other;
    return true;
  }
  if (target == SCOPE_LOCAL || target == SCOPE_GLOBAL) {
    VM_Error(cx, target == SCOPE_LOCAL ? "Cannot use local in with statement" : "Cannot use global in with statement");
    return false;
  }
  CInstance* self = cx->self;
  CInstance* other = cx->other;
  sp -= 2;
  sp[1].pair.first = self;
  sp[1].pair.second = other;
  sp[0].pair.first = nullptr;
  sp[0].pair.second = nullptr;
  *skip = false;
  if (target == SCOPE_SELF || target == SCOPE_GLOBALVAR) {
    cx->other = self;
    return true;
  }
  if (target == SCOPE_OTHER) {
    cx->self = other;
    cx->other = self;
    return true;
  }
  const SVariableHooks& world = Variable_Hooks();
  if (target < 0 && target != SCOPE_ALL) {
    *skip = true;
    return true;
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* instance = world.findInstance(target);
    if (!isLive(world, instance)) {
      *skip = true;
      return true;
    }
    cx->other = self;
    cx->self = instance;
    return true;
  }
  Collected c;
  c.world = &world;
  if (target == SCOPE_ALL) {
    world.forEachActive(Collected::add, &c);
  } else if (CObject* object = world.findObject(target)) {
    c.settled = nothingWaits(world);
    if (world.collectLiveOfObject) world.collectLiveOfObject(object, &c);
    else world.forEachOfObject(object, Collected::add, &c);
    c.objectIndex = target;
    world.forEachObjectChange(Collected::add, &c);
    world.forEachActivation(Collected::add, &c);
  }
  if (c.count == 0) {
    *skip = true;
    return true;
  }
  cx->other = self;
  if (c.count <= 2) {
    cx->self = c.at(0);
    sp[0].pair.second = c.count == 2 ? c.at(1) : nullptr;
    return true;
  }
  // The list form: null, then the first n-1 instances; the n-th (the slot past them) is visited first.
  CInstance** list = c.handOver();
  sp[0].pair.first = list;
  sp[0].pair.second = list + c.count;
  cx->self = list[c.count];
  return true;
}

bool nextWith(VMExecContext* cx, VMSlot* sp) {
  if (sp[0].pair.first) {
    auto** cursor = static_cast<CInstance**>(sp[0].pair.second) - 1;
    sp[0].pair.second = cursor;
    bool lists = gVM.listOwner == cx->self;
    fetchAhead(static_cast<CInstance**>(sp[0].pair.first), cursor, lists);
    if (CInstance* next = *cursor) {
      // A body that reached its instance's variables reaches the next one's list as it is asked for now.
      if (lists) askForListOf(next);
      cx->self = next;
      return true;
    }
    MEM_FREE(sp[0].pair.first);
  } else if (sp[0].pair.second) {
    cx->self = static_cast<CInstance*>(sp[0].pair.second);
    sp[0].pair.second = nullptr;
    return true;
  }
  cx->self = static_cast<CInstance*>(sp[1].pair.first);
  cx->other = static_cast<CInstance*>(sp[1].pair.second);
  return false;
}

void endWith(VMExecContext* cx, VMSlot* sp) {
  MEM_FREE(sp[0].pair.first);
  cx->self = static_cast<CInstance*>(sp[1].pair.first);
  cx->other = static_cast<CInstance*>(sp[1].pair.second);
}

}  // namespace vmloop

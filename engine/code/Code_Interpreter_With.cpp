// The records of `with`: the instances a target names collected, visited from a record on the stack.
#include "engine/code/Code_Interpreter_With_Internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"

namespace vmloop {

bool isLive(const SVariableHooks& world, CInstance* instance) {
  return instance && !world.isDestroyed(instance) && !world.isDeactivated(instance);
}

struct Collected {
  CInstance* small[2];
  CInstance** items = small;
  int32_t count = 0;
  int32_t capacity = 2;
  int32_t objectIndex = -1;  // -1: every instance; otherwise only those of this object index
  const SVariableHooks* world = nullptr;
  ~Collected() {
    if (items != small) std::free(items);
  }
  static bool add(CInstance* instance, void* context) {
    auto* c = static_cast<Collected*>(context);
    if (!isLive(*c->world, instance)) return true;
    if (c->objectIndex >= 0 && c->world->objectIndex(instance) != c->objectIndex) return true;
    if (c->count == c->capacity) {
      c->capacity *= 2;
      auto* grown = static_cast<CInstance**>(std::malloc(sizeof(CInstance*) * static_cast<size_t>(c->capacity)));
      std::memcpy(grown, c->items, sizeof(CInstance*) * static_cast<size_t>(c->count));
      if (c->items != c->small) std::free(c->items);
      c->items = grown;
    }
    c->items[c->count++] = instance;
    return true;
  }
};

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
    world.forEachOfObject(object, Collected::add, &c);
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
    cx->self = c.items[0];
    sp[0].pair.second = c.count == 2 ? c.items[1] : nullptr;
    return true;
  }
  // The list form: null, then the first n-1 instances; the n-th is visited first.
  auto* list = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*) * static_cast<size_t>(c.count)));
  list[0] = nullptr;
  std::memcpy(list + 1, c.items, sizeof(CInstance*) * static_cast<size_t>(c.count - 1));
  sp[0].pair.first = list;
  sp[0].pair.second = list + c.count;
  cx->self = c.items[c.count - 1];
  return true;
}

bool nextWith(VMExecContext* cx, VMSlot* sp) {
  if ((reinterpret_cast<uintptr_t>(sp[0].pair.first) | reinterpret_cast<uintptr_t>(sp[0].pair.second)) == 0) {
    // Nothing left to visit (every `with` of one instance): self and other put back.
    cx->self = static_cast<CInstance*>(sp[1].pair.first);
    cx->other = static_cast<CInstance*>(sp[1].pair.second);
    return false;
  }
  if (sp[0].pair.first) {
    auto** cursor = static_cast<CInstance**>(sp[0].pair.second) - 1;
    sp[0].pair.second = cursor;
    if (*cursor) {
      cx->self = *cursor;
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

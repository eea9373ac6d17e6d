#include "engine/world/Object/Object_Access.h"

#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"

void Object_ForEachInstance(CObject* object, InstanceVisitor visit, void* context) {
  if (!object || !visit) return;
  SLinkedList<CInstance>::Iterator it = object->instancesRecursive.Begin();
  for (CInstance* instance = it.First(); instance; instance = it.Next())
    if (!visit(instance, context)) return;
}

namespace {

// Records ahead of a collection at which each one's flags are fetched.
constexpr int32_t kFlagsAhead = 32;

// The object's copy of its list of all instances, made again when the list changed since it was made.
const CObject::SListCopy& currentCopy(CObject* object) {
  CObject::SListCopy& copy = object->listCopy;
  uint64_t changes = object->instancesRecursive.Changes();
  if (copy.changes == changes) return copy;
  int32_t count = object->instancesRecursive.GetCount();
  if (count > copy.capacity) {
    MEM_FREE(copy.items);
    copy.items = static_cast<CInstance**>(MEM_ALLOC_NOCLEAR(sizeof(CInstance*) * static_cast<size_t>(count)));
    copy.capacity = count;
  }
  copy.count = 0;
  SLinkedList<CInstance>::Iterator it = object->instancesRecursive.Begin();
  for (CInstance* instance = it.First(); instance && copy.count < count; instance = it.Next())
    copy.items[copy.count++] = instance;
  copy.changes = changes;
  return copy;
}

}  // namespace

void Object_CollectLiveInstances(CObject* object, SInstanceCollection* into) {
  if (!object) return;
  // An array walk instead of the list's: each record's address is known ahead, so its flags are fetched
  // while the ones before are tested.
  const CObject::SListCopy& copy = currentCopy(object);
  while (into->capacity - into->count < copy.count) into->grow(into);
  CInstance** out = into->slots + into->count;
  for (int32_t k = 0; k < copy.count; ++k) {
    if (k + kFlagsAhead < copy.count) __builtin_prefetch(&copy.items[k + kFlagsAhead]->destroyed);
    CInstance* instance = copy.items[k];
    if (instance->destroyed || instance->deactivated) continue;
    *out++ = instance;
  }
  into->count = static_cast<int32_t>(out - into->slots);
}

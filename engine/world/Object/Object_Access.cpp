#include "engine/world/Object/Object_Access.h"

#include <cstring>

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

// Counts Object_UnsettleLiveCopies: a copy is kept only while the count is the one it was made at.
uint64_t gUnsettled = 0;

// Records ahead of a collection at which each one's flags are fetched.
constexpr int32_t kFlagsAhead = 32;

// Makes the object's copy hold its list's live instances as they are now: the list's values copied, then
// those destroyed or deactivated dropped (an array walk instead of the list's: each record's address is
// known ahead, so its flags are fetched while the ones before are tested).
[[gnu::noinline]] void remakeCopy(CObject* object, uint64_t changes, uint64_t marks, bool settled) {
  CObject::SListCopy& copy = object->listCopy;
  int32_t count = object->instancesRecursive.GetCount();
  if (count > copy.capacity) {
    MEM_FREE(copy.items);
    copy.items = static_cast<CInstance**>(MEM_ALLOC_NOCLEAR(sizeof(CInstance*) * static_cast<size_t>(count)));
    copy.capacity = count;
  }
  int32_t all = 0;
  SLinkedList<CInstance>::Iterator it = object->instancesRecursive.Begin();
  for (CInstance* instance = it.First(); instance && all < count; instance = it.Next()) copy.items[all++] = instance;
  CInstance** out = copy.items;
  for (int32_t k = 0; k < all; ++k) {
    if (k + kFlagsAhead < all) __builtin_prefetch(&copy.items[k + kFlagsAhead]->destroyed);
    CInstance* instance = copy.items[k];
    if (instance->destroyed || instance->deactivated) continue;
    *out++ = instance;
  }
  copy.count = static_cast<int32_t>(out - copy.items);
  copy.changes = changes;
  copy.marks = marks;
  copy.settled = settled;
  copy.unsettled = gUnsettled;
}

}  // namespace

void Object_CollectLiveInstances(CObject* object, SInstanceCollection* into) {
  if (!object) return;
  // While the list keeps its nodes, no instance is marked destroyed and nothing waits to be activated or
  // deactivated (now, and when the copy was made), no listed instance's flags can have changed: the copy
  // still holds exactly the live ones, and no record is read.
  const CObject::SListCopy& copy = object->listCopy;
  uint64_t changes = object->instancesRecursive.Changes(), marks = Instance_DestroyMarks();
  if (!(into->settled && copy.settled && copy.changes == changes && copy.marks == marks &&
        copy.unsettled == gUnsettled))
    remakeCopy(object, changes, marks, into->settled);
  into->wanted = into->count + copy.count;
  while (into->capacity - into->count < copy.count) into->grow(into);
  if (copy.count > 0)
    std::memcpy(into->slots + into->count, copy.items, sizeof(CInstance*) * static_cast<size_t>(copy.count));
  into->count += copy.count;
}

void Object_UnsettleLiveCopies() { ++gUnsettled; }

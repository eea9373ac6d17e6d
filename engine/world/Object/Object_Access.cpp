#include "engine/world/Object/Object_Access.h"

#include <cstring>

#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Internal.h"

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
// known ahead, so its flags are fetched while the ones before are tested). Extending, the copy's own items
// stand for the nodes up to its `last` (the list has only had appends since, so those nodes are still
// there in order, and the ones then not live can only be destroyed now): only the nodes after it are read.
[[gnu::noinline]] void remakeCopy(CObject* object, uint64_t changes, uint64_t marks, bool settled, bool extend) {
  CObject::SListCopy& copy = object->listCopy;
  const SLinkedList<CInstance>& list = object->instancesRecursive;
  int32_t count = list.GetCount();
  // The items from the last back that were marked destroyed since are dropped unread (of a wave of
  // instances all destroyed by a with, none is read again).
  int32_t all = extend ? copy.count - (copy.revivals == Instance_Revivals() ? copy.destroyedBehind : 0) : 0;
  if (count > copy.capacity) {
    // At least doubled: a list that grows wave by wave (destroyed instances stay listed until the
    // sweep) moves its copy a few times in all, not at every with.
    int32_t capacity = count > INT32_MAX / 2 || count > 2 * copy.capacity ? count : 2 * copy.capacity;
    auto* grown = static_cast<CInstance**>(MEM_ALLOC_NOCLEAR(sizeof(CInstance*) * static_cast<size_t>(capacity)));
    if (all > 0) std::memcpy(grown, copy.items, sizeof(CInstance*) * static_cast<size_t>(all));
    MEM_FREE(copy.items);
    copy.items = grown;
    copy.capacity = capacity;
  }
  SLinkedList<CInstance>::Node* last = extend ? copy.last : nullptr;
  SLinkedList<CInstance>::Node* n = last ? last->next : list.GetFirst();
  for (; n && n->value && all < count; n = n->next) {
    copy.items[all++] = n->value;
    last = n;
  }
  CInstance** out = copy.items;
  for (int32_t k = 0; k < all; ++k) {
    if (k + kFlagsAhead < all) __builtin_prefetch(&copy.items[k + kFlagsAhead]->destroyed);
    CInstance* instance = copy.items[k];
    if (instance->destroyed || instance->deactivated) continue;
    *out++ = instance;
  }
  copy.count = static_cast<int32_t>(out - copy.items);
  copy.destroyedBehind = 0;
  copy.revivals = Instance_Revivals();
  copy.changes = changes;
  copy.marks = marks;
  copy.settled = settled;
  copy.unsettled = gUnsettled;
  // A walk stopped short of the list's end (a node without a value ends it) is not extended later.
  copy.removals = n ? ~uint64_t{0} : list.Removals();
  copy.last = last;
}

}  // namespace

void Object_CollectLiveInstances(CObject* object, SInstanceCollection* into) {
  if (!object) return;
  // While the list keeps its nodes, no instance is marked destroyed and nothing waits to be activated or
  // deactivated (now, and when the copy was made), no listed instance's flags can have changed: the copy
  // still holds exactly the live ones, and no record is read.
  const CObject::SListCopy& copy = object->listCopy;
  uint64_t changes = object->instancesRecursive.Changes(), marks = Instance_DestroyMarks();
  // Else, while only appends changed the list, the copy is extended (see remakeCopy).
  bool steady = into->settled && copy.settled && copy.unsettled == gUnsettled;
  if (!(steady && copy.changes == changes && copy.marks == marks)) {
    bool appendsOnly = copy.removals == object->instancesRecursive.Removals();
    remakeCopy(object, changes, marks, into->settled, steady && appendsOnly);
  }
  into->wanted = into->count + copy.count;
  while (into->capacity - into->count < copy.count) into->grow(into);
  if (copy.count > 0)
    std::memcpy(into->slots + into->count, copy.items, sizeof(CInstance*) * static_cast<size_t>(copy.count));
  into->count += copy.count;
}

void Object_UnsettleLiveCopies() { ++gUnsettled; }

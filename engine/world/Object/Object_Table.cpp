/*
 * Keeps the table that finds an object by its index, and the two counters that tell when something
 * remembered about it has gone stale. Loading runs in passes: records are read and inserted, the
 * parent indices are tested for a cycle, and only then are parent pointers linked, since a parent
 * may come later in the chunk than its child. One counter guards the last lookup kept in
 * gObjectFound; the other guards the list nodes that instances note. Code that deletes an object
 * or gives it a new parent must raise both and keep the ancestors' instance lists exact.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Internal.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

// Index -1 with equal counts means that asking for -1 before any lookup already gives null.
SObjectFound gObjectFound = {nullptr, -1, 0, 0};

namespace {

struct ObjectTable {
  Hash<CObject>* hash = nullptr;
  int32_t count = 0;
  bool spriteFlag = false;
  // A reference into gObjectFound, so raising it here makes the inline test in Object_Get fail at
  // once.
  uint32_t& changes = gObjectFound.tableChanges;  // objects added, deleted or re-parented, the table remade
  uint32_t listEpoch = 1;  // see Object_ListEpoch; an instance's 0 is never current
};
ObjectTable gTable;

void destroyObjects() {
  // Without this, Object_Get could still give the pointer of an object deleted below.
  ++gTable.changes;
  if (!gTable.hash) return;
  gTable.hash->Clear(HASH_DELETE_VALUE);
}

// True when the parent indices of the loaded objects form a cycle. Marks: 0 unseen, 1 on the current
// walk, 2 known to end.
bool parentsHaveCycle() {
  int32_t n = gTable.count;
  if (n <= 0) return false;
  // The walk relies on every mark starting at 0. With parents 0 to 1, 1 to 2 and 2 to 1, starting
  // at 0 marks all three 1 and comes back to 1, still marked 1: a cycle. Had 2 no parent, the walk
  // would end at -1.
  auto* mark = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(n)));
  bool cycle = false;
  for (int32_t start = 0; start < n && !cycle; ++start) {
    if (mark[start] != 0 || !Object_Get(start)) continue;
    int32_t i = start;
    while (i >= 0 && i < n && mark[i] == 0) {
      CObject* o = Object_Get(i);
      if (!o) break;
      mark[i] = 1;
      i = o->parent;
    }
    if (i >= 0 && i < n && mark[i] == 1) cycle = true;
    // Turns this walk's marks into 2, so a later start that runs into them stops without reporting
    // a cycle, and no object is walked twice. It ends on a cycle too, because the marks change as
    // it goes.
    for (int32_t j = start; j >= 0 && j < n && mark[j] == 1;) {
      mark[j] = 2;
      CObject* o = Object_Get(j);
      j = o ? o->parent : -1;
    }
  }
  MEM_FREE(mark);
  return cycle;
}

// Drops the object's instances from the all-lists of its ancestors (through it), which become stale
// once the object is gone.
void unlistFromAncestors(CObject* object) {
  // Only the ancestors' lists lose nodes in the walk below; the object's own list, which drives
  // it, stays whole.
  Object_NoteListsRemade();
  SLinkedList<CInstance>::Iterator it = object->instancesRecursive.Begin();
  for (CInstance* instance = it.First(); instance; instance = it.Next())
    for (CObject* a = object->parentObject; a; a = a->parentObject) a->instancesRecursive.Remove(instance);
}

}  // namespace

void Object_NoteSpriteFlag() { gTable.spriteFlag = true; }
uint32_t Object_ListEpoch() { return gTable.listEpoch; }
const uint32_t* Object_ListEpochWord() { return &gTable.listEpoch; }
void Object_NoteListsRemade() {
  // Skips 0 when the counter wraps, as 0 stands for an instance that has noted nothing current.
  if (++gTable.listEpoch == 0) gTable.listEpoch = 1;
}
bool Object_SpriteFlag() { return gTable.spriteFlag; }

Hash<CObject>* Object_Table() { return gTable.hash; }
int32_t Object_Count() { return gTable.count; }

const uint32_t* Object_TableChangesWord() { return &gTable.changes; }

void Object_Init() {
  Object_Free();
  gTable.hash = new (MEM_ALLOC(sizeof(Hash<CObject>))) Hash<CObject>(OBJECT_TABLE_BUCKETS);
  gTable.count = 0;
}

bool Object_Load(const DataChunk& chunk) {
  if (!gTable.hash) Object_Init();
  destroyObjects();
  gTable.count = 0;
  DataView& view = Loader_View();
  if (!view.Ok()) return false;
  if (chunk.size == 0) return true;
  uint64_t end = static_cast<uint64_t>(chunk.offset) + chunk.size;
  uint32_t n = view.ListCount(chunk.offset, end, "object list");
  if (!view.Ok()) return false;
  gTable.count = static_cast<int32_t>(n);
  int32_t version = Loader_FormatVersion();
  for (uint32_t i = 0; i < n && view.Ok(); ++i) {
    uint32_t at = view.ListEntry(chunk.offset, i, DataFileRecords::kObjectSizeBefore6, "object");
    // The index stays empty but still counts: with three entries and the second 0, objects 0 and 2
    // exist and the next one added gets 3.
    if (at == 0) continue;
    CObject* object = new CObject(static_cast<int32_t>(i));
    gTable.hash->Insert(static_cast<int32_t>(i), object);
    ++gTable.changes;
    // The object is already in the table, so the failure path below frees it with the others.
    if (!object->Load(view, at, end, version)) break;
    object->SetName(view.TextAt(at + offsetof(DataFileRecords::Object, nameText), "object name"));
  }
  if (view.Ok() && parentsHaveCycle()) view.Fail("object parent chain has a cycle");
  if (!view.Ok()) {
    destroyObjects();
    gTable.count = 0;
    return false;
  }
  Object_LinkParents();
  return true;
}

bool Object_Prepare() {
  DebugConsole->Output("Preparing %d objects:\n", gTable.count);
  if (gTable.hash) {
    Hash<CObject>::Iterator it = gTable.hash->Begin();
    for (CObject* o = it.First(); o; o = it.Next()) {
      DebugConsole->Output("\tObjects %d: %s\n", o->index, o->name ? o->name : "");
      Event_Context().objectIndex = o->index;
      if (!o->CompileEvents()) return false;
    }
  }
  Object_LinkParents();
  return true;
}

CObject* Object_GetLookedUp(int32_t index) {
  CObject* object = gTable.hash ? gTable.hash->Find(index) : nullptr;
  // A miss is kept as well, so asking again for an absent index costs no search. That is why
  // inserting an object must raise the change count.
  gObjectFound.found = object, gObjectFound.index = index, gObjectFound.foundChanges = gTable.changes;
  return object;
}

bool Object_AnyHasEvent(int32_t type, int32_t number) {
  if (!gTable.hash) return false;
  Hash<CObject>::Iterator it = gTable.hash->Begin();
  // Each object's own slots are enough: an inherited handler is found when the walk reaches the
  // ancestor that holds it.
  for (const CObject* o = it.First(); o; o = it.Next())
    if (o->GetEvent(type, number)) return true;
  return false;
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

const char* Object_GetName(int32_t index) {
  CObject* o = Object_Get(index);
  if (!o) return "<undefined>";
  return o->name ? o->name : "";
}

int32_t Object_Find(const char* name) {
  if (!name || !gTable.hash) return -1;
  Hash<CObject>::Iterator it = gTable.hash->Begin();
  for (CObject* o = it.First(); o; o = it.Next())
    if (o->name && std::strcmp(o->name, name) == 0) return o->index;
  return -1;
}

int32_t Object_Add() {
  if (!gTable.hash) Object_Init();
  // Deleting an object does not lower the count, so its index is not given out again by later
  // additions.
  int32_t index = gTable.count;
  CObject* object = new CObject(index);
  char name[32];
  std::snprintf(name, sizeof name, "__newobject%d", index);
  object->SetName(name);
  gTable.hash->Insert(index, object);
  ++gTable.changes;
  ++gTable.count;
  return index;
}

bool Object_Delete(int32_t index) {
  CObject* object = Object_Get(index);
  if (!object) return false;
  ++gTable.changes;
  // Must run while the object still has its parent pointer and its list, which lead to the
  // ancestors and the instances to remove.
  unlistFromAncestors(object);
  Hash<CObject>::Iterator it = gTable.hash->Begin();
  for (CObject* o = it.First(); o; o = it.Next())
    if (o->parentObject == object) o->parentObject = nullptr;
  Instance_ForgetObject(object);
  gTable.hash->Delete(index, HASH_DELETE_VALUE);
  return true;
}

int32_t Object_SetParent(int32_t index, int32_t parentIndex) {
  CObject* object = Object_Get(index);
  if (!object) return -1;
  ++gTable.changes;
  if (parentIndex >= 0) {
    CObject* parent = Object_Get(parentIndex);
    if (!parent) return 1;
    // If 5 has parent 3, giving 3 the parent 5 finds 3 among the ancestors of 5 and is refused
    // with 2.
    if (parentIndex == index || parent->IsAncestor(index)) return 2;
  }
  // Re-list the instances under the new chain so that every all-list stays exact.
  Object_NoteListsRemade();
  SLinkedList<CInstance>::Iterator walk = object->instancesRecursive.Begin();
  for (CInstance* instance = walk.First(); instance; instance = walk.Next())
    for (CObject* a = object->parentObject; a; a = a->parentObject) a->instancesRecursive.Remove(instance);
  // Must stand between the two walks: the first climbs the old chain, the second the new one.
  // Moving an object from P to Q takes its instances out of P and P's ancestors, then adds them to
  // Q and Q's. A negative parent leaves the second walk nothing to climb.
  object->SetParent(parentIndex);
  for (CInstance* instance = walk.First(); instance; instance = walk.Next())
    for (CObject* a = object->parentObject; a; a = a->parentObject) a->instancesRecursive.Add(instance);
  return 0;
}

void Object_ClearAllInstanceLists() {
  if (!gTable.hash) return;
  Hash<CObject>::Iterator it = gTable.hash->Begin();
  for (CObject* o = it.First(); o; o = it.Next()) o->ClearInstanceLists();
}

void Object_Free() {
  if (gTable.hash) {
    destroyObjects();
    // The table was built by placement new in tracked memory, so its destructor is called by hand
    // before the memory is given back.
    gTable.hash->~Hash<CObject>();
    MEM_FREE(gTable.hash);
    gTable.hash = nullptr;
  }
  gTable.count = 0;
}

void Object_Shutdown() {}

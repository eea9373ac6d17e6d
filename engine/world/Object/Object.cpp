#include "engine/world/Object/Object.h"

#include <cstddef>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_QueryGrid.h"
#include "engine/world/Object/Object_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Event numbers a file may give: collision numbers name objects; every other kind is small.
constexpr uint32_t kMaxEventNumber = 65536;
// Parent indices that Object_LinkParents and CObject::SetParent resolve.
constexpr int32_t kLinkParentLimit = 99999;
constexpr int32_t kSetParentLimit = 999999;
// The lists' epoch (Object_ListEpoch), read in place by every instance joining or leaving the lists.
const uint32_t* const gListEpoch = Object_ListEpochWord();

bool eventExists(const CEvent* e) { return e != nullptr && e->text != nullptr; }

// The object named by a parent index, or null for a negative index or a missing object.
CObject* objectOf(int32_t index) { return index < 0 ? nullptr : Object_Get(index); }

}  // namespace

void* CObject::operator new(size_t size) { return MEM_ALLOC(size); }
void CObject::operator delete(void* p) { MEM_FREE(p); }

CObject::CObject(int32_t objectIndex) {
  Clear();
  index = objectIndex;
  parentObject = nullptr;
  // An instance has no virtual parts, so its own node lies at the same offset in every instance.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  instances.CarryNodes(static_cast<ptrdiff_t>(offsetof(CInstance, ownNode)));
#pragma GCC diagnostic pop
  instancesRecursive.Follow(&instances);
}

CObject::~CObject() {
  Clear();
  freePoints();
  ClearInstanceLists();
}

void CObject::freeEvents() {
  for (SObjectEventList& list : events) {
    for (int32_t i = 0; i < list.count; ++i) delete list.events[i];
    MEM_FREE(list.events);
    list.events = nullptr;
    list.count = 0;
  }
}

void CObject::freePoints() {
  MEM_FREE(points);
  points = nullptr;
  pointCount = 0;
}

void CObject::Clear() {
  flags = OBJECT_FLAG_VISIBLE;
  sprite = -1;
  parent = -1;
  mask = -1;
  depth = 0;
  parentObject = nullptr;
  MEM_FREE(name);
  name = nullptr;
  freeEvents();
  ClearInstanceLists();
}

void CObject::SetName(const char* text) {
  MEM_FREE(name);
  name = (text && *text) ? String_Duplicate(text) : nullptr;
}

CEvent** CObject::EventSlot(int32_t type, int32_t number) {
  if (type < 0 || type >= OBJECT_EVENT_TYPE_COUNT || number < 0) return nullptr;
  SObjectEventList& list = events[type];
  if (number >= list.count) {
    int32_t grown = number + 1;
    MemoryManager::ResizeRef(list.events, sizeof(CEvent*) * static_cast<size_t>(grown), __FILE__, __LINE__);
    for (int32_t i = list.count; i < grown; ++i) list.events[i] = nullptr;
    list.count = grown;
  }
  return &list.events[number];
}

bool CObject::loadEvents(DataView& view, uint32_t tableOffset, uint64_t end) {
  uint32_t types = view.ListCount(tableOffset, end, "object event table");
  if (types > static_cast<uint32_t>(OBJECT_EVENT_TYPE_COUNT)) types = OBJECT_EVENT_TYPE_COUNT;
  for (uint32_t t = 0; t < types && view.Ok(); ++t) {
    uint32_t typeList = view.U32(tableOffset + 4ull + 4ull * t, "object event type");
    if (typeList == 0) continue;
    uint32_t entries = view.ListCount(typeList, end, "object event list");
    for (uint32_t e = 0; e < entries && view.Ok(); ++e) {
      uint32_t entry = view.ListEntry(typeList, e, 8, "object event");
      if (entry == 0) continue;
      uint32_t number = view.U32(entry, "object event number");
      uint32_t limit = t == static_cast<uint32_t>(OBJECT_EVENT_COLLISION)
                           ? static_cast<uint32_t>(Object_Count())
                           : kMaxEventNumber;
      if (number >= limit) {
        view.Fail("object event number out of range at offset " + std::to_string(entry));
        return false;
      }
      CEvent** slot = EventSlot(static_cast<int32_t>(t), static_cast<int32_t>(number));
      if (!*slot) *slot = new CEvent();
      if (!(*slot)->Load(entry + 4)) return false;
    }
  }
  return view.Ok();
}

bool CObject::Load(DataView& view, uint32_t recordOffset, uint64_t end, int32_t formatVersion) {
  Clear();
  uint32_t fixed = formatVersion >= 9   ? static_cast<uint32_t>(sizeof(DataFileRecords::Object))
                   : formatVersion >= 6 ? DataFileRecords::kObjectSizeBefore9
                                        : DataFileRecords::kObjectSizeBefore6;
  if (!view.Record(recordOffset, fixed, "object")) return false;
  uint64_t at = recordOffset;
  uint32_t spriteWord = view.U32(at + offsetof(DataFileRecords::Object, sprite), "object");
  if ((spriteWord & 0x70000000u) == 0) {
    if (spriteWord & 0x80000000u) Object_NoteSpriteFlag();
    sprite = static_cast<int32_t>(spriteWord & 0x7FFFFFFFu);
  } else {
    sprite = static_cast<int32_t>(spriteWord);
  }
  SetVisible(view.U32(at + offsetof(DataFileRecords::Object, visible), "object") != 0);
  SetSolid(view.U32(at + offsetof(DataFileRecords::Object, solid), "object") != 0);
  depth = view.S32(at + offsetof(DataFileRecords::Object, depth), "object");
  SetPersistent(view.U32(at + offsetof(DataFileRecords::Object, persistent), "object") != 0);
  parent = view.S32(at + offsetof(DataFileRecords::Object, parent), "object");
  mask = view.S32(at + offsetof(DataFileRecords::Object, mask), "object");
  uint64_t next = at + fixed;
  if (formatVersion >= 6) {
    freePoints();
    usesPhysics = view.U32(at + offsetof(DataFileRecords::Object, usesPhysics), "object") != 0;
    sensor = view.U32(at + offsetof(DataFileRecords::Object, sensor), "object") != 0;
    shape = view.S32(at + offsetof(DataFileRecords::Object, shape), "object");
    density = view.F32(at + offsetof(DataFileRecords::Object, density), "object");
    restitution = view.F32(at + offsetof(DataFileRecords::Object, restitution), "object");
    group = view.S32(at + offsetof(DataFileRecords::Object, group), "object");
    linearDamping = view.F32(at + offsetof(DataFileRecords::Object, linearDamping), "object");
    angularDamping = view.F32(at + offsetof(DataFileRecords::Object, angularDamping), "object");
    int32_t count = view.S32(at + offsetof(DataFileRecords::Object, pointCount), "object");
    if (formatVersion >= 9) {
      friction = view.F32(at + offsetof(DataFileRecords::Object, friction), "object");
      awake = view.U32(at + offsetof(DataFileRecords::Object, awake), "object") != 0;
      kinematic = view.U32(at + offsetof(DataFileRecords::Object, kinematic), "object") != 0;
    } else {
      friction = 0.2f;
      awake = true;
      kinematic = false;
    }
    if (count < 0 || !view.Contains(next, 8ull * static_cast<uint32_t>(count)) ||
        next + 8ull * static_cast<uint32_t>(count) > end) {
      view.Fail("object shape point count runs past its chunk at offset " + std::to_string(recordOffset));
      return false;
    }
    if (count > 0) {
      points = static_cast<SObjectPoint*>(MEM_ALLOC(sizeof(SObjectPoint) * static_cast<size_t>(count)));
      for (int32_t i = 0; i < count; ++i) {
        points[i].x = view.F32(next + 8ull * i, "object shape point");
        points[i].y = view.F32(next + 8ull * i + 4, "object shape point");
      }
    }
    pointCount = count;
    next += 8ull * static_cast<uint32_t>(count);
  }
  if (!view.Ok()) return false;
  return loadEvents(view, static_cast<uint32_t>(next), end);
}

bool CObject::CompileEvents() {
  SEventContext& context = Event_Context();
  for (int32_t type = 0; type < OBJECT_EVENT_TYPE_COUNT; ++type) {
    for (int32_t number = 0; number < events[type].count; ++number) {
      context.type = type;
      context.number = number;
      CEvent* e = events[type].events[number];
      if (e && !e->Compile()) return false;
    }
  }
  return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
  if (type < 0 || type >= OBJECT_EVENT_TYPE_COUNT || number < 0 || number >= events[type].count) return nullptr;
  CEvent* e = events[type].events[number];
  return eventExists(e) ? e : nullptr;
}

// Every parent walk stops after as many steps as there are objects: the table refuses cycles, and a walk
// must end even if one slipped in.
CEvent* CObject::FindEvent(int32_t type, int32_t number) const {
  const int32_t limit = Object_Count() + 1;
  int32_t steps = 0;
  for (const CObject* o = this; o && steps < limit; o = objectOf(o->parent), ++steps)
    if (CEvent* e = o->GetEvent(type, number)) return e;
  if (type != OBJECT_EVENT_COLLISION) return nullptr;
  const CObject* other = Object_Get(number);
  if (!other) return nullptr;
  int32_t outer = 0;
  for (const CObject* ancestor = objectOf(other->parent); ancestor && outer < limit;
       ancestor = objectOf(ancestor->parent), ++outer) {
    steps = 0;
    for (const CObject* o = this; o && steps < limit; o = objectOf(o->parent), ++steps)
      if (CEvent* e = o->GetEvent(type, ancestor->index)) return e;
  }
  return nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const {
  const int32_t limit = Object_Count() + 1;
  int32_t steps = 0;
  for (const CObject* o = this; o && steps < limit; o = objectOf(o->parent), ++steps)
    if (o->GetEvent(type, number)) return true;
  return false;
}

bool CObject::IsAncestor(int32_t ancestorIndex) const {
  const int32_t limit = Object_Count() + 1;
  for (int32_t p = parent, steps = 0; p >= 0 && steps < limit; ++steps) {
    if (p == ancestorIndex) return true;
    const CObject* o = Object_Get(p);
    if (!o) return false;
    p = o->parent;
  }
  return false;
}

void CObject::SetParent(int32_t parentIndex) {
  Object_NoteListsRemade();
  if (parentIndex < 0) {
    parent = -1;
    parentObject = nullptr;
    return;
  }
  parent = parentIndex;
  parentObject = parentIndex <= kSetParentLimit ? Object_Get(parentIndex) : nullptr;
  if (parentObject) parentObject->PrepareForChild();
}

namespace {

using InstanceNode = SLinkedList<CInstance>::Node;

// How many all-lists up the parent chain from the object keep nodes of their own: the nodes a listing
// under it takes besides the own list's.
int32_t ownAllLists(const CObject* object) {
  int32_t count = 0;
  for (const CObject* o = object; o; o = o->parentObject) count += o->instancesRecursive.Following() ? 0 : 1;
  return count;
}

// A listing of more than one node is noted as a block tagged in its lowest bit: its length, then the
// nodes. Nodes are 8-byte aligned, so an untagged note is the own list's node itself.
constexpr uintptr_t kBlockTag = 1;
uintptr_t* blockOf(const void* noted) {
  auto bits = reinterpret_cast<uintptr_t>(noted);
  return (bits & kBlockTag) ? reinterpret_cast<uintptr_t*>(bits & ~kBlockTag) : nullptr;
}

}  // namespace

void Object_DropListing(CInstance* instance) {
  if (uintptr_t* block = blockOf(instance->listNodes))
    MemoryManager::ReleaseSmall(block, sizeof(uintptr_t) * (1 + block[0]));
  instance->listNodes = nullptr;
}

namespace {

// AddInstance past the own list, for every case but the common one: the all-lists up the parent chain
// take a node each (noted in a block when `note` is set and any keeps nodes of its own).
[[gnu::noinline]] void listUpTheChain(CObject* object, CInstance* instance, InstanceNode* own, bool note,
                                      uint32_t epoch) {
  if (!note) {
    for (CObject* o = object; o; o = o->parentObject) o->instancesRecursive.Add(instance);
    return;
  }
  if (instance->listNodes) Object_DropListing(instance);  // a new instance has none
  int32_t all = ownAllLists(object);
  uintptr_t* block = nullptr;
  if (all > 0) {
    block = static_cast<uintptr_t*>(MemoryManager::AllocateSmall(sizeof(uintptr_t) * (2 + all), false));
    block[0] = static_cast<uintptr_t>(1 + all);
    block[1] = reinterpret_cast<uintptr_t>(own);
  }
  int32_t k = 2;
  for (CObject* o = object; o; o = o->parentObject) {
    InstanceNode* node = o->instancesRecursive.Add(instance);
    if (block && node) block[k++] = reinterpret_cast<uintptr_t>(node);
  }
  instance->listNodes = block ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(block) | kBlockTag) : own;
  instance->listEpoch = epoch;
}

// RemoveInstance for every case but a single noted node.
[[gnu::noinline]] void unlistUpTheChain(CObject* object, CInstance* instance, bool noted) {
  if (!noted) {
    // A search of each list. The noted nodes, if any, may be among those it frees: they are dropped.
    Object_DropListing(instance);
    object->instances.Remove(instance);
    for (CObject* o = object; o; o = o->parentObject) o->instancesRecursive.Remove(instance);
    return;
  }
  uintptr_t* block = blockOf(instance->listNodes);
  object->instances.RemoveNode(reinterpret_cast<InstanceNode*>(block[1]));
  uintptr_t k = 2;
  for (CObject* o = object; o && k <= block[0]; o = o->parentObject)
    if (!o->instancesRecursive.Following())
      o->instancesRecursive.RemoveNode(reinterpret_cast<InstanceNode*>(block[k++]));
  Object_DropListing(instance);
}

}  // namespace

// The nodes are noted in the instance unless it has nodes noted that are still good (it is listed twice
// then; the first listing's nodes are the ones a search finds first, and they stay noted), or it is listed
// under another object than the one it names. Mostly a new instance of an object without parent or child,
// whose own node alone lists it.
void CObject::AddInstance(CInstance* instance) {
  uint32_t epoch = *gListEpoch;
  bool note = instance->ListedObject() == this && (!instance->listNodes || instance->listEpoch != epoch);
  InstanceNode* own = instances.Add(instance);
  if (note && !instance->listNodes && !parentObject && instancesRecursive.Following()) [[likely]] {
    instance->listNodes = own;
    instance->listEpoch = epoch;
    return;
  }
  listUpTheChain(this, instance, own, note, epoch);
}

void CObject::RemoveInstance(CInstance* instance) {
  bool noted = instance->listNodes && instance->listEpoch == *gListEpoch && instance->ListedObject() == this;
  if (noted && !blockOf(instance->listNodes)) [[likely]] {
    instances.RemoveNode(static_cast<InstanceNode*>(instance->listNodes));
    instance->listNodes = nullptr;
    return;
  }
  unlistUpTheChain(this, instance, noted);
}

void CObject::PrepareForChild() {
  Object_NoteListsRemade();
  instancesRecursive.Unfollow();
}

void CObject::ClearInstanceLists() {
  Object_NoteListsRemade();
  instances.Clear();
  instancesRecursive.Clear();
  MEM_FREE(listCopy.items);
  listCopy = SListCopy{};
  MEM_FREE(liveCursor.items);
  liveCursor = SLiveCursor{};
}

void Object_LinkParents() {
  Hash<CObject>* table = Object_Table();
  if (!table) return;
  Object_NoteListsRemade();
  Hash<CObject>::Iterator it = table->Begin();
  for (CObject* o = it.First(); o; o = it.Next()) {
    if (o->parent < 0 || o->parent > kLinkParentLimit) continue;
    if (CObject* p = Object_Get(o->parent)) {
      p->PrepareForChild();
      o->parentObject = p;
    }
  }
}

// The per-event object lists and the collision pair list, built once when the game starts, and the
// search for an object's event handler through its parent chain.
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_EventLists.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The object's parent, or null when the parent index is negative or names no object.
const CObject* parentOf(const CObject* o) { return o->parent < 0 ? nullptr : Object_Get(o->parent); }

// A parent chain has at most one object per index, so a longer walk has met a cycle.
int32_t chainLimit() { return Object_Count() + 1; }

// The first handler for (type, number) along the chain starting at o; owner receives where it was found.
CEvent* findInChain(const CObject* o, int32_t type, int32_t number, int32_t* owner) {
  int32_t limit = chainLimit();
  for (int32_t steps = 0; o && steps < limit; o = parentOf(o), ++steps) {
    if (CEvent* e = o->GetEvent(type, number)) {
      if (owner) *owner = o->index;
      return e;
    }
  }
  return nullptr;
}

uint32_t gGeneration = 0;

// Lists and the pair array grow by this many entries when full.
constexpr int32_t kListGrowth = 5;

struct ObjectList {
  int32_t* objects = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

struct PairList {
  SCollisionPair* pairs = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

ObjectList gLists[EVENT_TYPE_LIST_COUNT][EVENT_NUMBER_COUNT];
PairList gPairs;

void append(ObjectList& list, int32_t object) {
  if (list.count == list.capacity) {
    list.capacity += kListGrowth;
    MemoryManager::ResizeRef(list.objects, sizeof(int32_t) * static_cast<size_t>(list.capacity), __FILE__, __LINE__);
  }
  list.objects[list.count++] = object;
}

void appendPair(int32_t a, int32_t b) {
  if (gPairs.count == gPairs.capacity) {
    gPairs.capacity += kListGrowth;
    MemoryManager::ResizeRef(gPairs.pairs, sizeof(SCollisionPair) * static_cast<size_t>(gPairs.capacity), __FILE__,
                             __LINE__);
  }
  gPairs.pairs[gPairs.count++] = SCollisionPair{a, b};
}

void freeList(ObjectList& list) {
  MEM_FREE(list.objects);
  list = ObjectList{};
}

// Lists every object, in ascending index, that answers (type, number) through its chain.
void buildList(int32_t type, int32_t number) {
  ObjectList& list = gLists[type][number];
  freeList(list);
  int32_t objects = Object_Count();
  for (int32_t o = 0; o < objects; ++o) {
    if (FindEventHandler(o, type, number, nullptr)) append(list, o);
  }
}

// Event numbers first..last of a type.
void buildRange(int32_t type, int32_t first, int32_t last) {
  for (int32_t n = first; n <= last; ++n) buildList(type, n);
}

// Whether the object or an ancestor keeps any collision handler (a cheap test before the pair search).
bool mayCollide(const CObject* o, int32_t limit) {
  for (int32_t steps = 0; o && steps < limit; ++steps) {
    if (o->events[ev_collision].count > 0) return true;
    o = o->parent < 0 ? nullptr : Object_Get(o->parent);
  }
  return false;
}

// For each a ascending and each b from 0 up, the pair {a, b} when a answers a collision with b; an
// unordered pair found earlier as {b, a} (b < a, b answering a) is not listed again.
void buildPairs() {
  MEM_FREE(gPairs.pairs);
  gPairs = PairList{};
  int32_t objects = Object_Count();
  for (int32_t a = 0; a < objects; ++a) {
    const CObject* objectA = Object_Get(a);
    if (!objectA || !mayCollide(objectA, objects + 1)) continue;
    for (int32_t b = 0; b < objects; ++b) {
      if (!Object_Get(b) || !FindEventHandler(a, ev_collision, b, nullptr)) continue;
      if (b < a && FindEventHandler(b, ev_collision, a, nullptr)) continue;
      appendPair(a, b);
    }
  }
}

}  // namespace

void ObjectLists_Build() {
  ObjectLists_Free();
  ++gGeneration;
  buildList(ev_create, 0);
  buildList(ev_destroy, 0);
  buildRange(ev_alarm, 0, 12);
  buildRange(ev_step, 0, 16);
  buildRange(ev_keyboard, 0, 128);
  buildRange(ev_mouse, 0, 128);
  buildRange(ev_other, 0, 128);
  buildList(ev_draw, 0);
  buildRange(ev_keypress, 0, 128);
  buildRange(ev_keyrelease, 0, 128);
  buildPairs();
}

void ObjectLists_Free() {
  ++gGeneration;
  for (auto& lists : gLists)
    for (ObjectList& list : lists)
      if (list.objects) freeList(list);
  MEM_FREE(gPairs.pairs);
  gPairs = PairList{};
}

const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count) {
  if (type < 0 || type >= EVENT_TYPE_LIST_COUNT || number < 0 || number >= EVENT_NUMBER_COUNT) {
    if (count) *count = 0;
    return nullptr;
  }
  const ObjectList& list = gLists[type][number];
  if (count) *count = list.count;
  return list.objects;
}

uint32_t ObjectLists_Generation() { return gGeneration; }

const uint32_t* ObjectLists_GenerationWord() { return &gGeneration; }

const SCollisionPair* ObjectLists_Pairs(int32_t* count) {
  if (count) *count = gPairs.count;
  return gPairs.pairs;
}

CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t number, int32_t* owner) {
  if (owner) *owner = objectIndex;
  const CObject* o = Object_Get(objectIndex);
  if (!o) return nullptr;
  if (CEvent* e = findInChain(o, type, number, owner)) return e;
  if (type != ev_collision) return nullptr;
  const CObject* target = Object_Get(number);
  if (!target) return nullptr;
  int32_t limit = chainLimit();
  int32_t steps = 0;
  for (const CObject* c = parentOf(target); c && steps < limit; c = parentOf(c), ++steps) {
    if (CEvent* e = findInChain(o, ev_collision, c->index, owner)) return e;
  }
  return nullptr;
}

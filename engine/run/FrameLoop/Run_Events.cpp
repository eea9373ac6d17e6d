#include "engine/run/FrameLoop/Run_Events.h"

#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events_Internal.h"
#include "engine/run/FrameLoop/Run_Main.h"

namespace {

int32_t gDepth = 0;

// The words every performed event reads, found once when the program starts (the accessors only give
// addresses): none of them ever moves.
struct EventWords {
  const int32_t* roomChange;
  const uint32_t* objects;  // the object table's changes
  const uint32_t* lists;    // the event lists' rebuilds
  SEventContext* context;
};
const EventWords gEventWords{Run_RoomChangeWord(), Object_TableChangesWord(), ObjectLists_GenerationWord(),
                             &Event_Context()};

// Runs a handler found for (type, number) in the event context of its owner; 0 without one, when the
// nesting limit is passed or when its code failed.
[[gnu::always_inline]] inline int32_t runHandler(CEvent* handler, int32_t owner, CInstance* self, CInstance* other,
                                               int32_t type, int32_t number) {
  if (!handler) return 0;
  if (++gDepth > EVENT_NESTING_LIMIT) {
    Error_ShowRuntime(EVENT_RECURSION_MESSAGE, true);
    --gDepth;
    return 0;
  }
  SEventContext& context = *gEventWords.context;
  SEventContext saved = context;
  context.objectIndex = owner;
  context.number = number;
  context.type = type;
  bool ok = handler->Execute(self, other);
  --gDepth;
  context.objectIndex = saved.objectIndex;
  context.number = saved.number;
  context.type = saved.type;
  return ok ? 1 : 0;
}

// Whether any object answers (type, number), itself or through its parents.
bool anyObjectAnswers(int32_t type, int32_t number) {
  int32_t objects = Object_Count();
  for (int32_t o = 0; o < objects; ++o)
    if (FindEventHandler(o, type, number, nullptr)) return true;
  return false;
}

// While the room changes, only a persistent instance's Create event still runs.
bool heldByRoomChange(int32_t type, const CInstance* self) {
  return *gEventWords.roomChange != kRoomChangeNone && !(type == ev_create && self && self->persistent);
}

// The handler found last for an object and event: calls come in runs (instance_create in a loop runs
// one object's Create event again and again; a walk meets the instances of one object one after
// another), and the parent chain need not be walked again for each. Looked up again when the object or
// the event differs, or the object table or the event lists changed (an event may change either).
// An empty memo answers for object -1, which has no object and so no handler: what a lookup would give.
// 32 bytes, so that a memo of the table below is reached by shifts.
struct SHandlerMemo {
  int32_t objectIndex = -1, type = -1, number = -1;
  int32_t owner = -1;
  CEvent* handler = nullptr;
  uint32_t objects = 0, lists = 0;

  bool holds(int32_t object, int32_t eventType, int32_t eventNumber) const {
    const EventWords& words = gEventWords;
    return object == objectIndex && eventType == type && eventNumber == number && objects == *words.objects &&
           lists == *words.lists;
  }
  // The key of a new lookup, with the change counts it holds for.
  void key(int32_t object, int32_t eventType, int32_t eventNumber) {
    const EventWords& words = gEventWords;
    objectIndex = object;
    type = eventType;
    number = eventNumber;
    objects = *words.objects;
    lists = *words.lists;
  }
  void fill(int32_t object, int32_t eventType, int32_t eventNumber) {
    key(object, eventType, eventNumber);
    handler = FindEventHandler(object, eventType, eventNumber, &owner);
  }
  // As fill, for the handler that object's parent's chain gives (event_inherited): none where the object
  // or its parent is missing.
  void fillInherited(int32_t object, int32_t eventType, int32_t eventNumber) {
    key(object, eventType, eventNumber);
    const CObject* found = Object_Get(object);
    // A parent index with no object behind it finds no handler.
    handler = found && found->parent >= 0 ? FindEventHandler(found->parent, eventType, eventNumber, &owner) : nullptr;
  }
  CEvent* find(int32_t object, int32_t eventType, int32_t eventNumber, int32_t* ownerOut) {
    if (!holds(object, eventType, eventNumber)) fill(object, eventType, eventNumber);
    *ownerOut = owner;
    return handler;
  }
};
static_assert(sizeof(SHandlerMemo) == 32);
// Memos for each depth of performed events, four a depth chosen by the object's index and the event's
// number: an event that runs its parent's (event_inherited) or performs another runs the same chain for
// each instance of a walk, one handler a depth; a walk over a parent meets the instances of its children
// mixed, and a step may perform two events of one object in turn, so one memo would be replaced at every
// call. Depths past the last share the last memos.
constexpr uint32_t kMemoDepths = 8;
constexpr uint32_t kMemosPerDepth = 4;
SHandlerMemo gLastHandlers[kMemoDepths * kMemosPerDepth];

// The memo used last, tried first: most calls repeat the one before (a loop creating instances of one
// object, a walk over one object's instances). Any memo whose key matches answers rightly, whatever its
// place.
SHandlerMemo* gLastMemo = gLastHandlers;

// Memos of event_inherited, placed as those above but keyed by the object whose handler runs its
// parent's: each holds what that object's parent's chain answers. One lookup then finds what a walk over
// a parent's instances inherits at each depth, without the parent's own memo.
SHandlerMemo gInheritedHandlers[kMemoDepths * kMemosPerDepth];

// The memo of this depth in the table for the object and event number.
SHandlerMemo& memoIn(SHandlerMemo* table, int32_t objectIndex, int32_t number) {
  uint32_t depth = static_cast<uint32_t>(gDepth);
  if (depth >= kMemoDepths) depth = kMemoDepths - 1;
  uint32_t slot = (static_cast<uint32_t>(objectIndex) + static_cast<uint32_t>(number)) & (kMemosPerDepth - 1);
  return table[depth * kMemosPerDepth + slot];
}

SHandlerMemo& memoFor(int32_t objectIndex, int32_t number) { return memoIn(gLastHandlers, objectIndex, number); }

// One event run for the instances of a walk, with a handler memo of its own.
struct WalkedEvent {
  int32_t type, number;
  SHandlerMemo memo;

  void run(CInstance* instance, int32_t object) {
    if (heldByRoomChange(type, instance)) return;
    int32_t owner = object;
    CEvent* handler = memo.find(object, type, number, &owner);
    runHandler(handler, owner, instance, instance, type, number);
  }
};

// PerformEvent's two ways on from its test of the memo used last, out of line: an event that memo knows
// has no handler (most objects answer few events: instance_create of an object without a Create event)
// then returns without saving registers.
[[gnu::noinline]] int32_t runFoundHandler(CEvent* handler, int32_t owner, CInstance* self, CInstance* other,
                                          int32_t type, int32_t number) {
  return runHandler(handler, owner, self, other, type, number);
}

// The memo of this depth for the object and event, filled when it holds another; it becomes the one
// tried first.
[[gnu::noinline]] int32_t lookUpAndRun(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                       int32_t number) {
  SHandlerMemo* memo = &memoFor(objectIndex, number);
  if (!memo->holds(objectIndex, type, number)) memo->fill(objectIndex, type, number);
  gLastMemo = memo;
  return runHandler(memo->handler, memo->owner, self, other, type, number);
}

// PerformEvent, written into each of the entries below.
[[gnu::always_inline]] inline int32_t performEvent(CInstance* self, CInstance* other, int32_t objectIndex,
                                                 int32_t type, int32_t number) {
  if (heldByRoomChange(type, self)) return 0;
  const SHandlerMemo* memo = gLastMemo;
  if (!memo->holds(objectIndex, type, number)) [[unlikely]]
    return lookUpAndRun(self, other, objectIndex, type, number);
  if (!memo->handler) return 0;
  return runFoundHandler(memo->handler, memo->owner, self, other, type, number);
}

// PerformEvent for the event a running code asks for: such calls alternate between events and between
// depths (an event that runs its parent's runs one a depth), so the memo used last seldom holds it and
// this depth's memo is tried at once. It is left as it was: any memo that holds a key answers rightly.
[[gnu::always_inline]] inline int32_t performAtDepth(CInstance* self, CInstance* other, int32_t objectIndex,
                                                   int32_t type, int32_t number) {
  if (heldByRoomChange(type, self)) return 0;
  const SHandlerMemo& memo = memoFor(objectIndex, number);
  if (!memo.holds(objectIndex, type, number)) [[unlikely]]
    return lookUpAndRun(self, other, objectIndex, type, number);
  if (!memo.handler) return 0;
  return runFoundHandler(memo.handler, memo.owner, self, other, type, number);
}

// PerformEventInherited past a memo that held another object or event: the memo filled first.
[[gnu::noinline]] int32_t inheritedLookedUp(CInstance* self, CInstance* other, SEventContext running) {
  SHandlerMemo& memo = memoIn(gInheritedHandlers, running.objectIndex, running.number);
  memo.fillInherited(running.objectIndex, running.type, running.number);
  return runHandler(memo.handler, memo.owner, self, other, running.type, running.number);
}

}  // namespace

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  return performEvent(self, other, objectIndex, type, number);
}

int32_t PerformEventInstance(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (!self) return 0;
  return performEvent(self, other, self->object_index, type, number);
}

int32_t PerformEventCalled(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (!self) return 0;
  return performAtDepth(self, other, self->object_index, type, number);
}

int32_t PerformEventInherited(CInstance* self, CInstance* other) {
  if (!self) return 0;
  // The handler's run puts the context back afterwards, so the running event is read once, before it.
  const SEventContext running = *gEventWords.context;
  if (heldByRoomChange(running.type, self)) return 0;
  const SHandlerMemo& memo = memoIn(gInheritedHandlers, running.objectIndex, running.number);
  if (!memo.holds(running.objectIndex, running.type, running.number)) [[unlikely]]
    return inheritedLookedUp(self, other, running);
  if (!memo.handler) return 0;
  return runFoundHandler(memo.handler, memo.owner, self, other, running.type, running.number);
}

void PerformEventAll(int32_t type, int32_t number) {
  if (Run_GetRoomChange() != kRoomChangeNone) return;
  CRoom* room = Room_GetCurrent();
  // A walk that could run nothing is skipped (a room start with many instances and no such event).
  if (!room || !anyObjectAnswers(type, number)) return;
  WalkedEvent event{type, number, {}};
  CInstance* next = nullptr;
  for (CInstance* instance = room->activeFirst; instance; instance = next) {
    next = instance->next;
    if (instance->destroyed || instance->deactivated) continue;
    event.run(instance, instance->object_index);
  }
}

int32_t Event_NestingDepth() { return gDepth; }

bool Events_Visitable(const CInstance* instance, uint64_t serial) {
  return !instance->destroyed && !instance->deactivated && instance->creationSerial <= serial;
}

void Events_ForEachListed(int32_t type, int32_t number, ListedInstanceVisitor visit, void* context,
                          bool serialPerObject) {
  int32_t count = 0;
  const int32_t* objects = ObjectLists_Get(type, number, &count);
  if (count == 0) return;
  uint64_t serial = serialPerObject ? 0 : Instance_TakeSerial();
  uint32_t generation = ObjectLists_Generation();
  for (int32_t i = 0; i < count; ++i) {
    int32_t objectIndex = objects[i];
    CObject* object = Object_Get(objectIndex);
    if (!object) continue;
    if (serialPerObject) serial = Instance_TakeSerial();
    SLinkedList<CInstance>::Iterator it(&object->instances);
    for (CInstance* instance = it.First(); instance; instance = it.Next()) {
      if (Events_Visitable(instance, serial)) visit(instance, objectIndex, context);
    }
    if (ObjectLists_Generation() != generation) {
      // The lists were rebuilt by an event: go on with the new list from the same place.
      generation = ObjectLists_Generation();
      objects = ObjectLists_Get(type, number, &count);
    }
  }
}

void Events_PerformListed(int32_t type, int32_t number) {
  // Every instance of a listed object runs the same handler, looked up once per object.
  WalkedEvent event{type, number, {}};
  Events_ForEachListed(
      type, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        static_cast<WalkedEvent*>(context)->run(instance, objectIndex);
      },
      &event, false);
}

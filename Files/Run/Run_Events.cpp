/*
 * Runs object events for instances and fans one event out to many of them. The entry points for
 * one instance, for the current room and for the object lists all end in PerformEvent, which finds
 * the handler, publishes the running event in a shared context and restores that context
 * afterwards. A pending room change makes PerformEvent refuse nearly everything, so a walk already
 * under way goes on without running further handlers.
 */
#include "Files/Run/Run_Events.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Run_Events_Internal.h"
#include "Files/Run/Run_Main.h"

namespace {

int32_t gDepth = 0;

}  // namespace

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  // While a room change is pending, only the create event of a persistent instance still runs.
  if (Run_GetRoomChange() != kRoomChangeNone && !(type == ev_create && self && self->persistent)) return 0;
  int32_t owner = objectIndex;
  CEvent* handler = FindEventHandler(objectIndex, type, number, &owner);
  if (!handler) return 0;
  // The depth counts handlers now running, so each way out must undo this increment. At the limit
  // itself a handler still runs; the next one nested in it is refused.
  if (++gDepth > EVENT_NESTING_LIMIT) {
    Error_ShowRuntime(EVENT_RECURSION_MESSAGE, true);
    --gDepth;
    return 0;
  }
  SEventContext& context = Event_Context();
  // A handler can perform events of its own, which write to this same context. The copy gives the
  // outer event its values back.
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

int32_t PerformEventInstance(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (!self) return 0;
  return PerformEvent(self, other, self->object_index, type, number);
}

void PerformEventAll(int32_t type, int32_t number) {
  if (Run_GetRoomChange() != kRoomChangeNone) return;
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  CInstance* next = nullptr;
  for (CInstance* instance = room->activeFirst; instance; instance = next) {
    // Read before the event runs, because the handler may take this instance out of the list.
    next = instance->next;
    if (instance->destroyed || instance->deactivated) continue;
    PerformEvent(instance, instance, instance->object_index, type, number);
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
  // The serial is the cut-off of the walk: an instance with a higher creationSerial is passed
  // over. With serialPerObject it is taken again for each object instead.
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
      // The index i is kept while count changes: a rebuild at i = 2 that leaves 3 objects ends the
      // walk.
      objects = ObjectLists_Get(type, number, &count);
    }
  }
}

void Events_PerformListed(int32_t type, int32_t number) {
  // The visitor captures nothing, so type and number reach it through the context pointer. A local
  // is enough, as the walk is over before this function returns.
  struct Event {
    int32_t type, number;
  } event{type, number};
  Events_ForEachListed(
      type, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        const Event* e = static_cast<const Event*>(context);
        PerformEvent(instance, instance, objectIndex, e->type, e->number);
      },
      &event, false);
}

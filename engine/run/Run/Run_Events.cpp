#include "engine/run/Run/Run_Events.h"

#include "engine/code/Code/Code_ErrorReport.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/Run/Run_Events_Internal.h"
#include "engine/run/Run/Run_Main.h"

namespace {

int32_t gDepth = 0;

// Runs a handler found for (type, number) in the event context of its owner; 0 without one, when the
// nesting limit is passed or when its code failed.
int32_t runHandler(CEvent* handler, int32_t owner, CInstance* self, CInstance* other, int32_t type,
                   int32_t number) {
  if (!handler) return 0;
  if (++gDepth > EVENT_NESTING_LIMIT) {
    Error_ShowRuntime(EVENT_RECURSION_MESSAGE, true);
    --gDepth;
    return 0;
  }
  SEventContext& context = Event_Context();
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

}  // namespace

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  if (Run_GetRoomChange() != kRoomChangeNone && !(type == ev_create && self && self->persistent)) return 0;
  int32_t owner = objectIndex;
  CEvent* handler = FindEventHandler(objectIndex, type, number, &owner);
  return runHandler(handler, owner, self, other, type, number);
}

int32_t PerformEventInstance(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (!self) return 0;
  return PerformEvent(self, other, self->object_index, type, number);
}

void PerformEventAll(int32_t type, int32_t number) {
  if (Run_GetRoomChange() != kRoomChangeNone) return;
  CRoom* room = Room_GetCurrent();
  // A walk that could run nothing is skipped (a room start with many instances and no such event).
  if (!room || !anyObjectAnswers(type, number)) return;
  // Neighbours in the list are mostly of one object: its handler is looked up again only when the object
  // changes or the object table did (an event may change it).
  int32_t objectIndex = -1;
  uint32_t table = 0;
  int32_t owner = -1;
  CEvent* handler = nullptr;
  CInstance* next = nullptr;
  for (CInstance* instance = room->activeFirst; instance; instance = next) {
    next = instance->next;
    if (instance->destroyed || instance->deactivated) continue;
    if (Run_GetRoomChange() != kRoomChangeNone && !(type == ev_create && instance->persistent)) continue;
    if (instance->object_index != objectIndex || Object_TableChanges() != table || objectIndex < 0) {
      objectIndex = instance->object_index;
      table = Object_TableChanges();
      owner = objectIndex;
      handler = FindEventHandler(objectIndex, type, number, &owner);
    }
    runHandler(handler, owner, instance, instance, type, number);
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
  // Every instance of a listed object runs the same handler: it is looked up once per object, and again
  // only after the lists were rebuilt or the object table changed (an event may do either).
  struct Listed {
    int32_t type, number;
    int32_t objectIndex = -1;
    int32_t owner = -1;
    CEvent* handler = nullptr;
    uint32_t lists = 0, objects = 0;
  } event{type, number};
  Events_ForEachListed(
      type, number,
      [](CInstance* instance, int32_t objectIndex, void* context) {
        Listed* e = static_cast<Listed*>(context);
        if (Run_GetRoomChange() != kRoomChangeNone && !(e->type == ev_create && instance->persistent)) return;
        if (objectIndex != e->objectIndex || e->lists != ObjectLists_Generation() ||
            e->objects != Object_TableChanges()) {
          e->objectIndex = objectIndex;
          e->lists = ObjectLists_Generation();
          e->objects = Object_TableChanges();
          e->handler = FindEventHandler(objectIndex, e->type, e->number, &e->owner);
        }
        runHandler(e->handler, e->owner, instance, instance, e->type, e->number);
      },
      &event, false);
}

// World commands on instances: creating, destroying and changing them, counting and finding them,
// collision queries and placement tests.
#include "engine/run/FrameLoop/Run_World.h"

#include <cstdio>

#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_World_Internal.h"

namespace {

char gMessage[1024];

bool isAlive(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }

void performDestroy(CInstance* instance) {
  instance->destroyEventDone = true;
  PerformEvent(instance, instance, instance->object_index, ev_destroy, 0);
  Instance_MarkDestroyed(instance);
}

struct SNumberCount {
  int32_t object;
  int32_t count;
};

bool countChanged(CInstance* instance, void* context) {
  auto* c = static_cast<SNumberCount*>(context);
  if (isAlive(instance) && instance->object_index == c->object) ++c->count;
  return true;
}

// The alive instance with the best squared distance: nearest when nearer, else furthest.
CInstance* bestDistance(float x, float y, int32_t target, bool nearer) {
  if (target >= COMMAND_FIRST_INSTANCE_ID) return nullptr;
  double best = nearer ? 100000000.0 : -1.0;
  CInstance* found = nullptr;
  World_FindTarget(target, [&](CInstance* i) {
    if (!isAlive(i)) return false;
    double dx = static_cast<double>(i->x) - x;
    double dy = static_cast<double>(i->y) - y;
    double d = dx * dx + dy * dy;
    if (nearer ? d < best : d > best) {
      best = d;
      found = i;
    }
    return false;
  });
  return found;
}

template <typename Test>
CInstance* firstColliding(CInstance* self, int32_t target, bool notMe, Test test) {
  return World_FindTarget(target, [&](CInstance* i) { return isAlive(i) && !(notMe && i == self) && test(i); });
}

// Runs the test with self placed at (x, y), then puts it back.
template <typename Test>
auto placedAt(CInstance* self, float x, float y, Test test) {
  float oldX = self->x, oldY = self->y;
  self->SetPosition(x, y);
  auto result = test();
  self->SetPosition(oldX, oldY);
  return result;
}

}  // namespace

const char* Command_MakeMessage(const char* message, int32_t number) {
  std::snprintf(gMessage, sizeof gMessage, "%s%d", message ? message : "", number);
  return gMessage;
}

CInstance* Command_InstanceCreate(float x, float y, int32_t object) {
  CObject* found = Object_Get(object);
  if (!found) {
    Error_ShowRuntime(Command_MakeMessage("Creating instance for non-existing object: ", object), false);
    return nullptr;
  }
  CRoom* room = Room_GetCurrent();
  if (!room) return nullptr;
  CInstance* instance = room->CreateInstance(x, y, object, found);
  PerformEvent(instance, instance, instance->object_index, ev_create, 0);
  instance->created = true;
  return instance;
}

void Command_InstanceDestroy(CInstance* instance) {
  if (!instance || instance->destroyEventDone) return;
  performDestroy(instance);
}

void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents) {
  if (!instance) return;
  if (!Object_Exists(object)) {
    Error_ShowRuntime(Command_MakeMessage("Asking to change into non-existing object: ", object), false);
    return;
  }
  if (object == instance->object_index) return;
  if (performEvents && !instance->destroyEventDone)
    PerformEvent(instance, instance, instance->object_index, ev_destroy, 0);
  instance->ChangeObject(object);
  if (performEvents) PerformEvent(instance, instance, instance->object_index, ev_create, 0);
}

void Command_SetSprite(CInstance* instance, int32_t sprite) {
  if (!instance) return;
  SSpriteCollisionInfo info{};
  if (sprite >= 0 && Instance_SpriteHooks().info(sprite, &info)) {
    instance->SetSpriteIndex(sprite);
  } else {
    Error_ShowRuntime(Command_MakeMessage("Setting instance to non-existing sprite: ", sprite), false);
  }
}

int32_t Command_InstanceNumber(int32_t target) {
  int32_t count = 0;
  World_FindTarget(target, [&](CInstance* i) {
    if (isAlive(i)) ++count;
    return false;
  });
  if (target >= 0 && target < COMMAND_FIRST_INSTANCE_ID) {
    SNumberCount changed{target, 0};
    Run_VisitObjectChanges(countChanged, &changed);
    count += changed.count;
  }
  return count;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target) {
  return World_FindTarget(target, [&](CInstance* i) { return isAlive(i) && i->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
  return Command_InstancePosition(x, y, target) != nullptr;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target) { return bestDistance(x, y, target, true); }
CInstance* Command_InstanceFurthest(float x, float y, int32_t target) { return bestDistance(x, y, target, false); }

void Command_PositionDestroy(float x, float y) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  for (CInstance* i = room->activeFirst; i;) {
    CInstance* next = i->next;
    if (i->CollisionPoint(x, y, true) && !i->destroyEventDone) performDestroy(i);
    i = next;
  }
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
  if (!Object_Exists(object)) {
    Error_ShowRuntime(Command_MakeMessage("Asking to change into non-existing object: ", object), false);
    return;
  }
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  for (CInstance* i = room->activeFirst; i;) {
    CInstance* next = i->next;
    if (i->CollisionPoint(x, y, true)) Command_InstanceChange(i, object, performEvents);
    i = next;
  }
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe) {
  return firstColliding(self, target, notMe, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe) {
  return firstColliding(self, target, notMe,
                        [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe) {
  return firstColliding(self, target, notMe,
                        [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe) {
  return firstColliding(self, target, notMe,
                        [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); });
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) {
  if (!self) return true;
  return placedAt(self, x, y, [&] {
    return World_FindTarget(COMMAND_TARGET_ALL, [&](CInstance* i) { return self->CollisionInstance(i, true); }) ==
           nullptr;
  });
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
  if (!self) return true;
  return placedAt(self, x, y, [&] {
    return World_FindTarget(COMMAND_TARGET_ALL,
                            [&](CInstance* i) { return i->solid && self->CollisionInstance(i, true); }) == nullptr;
  });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target) {
  if (!self) return nullptr;
  return placedAt(self, x, y, [&] {
    return World_FindTarget(target, [&](CInstance* i) { return isAlive(i) && self->CollisionInstance(i, true); });
  });
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  return Command_InstancePlace(self, x, y, target) != nullptr;
}

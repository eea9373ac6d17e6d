// World commands on instances: creating, destroying and changing them, counting and finding them,
// collision queries and placement tests.
#include "engine/run/FrameLoop/Run_World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Instance_QueryGrid.h"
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

constexpr double kNearestLimit = 100000000.0;

// The target's grid, current, when the target is all or an object with at least the threshold's
// instances; else null, and the caller walks.
CInstanceQueryGrid* gridOf(int32_t target) {
  int32_t threshold = Instance_QueryGridThreshold();
  if (target == COMMAND_TARGET_ALL) {
    CRoom* room = Room_GetCurrent();
    if (!room || room->activeCount < threshold) return nullptr;
    if (!room->queryGrid) room->queryGrid = std::make_unique<CInstanceQueryGrid>();
    CInstanceQueryGrid* grid = room->queryGrid.get();
    if (grid->Current(room->listChanges)) {
      grid->Refresh();
    } else {
      grid->Build(room->listChanges, [room](auto visit) {
        for (CInstance* i = room->activeFirst; i; i = i->next) visit(i);
      });
    }
    return grid;
  }
  if (target < 0 || target >= COMMAND_FIRST_INSTANCE_ID) return nullptr;
  CObject* object = Object_Get(target);
  if (!object || object->instancesRecursive.GetCount() < threshold) return nullptr;
  if (!object->queryGrid) object->queryGrid = std::make_unique<CInstanceQueryGrid>();
  CInstanceQueryGrid* grid = object->queryGrid.get();
  uint64_t version = object->instancesRecursive.Changes();
  if (grid->Current(version)) {
    grid->Refresh();
  } else {
    grid->Build(version, [object](auto visit) {
      for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next) visit(node->value);
    });
  }
  return grid;
}

// A change of solid flags alone (the list as it was) makes the solid instances' grid again only once this
// many solid queries were asked since it was made; until then they go the way of every other query, so
// flags turned on and off between every few queries cost what they did.
constexpr uint32_t kSolidRebuildQueries = 8;

// The current room's grid over its solid active instances, current, when the room has at least the
// threshold's active instances and the grid is worth making; else null, and the caller asks the room's
// grid or walks. Every solid flag change makes it again, so instances that are not solid never reach it.
CInstanceQueryGrid* solidGridOf() {
  CRoom* room = Room_GetCurrent();
  if (!room || room->activeCount < Instance_QueryGridThreshold()) return nullptr;
  if (!room->solidGrid) room->solidGrid = std::make_unique<CInstanceQueryGrid>();
  CInstanceQueryGrid* grid = room->solidGrid.get();
  uint64_t version = room->listChanges + Instance_SolidChanges();
  ++room->solidGridAsked;
  if (grid->Current(version)) {
    grid->Refresh();
  } else if (room->solidGridList == room->listChanges && room->solidGridAsked <= kSolidRebuildQueries) {
    return nullptr;
  } else {
    room->solidGridList = room->listChanges;
    room->solidGridAsked = 1;
    grid->Build(version, [room](auto visit) {
      for (CInstance* i = room->activeFirst; i; i = i->next)
        if (i->solid) visit(i);
    });
  }
  return grid;
}

// The first instance of the target's walk that match accepts. match must refuse every instance whose box
// misses the rectangle (as a box test sees it), so a grid asks only those that may meet it. With anyOne
// the caller only asks whether there is one, and the grid may give another that match accepts.
template <typename Match>
CInstance* firstMeeting(int32_t target, double minX, double minY, double maxX, double maxY, Match match,
                        bool anyOne = false) {
  bool bounded = !std::isnan(minX) && !std::isnan(minY) && !std::isnan(maxX) && !std::isnan(maxY);
  if (CInstanceQueryGrid* grid = bounded ? gridOf(target) : nullptr)
    return anyOne ? grid->Any(minX, minY, maxX, maxY, match) : grid->First(minX, minY, maxX, maxY, match);
  return World_FindTarget(target, match);
}

// The first instance of the target's walk that match accepts (any one with anyOne), match refusing every
// instance whose box misses self's.
template <typename Match>
CInstance* firstMeetingSelf(CInstance* self, int32_t target, Match match, bool anyOne = false) {
  const SInstanceBox& b = self->GetBoundingBox();
  return firstMeeting(target, b.left, b.top, b.right, b.bottom, match, anyOne);
}

// The alive instance with the best squared distance: nearest when nearer, else furthest.
CInstance* bestDistance(float x, float y, int32_t target, bool nearer) {
  if (target >= COMMAND_FIRST_INSTANCE_ID) return nullptr;
  if (CInstanceQueryGrid* grid = gridOf(target)) return grid->Best(x, y, nearer, kNearestLimit);
  double best = nearer ? kNearestLimit : -1.0;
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

// The first alive instance of the target (not self with notMe) that the test accepts; the test refuses
// every instance whose box misses the rectangle of corners (x1, y1) and (x2, y2).
template <typename Test>
CInstance* firstColliding(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool notMe,
                          Test test) {
  return firstMeeting(target, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                      [&](CInstance* i) { return isAlive(i) && !(notMe && i == self) && test(i); });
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
  return firstMeeting(target, x, y, x, y, [&](CInstance* i) { return isAlive(i) && i->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
  return firstMeeting(
             target, x, y, x, y, [&](CInstance* i) { return isAlive(i) && i->CollisionPoint(x, y, true); },
             true) != nullptr;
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
  return firstColliding(self, x, y, x, y, target, notMe, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe) {
  return firstColliding(self, x1, y1, x2, y2, target, notMe,
                        [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe) {
  return firstColliding(self, x1, y1, x2, y2, target, notMe,
                        [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe) {
  return firstColliding(self, x1, y1, x2, y2, target, notMe,
                        [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); });
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) {
  if (!self) return true;
  return placedAt(self, x, y, [&] {
    return firstMeetingSelf(
               self, COMMAND_TARGET_ALL, [&](CInstance* i) { return self->CollisionInstance(i, true); }, true) ==
           nullptr;
  });
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
  if (!self) return true;
  return placedAt(self, x, y, [&] {
    auto match = [&](CInstance* i) { return i->solid && self->CollisionInstance(i, true); };
    // Only whether one meets counts, so the solid instances' grid may answer in any order.
    if (CInstanceQueryGrid* grid = solidGridOf()) {
      const SInstanceBox& b = self->GetBoundingBox();
      return grid->Any(b.left, b.top, b.right, b.bottom, match) == nullptr;
    }
    return firstMeetingSelf(self, COMMAND_TARGET_ALL, match, true) == nullptr;
  });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target) {
  if (!self) return nullptr;
  return placedAt(self, x, y, [&] {
    return firstMeetingSelf(self, target,
                            [&](CInstance* i) { return isAlive(i) && self->CollisionInstance(i, true); });
  });
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  if (!self) return false;
  return placedAt(self, x, y, [&] {
    return firstMeetingSelf(
               self, target, [&](CInstance* i) { return isAlive(i) && self->CollisionInstance(i, true); }, true) !=
           nullptr;
  });
}

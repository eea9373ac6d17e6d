// Deactivating and activating instances: every change sets or clears the instance's deactivated mark
// and lists it (once) for the frame, which moves it between the room's active and inactive lists at its
// next deferred step. The candidates are the instances of both lists, because a mark may change before
// the lists do.
#include "engine/builtins/Function/Function_Game.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kFirstCandidateCapacity = 32;

// The candidate list, kept between calls and emptied before each use.
CInstance** gCandidates = nullptr;
int32_t gCandidateCount = 0;
int32_t gCandidateCapacity = 0;

// The deactivation region of the last region built-in.
struct SRegion {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool inside = false;
};
SRegion gRegion;

void addCandidate(CInstance* instance) {
  if (gCandidateCount == gCandidateCapacity) {
    int32_t grown = gCandidateCapacity == 0 ? kFirstCandidateCapacity : gCandidateCapacity * 2;
    MemoryManager::ResizeRef(gCandidates, sizeof(CInstance*) * static_cast<size_t>(grown), __FILE__, __LINE__);
    gCandidateCapacity = grown;
  }
  gCandidates[gCandidateCount++] = instance;
}

void deactivate(CInstance* instance) {
  Instance_SetDeactivated(instance, true);
  Run_DeferActivation(instance);
}

void activate(CInstance* instance) {
  Instance_SetDeactivated(instance, false);
  Run_DeferActivation(instance);
}

bool canDeactivate(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }
bool canActivate(const CInstance* instance) { return !instance->destroyed && instance->deactivated; }

// The instance is an instance of the object or of one of its descendants.
bool isOf(const CInstance* instance, int32_t object) {
  return instance->object_index == object || (instance->object && instance->object->IsAncestor(object));
}

// Applies change to every candidate that passes test.
template <typename Test, typename Change>
void forCandidates(Test test, Change change) {
  CInstance** list = nullptr;
  int32_t count = Game_CollectCandidates(&list);
  for (int32_t n = 0; n < count; ++n)
    if (test(list[n])) change(list[n]);
}

// Whether the instance lies outside the region: its box, or its position when it has no shape.
bool outsideRegion(CInstance* instance) {
  if (Game_HasShape(instance)) {
    const SInstanceBox& box = instance->GetBoundingBox();
    return gRegion.left > box.right || box.left > gRegion.right || gRegion.top > box.bottom ||
           box.top > gRegion.bottom;
  }
  return gRegion.left > instance->x || instance->x > gRegion.right || gRegion.top > instance->y ||
         instance->y > gRegion.bottom;
}

void setRegion(const SGameArgs& a) {
  gRegion.left = a.Float(0);
  gRegion.top = a.Float(1);
  gRegion.right = gRegion.left + a.Float(2);
  gRegion.bottom = gRegion.top + a.Float(3);
  gRegion.inside = a.FloatFlag(4);
}

// Selected by the region: inside instances when inside is set, outside ones otherwise.
bool selectedByRegion(CInstance* instance) { return outsideRegion(instance) != gRegion.inside; }

// The object-target walk shared by both directions: -1 self and -2 other (when given and, for
// activation, not destroyed), -3 every candidate, an id that instance, an object its instances and
// those of its descendants.
template <typename Test, typename Change>
void changeTarget(int32_t target, CInstance* self, CInstance* other, bool activating, Test test, Change change) {
  if (target == -1 || target == -2) {
    CInstance* instance = target == -1 ? self : other;
    if (instance && (!activating || !instance->destroyed)) change(instance);
  } else if (target == COMMAND_TARGET_ALL) {
    forCandidates(test, change);
  } else if (target >= COMMAND_FIRST_INSTANCE_ID) {
    CInstance* instance = Instance_Get(target);
    if (instance && test(instance)) change(instance);
  } else if (target >= 0) {
    if (!activating && !Object_Exists(target)) return;
    forCandidates([&](CInstance* i) { return test(i) && isOf(i, target); }, change);
  }
}

}  // namespace

int32_t Game_CollectCandidates(CInstance*** out) {
  gCandidateCount = 0;
  if (CRoom* room = Room_GetCurrent()) {
    for (CInstance* i = room->activeFirst; i; i = i->next) addCandidate(i);
    for (CInstance* i = room->inactiveFirst; i; i = i->next) addCandidate(i);
  }
  *out = gCandidates;
  return gCandidateCount;
}

void GameFunctions_Free() {
  MEM_FREE(gCandidates);
  gCandidates = nullptr;
  gCandidateCount = gCandidateCapacity = 0;
  gRegion = SRegion{};
}

BUILTIN(F_InstanceDeactivateAll) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  forCandidates(canDeactivate, deactivate);
  if (self && a.Flag(0) && !self->destroyed) activate(self);
}

BUILTIN(F_InstanceDeactivateObject) {
  (void)result;
  SGameArgs a(argc, args);
  changeTarget(a.Round(0), self, other, false, canDeactivate, deactivate);
}

BUILTIN(F_InstanceDeactivateRegion) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  setRegion(a);
  forCandidates([](CInstance* i) { return canDeactivate(i) && selectedByRegion(i); }, deactivate);
  if (self && a.FloatFlag(5) && !self->destroyed && self->deactivated) activate(self);
}

BUILTIN(F_InstanceActivateAll) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  forCandidates(canActivate, activate);
}

BUILTIN(F_InstanceActivateObject) {
  (void)result;
  SGameArgs a(argc, args);
  changeTarget(a.Round(0), self, other, true, canActivate, activate);
}

BUILTIN(F_InstanceActivateRegion) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  setRegion(a);
  forCandidates([](CInstance* i) { return canActivate(i) && selectedByRegion(i); }, activate);
}

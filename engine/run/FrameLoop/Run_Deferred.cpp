// The frame's deferred instance lists (object changes, depth changes, activations), applied between the
// phases of a frame, and the hooks through which instances and rooms reach them.
#include <new>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Main_Internal.h"
#include "engine/core/Platform/List.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler_Section.h"

// Each list is made on first use so that its storage can be freed at the end of a cycle.
SRunDeferredLists gRunDeferred = {};

namespace {

List<CInstance>*& gObjectChanges = gRunDeferred.objectChanges;
List<CInstance>*& gDepthChanges = gRunDeferred.depthChanges;
List<CInstance>*& gActivations = gRunDeferred.activations;

List<CInstance>& listOf(List<CInstance>*& list) {
  if (!list) list = new (MEM_ALLOC(sizeof(List<CInstance>))) List<CInstance>(List<CInstance>::kDefaultCapacity);
  return *list;
}

void freeList(List<CInstance>*& list) {
  if (!list) return;
  list->~List<CInstance>();
  MEM_FREE(list);
  list = nullptr;
}

void visitList(const List<CInstance>* list, InstanceVisitor visit, void* context) {
  if (!list || !visit) return;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (!visit((*list)[i], context)) return;
}

bool holdsAny(const List<CInstance>* list) { return list && list->GetCount() > 0; }

[[gnu::noinline]] void forgetListedInstance(CInstance* instance) {
  if (gObjectChanges) gObjectChanges->Remove(instance);
  if (gDepthChanges) gDepthChanges->Remove(instance);
  if (gActivations) gActivations->Remove(instance);
}

// Whether any instance waits in a deferred list (a room's sweep asks once, and deletes without asking
// each record to leave them while none does).
bool holdsDeferred() { return holdsAny(gObjectChanges) || holdsAny(gDepthChanges) || holdsAny(gActivations); }

// An instance about to be deleted leaves every deferred list. Mostly all are empty (a wave destroyed by a
// with changes nothing deferred): then nothing is searched, and no registers are saved.
void forgetInstance(CInstance* instance) {
  if (holdsDeferred()) forgetListedInstance(instance);
}

bool visitRoomLists(CRoom* room, bool (*visit)(CInstance*, void*), void* context) {
  for (CInstance* i = room->activeFirst; i;) {
    CInstance* next = i->next;
    if (!visit(i, context)) return false;
    i = next;
  }
  for (CInstance* i = room->inactiveFirst; i;) {
    CInstance* next = i->next;
    if (!visit(i, context)) return false;
    i = next;
  }
  return true;
}

// The instances outside the id hash: those of room objects other than the current one, and the
// carried-over copies.
void forEachStoredInstance(bool (*visit)(CInstance* instance, void* context), void* context) {
  if (!visit) return;
  SRunState& s = Run_State();
  CRoom* current = Room_GetCurrent();
  for (int32_t r = 0; r < s.roomCount; ++r) {
    CRoom* room = s.rooms[r];
    if (room && room != current && !visitRoomLists(room, visit, context)) return;
  }
  for (int32_t i = 0; i < s.carriedCount; ++i)
    if (!visit(s.carried[i], context)) return;
}

}  // namespace

void Run_DeferObjectChange(CInstance* instance) {
  if (instance) listOf(gObjectChanges).Add(instance);
}

void Run_DeferDepthChange(CInstance* instance) {
  if (instance) listOf(gDepthChanges).Add(instance);
}

void Run_DeferActivation(CInstance* instance) {
  if (instance) listOf(gActivations).Add(instance);
}

void Run_VisitObjectChanges(InstanceVisitor visit, void* context) { visitList(gObjectChanges, visit, context); }
void Run_VisitActivations(InstanceVisitor visit, void* context) { visitList(gActivations, visit, context); }

void Run_ApplyObjectChanges() {
  if (!gObjectChanges) return;
  // An applied change never queues another object change, so the list is stable while it is walked.
  for (int32_t i = 0; i < gObjectChanges->GetCount(); ++i) (*gObjectChanges)[i]->ApplyObjectChange();
  gObjectChanges->Clear();
}

void Run_ApplyDepthChanges() {
  if (!gDepthChanges) return;
  CRoom* room = Room_GetCurrent();
  if (room) {
    // Every queued instance leaves the list first, so each is inserted among instances already in order.
    int32_t n = gDepthChanges->GetCount();
    bool* unlinked = static_cast<bool*>(MEM_ALLOC(sizeof(bool) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) {
      CInstance* instance = (*gDepthChanges)[i];
      int32_t before = room->activeCount;
      if (!instance->deactivated) room->RemoveFromDepthList(instance);
      // Only an instance that stood in the active list goes back into it.
      unlinked[i] = room->activeCount != before;
    }
    for (int32_t i = 0; i < n; ++i)
      if (unlinked[i]) room->AddToDepthList((*gDepthChanges)[i]);
    MEM_FREE(unlinked);
  }
  gDepthChanges->Clear();
}

void Run_ProcessDeferred() {
  ProfilerSection section(kSectionDeferred);
  if (runDeferredCount(gObjectChanges) > 0) Run_ApplyObjectChanges();
  if (runDeferredCount(gDepthChanges) > 0) Run_ApplyDepthChanges();
  if (runDeferredCount(gActivations) > 0) {
    if (CRoom* room = Room_GetCurrent()) room->ApplyActivations();
    gActivations->Clear();
  }
}

void Run_ClearDeferredLists() {
  if (gObjectChanges) gObjectChanges->Clear();
  if (gDepthChanges) gDepthChanges->Clear();
  if (gActivations && gActivations->GetCount() > 0) {
    // Dropped unapplied: a listed instance may now be deactivated while its lists stay as they were.
    Object_UnsettleLiveCopies();
    gActivations->Clear();
  }
}

void Run_FreeDeferredLists() {
  freeList(gObjectChanges);
  freeList(gDepthChanges);
  freeList(gActivations);
}

void Run_InstallHooks() {
  SInstanceHooks hooks{};
  hooks.deferObjectChange = Run_DeferObjectChange;
  hooks.deferDepthChange = Run_DeferDepthChange;
  hooks.resortInRoom = Room_ResortInstance;
  hooks.forEachStoredInstance = forEachStoredInstance;
  Instance_SetHooks(&hooks);
  SRoomHooks roomHooks{forgetInstance, holdsDeferred};
  Room_SetHooks(&roomHooks);
}

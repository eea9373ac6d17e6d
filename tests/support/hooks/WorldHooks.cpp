// The world library's part of the hooks: the objects, paths, time lines and rooms that names find, and the instance
// and object tables that scoped variables use.
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room_Access.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Timeline/TimeLine.h"
#include "support/TestHooks.h"

// Lets the code library fill in and install its part first, adds the world's entries, then
// installs again: TestHooks_InstallCode copies the set kinds into kindList, so kinds added after
// its first run reach the list only through the second.
void TestHooks_world(STestHooks* h) {
  TestHooks_code(h);
  // An index without an object answers null rather than a name.
  h->kinds[kFindObject] = {Object_Count, [](int32_t i) { return Object_Exists(i) ? Object_GetName(i) : nullptr; },
                           false};
  h->kinds[kFindPath] = {Path_Count, [](int32_t i) { return Path_Exists(i) ? Path_GetName(i) : nullptr; }, false};
  h->kinds[kFindTimeLine] = {TimeLine_Count,
                             [](int32_t i) { return TimeLine_Exists(i) ? TimeLine_GetName(i) : nullptr; }, false};
  h->kinds[kFindRoom] = {Room_Count, [](int32_t i) { return Room_Exists(i) ? Room_GetName(i) : nullptr; }, false};
  // TestHooks_InstallWorld does not install this table; TestHooks_InstallRun does, after
  // TestHooks_run has added its two entries.
  SVariableHooks& v = h->variables;
  v.findInstance = Instance_Get;
  v.findObject = Object_Get;
  v.variableList = Instance_GetVariableList;
  v.slots = Instance_GetSlots;
  v.isDestroyed = Instance_IsDestroyed;
  v.isDeactivated = Instance_IsDeactivated;
  v.objectIndex = Instance_GetObjectIndex;
  v.forEachOfObject = Object_ForEachInstance;
  v.forEachActive = Room_ForEachActiveInstance;
  // Called now and its result stored, as with idChanges and destroyMarks below, while the other
  // entries store the functions themselves.
  v.listField = Instance_VariableListField();
  v.collectLiveOfObject = Object_CollectLiveInstances;
  v.idChanges = Instance_IdChangesWord();
  v.destroyMarks = Instance_DestroyMarksWord();
  TestHooks_InstallWorld(h);
}

void TestHooks_InstallWorld(STestHooks* h) {
  TestHooks_InstallCode(h);
  World_SetHooks(&h->world);
}

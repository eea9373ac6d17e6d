// The world library's part of the hooks: objects, paths, time lines and rooms by name, and the instance
// and object tables that scoped variables use.
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room_Access.h"
#include "engine/world/Timeline/TimeLine_Access.h"
#include "support/TestHooks.h"

void TestHooks_world(STestHooks* h) {
  TestHooks_code(h);
  h->finders[kFindObject] = Object_Find;
  h->finders[kFindPath] = Path_Find;
  h->finders[kFindTimeLine] = TimeLine_Find;
  h->finders[kFindRoom] = Room_Find;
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
  TestHooks_InstallWorld(h);
}

void TestHooks_InstallWorld(STestHooks* h) {
  TestHooks_InstallCode(h);
  World_SetHooks(&h->world);
}

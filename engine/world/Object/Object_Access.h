// What the runtime core reads of the object table: lookups by index and name, and the walk over an
// object's list of all instances. The whole table is in Object.h.
#pragma once
#include <cstdint>

#include "engine/world/Object/Instance_Access.h"

class CObject;
struct SInstanceCollection;

// The object Object_Get found last and its index, good while the table's change count (objects added,
// deleted or re-parented, the table remade) is still foundChanges; owned and written by Object_Table.cpp.
struct SObjectFound {
  CObject* found;
  int32_t index;
  uint32_t foundChanges;
  uint32_t tableChanges;
};
extern SObjectFound gObjectFound;
// Object_Get past the object found last: looked up in the table and kept.
CObject* Object_GetLookedUp(int32_t index);

// The object under that index, null when missing; the one found last without a call.
inline CObject* Object_Get(int32_t index) {
  if (index == gObjectFound.index && gObjectFound.foundChanges == gObjectFound.tableChanges) return gObjectFound.found;
  return Object_GetLookedUp(index);
}
// The index of the first object, in table order, whose name equals the text exactly; -1 when none.
int32_t Object_Find(const char* name);
// Walks the object's list of all instances (its own and its descendants'), in list order.
void Object_ForEachInstance(CObject* object, InstanceVisitor visit, void* context);
// Appends the instances of that list that are neither destroyed nor deactivated, in list order.
void Object_CollectLiveInstances(CObject* object, SInstanceCollection* into);
// Makes every object's copy of its live instances (kept for the collections above while nothing changes)
// be made again when next asked for: activations and deactivations were dropped without being applied.
void Object_UnsettleLiveCopies();

// The view of the game world through which the scoped variable routines find their instances: the
// instance-id and object tables, the fields of an instance that variable access needs, and the walks
// over the room's active list, an object's instance list and the frame's deferred lists. By default it
// is the game's own world, which start-up installs; tests put a small world of their own in its place.
#pragma once
#include <cstdint>

class CInstance;
class CObject;
class CVariableList;
struct SValue;

// Called for each instance of a walk, in order; returning false ends the walk.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);

// A list being filled with instances: count of its capacity places taken; grow, called when it is full,
// makes room for more (it may move slots), for at least wanted places in all when that is more than
// twice the capacity. settled: no activation or deactivation waits for the frame, so every listed
// instance's deactivated flag is what it was when the lists last changed.
struct SInstanceCollection {
  CInstance** slots;
  int32_t count;
  int32_t capacity;
  void (*grow)(SInstanceCollection* list);
  bool settled = false;
  int32_t wanted = 0;
};

struct SVariableHooks {
  CInstance* (*findInstance)(int32_t id);
  CObject* (*findObject)(int32_t index);
  CVariableList* (*variableList)(CInstance* instance);
  SValue* (*slots)(CInstance* instance, int32_t* count);
  bool (*isDestroyed)(const CInstance* instance);
  bool (*isDeactivated)(const CInstance* instance);
  int32_t (*objectIndex)(const CInstance* instance);
  // The object's list of all instances (its own and its descendants').
  void (*forEachOfObject)(CObject* object, InstanceVisitor visit, void* context);
  // The current room's active list.
  void (*forEachActive)(InstanceVisitor visit, void* context);
  void (*forEachObjectChange)(InstanceVisitor visit, void* context);
  void (*forEachActivation)(InstanceVisitor visit, void* context);
  // Where inside an instance the pointer to its list lies, once the list is made (the interpreter reads
  // it there and asks variableList only while it is null); 0 when the world keeps no such pointer.
  int32_t listField;
  // Appends the instances of the object's list of all instances that are neither destroyed nor
  // deactivated, in list order: the walk of forEachOfObject and both tests in one call (a settled
  // collection may be given what an earlier one found while nothing changed since). May be null, then
  // forEachOfObject is walked instead.
  void (*collectLiveOfObject)(CObject* object, SInstanceCollection* into);
  // Words of the world that move whenever looking an id up may come to give another instance (or none)
  // and whenever an instance is marked destroyed: while neither moves, an instance found for an id is
  // still what findInstance gives and still not destroyed. Null when the world keeps no such words.
  const uint64_t* idChanges;
  const uint64_t* destroyMarks;
};

// The world in use.
const SVariableHooks& Variable_Hooks();
// Puts another world in place (every entry must be set); null puts the default world back.
void Variable_SetHooks(const SVariableHooks* world);
// Installs the default world (start-up: the game's own); null leaves an empty world, where every
// search finds nothing.
void Variable_SetDefaultHooks(const SVariableHooks* world);

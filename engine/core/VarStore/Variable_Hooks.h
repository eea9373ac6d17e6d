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
};

// The world in use.
const SVariableHooks& Variable_Hooks();
// Puts another world in place (every entry must be set); null puts the default world back.
void Variable_SetHooks(const SVariableHooks* world);
// Installs the default world (start-up: the game's own); null leaves an empty world, where every
// search finds nothing.
void Variable_SetDefaultHooks(const SVariableHooks* world);

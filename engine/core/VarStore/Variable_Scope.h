// Scope codes and the routines that read and write a variable of a target: one instance, one instance by
// id, the instances of an object and of its descendants, or all active instances of the room. The
// interpreters and the compiled code resolve self, other, global, globalvar and local themselves and
// call these for the rest. Ids of 10000 and up are user variables, smaller ids built-in variables; the
// slot forms address slot n of an instance's slot array (compiled games).
#pragma once
#include <cstdint>

class CInstance;
struct SValue;
struct SVariableNode;

// The target of a variable access or of `with`: these negative codes, an object index (0 to 99999) or
// an instance id (100000 and up).
enum ScopeCode : int32_t {
  SCOPE_SELF = -1,
  SCOPE_OTHER = -2,
  SCOPE_ALL = -3,
  SCOPE_NOONE = -4,
  SCOPE_GLOBAL = -5,
  SCOPE_GLOBALVAR = -6,
  SCOPE_LOCAL = -7,
};
// Targets from this one up are instance ids; from 0 up to it object indices.
inline constexpr int32_t SCOPE_INSTANCE_BASE = 100000;

// A user variable from the instance's list (an instance without one reads it as missing), or a built-in
// variable through its getter.
bool Variable_ReadInstance(CInstance* instance, int32_t id, int32_t index, SValue* out);
// A user variable into the instance's list (false when it has none), or a built-in variable through its
// setter (false for a read-only one, whose value is left alone).
bool Variable_WriteInstance(CInstance* instance, int32_t id, int32_t index, SValue* value);
// The node of user variable id (VARIABLE_LIST_MIN_ID and up) in the instance's list, null when the list
// holds none; the list is made where it is missing, as a read or a write of the variable makes it. The
// by-name built-ins read and write a whole real there themselves.
SVariableNode* Variable_InstanceNode(CInstance* instance, int32_t id);
// The instance with that id, deactivated or not; false when it is missing or destroyed.
bool Variable_ReadById(int32_t instanceId, int32_t id, int32_t index, SValue* out);
// The first live instance of the object's list of all instances, else of the deferred object-change
// and activation lists whose object is exactly this one; false when there is none.
bool Variable_ReadFromObject(int32_t objectIndex, int32_t id, int32_t index, SValue* out);
// all (the first live active instance), an instance id or an object index; false for other codes.
bool Variable_ReadScoped(int32_t target, int32_t id, int32_t index, SValue* out);
// all and object indices: every live instance (for an object also those of the deferred object-change
// list), the result of the last write, true when there was none. An instance id: false when it is
// missing or destroyed. Other negative codes: false.
bool Variable_WriteScoped(int32_t target, int32_t id, int32_t index, SValue* value);

// Slot forms: the same targets and choices of instances; reads that found an instance give true (an
// index error still fills ArrayIndexError), and out is left alone when none was found.
bool Variable_ReadSlotById(int32_t instanceId, int32_t slot, int32_t index, SValue* out);
bool Variable_ReadSlotFromObject(int32_t objectIndex, int32_t slot, int32_t index, SValue* out);
bool Variable_ReadSlotScoped(int32_t target, int32_t slot, int32_t index, SValue* out);
// True for all and object indices, for an instance id only when the instance is there and live; false
// for other negative codes and when a found instance has no such slot.
bool Variable_WriteSlotScoped(int32_t target, int32_t slot, int32_t index, SValue* value);

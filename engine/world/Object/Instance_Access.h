// What the runtime core reads of an instance: the instance id hash and the few fields that variable
// access needs. The whole instance is in Instance.h.
#pragma once
#include <cstdint>

class CInstance;
class CVariableList;
struct SValue;

// Called for each instance of a walk, in order; returning false ends the walk.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);

// The instance with that id from the instance-id table (active or deactivated), null when missing.
CInstance* Instance_Get(int32_t id);
// Whether the instance-id table names an instance for the id that is neither destroyed nor deactivated:
// the same as reading the flags of Instance_Get's instance, without reading its record.
bool Instance_IsLiveId(int32_t id);
// The instance's variable list, made on first use; null when it has none (its variables live in slots).
CVariableList* Instance_GetVariableList(CInstance* instance);
// The offset inside an instance of its variable list pointer (null until the list is made).
int32_t Instance_VariableListField();
// The instance's variable slot array and its length (the slot count); null and 0 when it has none.
SValue* Instance_GetSlots(CInstance* instance, int32_t* count);
bool Instance_IsDestroyed(const CInstance* instance);
bool Instance_IsDeactivated(const CInstance* instance);
int32_t Instance_GetObjectIndex(const CInstance* instance);

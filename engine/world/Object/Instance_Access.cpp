#include "engine/world/Object/Instance_Access.h"

#include "engine/world/Object/Instance.h"

CVariableList* Instance_GetVariableList(CInstance* instance) {
  if (!instance) return nullptr;
  return instance->variables ? instance->variables : instance->VariableList();
}

SValue* Instance_GetSlots(CInstance* instance, int32_t* count) {
  if (!instance || !instance->slots) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = instance->slotCount;
  return instance->slots;
}

bool Instance_IsDestroyed(const CInstance* instance) { return instance && instance->destroyed; }

bool Instance_IsDeactivated(const CInstance* instance) { return instance && instance->deactivated; }

int32_t Instance_GetObjectIndex(const CInstance* instance) { return instance ? instance->object_index : -1; }

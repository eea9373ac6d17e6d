#include "engine/world/Object/Instance_Access.h"

#include <cstddef>

#include "engine/world/Object/Instance.h"

CVariableList* Instance_GetVariableList(CInstance* instance) {
  return instance ? instance->VariableList() : nullptr;
}

// An instance has no virtual parts, so the pointer's offset is the same in every instance.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
int32_t Instance_VariableListField() { return static_cast<int32_t>(offsetof(CInstance, variables)); }
// A script's visit of an instance reads its list pointer and position and a store of the position tests
// the box's flag: all in the record's first 32 bytes, which one cache line holds.
static_assert(offsetof(CInstance, variables) < 32 && offsetof(CInstance, y) + sizeof(float) <= 32 &&
              offsetof(CInstance, bboxDirty) < 32);
#pragma GCC diagnostic pop

SValue* Instance_GetSlots(CInstance* instance, int32_t* count) {
  if (!instance || !instance->Slots()) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = instance->SlotCount();
  return instance->Slots();
}

bool Instance_IsDestroyed(const CInstance* instance) { return instance && instance->destroyed; }

bool Instance_IsDeactivated(const CInstance* instance) { return instance && instance->deactivated; }

int32_t Instance_GetObjectIndex(const CInstance* instance) { return instance ? instance->object_index : -1; }

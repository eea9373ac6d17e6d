// Instance access until instances exist: there are none.
#include "Files/Object/Instance_Access.h"

CInstance* Instance_Get(int32_t) { return nullptr; }
CVariableList* Instance_GetVariableList(CInstance*) { return nullptr; }
SValue* Instance_GetSlots(CInstance*, int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}
// Answers true for null and non-null handles alike, so a caller that tests this first treats
// whatever it holds as gone and skips it.
bool Instance_IsDestroyed(const CInstance*) { return true; }
bool Instance_IsDeactivated(const CInstance*) { return false; }
int32_t Instance_GetObjectIndex(const CInstance*) { return -1; }

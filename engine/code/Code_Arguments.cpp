#include "engine/code/Code_Arguments.h"

#include "engine/core/Base/Value.h"

namespace {

struct ArgumentSlots {
  SArgumentSlots inUse = {};
  SValue* pointers[kArgumentSlots] = {};
  ArgumentSlots() {
    for (int32_t i = 0; i < kArgumentSlots; ++i) pointers[i] = &inUse.slots[i];
  }
};

ArgumentSlots& state() {
  static ArgumentSlots s;
  return s;
}

}  // namespace

SValue* Code_Arguments() {
  SArgumentSlots& s = state().inUse;
  s.high = kArgumentSlots;
  return s.slots;
}
SArgumentSlots* Code_ArgumentsInUse() { return &state().inUse; }
SValue** Code_ArgumentPointers() {
  ArgumentSlots& s = state();
  s.inUse.high = kArgumentSlots;
  return s.pointers;
}
int32_t Code_GetArgumentCount() { return state().inUse.count; }
void Code_SetArgumentCount(int32_t count) { state().inUse.count = count; }

void Code_FreeArguments() {
  state().inUse.high = kArgumentSlots;
  for (SValue& slot : state().inUse.slots) {
    Value_Free(&slot);
    Value_SetReal(&slot, 0.0);
  }
}

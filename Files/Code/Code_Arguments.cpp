/*
 * Holds one process-wide set of argument slots, with a pointer array onto them, the argument count
 * and a high mark. A caller that takes the raw slots or pointers may write to any of them, so both
 * calls raise the mark to 16. Code_ArgumentsInUse hands out the addresses of mark and count
 * instead, leaving their upkeep to the caller.
 */
#include "Files/Code/Code_Arguments.h"

#include "Files/Base/Value.h"

namespace {

struct ArgumentSlots {
  SValue slots[kArgumentSlots] = {};
  SValue* pointers[kArgumentSlots] = {};
  int32_t count = 0;
  int32_t high = 0;  // slots at or above it hold zero bytes
  ArgumentSlots() {
    for (int32_t i = 0; i < kArgumentSlots; ++i) pointers[i] = &slots[i];
  }
};

ArgumentSlots& state() {
  static ArgumentSlots s;
  return s;
}

}  // namespace

SValue* Code_Arguments() {
  ArgumentSlots& s = state();
  s.high = kArgumentSlots;
  return s.slots;
}
SArgumentSlots Code_ArgumentsInUse() {
  ArgumentSlots& s = state();
  return SArgumentSlots{s.slots, &s.high, &s.count};
}
SValue** Code_ArgumentPointers() {
  ArgumentSlots& s = state();
  s.high = kArgumentSlots;
  return s.pointers;
}
int32_t Code_GetArgumentCount() { return state().count; }
void Code_SetArgumentCount(int32_t count) { state().count = count; }

void Code_FreeArguments() {
  // The mark goes up because the slots are rewritten through Value_SetReal rather than cleared to
  // zero bytes.
  state().high = kArgumentSlots;
  for (SValue& slot : state().slots) {
    Value_Free(&slot);
    Value_SetReal(&slot, 0.0);
  }
}

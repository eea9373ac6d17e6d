#include "engine/code/Code_Arguments.h"

#include "engine/core/Base/Value.h"

namespace {

struct ArgumentSlots {
  SArgumentSlots outermost = {};
  SArgumentSlots* own = &outermost;
  SArgumentSlots** current = &own;  // the word naming the running code's slots
  SValue* pointers[kArgumentSlots] = {};
};

ArgumentSlots& state() {
  static ArgumentSlots s;
  return s;
}

}  // namespace

SValue* Code_Arguments() {
  SArgumentSlots& s = **state().current;
  s.high = kArgumentSlots;
  s.owning = 1;
  return s.slots;
}
SValue* Code_ArgumentsForRead() { return (*state().current)->slots; }
SArgumentSlots* Code_ArgumentsInUse() { return *state().current; }
void Code_MoveArgumentsWindow(SArgumentSlots** word) {
  ArgumentSlots& s = state();
  *word = *s.current;
  s.current = word;
}
SValue** Code_ArgumentPointers() {
  ArgumentSlots& s = state();
  (*s.current)->high = kArgumentSlots;
  (*s.current)->owning = 1;
  for (int32_t i = 0; i < kArgumentSlots; ++i) s.pointers[i] = &(*s.current)->slots[i];
  return s.pointers;
}
int32_t Code_GetArgumentCount() { return (*state().current)->count; }
void Code_SetArgumentCount(int32_t count) { (*state().current)->count = count; }

void Code_FreeArguments() {
  SArgumentSlots& s = **state().current;
  s.high = kArgumentSlots;
  s.owning = 1;
  for (SValue& slot : s.slots) {
    Value_Free(&slot);
    Value_SetReal(&slot, 0.0);
  }
}

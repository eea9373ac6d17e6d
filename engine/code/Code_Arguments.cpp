#include "engine/code/Code_Arguments.h"

#include "engine/core/Base/Value.h"

namespace {

struct ArgumentSlots {
  SArgumentSlots outermost = {};
  SArgumentSlots* own = &outermost;
  SArgumentSlots** current = &own;  // the word naming the running code's slots
  SValue* pointers[kArgumentSlots] = {};
  void (*settle)() = nullptr;
};

ArgumentSlots& state() {
  static ArgumentSlots s;
  return s;
}

// The running code's slots, moved to slots of their own first where they are a call's pushed arguments:
// every slot of this view is then the code's, as each of its users takes it.
SArgumentSlots& settled() {
  ArgumentSlots& s = state();
  if ((*s.current)->inPlace && s.settle) s.settle();
  return **s.current;
}

}  // namespace

SValue* Code_Arguments() {
  SArgumentSlots& s = settled();
  s.high = kArgumentSlots;
  s.owning = 1;
  return s.slots;
}
SValue* Code_ArgumentsForRead() { return settled().slots; }
SArgumentSlots* Code_ArgumentsInUse() { return &settled(); }
void Code_SetArgumentsSettler(void (*settle)()) { state().settle = settle; }
void Code_MoveArgumentsWindow(SArgumentSlots** word) {
  ArgumentSlots& s = state();
  *word = *s.current;
  s.current = word;
}
SValue** Code_ArgumentPointers() {
  ArgumentSlots& s = state();
  settled();
  (*s.current)->high = kArgumentSlots;
  (*s.current)->owning = 1;
  for (int32_t i = 0; i < kArgumentSlots; ++i) s.pointers[i] = &(*s.current)->slots[i];
  return s.pointers;
}
int32_t Code_GetArgumentCount() { return (*state().current)->count; }
void Code_SetArgumentCount(int32_t count) { (*state().current)->count = count; }

void Code_FreeArguments() {
  SArgumentSlots& s = settled();
  s.high = kArgumentSlots;
  s.owning = 1;
  for (SValue& slot : s.slots) {
    Value_Free(&slot);
    Value_SetReal(&slot, 0.0);
  }
}

/*
 * Hands out the running code's argument slots through a word that can be moved from one set of
 * slots to another. Access to the slots goes through settled(), which first gets pushed arguments
 * moved to slots of their own. Views for writing mark all 16 slots as used and possibly owning;
 * the count functions touch only the count and never settle.
 */
#include "engine/code/Code_Arguments.h"

#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace {

// own and current point into this same object, so it must not be copied.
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
  // The settler may change the word, so the slots are looked up again afterwards.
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
  // The new word already names the current slots, so the switch is invisible to the running code.
  s.current = word;
}
SValue** Code_ArgumentPointers() {
  ArgumentSlots& s = state();
  settled();
  (*s.current)->high = kArgumentSlots;
  (*s.current)->owning = 1;
  // Refilled on each call, since the window may have moved; callers share this one array.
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

int32_t Code_ArgumentSlotOfVariable(int32_t id) {
  if (id < 0 || id >= VARIABLE_LIST_MIN_ID) return -1;
  const SBuiltInVariable* entry = Variable_GetBuiltIn(id);
  if (!entry || !entry->name || std::strncmp(entry->name, "argument", 8) != 0) return -1;
  const char* digits = entry->name + 8;
  if (digits[0] < '0' || digits[0] > '9') return -1;
  int32_t slot = digits[0] - '0';
  // "argument12" gives 1 * 10 + 2 = 12. "argument07" is refused for its leading zero,
  // "argument123" for its third digit and "argument16" by the final range test.
  if (digits[1] >= '0' && digits[1] <= '9' && slot != 0) slot = slot * 10 + (digits[1] - '0');
  else if (digits[1] != '\0') return -1;
  if (digits[1] != '\0' && digits[2] != '\0') return -1;
  return slot < 16 ? slot : -1;
}

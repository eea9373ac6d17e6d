// The global argument slots through which scripts receive their arguments: argument0 to argument15,
// and the argument count read by argument_count.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

inline constexpr int32_t kArgumentSlots = 16;

// The 16 slots. A caller may write any of them, so every slot counts as in use afterwards.
SValue* Code_Arguments();
// The slots with the argument count and the count of those in use: every slot at or above `high`
// holds all zero bytes (a real 0). The bytecode interpreter saves and restores only the slots in use;
// whoever writes a slot at or above `high` through this view raises it.
struct SArgumentSlots {
  SValue slots[kArgumentSlots];
  int32_t count;  // the argument count
  int32_t high;
};
SArgumentSlots* Code_ArgumentsInUse();
// 16 pointers to the slots, in order: the arguments array of native script functions.
SValue** Code_ArgumentPointers();
int32_t Code_GetArgumentCount();
void Code_SetArgumentCount(int32_t count);
// Releases the values held in the slots (shut-down); they read as real 0 afterwards.
void Code_FreeArguments();

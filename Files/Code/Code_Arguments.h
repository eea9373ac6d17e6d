// The global argument slots through which scripts receive their arguments: argument0 to argument15,
// and the argument count read by argument_count.
#pragma once
#include <cstdint>

struct SValue;

inline constexpr int32_t kArgumentSlots = 16;

// The 16 slots.
SValue* Code_Arguments();
// 16 pointers to the slots, in order: the arguments array of native script functions.
SValue** Code_ArgumentPointers();
int32_t Code_GetArgumentCount();
void Code_SetArgumentCount(int32_t count);
// Releases the values held in the slots (shut-down); they read as real 0 afterwards.
void Code_FreeArguments();

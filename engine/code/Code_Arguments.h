// The argument slots through which scripts receive their arguments: argument0 to argument15, and the
// argument count read by argument_count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/Base/Value.h"

inline constexpr int32_t kArgumentSlots = 16;

// The 16 slots of the running code. A caller may write any of them, so every slot counts as in use
// afterwards.
SValue* Code_Arguments();
// The same slots for a read that changes no slot's kind (an array read may make its slot the record's
// owner): nothing is marked as in use, so a call's return and the next placement still pass over only the
// slots its arguments took.
SValue* Code_ArgumentsForRead();
// The argument slot that a built-in variable reads, when it is one of argument0 to argument15; else -1.
int32_t Code_ArgumentSlotOfVariable(int32_t id);
// The slots with the argument count and the count of those in use: every slot at or above `high`
// holds all zero bytes (a real 0). The bytecode interpreter clears only the slots in use when it places
// a call's arguments; whoever writes a slot at or above `high` through this view raises it, and whoever
// may store a text or an array there sets `owning`. The words come first, in one slot's room: the
// bytecode interpreter lets a call's pushed arguments be the slots, with the words in the slot below them.
struct SArgumentSlots {
  int32_t count;    // the argument count
  int32_t high;
  int32_t owning;   // its kind bits (VALUE_KIND_MASK) nonzero when a slot below high may hold a text or an array
  int32_t inPlace;  // nonzero while the slots are a call's pushed arguments (only count of them its own)
  SValue slots[kArgumentSlots];
};
static_assert(sizeof(SValue) == 16 && offsetof(SArgumentSlots, slots) == sizeof(SValue));
// The running code's slots: the outermost ones, or those of the script call the bytecode interpreter
// runs, which keeps each call's arguments in the frame of the call after it and moves this word at
// every call and return. Nothing else moves it.
SArgumentSlots* Code_ArgumentsInUse();
// The function that moves slots that are a call's pushed arguments (SArgumentSlots::inPlace) to slots of
// their own, making those the running code's: every view here calls it first.
void Code_SetArgumentsSettler(void (*settle)());
// Makes word the one naming the running code's slots (it takes the slots named now): the interpreter's
// own, which its loop writes without finding it first.
void Code_MoveArgumentsWindow(SArgumentSlots** word);
// 16 pointers to the running code's slots, in order: the arguments array of native script functions.
SValue** Code_ArgumentPointers();
int32_t Code_GetArgumentCount();
void Code_SetArgumentCount(int32_t count);
// Releases the values held in the slots (shut-down); they read as real 0 afterwards.
void Code_FreeArguments();

// The built-in variable table: the variables of the engine (x, room, score …) that code reads and writes
// through a getter and a setter. Ids 0 to 9999 name its entries by position. Filled at start-up, at most
// 500 entries, freed at shut-down.
#pragma once
#include <cmath>
#include <cstdint>

class CInstance;
struct SValue;

// getter (instance, array index, out) and setter (instance, array index, value): true when they read or
// stored a value. The array index is -1 when the code gave none. The instance is the one running the
// code; it may be null when the code runs without one, so getters and setters of instance variables
// check it.
using BuiltInGetter = bool (*)(CInstance* instance, int32_t arrayIndex, SValue* out);
using BuiltInSetter = bool (*)(CInstance* instance, int32_t arrayIndex, const SValue* value);
// Marks the instance's bounding box for recomputing.
using BuiltInBoxMark = void (*)(CInstance* instance);

// A number in single precision as the setters store it: magnitudes at or beyond FLT_MAX plus half its
// last place give an infinity, as the processor's conversion does.
inline float Variable_ToSingle(double x) {
  constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::fabs(x) >= kSingleOverflow && !std::isnan(x)) return std::signbit(x) ? -INFINITY : INFINITY;
  return static_cast<float>(x);
}

// What a setter does with a number when the instance is there and no array index is given, where a
// writer may do the same without the call (any other value, a missing instance or an index still goes
// through the setter):
enum BuiltInStoreKind : uint8_t {
  BUILTIN_STORE_CALL,   // only the setter knows
  // The number's single (Variable_ToSingle) is written to the float at storeOffset; nothing else changes.
  BUILTIN_STORE_FLOAT,
  // A coordinate of the position: with s the number's single, the float at storeOffset the coordinate and
  // the float at pairOffset the other one, nothing changes when s equals the coordinate and the other one
  // equals itself (is not NaN); else s is written and, when the bool at boxDirtyOffset is false, markBox
  // is called with the instance. Another float of the box (a scale, the angle) is its own pair: nothing
  // changes when s equals it.
  BUILTIN_STORE_POSITION,
};

struct SBuiltInVariable {
  char* name;  // owned copy
  BuiltInGetter getter;
  BuiltInSetter setter;  // null for a read-only variable
  bool canSet;           // true when a setter was given
  // The getter only reads a float of the instance as a real: the float at this byte offset, which a
  // reader may take without the call.
  bool readsFloat;
  int32_t floatOffset;
  // The setter as a plain store (see BuiltInStoreKind); the offsets are byte offsets in the instance.
  BuiltInStoreKind storeKind;
  int32_t storeOffset;
  int32_t pairOffset;
  int32_t boxDirtyOffset;
  BuiltInBoxMark markBox;
};

inline constexpr int32_t kMaxBuiltInVariables = 500;

// Appends an entry (name copied). The 501st is refused with the message box
// "INTERNAL ERROR: Adding too many variables".
void Variable_RegisterBuiltIn(const char* name, BuiltInGetter getter, BuiltInSetter setter);
// Marks the entry last registered as one whose getter only reads the instance's float at a byte offset.
void Variable_MarkBuiltInFloat(int32_t floatOffset);
// Marks the entry last registered as one whose setter is a plain store of a float (kind BUILTIN_STORE_FLOAT)
// or a coordinate of the position (BUILTIN_STORE_POSITION, which uses the pair and box arguments too).
void Variable_MarkBuiltInStore(BuiltInStoreKind kind, int32_t storeOffset, int32_t pairOffset = -1,
                               int32_t boxDirtyOffset = -1, BuiltInBoxMark markBox = nullptr);
// The index of the first entry whose name is equal byte for byte, in table order; -1 when none.
int32_t Variable_FindBuiltIn(const char* name);
// The entry's name; "<unknown built-in variable>" for an index outside the table.
const char* Variable_BuiltInName(int32_t index);
// The entry at index, or null outside the table. Entries lie in a table that never moves, so an entry's
// address stays valid; emptying the table clears every entry (its getter and setter become null).
const SBuiltInVariable* Variable_GetBuiltIn(int32_t index);
int32_t Variable_BuiltInCount();
// Frees every name and empties the table.
void Variable_ClearBuiltIns();

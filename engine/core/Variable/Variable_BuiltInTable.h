// The built-in variable table: the variables of the engine (x, room, score …) that code reads and writes
// through a getter and a setter. Ids 0 to 9999 name its entries by position. Filled at start-up, at most
// 500 entries, freed at shut-down.
#pragma once
#include <cstdint>

class CInstance;
struct SValue;

// getter (instance, array index, out) and setter (instance, array index, value): true when they read or
// stored a value. The array index is -1 when the code gave none. The instance is the one running the
// code; it may be null when the code runs without one, so getters and setters of instance variables
// check it.
using BuiltInGetter = bool (*)(CInstance* instance, int32_t arrayIndex, SValue* out);
using BuiltInSetter = bool (*)(CInstance* instance, int32_t arrayIndex, const SValue* value);

struct SBuiltInVariable {
  char* name;  // owned copy
  BuiltInGetter getter;
  BuiltInSetter setter;  // null for a read-only variable
  bool canSet;           // true when a setter was given
  // The getter only reads a float of the instance as a real: the float at this byte offset, which a
  // reader may take without the call.
  bool readsFloat;
  int32_t floatOffset;
};

inline constexpr int32_t kMaxBuiltInVariables = 500;

// Appends an entry (name copied). The 501st is refused with the message box
// "INTERNAL ERROR: Adding too many variables".
void Variable_RegisterBuiltIn(const char* name, BuiltInGetter getter, BuiltInSetter setter);
// Marks the entry last registered as one whose getter only reads the instance's float at a byte offset.
void Variable_MarkBuiltInFloat(int32_t floatOffset);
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

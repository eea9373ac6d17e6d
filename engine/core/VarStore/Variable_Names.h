// The user-variable name table behind variable ids 100000 and up, and the resolution of names to ids.
// Names are appended the first time they are resolved and stay for the whole run, so ids stay valid.
// Names compare byte for byte (case-sensitive).
// The lookups keep the names the engine gives them (Code_Variable_…); they live in the variable store, below
// the code library, because the store's variable lists name and find their entries through them.
#pragma once
#include <cstdint>

#include "engine/core/Base/TextRecord.h"

// The id of the name (100000 + its position); a new name is appended and gets the next id. -1 for null.
int32_t Code_Variable_LookupOrAdd(const char* name);
// The id of the name, or -1 when it is not in the table.
int32_t Code_Variable_Lookup(const char* name);
// The built-in variable index when the name is a built-in variable, else Code_Variable_LookupOrAdd.
int32_t Code_Variable_Resolve(const char* name);
// Code_Variable_Resolve of a value's text (a block start of the memory manager, never null): a text given
// again at the same place and not written over since is answered without reading it.
int32_t Code_Variable_ResolveValueText(const char* text);
// An entry of the last few names resolved, by where the caller's text lay (Code_Variable_Resolve and
// Code_Variable_ResolveValueText try them first).
struct SRecentName {
  const char* text = nullptr;  // where the caller's text lay; only compared, never read
  const char* name = nullptr;  // the table's own copy of the name
  int32_t id = -1;
  uint32_t stamp = 0;  // the record put in the text's block, 0 for none
  bool unstamped = false;  // the block's record held something else when the stamp was to be put
};
inline constexpr int32_t VARIABLE_RECENT_NAMES = 4;  // a power of two
// The entries, which never move.
const SRecentName* Code_Variable_RecentNames();
// The id that entry k (any number, taken modulo the entries) of recent gives a value's text where
// Code_Variable_ResolveValueText answers from it on the address and the stamp alone; -1 where it does not.
inline int32_t Code_Variable_RecentId(const SRecentName* recent, int32_t k, const char* text) {
  const SRecentName& entry = recent[k & (VARIABLE_RECENT_NAMES - 1)];
  return entry.text == text && entry.stamp && *TextRecord_Word(text) == entry.stamp ? entry.id : -1;
}
// The entry that so answers a value's text, or -1.
int32_t Code_Variable_RecentEntryOf(const char* text);
// Below 100000 the built-in variable's name; from 100000 the table's name, or "<unknown variable>".
const char* Code_Variable_GetName(int32_t id);
// The number of user-variable names.
int32_t Variable_NameCount();
// Frees the name table (shut-down); ids given before are invalid afterwards.
void Variable_FreeNames();

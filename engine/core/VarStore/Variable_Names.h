// The user-variable name table behind variable ids 100000 and up, and the resolution of names to ids.
// Names are appended the first time they are resolved and stay for the whole run, so ids stay valid.
// Names compare byte for byte (case-sensitive).
// The lookups keep the names the engine gives them (Code_Variable_…); they live in the variable store, below
// the code library, because the store's variable lists name and find their entries through them.
#pragma once
#include <cstdint>

// The id of the name (100000 + its position); a new name is appended and gets the next id. -1 for null.
int32_t Code_Variable_LookupOrAdd(const char* name);
// The id of the name, or -1 when it is not in the table.
int32_t Code_Variable_Lookup(const char* name);
// The built-in variable index when the name is a built-in variable, else Code_Variable_LookupOrAdd.
int32_t Code_Variable_Resolve(const char* name);
// Code_Variable_Resolve of a value's text (a block start of the memory manager, never null): a text given
// again at the same place and not written over since is answered without reading it.
int32_t Code_Variable_ResolveValueText(const char* text);
// Below 100000 the built-in variable's name; from 100000 the table's name, or "<unknown variable>".
const char* Code_Variable_GetName(int32_t id);
// The number of user-variable names.
int32_t Variable_NameCount();
// Frees the name table (shut-down); ids given before are invalid afterwards.
void Variable_FreeNames();

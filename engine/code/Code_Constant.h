// The table of named constants: the built-in constants registered at initialisation, then the constants
// of extension packages and the game's own constants registered while the game is prepared. Lookups
// search from the newest entry, so a later constant hides an earlier one of the same name. Name
// resolution of identifiers (resources first, then constants) lives here too.
#pragma once
#include <cstddef>
#include <cstdint>

struct SValue;

inline constexpr int32_t kBuiltInConstantCount = 436;

// Appends the name (copied) and a copy of the value.
void Code_Constant_Add(const char* name, const SValue* value);
void Code_Constant_AddReal(const char* name, double number);
// A letter or '_' followed by letters, digits and '_' (ASCII only); the empty name is invalid.
bool Code_Constant_IsValidName(const char* name);
// The value of an identifier: the index of the object, sprite, sound, audio asset, background, path,
// font, time line, script or room of that name (first hit, in that order), else the newest constant of
// that exact name. out is set to a real first and is not released; false when nothing has the name.
bool Code_Constant_Resolve(const char* name, SValue* out);
// Takes in what the resource tables gained or lost since the last look, for a caller about to resolve
// many names while no table changes (one code's identifiers).
void Code_Constant_TakeInResources();
// What an identifier names, as Code_Constant_Resolve and then Code_Variable_Resolve give it, with the
// tables as the last Code_Constant_TakeInResources found them: true with the value in out for a resource
// or constant, else false with the variable's id in *variable. Names met before are answered from a memo
// of earlier answers, each checked against the tables before it is trusted.
bool Code_Constant_ResolveName(const char* name, SValue* out, int32_t* variable);
// One kind of resource that identifiers name: its table's slot count and the name of the resource in a
// slot (null for an empty slot). A kind whose names carry a file extension is found by a name's part
// before any '.' of it.
struct CodeResourceKind {
  int32_t (*count)();
  const char* (*name)(int32_t index);
  bool extension;
};
// The kinds of resources in resolution order; start-up installs every kind (the array must outlive its
// use). Null: scripts only. Each kind is indexed by name when first looked up: a name's lowest slot
// answers, slots added at the end are taken in at the next lookup, an emptied or renamed slot is noticed
// when its old name is looked up; a table that fills an empty slot, renames one to a name it did not
// have, or is loaded again calls Code_Constant_ForgetResourceNames.
void Code_Constant_SetResourceKinds(const CodeResourceKind* kinds, int32_t count);
// Drops the indexes of resource names; the next lookup builds them again from the tables.
void Code_Constant_ForgetResourceNames();
// The index of the script of that name through the same index, -1 when none.
int32_t Code_Constant_FindScript(const char* name);
// The same for the first length bytes of name, whose NameIndex::Hash is hash.
int32_t Code_Constant_FindScriptHashed(const char* name, size_t length, uint32_t hash);
// The value of the newest constant whose name equals the given one ignoring ASCII case, or null.
const SValue* Code_Constant_FindNoCase(const char* name);
// Turns a constant's value text into its value: a decimal number, a hexadecimal one ("$1F" or "0x1F"), a
// quoted text, or the name of a resource or constant. out is overwritten without release; false (and
// real 0) when the text is none of these. Null or blank text gives real 0 and true.
bool Code_Constant_ParseValue(const char* text, SValue* out);
// Defines a game or extension constant: the name is trimmed of codes up to 32 at both ends; a valid name
// is added with the value of its value text (real 0 when there is none) and gives true; otherwise the
// message box "Constant name <name>  is not valid." is shown and false given.
bool Code_Constant_DefineUser(const char* nameText, const char* valueText = nullptr);
// The game-preparation step: defines every constant of the game's options in order; false at the first
// invalid name.
bool Code_Constant_Prepare();
// Empties the table, then registers the 436 built-in constants in order, ending with the platform's.
void Code_Constant_RegisterBuiltIns();
// Registers the platform constants (operating systems, devices, browsers, achievements, assets, data
// structures).
void Code_Constant_RegisterPlatform();
// Frees every name and value; count 0.
void Code_Constant_Free();
int32_t Code_Constant_Count();
// The name and value of entry i in registration order; null outside the table.
const char* Code_Constant_Name(int32_t i);

// The global variables (one program-wide variable list) and the globalvar flags of user variable ids.
#pragma once
#include <cstdint>

class CVariableList;
class IBuffer;
struct SValue;

// The global list (made when first needed).
CVariableList* Variable_Globals();
bool Variable_ReadGlobal(int32_t id, int32_t index, SValue* out);
void Variable_WriteGlobal(int32_t id, int32_t index, SValue* value);
// True when the user variable was declared globalvar; false outside the flag array.
bool Variable_IsGlobalVar(int32_t id);
// Flags a user variable as globalvar and adds it to the globals (real 0) when missing; ids below
// 100000 are ignored.
void Variable_DeclareGlobal(int32_t id);
// At game preparation: a new empty global list and 10000 cleared flags.
void Variable_CreateGlobals();
// Saved games: the global list in its save form, then the flag count and each flag as s32.
void Variable_SaveGlobals(IBuffer* buffer);
void Variable_LoadGlobals(IBuffer* buffer);
// The number of entries of the flag array.
int32_t Variable_GlobalVarFlagCount();
// At shut-down: frees the built-in variable table, the global list, the flags, the user-variable
// names and the spare list nodes.
void Variable_Free();

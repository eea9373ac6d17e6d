// Room transitions: the kind chosen for the next room change, the number of steps a transition takes and
// the kinds that scripts define by naming a script. The settings are kept and answered; no transition is
// drawn, so a room change always takes effect at the end of the tick in which it was asked for.
#pragma once
#include <cstdint>

// The steps become n when n > 0, else 1 (1 when the program starts).
void Transition_SetSteps(int32_t n);
int32_t Transition_GetSteps();
// transition_define: resolves the script name to a function id and registers it; false when the name
// names no function (nothing is stored).
bool Transition_Define(int32_t kind, const char* scriptName);
// Stores the function id and a copy of the name (null frees it) for kinds 1 to 999999; other kinds are
// ignored. The arrays grow to kind + 1000 entries (new entries -1 and no name) when the kind is not below
// their capacity.
void Transition_Register(int32_t kind, const char* name, int32_t functionId);
// transition_exists: true for the built-in kinds 1 to 21; any other kind logs "TransFunctionExists()\n"
// and gives false (defined kinds do not count).
bool TransFunctionExists(int32_t kind);
// The defined function id of a kind (-1 when none) and its name (null when none).
int32_t Transition_GetFunction(int32_t kind);
const char* Transition_GetName(int32_t kind);
int32_t Transition_Capacity();
// Frees the defined transitions and sets the steps back to 1.
void Transition_Free();

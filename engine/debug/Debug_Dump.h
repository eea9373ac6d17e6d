// What the debugger's replies carry of the game's state: variable lists, instances, the interpreter's
// call stack, the paused state, the console text kept for the debugger, the data-structure tables and
// their elements, and setting one element. Everything here reads the game and changes nothing, except
// the element setter and the console text that a send empties.
#pragma once
#include <cstdint>

class CInstance;
class CVariableList;
class DebugReader;
class DebugWriter;
struct VMExecContext;

// The console text kept for the debugger: lines are appended while there is room for them whole.
inline constexpr int32_t kDebugConsoleCapacity = 32768;
void Debug_KeepConsoleText(const char* text);
// Writes the pending text as a string and empties it.
void Debug_WriteConsoleText(DebugWriter* out);
// 32,768 once the text block exists, else 0.
int32_t Debug_ConsoleTextCapacity();
// Frees the block (shut-down, tests).
void Debug_FreeConsoleText();

void Debug_WriteVariableList(DebugWriter* out, const CVariableList* list);
void Debug_WriteInstanceVariables(DebugWriter* out, CInstance* instance);
void Debug_WriteCallStack(DebugWriter* out, const VMExecContext* context);
void Debug_WriteInstanceIds(DebugWriter* out, bool withIds);
void Debug_WriteDSCounts(DebugWriter* out);
// The paused state: the running code (or a u64 of all bits set), globals, console text, data-structure
// counts, instance ids, and the error text (then forgotten).
void Debug_WriteState(DebugWriter* out, bool withIds, const char* errorText);

// The element count and the number sent from *start (made 0 when below 0); returns the number sent.
int32_t Debug_WriteRange(DebugWriter* out, int32_t count, int32_t* start);

// The payloads of the inspection requests, read from just after the request's header.
void Debug_ReadDataStructures(DebugReader* in, DebugWriter* out);
void Debug_ReadArrays(DebugReader* in, DebugWriter* out);
void Debug_ReadBuffers(DebugReader* in, DebugWriter* out);
void Debug_SetDSValue(DebugReader* in, DebugWriter* out);

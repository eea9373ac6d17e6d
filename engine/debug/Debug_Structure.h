// The game-structure reply (the game's code, scripts, functions, variable names and strings, so that a
// debugger can name what the state dumps send by number) and the evaluation of expressions sent as
// bytecode. Code is addressed on the wire by the address of its bytecode; an address received back
// is only ever compared with the live code objects, never followed.
#pragma once
#include <cstdint>

class CCode;
class DebugReader;
class DebugWriter;
struct SValue;

// The section tags, in reply order.
inline constexpr uint32_t kDebugSectionVersion = 0x5645525F;
inline constexpr uint32_t kDebugSectionCode = 0x434F4445;
inline constexpr uint32_t kDebugSectionObjects = 0x4F424A5F;
inline constexpr uint32_t kDebugSectionScripts = 0x53435254;
inline constexpr uint32_t kDebugSectionFunctions = 0x46554E43;
inline constexpr uint32_t kDebugSectionCreation = 0x43434F44;
inline constexpr uint32_t kDebugSectionTimelines = 0x544D4C4E;

// The address a code object is known by on the wire (0 for a code without bytecode).
uint64_t Debug_CodeAddress(const CCode* code);
// The live code object whose bytecode holds address, with the byte offset of address inside it.
CCode* Debug_FindCode(uint64_t address, int32_t* offset);

// Writes the reply to request 2 (header included, length patched).
void Debug_WriteGameStructure(DebugWriter* out);

// Reads the expressions of request 9 and writes the count and, per expression, its id and value.
void Debug_EvaluateExpressions(DebugReader* in, DebugWriter* out);
// Runs linked bytecode (checked first) as the debugger's watch: with the paused code's self, other
// and locals, else a scratch instance. A refused block or a run-time error gives "Unable to evaluate".
void Debug_EvaluateWatch(const uint32_t* words, int32_t bytes, char** strings, int32_t stringCount, SValue* result);
// Frees the scratch instance (shut-down, tests).
void Debug_FreeWatchInstance();

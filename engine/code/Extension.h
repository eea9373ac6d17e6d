// Extension packages: functions that game code calls like built-ins, from files of three kinds
// (external libraries bound through the external-call layer, script-language files compiled at
// preparation, and log-only files). Packages come from the data file's EXTN chunk. The lookups the
// function table uses are in Extension_Access.h; the world library runs the start and end steps
// (world/Extension/Extension_Calls.h).
#pragma once
#include <cstdint>

#include "engine/code/Extension_Access.h"

class CInstance;
struct DataChunk;
struct SValue;
struct SArgumentList;

// File kinds and the call kinds of the id tables.
inline constexpr int32_t EXTENSION_FILE_LIBRARY = 1;
inline constexpr int32_t EXTENSION_FILE_SCRIPT = 2;
inline constexpr int32_t EXTENSION_FILE_LOG = 4;
inline constexpr int32_t EXTENSION_CALL_LIBRARY = 0;
inline constexpr int32_t EXTENSION_CALL_SCRIPT = 1;
inline constexpr int32_t EXTENSION_CALL_LOG = 2;

// Reads the packages of the EXTN chunk (replacing any earlier ones); false when the chunk is damaged.
bool Extension_Load(const DataChunk& chunk);
// The first preparation step: defines the packages' constants, binds their library functions,
// compiles their script-language functions. False after a fatal compile report.
bool Extension_Prepare();
// A new tracked copy of the name of the function with that id in the first package that has a
// non-empty one; null when none.
char* Extension_GetFunctionName(int32_t id);
// Calls the function with that id (the id tables' call kinds: library, log-only); false for an id
// outside the tables and for a script-language function.
bool Extension_CallById(int32_t id, int32_t argc, SValue* args, SValue* result);
// The tree executor's entry: also runs script-language functions for self and other.
bool Extension_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, const SArgumentList* list,
                    SValue* result);
// The number of package slots (empty ones included) and the highest function id of the tables.
int32_t Extension_PackageCount();
// The files of a package slot; 0 for an empty slot or one outside the table.
int32_t Extension_FileCount(int32_t package);
// The name of a file's initialisation (or finalisation) function as stored (null or empty when it has
// none); null for a file outside the package.
const char* Extension_FileFunction(int32_t package, int32_t file, bool initialisation);
// The id of the package's first function, its files in order, named exactly like the text; false (id
// untouched) when none.
bool Extension_PackageFunction(int32_t package, const char* name, int32_t* id);
int32_t Extension_HighestId();
// Frees every package and the id tables.
void Extension_Free();

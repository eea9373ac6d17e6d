// Scripts: named, callable game code with up to 16 arguments and a result. The script table comes from
// the SCPT chunk; each script binds to a native function of the compiled-code table, to bytecode, or
// to source text compiled at prepare time, and runs through Script_Execute with its arguments in the
// 16 global argument slots, which are saved around each call and given back afterwards.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/DataView/DataView.h"
#include "engine/code/Script_Access.h"

class CCode;
class CInstance;
class CStream;
struct SCompiledCode;
struct SValue;

class CScript {
 public:
  explicit CScript(const char* name);
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;
  virtual ~CScript();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Reads an SCPT record {name offset, code index or text offset} at a file offset of the loaded data.
  // Source-text data of the older format (header tag GEN7 or GENL) points at the text's older stream
  // form instead, a block {u32 byte count c, c stored bytes}, which is kept as the script's stream.
  // False when the record, its texts or its stream lie outside the data (the data view records why).
  bool Load(uint32_t recordOffset);
  // Binds the script: the table entry of its code index (native mode), a code object over the CODE
  // entry (bytecode data), or its text compiled under "Script.<name>". False after a recorded error.
  bool Compile();
  // The script's source text: its private copy, else the one string of its older stream form (restored
  // with the built-in seed on first use and kept); "" when it keeps none (native mode, bytecode data).
  const char* GetText() const;
  CCode* GetCode() const { return code; }

  CStream* stream = nullptr;                     // the older stream form of the text, as stored
  mutable char* streamText = nullptr;            // the text read from the stream, made on first use
  CCode* code = nullptr;                         // none in native mode
  const SCompiledCode* compiledEntry = nullptr;  // native mode
  int32_t codeIndex = -1;                        // native mode and bytecode data
  char* sourceText = nullptr;                    // source-text data: a private copy
  const char* name = nullptr;                    // points into the data file
};

// The arguments handed to Script_Execute: only values is read.
struct SArgumentList {
  int32_t count;
  SValue* values;
};

// Destroys every script and frees the table (before the loader's second pass reads SCPT).
void Script_Clear();
// Builds the table from the SCPT chunk {count, count record offsets; 0 for an empty slot}. False when
// the chunk is damaged (the data view records why).
bool Script_Load(const DataChunk& chunk);
// Binds every present script in index order; the first failure is shown as the fatal
// "COMPILATION ERROR in Script: <name>\n<last error text>" and ends with false.
bool Script_Prepare();
bool Script_Exists(int32_t index);
// The script's name, "<undefined>" when it does not exist.
const char* Script_GetName(int32_t index);
// The script at an index; null outside the table or for an empty slot.
CScript* Script_Get(int32_t index);
int32_t Script_Count();
// Runs script index for self and other with argc arguments (at most 16; more are refused with an error
// and false). The slots from argc up read as real 0 during the call; all 16 are given back afterwards.
// False for a missing script (no message), for a refused call, and for a failed run (result "ERROR",
// the last error text prefixed with "In script <name>:\n").
bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, SValue* result,
                    const SArgumentList* arguments);
// Script_Execute of the script Script_Get(index) gave (not null), for a caller that found it already.
bool Script_ExecuteFound(CScript* script, int32_t index, CInstance* self, CInstance* other, int32_t argc,
                         SValue* result, const SArgumentList* arguments);
void Script_FreeAll();
// Shut-down: Script_FreeAll.
void Script_Shutdown();

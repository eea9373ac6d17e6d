// Code objects: every piece of game logic (object events, time-line moments, scripts, creation code,
// extension script text, library initialisation code, watch expressions) is a CCode with one of three
// back ends: a native function of the program's compiled-code table, bytecode, or a parse tree.
// Also the compiled-code table itself, the registry of code objects made from code indices, the code
// list of instance creation codes, and the check of the data file's code indices against the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Tree.h"

class CInstance;

enum CodeKind : int32_t {
  CODE_KIND_PROGRAM = 1,     // a statement list
  CODE_KIND_EXPRESSION = 2,
  CODE_KIND_CONSTANT = 3,    // an expression that folded to one value
};

// The two native signatures: events, time-line moments and creation code take (self, other); scripts
// also take the result value, the argument count and 16 pointers to the global argument slots, write
// their return value into the result and return it.
using CompiledEventFn = void (*)(CInstance* self, CInstance* other);
using CompiledScriptFn = SValue* (*)(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
// The stored form of either signature; it is called only through the signature it was made from.
using CompiledFn = void (*)();

// One entry of the compiled-code table: entry i belongs to code index i.
struct SCompiledCode {
  const char* name;
  CompiledFn function;
};

inline SCompiledCode Code_EventEntry(const char* name, CompiledEventFn fn) {
  return {name, reinterpret_cast<CompiledFn>(fn)};
}
inline SCompiledCode Code_ScriptEntry(const char* name, CompiledScriptFn fn) {
  return {name, reinterpret_cast<CompiledFn>(fn)};
}
inline CompiledEventFn Code_EventFunction(const SCompiledCode* entry) {
  return reinterpret_cast<CompiledEventFn>(entry->function);
}
inline CompiledScriptFn Code_ScriptFunction(const SCompiledCode* entry) {
  return reinterpret_cast<CompiledScriptFn>(entry->function);
}

// Makes the program carry a compiled-code table (native mode); null or a count of 0 turns it off.
// The table is not copied and must outlive every code object bound to it.
void Code_SetCompiledTable(const SCompiledCode* table, int32_t count);
bool Code_NativeMode();
int32_t Code_CompiledCount();
// The table entry of a code index; null outside the table or without one.
const SCompiledCode* Code_CompiledEntry(int32_t codeIndex);
// The code count: the CODE chunk's count when the data file holds one, else the table's count (0
// without either).
int32_t Code_Count();

struct VMProgram;

// A block of 32-bit code words. A record over words of the loaded data borrows them (never freed
// here); otherwise the record owns its block. Generated code carries its string constants in its own
// table (push.s indexes it); code of the data file indexes the data file's string list. The
// interpreter keeps the checked, decoded form of the words with the buffer.
class VMBuffer {
 public:
  VMBuffer() = default;
  VMBuffer(uint32_t* words, int32_t bytes, bool owned) : size(bytes), data(words), m_owned(owned) {}
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;
  virtual ~VMBuffer();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  int32_t size = 0;          // in bytes
  uint32_t* data = nullptr;  // the words
  char** strings = nullptr;  // owned texts; null for code of the data file
  int32_t stringCount = 0;
  VMProgram* program = nullptr;

 protected:
  bool m_owned = true;
};

class CCode {
 public:
  // A code over source text that Compile compiles later; the text is not copied and must live as
  // long as the object. Kind 2 for an expression, else 1.
  static CCode* ConstructFromText(const char* source, bool isExpression);
  // A code bound to a code entry (compiled at once): the table entry in native mode, else the CODE
  // chunk entry. An index outside them gives a code without a back end.
  static CCode* ConstructFromIndex(int32_t codeIndex, bool isExpression);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Names the code (white space becomes '_') and compiles its source through the compiler phases.
  // False after an error recorded through Error_Compile; the code then stays uncompiled.
  bool Compile(const char* name);
  // True when Compile left the parse tree as the code's back end although bytecode execution is on
  // (the bytecode generator is not available); Code_Execute then runs the tree.
  bool RunsOnTree() const { return m_runsOnTree; }

  CCode* next = nullptr;                 // link in the code registry
  int32_t kind = CODE_KIND_PROGRAM;
  bool compiled = false;
  const char* source = "";               // not owned
  STreeNode tree{};                      // the root of the parse tree; released once bytecode is made
  SValue constant{};                     // the value of a kind-3 code
  VMBuffer* bytecode = nullptr;
  VMBuffer* debugInfo = nullptr;
  char* text = nullptr;                  // shown in error reports and by the debugger
  char* name = nullptr;                  // owned copy; null when the code has no name
  int32_t codeIndex = -1;
  const SCompiledCode* compiledEntry = nullptr;
  bool fromText = false;
  CCode* liveNext = nullptr;             // link among every live code object
  CCode* livePrev = nullptr;

 private:
  CCode();
  void setName(const char* newName);
  // Releases the parse tree, from the arena when Compile built it in one.
  void freeTree();
  bool m_textOwned = false;
  bool m_runsOnTree = false;
  CTreeArena* m_treeArena = nullptr;  // the room of the tree Compile built
};

// Whether a run of code goes straight to the bytecode interpreter, which reports its own errors and always
// succeeds: bytecode that is neither a folded constant nor bound to compiled code.
inline bool Code_RunsOnInterpreter(const CCode* code) {
  return code && code->bytecode && code->kind != CODE_KIND_CONSTANT && !code->compiledEntry;
}

// Whether the run-time compiler can generate bytecode. While it cannot, code compiled from text runs
// on the tree executor whether or not -oldexec was given.
bool Code_BytecodeGeneratorAvailable();

// The code registry: every live code object made from a code index of 0 or more, newest first.
CCode* Code_RegistryHead();
int32_t Code_RegistryCount();
// Every live code object, however it was made, newest first (the debugger's view of the code).
CCode* Code_LiveHead();

// The code list: the creation codes of room instances, addressed by position.
// Appends the code of a reference (a code index, -1 for an empty slot; or, with source-text data, a
// text offset, 0 for a code without text) and returns its position.
int32_t Code_Add(int32_t reference, bool isExpression);
// The code at a position; null outside the list and for an empty slot.
CCode* Code_GetByIndex(int32_t position);
int32_t Code_ListCapacity();
// Destroys every code of the list and frees it (shut-down).
void Code_FreeList();

// The debug information of bytecode data: two tables of 32-bit offsets (from the start of info),
// indexed by code index, 0 meaning none. The source table leads to a record whose first word is the
// offset of the source text; the debug-word table to {word count n, n words}. An offset of 0 for a
// table means the table is absent. Every read is checked against size.
void Code_SetDebugTables(const uint8_t* info, size_t size, uint32_t sourceTable, uint32_t debugTable);

// Checks the data file's code indices against what the program can run: with a compiled-code table,
// a CODE chunk must hold exactly as many entries as the table; every code made from an index and every
// script's code index must lie inside the table (or the CODE chunk). False with a message on the first
// problem. The loader calls it after its second pass and refuses the file on failure.
bool Code_CheckTable(std::string* error);

/*
 * Builds and destroys code objects and ties each one to its back end. A code made from an index
 * takes its entry from the compiled-code table when one is set, otherwise it borrows its words
 * from the loaded CODE chunk and looks up source text and debug words in the debug tables. These
 * tables must be set before such codes are made, because each code picks up its pointers at
 * construction. A code made from text is only recorded here and stays uncompiled.
 */
#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter.h"

#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct NativeTable {
  const SCompiledCode* entries = nullptr;
  int32_t count = 0;
};
NativeTable gTable;

// Linked through CCode::next. The list holds plain pointers and owns nothing; the destructor takes
// a code out.
CCode* gRegistryHead = nullptr;
int32_t gRegistryCount = 0;

struct DebugTables {
  const uint8_t* info = nullptr;
  size_t size = 0;
  uint32_t sourceTable = 0;
  uint32_t debugTable = 0;
};
DebugTables gDebug;

// Subtracting from the size keeps the test from wrapping: with a size of 10, offset 6 leaves 4
// bytes and passes, offset 7 leaves 3 and fails. Copying with memcpy allows unaligned offsets.
bool debugWord(uint64_t offset, uint32_t* out) {
  if (!gDebug.info || offset > gDebug.size || gDebug.size - offset < 4) return false;
  std::memcpy(out, gDebug.info + offset, 4);
  return true;
}

// The record offset of a code index in one of the debug tables; 0 when there is none.
uint32_t debugRecord(uint32_t table, int32_t codeIndex) {
  uint32_t at = 0;
  // Index 3 of a table at 100 reads the word at 112. A negative index turns into a huge unsigned
  // offset, which the bounds test refuses.
  if (table == 0 || !debugWord(table + 4ull * static_cast<uint32_t>(codeIndex), &at)) return 0;
  return at;
}

// The source text of a code entry from the debug information, or null.
const char* debugSource(int32_t codeIndex) {
  uint32_t record = debugRecord(gDebug.sourceTable, codeIndex);
  uint32_t textAt = 0;
  if (record == 0 || !debugWord(record, &textAt) || textAt == 0 || textAt >= gDebug.size) return nullptr;
  const char* text = reinterpret_cast<const char*>(gDebug.info + textAt);
  // The terminator must lie inside the block, so string functions cannot run past its end. The
  // text stays part of the debug information, which has to outlive the code.
  return std::memchr(text, 0, gDebug.size - textAt) ? text : nullptr;
}

// A record over the debug words of a code entry, or null.
VMBuffer* debugWords(int32_t codeIndex) {
  uint32_t record = debugRecord(gDebug.debugTable, codeIndex);
  uint32_t n = 0;
  if (record == 0 || !debugWord(record, &n)) return nullptr;
  // Computed in 64 bits so that a huge count cannot wrap to a small size. A record at 200 with n =
  // 3 needs 12 bytes from 204, so the block must reach 216.
  uint64_t bytes = 4ull * n;
  if (bytes > INT32_MAX || record + 4ull + bytes > gDebug.size) return nullptr;
  auto* words = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(gDebug.info) + record + 4);
  return new VMBuffer(words, static_cast<int32_t>(bytes), false);
}

// Binds a code to entry codeIndex of the CODE chunk: its bytecode words, name and debug information.
void bindBytecode(CCode* code) {
  DataView& view = Loader_View();
  uint32_t entry = Loader_CodeEntry(static_cast<uint32_t>(code->codeIndex));
  // Entry layout: name offset, bytecode length in bytes, then the words at +8. Offset 0 means no
  // entry and leaves the code without a back end.
  if (entry == 0) return;
  uint32_t nameAt = view.U32(entry, "code entry");
  uint32_t length = view.U32(entry + 4ull, "code entry");
  if (!view.Contains(entry + 8ull, length) || length > INT32_MAX) {
    view.Fail("code entry: bytecode outside the file at offset " + std::to_string(entry));
    return;
  }
  auto* words = reinterpret_cast<uint32_t*>(view.Writable(entry + 8ull));
  code->bytecode = new VMBuffer(words, static_cast<int32_t>(length), false);
  const char* name = view.Text(nameAt, "code name");
  // Duplicated because the destructor frees the name, while source stays borrowed.
  if (name) code->name = String_Duplicate(name);
  code->source = debugSource(code->codeIndex);
  code->debugInfo = debugWords(code->codeIndex);
  // Bytecode of the data file has not been through our compiler: it is checked before anything runs.
  const char* why = nullptr;
  if (!VM_CheckBytecode(code->bytecode, &why))
    view.Fail("code entry " + std::to_string(code->codeIndex) + ": bytecode refused: " + (why ? why : ""));
}

}  // namespace

VMBuffer::~VMBuffer() {
  // Must come first, while the words and the decoded program can still be reached through the
  // buffer.
  VM_ForgetBuffer(this);
  for (int32_t i = 0; i < stringCount; ++i) MEM_FREE(strings[i]);
  MEM_FREE(strings);
  if (m_owned) MEM_FREE(data);
}

void* VMBuffer::operator new(size_t size) { return MEM_ALLOC(size); }
void VMBuffer::operator delete(void* p) { MEM_FREE(p); }

// Entries and count are cleared together when either argument is unusable, so testing the pointer
// alone is enough to detect native mode.
void Code_SetCompiledTable(const SCompiledCode* table, int32_t count) {
  gTable.entries = count > 0 ? table : nullptr;
  gTable.count = table && count > 0 ? count : 0;
}

bool Code_NativeMode() { return gTable.entries != nullptr; }
int32_t Code_CompiledCount() { return gTable.count; }

const SCompiledCode* Code_CompiledEntry(int32_t codeIndex) {
  if (!gTable.entries || codeIndex < 0 || codeIndex >= gTable.count) return nullptr;
  return &gTable.entries[codeIndex];
}

int32_t Code_Count() {
  // The chunk's count wins even in native mode, so it can differ from Code_CompiledCount.
  if (Loader_BytecodePresent()) return static_cast<int32_t>(Loader_CodeCount());
  return gTable.count;
}

void Code_SetDebugTables(const uint8_t* info, size_t size, uint32_t sourceTable, uint32_t debugTable) {
  gDebug = info && size > 0 ? DebugTables{info, size, sourceTable, debugTable} : DebugTables{};
}

namespace {
CCode* gLiveHead = nullptr;
}  // namespace

CCode::CCode() {
  // New objects go to the head, whose livePrev stays null; the destructor relies on that to
  // recognise it.
  liveNext = gLiveHead;
  if (gLiveHead) gLiveHead->livePrev = this;
  gLiveHead = this;
}

CCode* Code_LiveHead() { return gLiveHead; }

void* CCode::operator new(size_t size) { return MEM_ALLOC(size); }
void CCode::operator delete(void* p) { MEM_FREE(p); }

CCode* CCode::ConstructFromText(const char* source, bool isExpression) {
  auto* code = new CCode();
  code->kind = isExpression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM;
  // codeIndex stays -1, which keeps the code out of the registry.
  code->source = source ? source : "";
  code->fromText = true;
  return code;
}

CCode* CCode::ConstructFromIndex(int32_t codeIndex, bool isExpression) {
  auto* code = new CCode();
  code->codeIndex = codeIndex;
  if (Code_NativeMode()) {
    // The code index selects the entry directly; there is no search by name.
    code->compiledEntry = Code_CompiledEntry(codeIndex);
    // An index past the table is logged and the code is still returned; -1 passes silently.
    if (code->compiledEntry) {
      code->name = String_Duplicate(code->compiledEntry->name);
    } else if (codeIndex >= 0) {
      DebugConsole->Output("Code index %d is outside the compiled-code table (%d entries)\n", codeIndex,
                           gTable.count);
    }
  } else if (codeIndex >= 0 && codeIndex < Code_Count()) {
    bindBytecode(code);
  }
  if (!code->source) code->source = "";
  // text aliases the borrowed source here, so m_textOwned must stay false or the destructor would
  // free memory it does not own.
  code->text = const_cast<char*>(code->source);
  code->compiled = true;
  code->kind = isExpression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM;
  // Registered even when no entry was found.
  if (codeIndex >= 0) {
    code->next = gRegistryHead;
    gRegistryHead = code;
    ++gRegistryCount;
  }
  return code;
}

CCode::~CCode() {
  if (livePrev) livePrev->liveNext = liveNext;
  else if (gLiveHead == this) gLiveHead = liveNext;
  if (liveNext) liveNext->livePrev = livePrev;
  if (!fromText && codeIndex >= 0) {
    // The registry has no back links, so it is searched from the head. Walking by the address of
    // each link lets the first code be unlinked like the others.
    for (CCode** link = &gRegistryHead; *link; link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        --gRegistryCount;
        break;
      }
    }
  }
  freeTree();
  Value_Free(&constant);
  delete bytecode;
  delete debugInfo;
  if (m_textOwned) MEM_FREE(text);
  MEM_FREE(name);
}

void CCode::freeTree() {
  if (!m_treeArena) {
    Code_FreeTree(&tree, false);
    return;
  }
  // The tree is released before the arena its nodes live in. Clearing the pointer sends a repeated
  // call down the plain path.
  Code_FreeArenaTree(&tree);
  delete m_treeArena;
  m_treeArena = nullptr;
}

void CCode::setName(const char* newName) {
  if (!newName) {
    MEM_FREE(name);
    name = nullptr;
    return;
  }
  size_t length = std::strlen(newName);
  // The old block is reused when it has room for the text and its terminator: a 5-letter name
  // needs 6 bytes.
  if (!name || MemoryManager::BlockSize(name) < length + 1) {
    MEM_FREE(name);
    name = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
  }
  std::memcpy(name, newName, length + 1);
  for (char* c = name; *c; ++c) {
    if (*c == ' ' || (*c >= '\t' && *c <= '\r')) *c = '_';
  }
}

CCode* Code_RegistryHead() { return gRegistryHead; }
int32_t Code_RegistryCount() { return gRegistryCount; }

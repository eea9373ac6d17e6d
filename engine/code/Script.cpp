/*
 * Keeps the game's scripts in an index-addressed table and turns each into runnable code. Loading
 * reads a record's name and second field, whose meaning depends on the data: a code index, an
 * offset of an encoded stream or an offset of plain text. Preparation runs afterwards and resolves
 * a native entry, wraps bytecode or compiles the text, stopping at the first failure. The table
 * owns the scripts and a separate copy of their names, and loading a new list or shutting down
 * frees both.
 */
#include "engine/code/Script.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/scramble/Scramble.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct ScriptTable {
  CScript** scripts = nullptr;
  char** names = nullptr;  // owned copies, parallel with scripts
  int32_t count = 0;
};
ScriptTable gTable;

// Load and Compile both depend on this mode, so it must not change between them.
bool codeFromIndex() { return Code_NativeMode() || Loader_BytecodePresent(); }

// The data of the older format (header tag GEN7 or GENL) keeps script texts in the older stream form.
bool textInStreamForm() { return Loader_FormatLevel() == 700; }

// A copy of the stored stream block {u32 count c, c bytes} at a file offset, at position 0; null for
// offset 0 or a block that does not lie inside the data.
CStream* storedStream(DataView& view, uint32_t at) {
  if (at == 0) return nullptr;
  uint32_t count = view.U32(at, "script stream");
  // Adding 4ull widens the sum: an offset of 0xFFFFFFFC would wrap to 0 in 32 bits.
  if (!view.Ok() || !view.Record(at + 4ull, count, "script stream")) return nullptr;
  auto* stream = new CStream(0);
  stream->Write(view.Data() + at + 4, static_cast<int32_t>(count));
  stream->SetPosition(0);
  return stream;
}

}  // namespace

CScript::CScript(const char* scriptName) : name(scriptName) {}

// name is not released, because Load points it into the game data instead of copying it.
CScript::~CScript() {
  if (stream) DeleteStream(stream);
  delete code;
  MEM_FREE(sourceText);
  MEM_FREE(streamText);
}

void* CScript::operator new(size_t size) { return MEM_ALLOC(size); }
void CScript::operator delete(void* p) { MEM_FREE(p); }

bool CScript::Load(uint32_t recordOffset) {
  DataView& view = Loader_View();
  if (!view.Record(recordOffset, 8, "script")) return false;
  name = view.TextAt(recordOffset, "script name");
  // What an earlier Load left is dropped, including the cached streamText, which GetText would
  // otherwise keep returning for the new stream.
  if (stream) DeleteStream(stream);
  stream = nullptr;
  MEM_FREE(streamText);
  streamText = nullptr;
  delete code;
  code = nullptr;
  MEM_FREE(sourceText);
  sourceText = nullptr;
  if (codeFromIndex()) {
    codeIndex = view.S32(recordOffset + 4ull, "script");
  } else if (textInStreamForm()) {
    stream = storedStream(view, view.U32(recordOffset + 4ull, "script"));
  } else {
    const char* text = view.TextAt(recordOffset + 4ull, "script text");
    sourceText = text ? String_Duplicate(text) : nullptr;
  }
  return view.Ok();
}

bool CScript::Compile() {
  if (Code_NativeMode()) {
    compiledEntry = Code_CompiledEntry(codeIndex);
    // An index of -1 stands for a script without code and is accepted with a null entry.
    if (compiledEntry || codeIndex == -1) return true;
    // A code index outside the table would call through garbage: refuse it.
    Error_SetLastText(("Code index " + std::to_string(codeIndex) + " is outside the compiled-code table.").c_str());
    Error_SetFlag();
    return false;
  }
  delete code;
  if (Loader_BytecodePresent()) {
    code = CCode::ConstructFromIndex(codeIndex, false);
    return true;
  }
  const char* text = GetText();
  code = CCode::ConstructFromText(text, false);
  // An empty script keeps its code object but is not compiled.
  if (!*text) return true;
  char codeName[300];
  // The name is cut to 255 characters; with the 7 of the prefix and the terminator that is 263,
  // inside the 300.
  std::snprintf(codeName, sizeof codeName, "Script.%.255s", name ? name : "");
  return code->Compile(codeName);
}

// The stream keeps its stored bytes: the text is read from a restored copy, once, so that every call
// gives the same text.
const char* CScript::GetText() const {
  if (sourceText) return sourceText;
  if (!stream) return "";
  if (!streamText) {
    CStream plain(0);
    plain.Write(stream->GetData(), static_cast<int32_t>(stream->GetSize()));
    plain.Decode(kScriptStreamSeed);
    plain.SetPosition(0);
    plain.ReadString(&streamText);
    // An empty text is cached too, so the stream is not decoded again and the result is never
    // null.
    if (!streamText) streamText = String_Duplicate("");
  }
  return streamText;
}

void Script_Clear() { Script_FreeAll(); }

bool Script_Load(const DataChunk& chunk) {
  DataView& view = Loader_View();
  // The count is read before the old table is freed, so a damaged list header leaves the earlier
  // scripts in place.
  uint32_t count = view.ListCount(chunk.offset, static_cast<uint64_t>(chunk.offset) + chunk.size, "script list");
  if (!view.Ok()) return false;
  Script_FreeAll();
  size_t bytes = sizeof(void*) * static_cast<size_t>(count);
  MemoryManager::ResizeRef(gTable.scripts, bytes, __FILE__, __LINE__);
  MemoryManager::ResizeRef(gTable.names, bytes, __FILE__, __LINE__);
  gTable.count = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    gTable.scripts[i] = nullptr;
    gTable.names[i] = nullptr;
    uint32_t record = view.ListEntry(chunk.offset, i, 8, "script");
    // An empty entry keeps its index with null pointers; Script_Exists reports it as missing and
    // Script_Prepare skips it.
    if (record == 0) continue;
    auto* script = new CScript(nullptr);
    script->Load(record);
    gTable.scripts[i] = script;
    gTable.names[i] = String_Duplicate(script->name ? script->name : "");
  }
  return view.Ok();
}

bool Script_Prepare() {
  for (int32_t i = 0; i < gTable.count; ++i) {
    CScript* script = gTable.scripts[i];
    if (!script || script->Compile()) continue;
    const char* last = Error_LastText();
    std::string message = std::string("COMPILATION ERROR in Script: ") + Script_GetName(i) + "\n" + (last ? last : "");
    Error_Show(message.c_str(), true);
    return false;
  }
  return true;
}

bool Script_Exists(int32_t index) { return index >= 0 && index < gTable.count && gTable.scripts[index]; }

const char* Script_GetName(int32_t index) { return Script_Exists(index) ? gTable.names[index] : "<undefined>"; }

int32_t Script_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < gTable.count; ++i) {
    if (gTable.scripts[i] && gTable.names[i] && std::strcmp(gTable.names[i], name) == 0) return i;
  }
  return -1;
}

CScript* Script_Get(int32_t index) {
  if (index < 0 || index >= gTable.count) return nullptr;
  return gTable.scripts[index];
}

int32_t Script_Count() { return gTable.count; }

void Script_FreeAll() {
  for (int32_t i = 0; i < gTable.count; ++i) {
    delete gTable.scripts[i];
    MEM_FREE(gTable.names[i]);
  }
  MEM_FREE(gTable.scripts);
  MEM_FREE(gTable.names);
  // Resetting the count with the pointers makes a second call harmless.
  gTable = ScriptTable{};
}

void Script_Shutdown() { Script_FreeAll(); }

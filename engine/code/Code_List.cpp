/*
 * Keeps a growable array of code objects that callers refer to by position, and checks the code
 * indices in the loaded data against what the program holds. Code_Add appends an object and
 * returns its position, Code_GetByIndex looks it up again, and Code_FreeList deletes the objects
 * together with the array; all three work on gList, which owns its items. Code_CheckTable leaves
 * that list alone and walks the registry chain of code objects and the scripts instead.
 */
#include <cstdio>
#include <string>

#include "engine/code/Code.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/code/Script.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct CodeList {
  CCode** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
CodeList gList;

// Grows the list for one more item: capacity × 3 / 2 (rounded up), the code count for an empty list,
// and never less than one more than the count (source-text data has a code count of 0).
void growList() {
  // The sum is done in 64 bits so it cannot overflow: a capacity of 5 gives (15 + 1) / 2 = 8, and
  // 0 gives 0, which the next line replaces.
  int64_t grown = (static_cast<int64_t>(gList.capacity) * 3 + 1) / 2;
  if (grown == 0) grown = Code_Count();
  if (grown < static_cast<int64_t>(gList.count) + 1) grown = static_cast<int64_t>(gList.count) + 1;
  if (grown > INT32_MAX / static_cast<int64_t>(sizeof(CCode*))) MemoryManager::OutOfMemory();
  MemoryManager::ResizeRef(gList.items, static_cast<size_t>(grown) * sizeof(CCode*), __FILE__, __LINE__);
  gList.capacity = static_cast<int32_t>(grown);
}

std::string format(const char* fmt, long long a, long long b) {
  char text[256];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

}  // namespace

int32_t Code_Add(int32_t reference, bool isExpression) {
  if (gList.count + 1 > gList.capacity) growList();
  CCode* code = nullptr;
  if (Code_NativeMode() || Loader_BytecodePresent()) {
    // A reference of -1 still takes a position, filled with null, so later entries keep their
    // numbers.
    if (reference != -1) code = CCode::ConstructFromIndex(reference, isExpression);
  } else {
    const char* text = reference == 0 ? nullptr : Loader_View().Text(static_cast<uint32_t>(reference), "code text");
    code = CCode::ConstructFromText(text, isExpression);
  }
  gList.items[gList.count] = code;
  return gList.count++;
}

CCode* Code_GetByIndex(int32_t position) {
  if (position < 0 || position >= gList.count) return nullptr;
  return gList.items[position];
}

int32_t Code_ListCapacity() { return gList.capacity; }

void Code_FreeList() {
  for (int32_t i = 0; i < gList.count; ++i) delete gList.items[i];
  MEM_FREE(gList.items);
  // Resetting count and capacity lets a later Code_Add start again from an empty list.
  gList = CodeList{};
}

bool Code_CheckTable(std::string* error) {
  auto fail = [error](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  bool native = Code_NativeMode();
  if (!native && !Loader_BytecodePresent()) return true;
  if (native && Loader_BytecodePresent() && static_cast<int64_t>(Loader_CodeCount()) != Code_CompiledCount()) {
    return fail(format("The data file holds %lld code entries, but the program carries %lld compiled functions.",
                       static_cast<long long>(Loader_CodeCount()), Code_CompiledCount()));
  }
  // Native mode is bounded by the compiled functions, bytecode by the loaded entries; valid
  // indices stop one below the limit.
  int32_t limit = native ? Code_CompiledCount() : Code_Count();
  const char* outside = "The data file refers to code index %lld, outside the %lld code entries of the program.";
  for (CCode* code = Code_RegistryHead(); code; code = code->next) {
    if (code->codeIndex >= limit) return fail(format(outside, code->codeIndex, limit));
  }
  for (int32_t i = 0; i < Script_Count(); ++i) {
    const CScript* script = Script_Get(i);
    if (!script) continue;
    // -1 is a script without code; anything else must name an entry.
    if (script->codeIndex < -1 || script->codeIndex >= limit) {
      std::string scriptName = script->name ? script->name : "";
      return fail(format(outside, script->codeIndex, limit) + " (script \"" + scriptName + "\")");
    }
  }
  return true;
}

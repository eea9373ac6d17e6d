#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/Script.h"

namespace {

constexpr size_t kMessageSize = 1024;  // the "In script" text keeps at most 1023 characters

void failWith(const char* format, const char* scriptName, const char* detail) {
  char text[kMessageSize];
  std::snprintf(text, sizeof text, format, scriptName, detail ? detail : "");
  Error_SetLastText(text);
  Error_SetFlag();
}

}  // namespace

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, SValue* result,
                    const SArgumentList* arguments) {
  CScript* script = Script_Get(index);
  if (!script) return false;
  return Script_ExecuteFound(script, index, self, other, argc, result, arguments);
}

bool Script_ExecuteFound(CScript* script, int32_t index, CInstance* self, CInstance* other, int32_t argc,
                         SValue* result, const SArgumentList* arguments) {
  if (argc < 0) argc = 0;
  if (argc > kArgumentSlots || (argc > 0 && (!arguments || !arguments->values))) {
    char detail[128];
    std::snprintf(detail, sizeof detail, "%d arguments given, but at most %d are passed.", argc, kArgumentSlots);
    failWith("In script %s:\n%s", Script_GetName(index), argc > kArgumentSlots ? detail : "Arguments missing.");
    return false;
  }
  // Only the slots in use are kept and placed: every slot at or above a window's `high` holds zero
  // bytes, so the callee's slots from argc up read as real 0 and the caller's read as before.
  SArgumentSlots* window = Code_ArgumentsInUse();
  const int32_t savedHigh = window->high, savedOwning = window->owning;
  SValue saved[kArgumentSlots];
  // The outermost code, which most calls come from, has no slots in use: nothing to keep or give back.
  if (savedHigh > 0) std::memcpy(saved, window->slots, sizeof(SValue) * static_cast<size_t>(savedHigh));
  // Arguments that may be the slots themselves are copied aside before the slots change; any others,
  // the built-in's (which lie on the interpreter's stack), go straight into the slots.
  const SValue* values = argc > 0 ? arguments->values : nullptr;
  SValue incoming[kArgumentSlots];
  auto at = reinterpret_cast<uintptr_t>(values), slots = reinterpret_cast<uintptr_t>(window->slots);
  bool apart = values && at < slots + sizeof window->slots && at + sizeof(SValue) * static_cast<size_t>(argc) > slots;
  SValue* to = apart ? incoming : window->slots;
  int32_t kinds = 0;
  for (int32_t i = 0; i < argc; ++i) {
    const SValue* from = &values[i];
    to[i] = SValue{};
    if (Value_Kind(from) == KIND_REAL) {  // most arguments: the kind word and the bits are the copy
      to[i].value.bits = from->value.bits;
      to[i].kind = from->kind;
    } else {
      Value_Copy(&to[i], from);
    }
    kinds |= static_cast<int32_t>(to[i].kind);
  }
  if (apart) std::memcpy(window->slots, incoming, sizeof(SValue) * static_cast<size_t>(argc));
  for (int32_t i = argc; i < savedHigh; ++i) window->slots[i] = SValue{};
  window->high = argc;
  window->owning = kinds;

  bool ok = true;
  CCode* code = script->code;
  if (Code_RunsOnInterpreter(code)) {  // the common script, whose run never fails here
    VM_ExecCode(self, other, code, result);
  } else if (code) {
    ok = Code_ExecuteErrorString(self, other, code, result);
    if (!ok) failWith("In script %s:\n%s", Script_GetName(index), Error_LastText());
  } else if (script->compiledEntry) {
    Code_ScriptFunction(script->compiledEntry)(self, other, result, argc, Code_ArgumentPointers());
  }

  // The callee raised `high` (and `owning`) over every slot it wrote.
  const int32_t high = window->high;
  if (window->owning & static_cast<int32_t>(VALUE_KIND_MASK)) {
    for (int32_t i = 0; i < high; ++i) Value_Free(&window->slots[i]);
  }
  if (savedHigh > 0) std::memcpy(window->slots, saved, sizeof(SValue) * static_cast<size_t>(savedHigh));
  for (int32_t i = savedHigh; i < high; ++i) window->slots[i] = SValue{};
  window->high = savedHigh;
  window->owning = savedOwning;
  return ok;
}

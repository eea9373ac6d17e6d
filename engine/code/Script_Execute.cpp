#include <cstdio>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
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
  if (argc < 0) argc = 0;
  if (argc > kArgumentSlots || (argc > 0 && (!arguments || !arguments->values))) {
    char detail[128];
    std::snprintf(detail, sizeof detail, "%d arguments given, but at most %d are passed.", argc, kArgumentSlots);
    failWith("In script %s:\n%s", Script_GetName(index), argc > kArgumentSlots ? detail : "Arguments missing.");
    return false;
  }
  // The new values are copied before the slots change, so arguments may be the slots themselves.
  SValue incoming[kArgumentSlots] = {};
  for (int32_t i = 0; i < argc; ++i) Value_Copy(&incoming[i], &arguments->values[i]);
  SValue* slots = Code_Arguments();
  SValue saved[kArgumentSlots];
  std::memcpy(saved, slots, sizeof saved);
  std::memcpy(slots, incoming, sizeof incoming);

  bool ok = true;
  if (script->code) {
    ok = Code_ExecuteErrorString(self, other, script->code, result);
    if (!ok) failWith("In script %s:\n%s", Script_GetName(index), Error_LastText());
  } else if (script->compiledEntry) {
    Code_ScriptFunction(script->compiledEntry)(self, other, result, argc, Code_ArgumentPointers());
  }

  for (int32_t i = 0; i < kArgumentSlots; ++i) Value_Free(&slots[i]);
  std::memcpy(slots, saved, sizeof saved);
  return ok;
}

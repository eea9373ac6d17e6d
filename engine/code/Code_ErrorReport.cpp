#include "engine/code/Code_ErrorReport.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/Code_Hooks.h"
#include "engine/code/Code_EventContext.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int kHeadlineSize = 32768;  // at most 32767 characters

struct ShaderContext {
  std::string name;
  bool fragment = false;
};
ShaderContext gShader;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return out;
}

// The last debug entry {bytecode offset, source position} at or before a code position; null when
// there are no debug words or the first entry lies beyond it.
const uint32_t* findDebugLine(const VMBuffer* debug, int32_t position) {
  if (!debug || !debug->data || debug->size < 8) return nullptr;
  const uint32_t* found = nullptr;
  int32_t entries = debug->size / 8;
  for (int32_t i = 0; i < entries; ++i) {
    const uint32_t* entry = debug->data + 2 * i;
    if (static_cast<int64_t>(entry[0]) > position) break;
    found = entry;
  }
  return found;
}

// The 1-based line of an entry's source position. A "#line FILE N" directive at the start of a line
// numbers the next line N, and FILE becomes the file name; -1 without an entry.
int32_t lineNumber(const uint32_t* entry, const char* text, std::string* fileName) {
  fileName->clear();
  if (!entry) return -1;
  if (!text) text = "";
  size_t length = std::strlen(text);
  size_t position = length == 0 ? 0 : std::min<size_t>(entry[1], length - 1);
  int32_t lines = 0;
  for (size_t i = position; i-- > 0;) {
    if (text[i] != '\n') continue;
    if (std::strncmp(text + i + 1, "#line ", 6) == 0) {
      const char* word = text + i + 7;
      const char* wordEnd = word;
      while (*wordEnd && !std::isspace(static_cast<unsigned char>(*wordEnd))) ++wordEnd;
      *fileName = std::string(word, wordEnd);
      // The directive's own line feed was counted: the next line is number N.
      return static_cast<int32_t>(std::strtol(wordEnd, nullptr, 10)) + lines - 1;
    }
    ++lines;
  }
  return lines + 1;
}

// The source line that holds an entry's position, up to the next line end.
std::string sourceLine(const uint32_t* entry, const char* text) {
  if (!entry) return "<unknown source line>";
  if (!text) text = "";
  size_t length = std::strlen(text);
  size_t position = std::min<size_t>(entry[1], length);
  size_t start = position;
  while (start > 0 && text[start - 1] != '\n') --start;
  size_t end = position;
  while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
  return std::string(text + start, end - start);
}

// A file name "ksc_Object…" ends in the action number: it replaces action when it has digits there.
void actionFromFileName(const std::string& fileName, int32_t* action) {
  if (fileName.compare(0, 10, "ksc_Object") != 0) return;
  size_t digits = fileName.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(fileName[digits - 1]))) --digits;
  if (digits < fileName.size()) *action = static_cast<int32_t>(std::strtol(fileName.c_str() + digits, nullptr, 10));
}

// Where a code runs: its line and file from the debug words, or its name alone.
struct CodePlace {
  bool hasDebug = false;
  int32_t line = -1;
  std::string fileName;
  std::string text;
};

CodePlace placeOf(const VMBuffer* debug, int32_t pc, const char* text, int32_t* action) {
  CodePlace place;
  if (!debug) return place;
  place.hasDebug = true;
  const uint32_t* entry = findDebugLine(debug, pc);
  place.line = lineNumber(entry, text, &place.fileName);
  place.text = sourceLine(entry, text);
  actionFromFileName(place.fileName, action);
  return place;
}

const char* nameOr(const std::string& fileName, const char* name) {
  return !fileName.empty() ? fileName.c_str() : name ? name : "<null>";
}

// The call-stack text of the running bytecode (empty at depth 0).
std::string callStack(const VMExecContext* vm, const CodePlace& here, int32_t* action) {
  if (!vm || vm->depth <= 0) return "";
  // The innermost frame entered by a script run by index shows no caller, as a nested execution of its own.
  if (vm->frame >= vm->stackBase && vm->frame + sizeof(VMCallFrame) <= vm->stackBase + vm->stackSize &&
      reinterpret_cast<const VMCallFrame*>(vm->frame)->enteredByIndex)
    return "";
  std::string out = std::string(92, '-') + "\n";
  out += format("stack frame is\n%s (line %d)\n", nameOr(here.fileName, vm->name), here.line);
  const uint8_t* end = vm->stackBase + vm->stackSize;
  const uint8_t* at = vm->frame;
  for (int32_t i = 0; i < vm->depth; ++i) {
    // Frames lie inside the stack region; anything else ends the walk.
    if (at < vm->stackBase || at > end || static_cast<size_t>(end - at) < sizeof(VMCallFrame)) break;
    VMCallFrame frame;
    std::memcpy(&frame, at, sizeof frame);
    if (!frame.bytecode) break;
    if (frame.enteredByIndex) break;  // the callee of a script run by index: its caller is not shown
    if (frame.debugInfo) {
      CodePlace caller = placeOf(frame.debugInfo, frame.pc, frame.text, action);
      out += format("called from - %s (line %d) - %s\n", nameOr(caller.fileName, frame.name), caller.line,
                    caller.text.c_str());
    } else {
      out += format("%s\n", frame.name ? frame.name : "<null>");
    }
    at = end - frame.frameOffset;
  }
  return out;
}

std::string headline(const char* message, bool fatal, int32_t action) {
  const SEventContext& event = Event_Context();
  const SCodeHooks& names = Code_Hooks();
  const char* prefix = fatal ? "FATAL " : "";
  std::string out;
  if (event.type == EVENT_TYPE_SHADER) {
    out = gShader.fragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                           : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
    out += format("%s\n\n\n%s\n", gShader.name.c_str(), message);
  } else if (event.type == EVENT_TYPE_TIMELINE) {
    out = format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action, event.number,
                 names.timeLineName(event.objectIndex), message);
  } else {
    out = format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                 names.eventNameLong(event.type, event.number), names.objectName(event.objectIndex), message);
  }
  if (out.size() > kHeadlineSize - 1) out.resize(kHeadlineSize - 1);
  return out;
}

void dumpVariables(const char* title, const CVariableList* list) {
  if (!list || list->count == 0) return;
  LogConsole->Output("%s\n", std::string(92, '-').c_str());
  LogConsole->Output("%s", title);
  list->DebugPrint(LogConsole);
}

}  // namespace

void Error_SetShaderContext(const char* shaderName, bool fragmentStage) {
  gShader.name = shaderName ? shaderName : "";
  gShader.fragment = fragmentStage;
}

void Error_ShowRuntime(const char* message, bool fatal) {
  if (!message) message = "";
  int32_t action = Event_Context().actionNumber + 1;
  const VMExecContext* vm = VM_CurrentContext();
  CodePlace here = vm ? placeOf(vm->debugInfo, vm->pc, vm->text, &action) : CodePlace{};
  std::string stack = callStack(vm, here, &action);

  std::string report = std::string(92, '#') + "\n" + headline(message, fatal, action) + "\n";
  if (vm && here.hasDebug) {
    report += format(" at %s (line %d) - %s\n", nameOr(here.fileName, vm->name), here.line, here.text.c_str());
  } else if (vm) {
    report += format("at %s\n", vm->name ? vm->name : "<null>");
  }
  report += std::string(92, '#') + "\n" + stack;
  Error_Show(report.c_str(), fatal);

  if (vm) dumpVariables("Local Variables : \n", vm->locals);
  if (vm && vm->self) dumpVariables("Self Variables : \n", Variable_Hooks().variableList(vm->self));
  // The globals exist once the game is prepared (their flag table is made with them); asking for the
  // list before that would create it.
  if (Variable_GlobalVarFlagCount() > 0) dumpVariables("Global Variables : \n", Variable_Globals());
}

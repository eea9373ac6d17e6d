/*
 * Keeps the first error of a compile or run as a finished text together with a flag. Error_Compile
 * turns a byte position into a line and column through Error_FormatCompile and stores the result,
 * and while the flag is up further errors are dropped, so it must be cleared before a new one can
 * be recorded. Error_FreeState clears this state and then the shown-error state.
 */
#include "engine/code/Code_ErrorEntry.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {
char* gLastErrorText = nullptr;
bool gErrorFlag = false;

// A new tracked text formatted from fmt; sized to fit.
template <typename... Args>
char* formatText(const char* fmt, Args... args) {
  // The first pass only measures; the length leaves out the terminator, hence the + 1 below. A
  // negative length means formatting failed and gives an empty text, still a block the caller
  // frees.
  int length = std::snprintf(nullptr, 0, fmt, args...);
  if (length < 0) return String_Duplicate("");
  auto* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(length) + 1));
  std::snprintf(out, static_cast<size_t>(length) + 1, fmt, args...);
  return out;
}
}  // namespace

char* Error_FormatCompile(const CCode* code, int position, const char* message) {
  if (!message) message = "";
  if (!code) return String_Duplicate(message);
  const char* source = code->source ? code->source : "";
  int length = static_cast<int>(std::strlen(source));
  if (position < 0) position = 0;
  // Clamped to the source, so a position past the end reports the place just after the last byte.
  if (position > length) position = length;
  int line = 1;
  int column = 0;
  int lineStart = 0;
  for (int i = 0; i < position; ++i) {
    if (source[i] == '\n') {
      ++line;
      column = 0;
      lineStart = i + 1;
    } else if (source[i] != '\r') {
      ++column;
    }
  }
  if (code->kind != CODE_KIND_PROGRAM) {
    return formatText("Error in expression: %s\n position %d: %s", source, column + 1, message);
  }
  const char* lineEnd = std::strchr(source + lineStart, '\n');
  // The last line may have no LF and then runs to the end of the source: 8 - 5 = 3 bytes in the
  // example above.
  int lineLength = lineEnd ? static_cast<int>(lineEnd - source) - lineStart : length - lineStart;
  return formatText("Error in code at line %d:\n   %.*s\n\nat position %d: %s", line, lineLength, source + lineStart,
                    column + 1, message);
}

void Error_Compile(CCode* code, int position, const char* message) {
  if (Core_Hooks().prepareForDialog) Core_Hooks().prepareForDialog();
  // Later errors often follow from the first, so the stored text is left alone while the flag is
  // set.
  if (gErrorFlag) return;
  gErrorFlag = true;
  MEM_FREE(gLastErrorText);
  gLastErrorText = Error_FormatCompile(code, position, message);
}

const char* Error_LastText() { return gLastErrorText; }

void Error_SetLastText(const char* text) {
  MEM_FREE(gLastErrorText);
  gLastErrorText = text ? String_Duplicate(text) : nullptr;
}

bool Error_Flag() { return gErrorFlag; }
void Error_SetFlag() { gErrorFlag = true; }
void Error_ClearFlag() { gErrorFlag = false; }
bool* Error_FlagWord() { return &gErrorFlag; }

void Error_FreeState() {
  MEM_FREE(gLastErrorText);
  gLastErrorText = nullptr;
  gErrorFlag = false;
  Error_FreeShown();
}

// Error recording until the error reports exist: the first message of a compile or run is kept.
#include "Files/Code/Code_ErrorEntry.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

namespace {
char* gLastErrorText = nullptr;
bool gErrorFlag = false;
}  // namespace

// Gives a new copy that the caller frees, as Error_Compile does; a null message becomes empty
// text.
char* Error_FormatCompile(const CCode*, int, const char* message) { return String_Duplicate(message ? message : ""); }

void Error_Compile(CCode* code, int position, const char* message) {
  // Later messages are dropped until Error_ClearFlag runs, so a follow-up error cannot replace the
  // cause.
  if (gErrorFlag) return;
  char* text = Error_FormatCompile(code, position, message);
  Error_SetLastText(text);
  MEM_FREE(text);
  gErrorFlag = true;
}

const char* Error_LastText() { return gLastErrorText; }

void Error_SetLastText(const char* text) {
  // The old text is freed before the new one is copied, so text must not be the pointer from
  // Error_LastText.
  MEM_FREE(gLastErrorText);
  gLastErrorText = String_Duplicate(text);
}

bool Error_Flag() { return gErrorFlag; }
void Error_SetFlag() { gErrorFlag = true; }
// Clears the flag alone; the last text stays readable until it is replaced or Error_FreeState
// runs.
void Error_ClearFlag() { gErrorFlag = false; }

void Error_FreeState() {
  MEM_FREE(gLastErrorText);
  gLastErrorText = nullptr;
  gErrorFlag = false;
}

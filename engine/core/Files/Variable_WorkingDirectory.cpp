/*
 * Works out the game file's folder once from the run settings and keeps it as one tracked block in
 * a file-level pointer. Setting comes first, readers then borrow the pointer, and freeing makes
 * that borrowed pointer invalid and allows a new setting.
 */
#include "engine/core/Files/Variable_WorkingDirectory.h"

#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The game file's folder; null until Variable_SetWorkingDirectory runs.
char* gWorkingDirectory = nullptr;

constexpr const char* kHashLine = "#########################################################################\n";
static_assert(std::char_traits<char>::length(kHashLine) == 74, "73 '#' and a line end");

}  // namespace

void Variable_SetWorkingDirectory() {
  if (gWorkingDirectory) return;
  const char* path = Runner_Settings().gameFileName;
  const char* separator = path ? std::strrchr(path, '/') : nullptr;
  if (path && !separator) separator = std::strrchr(path, '\\');
  if (!separator || separator == path) {
    // The empty text is not null, so the folder counts as set and later calls do not try again.
    gWorkingDirectory = String_Duplicate("");
    return;
  }
  // The length includes the separator: for "/games/a/data" the last one is at index 8, so 9 bytes
  // are copied and the result is "/games/a/".
  size_t length = static_cast<size_t>(separator - path) + 1;
  gWorkingDirectory = static_cast<char*>(MEM_ALLOC(length + 1));
  std::memcpy(gWorkingDirectory, path, length);
  gWorkingDirectory[length] = '\0';
  DebugConsole->Output("%s", kHashLine);
  DebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", gWorkingDirectory);
  DebugConsole->Output("%s", kHashLine);
}

const char* Variable_CurrentWorkingDirectory() { return gWorkingDirectory; }

void Variable_FreeWorkingDirectory() {
  if (gWorkingDirectory) MEM_FREE(gWorkingDirectory);
  gWorkingDirectory = nullptr;
}

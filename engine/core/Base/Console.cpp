/*
 * Sends each formatted line to standard output, to the consoleLine hook and, if the settings ask
 * for it, to a file. The two static consoles share this path and differ only in which settings
 * they read, afresh for each line.
 */
#include "engine/core/Base/Console.h"

#include <cstdio>

#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {
TConsole gDebugConsole(false);
TConsole gLogConsole(true);
}  // namespace

tagIConsole* DebugConsole = &gDebugConsole;
tagIConsole* LogConsole = &gLogConsole;

void TConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OutputV(format, args);
  va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
  if (!format) return;
  // Formatting uses up args, so the second pass needs its own copy, taken beforehand.
  va_list again;
  va_copy(again, args);
  std::vfprintf(stdout, format, args);
  char line[kConsoleLineSize];
  std::vsnprintf(line, sizeof line, format, again);
  va_end(again);
  if (Core_Hooks().consoleLine) Core_Hooks().consoleLine(line);
  const RunSettings& s = Runner_Settings();
  bool toFile = m_logConsole ? s.logConsoleToFile : s.debugConsoleToFile;
  const char* name = m_logConsole ? s.logConsoleFileName : s.debugConsoleFileName;
  if (toFile && name) {
    // Opening and closing per line hands each line to the system at once and leaves
    // Console_Shutdown nothing to close.
    if (FILE* f = std::fopen(name, "a+")) {
      std::fputs(line, f);
      std::fclose(f);
    }
  }
  std::fflush(stdout);
}

void Console_Shutdown() {}

void LogTotalMemory() {
  long long total = MemoryManager::TotalBytes();
  DebugConsole->Output("Total memory used = %lld(0x%08llx) bytes\n", total, static_cast<unsigned long long>(total));
}

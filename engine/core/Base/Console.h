// The two log consoles: DebugConsole (the runner's progress log, also to the -debugoutput file) and
// LogConsole (text for the game's developer, also to the -output file).
#pragma once
#include <cstdarg>

struct tagIConsole {
  virtual ~tagIConsole() = default;
  virtual bool Init() = 0;
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole final : public tagIConsole {
 public:
  // logConsole: true for the developer's output console, false for the runner console.
  explicit TConsole(bool logConsole) : m_logConsole(logConsole) {}
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* format, va_list args);

 private:
  bool m_logConsole;
};

extern tagIConsole* DebugConsole;
extern tagIConsole* LogConsole;

// The length of a console line for the files, the debug window and the debugger (including the NUL).
inline constexpr int kConsoleLineSize = 4096;

void Console_Shutdown();

// Writes "Total memory used = ..." (the memory manager's running total) to the runner console.
void LogTotalMemory();

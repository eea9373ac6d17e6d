// Consoles that keep what is written to them, for tests that read what the runner printed.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"

// Keeps everything written to it in one text.
class CaptureConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

// Records the lines written to LogConsole while it lives.
class CapturedLog final : public tagIConsole {
 public:
  CapturedLog() : m_saved(LogConsole) { LogConsole = this; }
  ~CapturedLog() override { LogConsole = m_saved; }
  bool Init() override { return true; }
  void Output(const char* format, ...) override {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    lines.push_back(line);
  }
  std::vector<std::string> lines;

 private:
  tagIConsole* m_saved;
};

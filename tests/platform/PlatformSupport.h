// Shared helpers of the platform tests: calling a built-in function directly and capturing the runner
// console.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

namespace platformtest {

inline SValue Real(double x) {
  SValue v{};
  Value_SetReal(&v, x);
  return v;
}
inline SValue Text(const char* s) {
  SValue v{};
  Value_SetString(&v, s);
  return v;
}

// Calls a built-in with the arguments (taken over and released); the result is released with the call.
class Call {
 public:
  Call(BuiltInFunction fn, std::vector<SValue> args) {
    fn(m_result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    for (SValue& a : args) Value_Free(&a);
  }
  ~Call() { Value_Free(&m_result); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  const SValue& value() const { return m_result; }
  double real() const {
    EXPECT_EQ(Value_Kind(&m_result), static_cast<uint32_t>(KIND_REAL));
    return m_result.value.real;
  }
  std::string text() const {
    if (Value_Kind(&m_result) != KIND_STRING) return "<not a string>";
    return m_result.value.text ? m_result.value.text : "<no text>";
  }

 private:
  SValue m_result{};
};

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

// Puts a capturing console in place of the runner console for the fixture's life.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }
  void TearDown() override {
    DebugConsole = oldConsole;
    Code_Function_Clear();
  }
  CaptureConsole console;

 private:
  tagIConsole* oldConsole = nullptr;
};

}  // namespace platformtest

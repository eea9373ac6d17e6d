// Shared fixture of the math and string built-in tests: the family registered in a fresh built-in table,
// values made for arguments, a call by name through the table, and the last reported run-time error.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/Base/Value.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorEntry.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Math.h"
#include "Files/Run/Run_Main.h"

namespace mathtest {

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
inline SValue NoText() {
  SValue v{};
  Value_SetStringOwned(&v, nullptr);
  return v;
}
inline SValue Undefined() {
  SValue v{};
  Value_SetUndefined(&v);
  return v;
}
inline SValue Int64(int64_t n) {
  SValue v{};
  Value_SetInt64(&v, n);
  return v;
}

// The single-precision value of x, widened.
inline double F(double x) { return static_cast<double>(static_cast<float>(x)); }

// One call of a built-in by name: the arguments are taken over and released after the call; the result
// is released when the call goes.
class Call {
 public:
  Call(const char* name, std::initializer_list<SValue> args) : Call(name, std::vector<SValue>(args)) {}
  Call(const char* name, std::vector<SValue> args) {
    const SBuiltInFunction* entry = nullptr;
    for (int32_t i = 0; i < Code_Function_Count(); ++i)
      if (std::strcmp(Code_Function_Get(i)->name, name) == 0) entry = Code_Function_Get(i);
    if (!entry) {
      ADD_FAILURE() << "no built-in named " << name;
    } else {
      entry->fn(m_result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    }
    for (SValue& a : args) Value_Free(&a);
  }
  ~Call() { Value_Free(&m_result); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const SValue& value() const { return m_result; }
  uint32_t kind() const { return m_result.kind; }
  // The real result; fails the test when the result is not a real.
  double real() const {
    EXPECT_EQ(m_result.kind, static_cast<uint32_t>(KIND_REAL));
    return m_result.value.real;
  }
  bool isText() const { return m_result.kind == KIND_STRING && m_result.value.text; }
  // The string without text.
  bool isEmptyResult() const { return m_result.kind == KIND_STRING && !m_result.value.text; }
  // The text of a string result; fails the test when the result is not a string with text.
  std::string text() const {
    EXPECT_TRUE(isText()) << "kind " << m_result.kind;
    return isText() ? std::string(m_result.value.text) : std::string("<no text>");
  }

 private:
  SValue m_result{};
};

inline bool ignoreErrorDialog(const char*, bool) { return false; }

class MathFamilyTest : public testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Clear();
    InitMathFunctions();
    Error_FreeState();
    Error_SetDialogHandler(ignoreErrorDialog);
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    // The error reports go to the log console; they are shown only when the test failed, with the
    // failure messages that were captured with them.
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(log.c_str(), stderr);
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    Error_FreeState();
    Run_SetRoomChange(kRoomChangeNone);
    Runner_Settings().exitCode = 0;
    MathEpsilon = 1e-16;
  }

  // The message of the last reported run-time error ("" when none), clearing the error state so that the
  // next report shows too.
  static std::string TakeError() {
    std::string shown = Error_LastShown() ? Error_LastShown() : "";
    Error_FreeState();
    Run_SetRoomChange(kRoomChangeNone);
    Runner_Settings().exitCode = 0;
    return shown;
  }
  // True when the last report carried message and was (not) fatal; clears the error state.
  static testing::AssertionResult Reported(const char* message, bool fatal) {
    bool wasFatal = Error_FatalShown();
    std::string shown = TakeError();
    if (shown.find(message) == std::string::npos)
      return testing::AssertionFailure() << "no report of \"" << message << "\" in \"" << shown << "\"";
    if (wasFatal != fatal) return testing::AssertionFailure() << (fatal ? "not fatal: " : "fatal: ") << shown;
    return testing::AssertionSuccess();
  }
  static bool NothingReported() { return TakeError().empty(); }
};

}  // namespace mathtest

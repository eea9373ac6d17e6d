// Shared by the tests of the misc built-ins: values made for arguments, a call by name through the
// built-in table with a self and an other, and reading what the run-time error report last showed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/Base/Value.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorEntry.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Run/Run_Main.h"

namespace misctest {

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

// One call of a built-in by name: the arguments are taken over and released after the call, the result
// when the call goes.
class Call {
 public:
  Call(const char* name, std::initializer_list<SValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
      : Call(name, std::vector<SValue>(args), self, other) {}
  Call(const char* name, std::vector<SValue> args, CInstance* self = nullptr, CInstance* other = nullptr) {
    const SBuiltInFunction* entry = nullptr;
    for (int32_t i = 0; i < Code_Function_Count() && !entry; ++i)
      if (std::strcmp(Code_Function_Get(i)->name, name) == 0) entry = Code_Function_Get(i);
    if (!entry) {
      ADD_FAILURE() << "no built-in named " << name;
    } else {
      entry->fn(m_result, self, other, static_cast<int32_t>(args.size()), args.data());
    }
    for (SValue& a : args) Value_Free(&a);
  }
  ~Call() { Value_Free(&m_result); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const SValue& value() const { return m_result; }
  // The real result; fails the test when the result is not a real.
  double real() const {
    EXPECT_EQ(m_result.kind, static_cast<uint32_t>(KIND_REAL));
    return m_result.value.real;
  }
  // The text of a string result; fails the test when the result is not a string with text.
  std::string text() const {
    bool isText = m_result.kind == KIND_STRING && m_result.value.text;
    EXPECT_TRUE(isText) << "kind " << m_result.kind;
    return isText ? std::string(m_result.value.text) : std::string("<no text>");
  }

 private:
  SValue m_result{};
};

// The index of the built-in named so in the table, -1 when it is not registered.
inline int32_t IndexOf(const char* name) {
  for (int32_t i = 0; i < Code_Function_Count(); ++i)
    if (std::strcmp(Code_Function_Get(i)->name, name) == 0) return i;
  return -1;
}

inline bool ignoreErrorDialog(const char*, bool) { return false; }

// The error state cleared and dialogs answered before and after a test.
inline void ResetErrors() {
  Error_FreeState();
  Run_SetRoomChange(kRoomChangeNone);
  Runner_Settings().exitCode = 0;
}

// The message of the last reported run-time error ("" when none), clearing the error state so that the
// next report shows too.
inline std::string TakeError() {
  std::string shown = Error_LastShown() ? Error_LastShown() : "";
  bool fatal = Error_FatalShown();
  ResetErrors();
  return fatal ? "FATAL: " + shown : shown;
}

// True when the last report carried the message and was not fatal; clears the error state.
inline testing::AssertionResult Reported(const char* message) {
  std::string shown = TakeError();
  if (shown.rfind("FATAL: ", 0) == 0) return testing::AssertionFailure() << "fatal: " << shown;
  if (shown.find(message) == std::string::npos)
    return testing::AssertionFailure() << "no report of \"" << message << "\" in \"" << shown << "\"";
  return testing::AssertionSuccess();
}

}  // namespace misctest

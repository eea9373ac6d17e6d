// Calls of built-ins as the tests make them: values made for arguments, a built-in found by name in the
// function table, one call with a self and an other whose result is released with it, and the run-time
// error state read and cleared between calls.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/run/FrameLoop/Run_Main.h"

namespace builtintest {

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
// A string without text.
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

// Real arguments of the values, in order.
inline std::vector<SValue> RealArgs(const std::vector<double>& xs) {
  std::vector<SValue> out;
  for (double x : xs) out.push_back(Real(x));
  return out;
}

// The index of the first built-in named so in the table, -1 when it is not registered.
inline int32_t IndexOf(const char* name) {
  for (int32_t i = 0; i < Code_Function_Count(); ++i)
    if (std::strcmp(Code_Function_Get(i)->name, name) == 0) return i;
  return -1;
}
// The table entry of the built-in named so; fails the test and gives nullptr when there is none.
inline const SBuiltInFunction* Find(const char* name) {
  int32_t index = IndexOf(name);
  if (index < 0) {
    ADD_FAILURE() << "no built-in named " << name;
    return nullptr;
  }
  return Code_Function_Get(index);
}

// One call of a built-in, by name or by its function: the arguments are taken over and released after
// the call; the result is released when the call goes.
class Call {
 public:
  Call(const char* name, std::initializer_list<SValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
      : Call(name, std::vector<SValue>(args), self, other) {}
  Call(const char* name, std::vector<SValue> args, CInstance* self = nullptr, CInstance* other = nullptr) {
    const SBuiltInFunction* entry = Find(name);
    run(entry ? entry->fn : nullptr, args, self, other);
  }
  Call(BuiltInFunction fn, std::vector<SValue> args, CInstance* self = nullptr, CInstance* other = nullptr) {
    run(fn, args, self, other);
  }
  ~Call() { Value_Free(&m_result); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const SValue& value() const { return m_result; }
  uint32_t kind() const { return Value_Kind(&m_result); }
  // The real result; fails the test when the result is not a real.
  double real() const {
    EXPECT_EQ(kind(), static_cast<uint32_t>(KIND_REAL));
    return kind() == KIND_REAL ? m_result.value.real : -999999.0;
  }
  bool isText() const { return kind() == KIND_STRING && m_result.value.text; }
  // The string without text.
  bool isEmptyResult() const { return kind() == KIND_STRING && !m_result.value.text; }
  // The text of a string result; fails the test when the result is not a string with text.
  std::string text() const {
    EXPECT_TRUE(isText()) << "kind " << kind();
    return isText() ? std::string(m_result.value.text) : std::string("<no text>");
  }
  // The text of a string result without judging it: "<no text>" for a string without text,
  // "<not a string>" for any other kind.
  std::string textOrMark() const {
    if (kind() != KIND_STRING) return "<not a string>";
    return m_result.value.text ? m_result.value.text : "<no text>";
  }

 private:
  void run(BuiltInFunction fn, std::vector<SValue>& args, CInstance* self, CInstance* other) {
    if (fn) fn(m_result, self, other, static_cast<int32_t>(args.size()), args.data());
    for (SValue& a : args) Value_Free(&a);
  }

  SValue m_result{};
};

inline bool ignoreErrorDialog(const char*, bool) { return false; }

// Clears the error state and what a fatal report set (the room change and the exit code).
inline void ResetErrors() {
  Error_FreeState();
  Run_SetRoomChange(kRoomChangeNone);
  Runner_Settings().exitCode = 0;
}

// The message of the last reported run-time error ("" when none), clearing the error state so that the
// next report shows too.
inline std::string TakeError() {
  std::string shown = Error_LastShown() ? Error_LastShown() : "";
  ResetErrors();
  return shown;
}

}  // namespace builtintest

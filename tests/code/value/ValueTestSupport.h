// Helpers of the value tests: value makers and a fatal-error recorder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/CaptureConsole.h"

namespace valuetest {

inline std::vector<std::string>& fatalErrors() {
  static std::vector<std::string> errors;
  return errors;
}

inline void recordFatal(const char* message) { fatalErrors().push_back(message); }

inline SValue real(double x) {
  SValue v = {};
  Value_SetReal(&v, x);
  return v;
}

inline SValue str(const char* text) {
  SValue v = {};
  Value_SetString(&v, text);
  return v;
}

inline SValue i32(int32_t n) {
  SValue v = {};
  Value_SetInt32(&v, n);
  return v;
}

inline SValue i64(int64_t n) {
  SValue v = {};
  Value_SetInt64(&v, n);
  return v;
}

inline SValue ptr(uintptr_t p) {
  SValue v = {};
  Value_SetPtr(&v, reinterpret_cast<void*>(p));
  return v;
}

inline SValue undefinedValue() {
  SValue v = {};
  Value_SetUndefined(&v);
  return v;
}

inline SValue ofKind(uint32_t kind) {
  SValue v = {};
  v.kind = kind;
  return v;
}

// Builds v (released or unused) row by row from reals; v owns the record.
inline void buildArray(SValue* v, const std::vector<std::vector<double>>& rows) {
  Value_SetUndefined(v);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      SValue x = real(rows[r][c]);
      Value_WriteElement(v, &x, static_cast<int32_t>(r * VALUE_ARRAY_ROW_STRIDE + c));
    }
}

// An array value built from reals, returned by value: its record has no owner (the builder is gone).
inline SValue realArray(const std::vector<std::vector<double>>& rows) {
  SValue v;
  buildArray(&v, rows);
  if (v.value.array) v.value.array->owner = nullptr;
  return v;
}

inline std::string text(const SValue& v) {
  char* t = Value_ToText(&v);
  std::string out = t;
  MEM_FREE(t);
  return out;
}

// Records fatal errors instead of reporting them and restores the shared state afterwards.
class ValueTest : public testing::Test {
 protected:
  void SetUp() override {
    fatalErrors().clear();
    previousHook = VM_SetFatalErrorHook(recordFatal);
    MathEpsilon = 1e-16;
    ArrayIndexError = {false, 0, 0, 0, -1};
  }
  void TearDown() override {
    VM_SetFatalErrorHook(previousHook);
    MathEpsilon = 1e-16;
    VM_SetCurrentBuiltInName(nullptr);
  }
  VMFatalErrorHook previousHook = nullptr;
};

}  // namespace valuetest

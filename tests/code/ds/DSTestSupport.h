// Helpers of the data-structure tests: owned values, a fixture that empties the tables and restores the
// precision, and a console that records LogConsole's lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/CaptureConsole.h"

// A value released when it goes out of scope.
struct Val {
  SValue v = {};
  Val() = default;
  explicit Val(double x) { Value_SetReal(&v, x); }
  explicit Val(const char* s) { Value_SetString(&v, s); }
  Val(const Val&) = delete;
  Val& operator=(const Val&) = delete;
  ~Val() { Value_Free(&v); }
  SValue* p() { return &v; }
  const SValue* get() const { return &v; }
  // A real carrying ownership marks.
  static void Marked(Val& out, double index, uint32_t flags) {
    Value_SetReal(&out.v, index);
    out.v.kind |= flags;
  }
};

// The real of a slot, failing the test when it is no plain real.
inline double realOf(const SValue* v) {
  EXPECT_NE(v, nullptr);
  if (!v) return -12345;
  EXPECT_EQ(Value_Kind(v), KIND_REAL);
  return v->value.real;
}

inline std::string textOf(const SValue* v) {
  EXPECT_NE(v, nullptr);
  if (!v) return "<null>";
  EXPECT_EQ(Value_Kind(v), KIND_STRING);
  return v->value.text ? v->value.text : "<no text>";
}

// Takes a tracked text and frees it.
inline std::string takeText(char* text) {
  std::string s = text ? text : "<null>";
  MEM_FREE(text);
  return s;
}

class DSTest : public testing::Test {
 protected:
  void TearDown() override {
    DS_FreeAll();
    DS_SetPrecision(DS_DEFAULT_PRECISION);
  }
};


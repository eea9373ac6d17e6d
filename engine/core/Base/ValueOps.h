// Operators on script values for the compiled game code: the arithmetic helpers and the text builder
// (a wrong kind is a fatal run-time error).
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

// Compiled-code helpers. Each overwrites dst without releasing it (dst must be released or unused),
// leaves its operands unchanged and returns dst.
SValue* Value_Mul(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_MulInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_RealMul(SValue* dst, double x, const SValue* a);
SValue* Value_Sub(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_SubInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_SubReal(SValue* dst, const SValue* a, double x);
SValue* Value_RealSub(SValue* dst, double x, const SValue* a);
SValue* Value_Add(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_AddInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_AddReal(SValue* dst, const SValue* a, double x);
SValue* Value_IntAdd(SValue* dst, int32_t n, const SValue* a);
SValue* Value_RealAdd(SValue* dst, double x, const SValue* a);
SValue* Value_Div(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_DivReal(SValue* dst, const SValue* a, double x);

// The growable text of the compiled code's string expressions. Starts all zero; the owner frees text
// with Code_Free.
struct CStringBuilder {
  char* text;
  int32_t capacity;
  int32_t length;

  // Appends a C string (null appends nothing); returns the builder so that appends chain.
  CStringBuilder& Append(const char* text);
};
static_assert(offsetof(CStringBuilder, text) == 0);
static_assert(offsetof(CStringBuilder, capacity) == 8);
static_assert(offsetof(CStringBuilder, length) == 12);
static_assert(sizeof(CStringBuilder) == 16);

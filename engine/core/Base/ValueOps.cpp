#include "engine/core/Base/ValueOps.h"

#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Base/Value_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

bool isRealMasked(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }
bool isStringMasked(const SValue& v) { return Value_Kind(&v) == KIND_STRING; }

// A temporary holding the value operand: its own copy of a string or an array, else all 16 bytes.
SValue takeOperand(const SValue* a) {
  SValue t = {};
  uint32_t kind = Value_Kind(a);
  if (kind == KIND_STRING || kind == KIND_ARRAY)
    Value_Copy(&t, a);
  else
    t = *a;
  return t;
}

// A real temporary holding the number operand of the helpers whose number comes first.
SValue realTemp(double x) {
  SValue r = {};
  r.value.real = x;
  r.kind = KIND_REAL;
  return r;
}

// Overwrites dst with the result: a string or an array moves its reference in (extra left alone),
// anything else moves all sixteen bytes.
SValue* finish(SValue* dst, SValue* result) {
  dst->kind = KIND_UNDEFINED;
  dst->value.bits = 0;
  uint32_t kind = Value_Kind(result);
  if (kind == KIND_STRING || kind == KIND_ARRAY)
    ValueInternal::MoveInto(dst, result);
  else
    *dst = *result;
  return dst;
}

// The helpers whose number comes first: the result is the number unless the operand is a real. A string
// operand (any non-real one too when othersToo) is the fatal error.
SValue* numberFirst(SValue* dst, const SValue* a, double x, double (*op)(double, double), const char* error,
                    bool othersToo) {
  SValue t = takeOperand(a);
  SValue r = realTemp(x);
  if (isRealMasked(t))
    r.value.real = op(x, t.value.real);
  else if (othersToo || isStringMasked(t))
    Core_FatalError("%s", error);
  Value_Free(&t);
  return finish(dst, &r);
}

double mul(double x, double y) { return x * y; }
double add(double x, double y) { return x + y; }

// a × y, a / y: the value operand must be a real (masked test), else the fatal error and result a.
SValue* scale(SValue* dst, const SValue* a, double y, bool divide) {
  SValue t = takeOperand(a);
  if (isRealMasked(t))
    t.value.real = divide ? t.value.real / y : t.value.real * y;
  else
    Core_FatalError(divide ? "invalid type for /=" : "invalid type for *=");
  return finish(dst, &t);
}

// a − y when a is exactly a real; any other operand is the result, without an error.
SValue* subtract(SValue* dst, const SValue* a, double y, bool yIsReal) {
  SValue t = takeOperand(a);
  if (t.kind == KIND_REAL && yIsReal) t.value.real -= y;
  return finish(dst, &t);
}

// a + y when a is exactly a real; a string operand is the fatal error; any other is the result.
SValue* addNumber(SValue* dst, const SValue* a, double y) {
  SValue t = takeOperand(a);
  if (t.kind == KIND_REAL)
    t.value.real += y;
  else if (t.kind == KIND_STRING)
    Core_FatalError("unable to add a number to string");
  return finish(dst, &t);
}

}  // namespace

SValue* Value_Mul(SValue* dst, const SValue* a, const SValue* b) { return scale(dst, a, b->value.real, false); }

SValue* Value_MulInt(SValue* dst, const SValue* a, int32_t n) { return scale(dst, a, n, false); }

SValue* Value_RealMul(SValue* dst, double x, const SValue* a) {
  return numberFirst(dst, a, x, mul, "invalid type for *=", true);
}

SValue* Value_Div(SValue* dst, const SValue* a, const SValue* b) { return scale(dst, a, b->value.real, true); }

SValue* Value_DivReal(SValue* dst, const SValue* a, double x) { return scale(dst, a, x, true); }

SValue* Value_Sub(SValue* dst, const SValue* a, const SValue* b) {
  return subtract(dst, a, b->value.real, b->kind == KIND_REAL);
}

SValue* Value_SubInt(SValue* dst, const SValue* a, int32_t n) { return subtract(dst, a, n, true); }

SValue* Value_SubReal(SValue* dst, const SValue* a, double x) { return subtract(dst, a, x, true); }

SValue* Value_RealSub(SValue* dst, double x, const SValue* a) {
  SValue t = takeOperand(a);
  SValue r = realTemp(x);
  if (t.kind == KIND_REAL) r.value.real = x - t.value.real;
  Value_Free(&t);
  return finish(dst, &r);
}

SValue* Value_Add(SValue* dst, const SValue* a, const SValue* b) {
  if (a->kind == KIND_STRING && isStringMasked(*b)) {
    // The sum of two texts is built straight from the operands; no copy of a is needed.
    SValue t = {};
    Value_SetStringOwned(&t, String_Concat(a->value.text, b->value.text));
    return finish(dst, &t);
  }
  SValue t = takeOperand(a);
  if (t.kind == KIND_REAL) {
    if (isStringMasked(*b))
      Core_FatalError("unable to add a string to a number");
    else
      t.value.real += b->value.real;
  } else if (t.kind == KIND_STRING) {
    Core_FatalError("unable to add a number to string");
  }
  return finish(dst, &t);
}

SValue* Value_AddInt(SValue* dst, const SValue* a, int32_t n) { return addNumber(dst, a, n); }

SValue* Value_AddReal(SValue* dst, const SValue* a, double x) { return addNumber(dst, a, x); }

SValue* Value_IntAdd(SValue* dst, int32_t n, const SValue* a) {
  return numberFirst(dst, a, n, add, "unable to add a string to a number", false);
}

SValue* Value_RealAdd(SValue* dst, double x, const SValue* a) {
  return numberFirst(dst, a, x, add, "unable to add a string to a number", false);
}

CStringBuilder& CStringBuilder::Append(const char* more) {
  if (!more) return *this;
  int64_t n = static_cast<int64_t>(std::strlen(more));
  if (static_cast<int64_t>(capacity) - length < n + 2) {
    int64_t size = (capacity == 0 ? n + 1 : capacity) * 3 / 2;
    int64_t least = (length + n + 1) * 3 / 2;
    if (size < least) size = least;
    auto* grown = static_cast<char*>(Code_Alloc(static_cast<size_t>(size)));
    if (text) std::memcpy(grown, text, static_cast<size_t>(capacity));
    // The appended text may lie inside the old block: copy it before that block goes.
    std::memcpy(grown + length, more, static_cast<size_t>(n) + 1);
    Code_Free(text);
    text = grown;
    capacity = static_cast<int32_t>(size);
  } else {
    std::memmove(text + length, more, static_cast<size_t>(n) + 1);
  }
  length += static_cast<int32_t>(n);
  return *this;
}

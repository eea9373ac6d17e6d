// Value-kind tests, the array helpers and the random numbers of the math family.
#include <chrono>
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/builtins/Function/Function_Math_Internal.h"

namespace {

// A kind test compares the whole kind word, flags included.
void setKindTest(SValue& result, const SValue& arg, uint32_t kind) { Value_SetReal(&result, arg.kind == kind ? 1 : 0); }

// The record of an array argument; null for another kind or an array without a record.
SValueArray* arrayOf(const SValue& arg) { return Value_Kind(&arg) == KIND_ARRAY ? arg.value.array : nullptr; }

// An index argument truncated toward zero; false for a kind that holds no number.
bool readIndex(const SValue& arg, int32_t* index) {
  switch (Value_Kind(&arg)) {
    case KIND_REAL:
      *index = Convert_RealToInt32(arg.value.real);
      return true;
    case KIND_INT32:
    case KIND_INT64:
      *index = arg.value.i32;
      return true;
    default:
      return false;
  }
}

// The element index i * 32000 + j in 32-bit arithmetic, wrapping as the processor does.
int32_t elementIndex(int32_t i, int32_t j) {
  return static_cast<int32_t>(static_cast<uint32_t>(i) * static_cast<uint32_t>(VALUE_ARRAY_ROW_STRIDE) +
                              static_cast<uint32_t>(j));
}

// Reads element index of an array value into result; -1, which names the whole value elsewhere, is an
// index outside the array here.
void readElement(SValue& result, SValue* array, int32_t index) {
  if (index != VALUE_WHOLE) {
    Value_ReadElement(&result, array, index);
    return;
  }
  const SValueArray* record = array->value.array;
  ArrayIndexError = SArrayIndexError{true, 0, -1, record->rowCount,
                                     record->rowCount > 0 ? record->rows[0].length : -1};
  Value_SetReal(&result, 0);
}

enum class SetResult { None, Stored, Previous };

// Stores value at element index of the array's own record (no copy on write); the result is nothing, the
// stored value or the element as it was before.
void setElement(SValue& result, SValue* array, int32_t index, const SValue* value, SetResult form) {
  if (form == SetResult::Previous) readElement(result, array, index);
  ValueArray_SetElement(array, value, index);
  if (form == SetResult::Stored) Value_Copy(&result, value);
}

void arraySet(SValue& result, int32_t argc, SValue* args, SetResult form) {
  int32_t index;
  if (argc != 3 || !arrayOf(args[0]) || !readIndex(args[1], &index)) return;
  setElement(result, &args[0], index, &args[2], form);
}

void arraySet2D(SValue& result, int32_t argc, SValue* args, SetResult form) {
  int32_t i, j;
  if (argc != 4 || !arrayOf(args[0]) || !readIndex(args[1], &i) || !readIndex(args[2], &j)) return;
  setElement(result, &args[0], elementIndex(i, j), &args[3], form);
}

// The 64-bit sum of two integers, wrapping as the processor does.
int64_t wrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

BUILTIN(F_IsReal) { setKindTest(result, args[0], KIND_REAL); }
BUILTIN(F_IsString) { setKindTest(result, args[0], KIND_STRING); }
BUILTIN(F_IsArray) { setKindTest(result, args[0], KIND_ARRAY); }
BUILTIN(F_IsInt64) { setKindTest(result, args[0], KIND_INT64); }
BUILTIN(F_IsInt32) { setKindTest(result, args[0], KIND_INT32); }
BUILTIN(F_IsUndefined) { setKindTest(result, args[0], KIND_UNDEFINED); }
BUILTIN(F_IsPtr) { setKindTest(result, args[0], KIND_PTR); }
BUILTIN(F_IsVec3) { setKindTest(result, args[0], KIND_VEC); }
BUILTIN(F_IsVec4) { setKindTest(result, args[0], KIND_VEC); }
BUILTIN(F_IsMatrix) { setKindTest(result, args[0], KIND_MATRIX); }

BUILTIN(F_ArrayLength1d) {
  const SValueArray* record = argc >= 1 ? arrayOf(args[0]) : nullptr;
  if (record && record->rowCount > 0) Value_SetReal(&result, record->rows[0].length);
}

BUILTIN(F_ArrayHeight2d) {
  const SValueArray* record = argc == 1 ? arrayOf(args[0]) : nullptr;
  if (record) Value_SetReal(&result, record->rowCount);
}

BUILTIN(F_ArrayLength2d) {
  if (argc != 2 || Value_Kind(&args[1]) != KIND_REAL) return;
  const SValueArray* record = arrayOf(args[0]);
  int32_t row = Convert_RealToInt32(args[1].value.real);
  if (record && row >= 0 && row < record->rowCount) Value_SetReal(&result, record->rows[row].length);
}

BUILTIN(F_ArrayGet) {
  int32_t index;
  if (argc != 2 || !arrayOf(args[0]) || !readIndex(args[1], &index)) return;
  readElement(result, &args[0], index);
}

BUILTIN(F_ArrayGet2D) {
  int32_t i, j;
  if (argc != 3 || !arrayOf(args[0]) || !readIndex(args[1], &i) || !readIndex(args[2], &j)) return;
  readElement(result, &args[0], elementIndex(i, j));
}

BUILTIN(F_ArraySet) { arraySet(result, argc, args, SetResult::None); }
BUILTIN(F_ArraySetPre) { arraySet(result, argc, args, SetResult::Stored); }
BUILTIN(F_ArraySetPost) { arraySet(result, argc, args, SetResult::Previous); }
BUILTIN(F_ArraySet2D) { arraySet2D(result, argc, args, SetResult::None); }
BUILTIN(F_ArraySet2DPre) { arraySet2D(result, argc, args, SetResult::Stored); }
BUILTIN(F_ArraySet2DPost) { arraySet2D(result, argc, args, SetResult::Previous); }

int32_t Math_ChooseIndex(int32_t count) {
  auto drawn = static_cast<uint32_t>(Random_Int(count));
  auto k = static_cast<int64_t>(std::floor(static_cast<float>(drawn)));
  // Single-precision rounding can reach count itself once count passes 2^24.
  return k < count ? static_cast<int32_t>(k) : count - 1;
}

int64_t Math_RandomInt64(int64_t n) {
  if (n == 0) return 0;
  uint64_t low = Random_Next();
  uint64_t high = Random_Next() & 0x7FFFFFFFu;
  uint64_t r = (high << 32) | low;
  // |n| taken unsigned, so that the lowest 64-bit integer has a magnitude too.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  auto rest = static_cast<int64_t>(r % magnitude);
  return n < 0 ? -rest : rest;
}

// The draw scaled by x (multiplying the draw by 1.0 first changes no bit).
double F_Random_Direct(double x) { return Random_Real(x); }

void F_Choose_Direct(SValue* result, int32_t count, SValue** values) {
  if (count <= 0 || !values) return;
  Value_Copy(result, values[Math_ChooseIndex(count)]);
}

BUILTIN(F_Random) {
  // A real, as nearly every call passes: read in place.
  const SValue& arg = args[0];
  Value_SetReal(&result, F_Random_Direct(Value_Kind(&arg) == KIND_REAL ? arg.value.real : Math_ArgReal(arg)));
}

BUILTIN(F_RandomRange) {
  double a = Math_ArgReal(args[0]);
  double b = Math_ArgReal(args[1]);
  Value_SetReal(&result, Random_Real(1.0) * std::fabs(b - a) + (a < b ? a : b));
}

BUILTIN(F_Irandom) {
  double x = Math_ArgReal(args[0]);
  int64_t n = Convert_RealToInt64(x >= 0 ? x + 1 : x - 1);
  Value_SetReal(&result, static_cast<double>(Math_RandomInt64(n)));
}

BUILTIN(F_IrandomRange) {
  double a = Math_ArgReal(args[0]);
  double b = Math_ArgReal(args[1]);
  double lo = a < b ? a : b;
  double hi = a < b ? b : a;
  int64_t drawn = Math_RandomInt64(Convert_RealToInt64(hi - lo + 1));
  Value_SetReal(&result, static_cast<double>(wrappingAdd(Convert_RealToInt64(lo), drawn)));
}

BUILTIN(F_Choose) {
  if (argc <= 0) return;
  Value_Copy(&result, &args[Math_ChooseIndex(argc)]);
}

BUILTIN(F_RandomSetSeed) {
  Random_SetSeed(static_cast<uint32_t>(Convert_RealToInt64(Math_ArgReal(args[0]))));
}

BUILTIN(F_RandomGetSeed) { Value_SetReal(&result, static_cast<double>(Random_GetSeed())); }

BUILTIN(F_Randomize) {
  // The microsecond timer plus the clock's raw count at the timer's start, which is the raw count now.
  auto t = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  auto lo = static_cast<uint32_t>(t);
  auto hi = static_cast<uint32_t>(t >> 32);
  uint32_t seed = (hi + lo) ^ static_cast<uint32_t>((t >> 16) & 0xFFFFu) ^ (lo << 16);
  Random_SetSeed(seed);
  Value_SetReal(&result, static_cast<int32_t>(seed));
}

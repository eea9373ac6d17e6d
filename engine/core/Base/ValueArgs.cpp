/*
 * Reads numbers and text out of script values, handling a wrong kind in two ways. The plain
 * readers tell their caller through the result, while the argument getters raise a fatal error
 * naming the running built-in. The getters take the index as given, so the caller must ensure that
 * the argument exists.
 */
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Base/Value.h"

bool Value_Number(const SValue* v, double* out) {
  if (!v) return false;
  switch (Value_Kind(v)) {
    case KIND_REAL:
      *out = v->value.real;
      return true;
    case KIND_INT32:
      *out = v->value.i32;
      return true;
    case KIND_INT64:
      *out = static_cast<double>(v->value.i64);
      // Beyond 2^53 the double rounds: 9007199254740993 becomes 9007199254740992.
      return true;
    default:
      return false;
  }
}

const char* Value_TextOrNull(const SValue* v) {
  if (!v || Value_Kind(v) != KIND_STRING) return nullptr;
  return v->value.text ? v->value.text : "";
}

int32_t Value_ArgPtrOrInt(const SValue* args, int index) {
  const SValue& v = args[index];
  switch (Value_Kind(&v)) {
    case KIND_REAL:
      return Convert_RealToInt32(v.value.real);
    case KIND_INT64:
    case KIND_INT32:
    case KIND_PTR:
      // Only the payload's first four bytes are read, so on a little-endian machine the 64-bit
      // 4294967301 (2^32 + 5) gives 5.
      return v.value.i32;
    default:
      Core_FatalError("%s argument %d incorrect type expecting a Number or Pointer", Core_CurrentBuiltInName(),
                    index + 1);
      return -1;
  }
}

int32_t Value_ArgInt(const SValue* args, int index) {
  const SValue& v = args[index];
  switch (Value_Kind(&v)) {
    case KIND_REAL:
      return Convert_RealToInt32(v.value.real);
    case KIND_INT64:
    case KIND_INT32:
      return v.value.i32;
    default:
      // The message counts from 1: index 0 is reported as argument 1.
      Core_FatalError("%s argument %d incorrect type expecting a Number", Core_CurrentBuiltInName(), index + 1);
      return 0;
  }
}

const char* Value_ArgString(const SValue* args, int index) {
  const SValue& v = args[index];
  // A string without text gives null here, where Value_TextOrNull gives "".
  if (Value_Kind(&v) == KIND_STRING) return v.value.text;
  Core_FatalError("%s argument %d incorrect type expecting a String", Core_CurrentBuiltInName(), index + 1);
  return nullptr;
}

// What the files of the built-in variables share: the row lists each file registers, in the order the
// registration walks them, and the conversions every setter applies to the value it is given.
//
// Kinds: a real variable takes the number of a real, 32-bit or 64-bit integer value and refuses every
// other kind (the setter gives false and nothing changes); a string variable takes a string's text or
// the text form of a number and refuses every other kind. No setter ever reads one kind's payload as
// another's.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

class CInstance;

// One entry of the built-in variable table; a null setter makes the variable read-only.
struct SBuiltInRow {
  const char* name;
  BuiltInGetter getter;
  BuiltInSetter setter;
  int32_t floatOffset = -1;  // where the getter only reads a float of the instance: its byte offset
  // The setter as a plain store (see BuiltInStoreKind): a float store writes the float at floatOffset; a
  // position store writes it too, with the other coordinate at pairOffset and the box's dirty flag and mark.
  BuiltInStoreKind storeKind = BUILTIN_STORE_CALL;
  int32_t pairOffset = -1;
  int32_t boxDirtyOffset = -1;
  BuiltInBoxMark markBox = nullptr;
};

// Registers the rows in order.
void BuiltIn_RegisterRows(std::span<const SBuiltInRow> rows);

// Row lists, each in registration order. Instance variables: position to time line (Instance), the
// asynchronous maps (async_load, iap_data), physics, then the frame values (display_aa, delta_time,
// webgl_enabled). Global variables: arguments and game, room with layers and views, then input, score
// display, clock, events and errors.
std::span<const SBuiltInRow> BuiltIn_InstanceRows();
std::span<const SBuiltInRow> BuiltIn_AsyncRows();
std::span<const SBuiltInRow> BuiltIn_PhysicsRows();
std::span<const SBuiltInRow> BuiltIn_FrameRows();
std::span<const SBuiltInRow> BuiltIn_GameRows();
std::span<const SBuiltInRow> BuiltIn_RoomRows();
std::span<const SBuiltInRow> BuiltIn_InputRows();

// The number of a real, 32-bit or 64-bit integer value; false for any other kind and for null.
inline bool BuiltIn_Number(const SValue* value, double* out) {
  if (value && Value_Kind(value) == KIND_REAL) {  // the common case, without the call
    *out = value->value.real;
    return true;
  }
  return Value_Number(value, out);
}

// Single precision; magnitudes at or beyond FLT_MAX plus half its last place give an infinity, as the
// processor's conversion does.
inline float BuiltIn_ToSingle(double x) { return Variable_ToSingle(x); }

// rounded: the nearest integer, halves to even.
inline int32_t BuiltIn_Rounded(double x) { return Convert_RoundToInt32(x); }
// float-rounded: to single precision first, then rounded.
inline int32_t BuiltIn_FloatRounded(double x) { return Convert_RoundToInt32(BuiltIn_ToSingle(x)); }
// flag: true when the rounded value is 1 or more (0.6 and 7 give true; 0.5, 0 and -1 false).
inline bool BuiltIn_Flag(double x) { return Convert_RoundHalfEven(x) >= 1.0; }
// nonzero flag: true when the float-rounded value is not 0 (-1 and 0.6 give true; 0.4 false).
inline bool BuiltIn_NonzeroFlag(double x) { return BuiltIn_FloatRounded(x) != 0; }

// The text a string variable takes from a value: a string's text (null when it holds none), or the text
// form of a real or integer (kept until destruction); valid is false for any other kind.
class CBuiltInText {
 public:
  explicit CBuiltInText(const SValue* value);
  ~CBuiltInText();
  CBuiltInText(const CBuiltInText&) = delete;
  CBuiltInText& operator=(const CBuiltInText&) = delete;

  bool valid = false;
  const char* text = nullptr;

 private:
  char* m_owned = nullptr;
};

// Getter results.
inline bool BuiltIn_Real(SValue* out, double x) {
  Value_SetReal(out, x);
  return true;
}
// A string value holding a copy of the text; null gives a string without text.
inline bool BuiltIn_String(SValue* out, const char* text) {
  Value_SetString(out, text);
  return true;
}


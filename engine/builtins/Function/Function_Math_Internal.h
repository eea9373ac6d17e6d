// What the files of the math family share: the built-in implementations that its one table registers,
// argument readers and result setters, the error report, and the string helpers behind several built-ins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <locale.h>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Base/ShortMove.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Platform/MemoryManager.h"

// Value-kind tests and arrays.
BUILTIN(F_IsReal);
BUILTIN(F_IsString);
BUILTIN(F_IsArray);
BUILTIN(F_IsInt64);
BUILTIN(F_IsInt32);
BUILTIN(F_IsUndefined);
BUILTIN(F_IsPtr);
BUILTIN(F_IsVec3);
BUILTIN(F_IsVec4);
BUILTIN(F_IsMatrix);
BUILTIN(F_ArrayLength1d);
BUILTIN(F_ArrayHeight2d);
BUILTIN(F_ArrayLength2d);
BUILTIN(F_ArrayGet);
BUILTIN(F_ArrayGet2D);
BUILTIN(F_ArraySet);
BUILTIN(F_ArraySetPre);
BUILTIN(F_ArraySetPost);
BUILTIN(F_ArraySet2D);
BUILTIN(F_ArraySet2DPre);
BUILTIN(F_ArraySet2DPost);

// Random numbers.
BUILTIN(F_Random);
BUILTIN(F_RandomRange);
BUILTIN(F_Irandom);
BUILTIN(F_IrandomRange);
BUILTIN(F_Choose);
BUILTIN(F_RandomSetSeed);
BUILTIN(F_RandomGetSeed);
BUILTIN(F_Randomize);

// The real forms of the one-argument numeric built-ins: the result for a real argument, as the built-in
// itself gives it (a call by the interpreter on a real takes the form instead of the call).
double Math_AbsForm(double x);
double Math_RoundForm(double x);
double Math_FloorForm(double x);
double Math_CeilForm(double x);
double Math_FracForm(double x);
double Math_SignForm(double x);
double Math_SqrForm(double x);
double Math_SqrtForm(double x);
double Math_ExpForm(double x);
// The forms for real arguments of min, max, min3 and max3 (see Code_Function_SetRealsForm): the first of
// the smallest or largest; a call without arguments is left to the built-in.
bool Math_MinOfReals(double* out, int32_t argc, const SValue* args);
bool Math_MaxOfReals(double* out, int32_t argc, const SValue* args);
// The same for clamp, lerp, point_distance, point_direction, lengthdir_x, lengthdir_y and
// angle_difference, which give what their built-ins give for reals; a call of another argument count is
// left to the built-in.
bool Math_ClampOfReals(double* out, int32_t argc, const SValue* args);
bool Math_LerpOfReals(double* out, int32_t argc, const SValue* args);
bool Math_PointDistanceOfReals(double* out, int32_t argc, const SValue* args);
bool Math_PointDirectionOfReals(double* out, int32_t argc, const SValue* args);
bool Math_LengthdirXOfReals(double* out, int32_t argc, const SValue* args);
bool Math_LengthdirYOfReals(double* out, int32_t argc, const SValue* args);
bool Math_AngleDifferenceOfReals(double* out, int32_t argc, const SValue* args);
double Math_LnForm(double x);
double Math_Log2Form(double x);
double Math_Log10Form(double x);
double Math_SinForm(double x);
double Math_CosForm(double x);
double Math_TanForm(double x);
double Math_DsinForm(double x);
double Math_DcosForm(double x);
double Math_DtanForm(double x);
double Math_ArctanForm(double x);
double Math_DarctanForm(double x);
double Math_DegtoradForm(double x);
double Math_RadtodegForm(double x);

// Rounding, powers and logarithms.
BUILTIN(F_Abs);
BUILTIN(F_Round);
BUILTIN(F_Floor);
BUILTIN(F_Ceil);
BUILTIN(F_Frac);
BUILTIN(F_Sign);
BUILTIN(F_Sqr);
BUILTIN(F_Sqrt);
BUILTIN(F_Exp);
BUILTIN(F_Ln);
BUILTIN(F_Log2);
BUILTIN(F_Log10);
BUILTIN(F_Logn);
BUILTIN(F_Power);

// Trigonometry.
BUILTIN(F_Sin);
BUILTIN(F_Cos);
BUILTIN(F_Tan);
BUILTIN(F_Dsin);
BUILTIN(F_Dcos);
BUILTIN(F_Dtan);
BUILTIN(F_Arcsin);
BUILTIN(F_Arccos);
BUILTIN(F_Darcsin);
BUILTIN(F_Darccos);
BUILTIN(F_Arctan);
BUILTIN(F_Darctan);
BUILTIN(F_Arctan2);
BUILTIN(F_Darctan2);
BUILTIN(F_Degtorad);
BUILTIN(F_Radtodeg);

// Statistics, clamping and interpolation.
BUILTIN(F_Min);
BUILTIN(F_Max);
BUILTIN(F_Min3);
BUILTIN(F_Max3);
BUILTIN(F_Mean);
BUILTIN(F_Median);
BUILTIN(F_Clamp);
BUILTIN(F_Lerp);

// Geometry, the math epsilon and angle differences.
BUILTIN(F_PointDistance);
BUILTIN(F_PointDistance3d);
BUILTIN(F_DotProduct);
BUILTIN(F_DotProduct3d);
BUILTIN(F_DotProductNormalised);
BUILTIN(F_DotProduct3dNormalised);
BUILTIN(F_PointDirection);
BUILTIN(F_LengthdirX);
BUILTIN(F_LengthdirY);
BUILTIN(F_MathSetEpsilon);
BUILTIN(F_AngleDifference);

// Strings: conversion, characters and lengths.
BUILTIN(F_Real);
BUILTIN(F_String);
BUILTIN(F_StringFormat);
BUILTIN(F_Chr);
BUILTIN(F_AnsiChar);
BUILTIN(F_Ord);
BUILTIN(F_StringLength);
BUILTIN(F_StringByteLength);
BUILTIN(F_StringPos);
BUILTIN(F_StringCopy);
BUILTIN(F_StringCharAt);
BUILTIN(F_StringByteAt);
BUILTIN(F_StringSetByteAt);

// Strings: editing, case, repetition, filtering, replacing and counting.
BUILTIN(F_StringDelete);
BUILTIN(F_StringInsert);
BUILTIN(F_StringLower);
BUILTIN(F_StringUpper);
BUILTIN(F_StringRepeat);
BUILTIN(F_StringLetters);
BUILTIN(F_StringDigits);
BUILTIN(F_StringLettersdigits);
BUILTIN(F_StringReplace);
BUILTIN(F_StringReplaceAll);
BUILTIN(F_StringCount);

// A numeric argument as a real: a real its payload, a 32- or 64-bit integer its value, anything else 0.
double Math_ArgReal(const SValue& arg);
// A real argument rounded to the nearest integer, halves to even (out of range: the lowest integer).
int32_t Math_ArgRound(const SValue& arg);
// Math_ArgRound where the argument is mostly a whole real in range, its own rounding, answered here.
inline int32_t Math_ArgWhole(const SValue& arg) {
  if (Value_Kind(&arg) == KIND_REAL) {
    double x = arg.value.real;
#if defined(__SSE2__)
    // The truncation gives INT32_MIN for anything out of range or not a number, which then differs from
    // the real unless the real is INT32_MIN itself: no range test is needed.
    int32_t whole = _mm_cvttsd_si32(_mm_set_sd(x));
    if (static_cast<double>(whole) == x) return whole;
#else
    if (x > -2147483649.0 && x < 2147483648.0 && static_cast<double>(static_cast<int32_t>(x)) == x)
      return static_cast<int32_t>(x);
#endif
  }
  return Math_ArgRound(arg);
}
// The text of a string argument, "" for a string without text; null for any other kind.
inline const char* Math_ArgText(const SValue& arg) {
  if (Value_Kind(&arg) != KIND_STRING) return nullptr;
  return arg.value.text ? arg.value.text : "";
}
// How many of the first end bytes of text are one-byte characters read one after another: end, or fewer
// where the text ends first; -1 where a character of more bytes comes before end.
[[gnu::always_inline]] inline int64_t Math_OneBytePrefix(const char* text, int64_t end) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  int64_t k = 0;
  while (k < end && static_cast<uint8_t>(p[k] - 1) < 0x7F) ++k;
  return k == end || p[k] == 0 ? k : -1;
}
// Reports a run-time error formatted printf-style (any length) through the run-time error report.
void Math_Report(bool fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The argument index that choose draws for count > 0: Random_Int(count) read as unsigned, through single
// precision and floored, held below count.
int32_t Math_ChooseIndex(int32_t count);

// A new tracked text of n bytes copied from bytes, terminated.
char* Math_NewText(const char* bytes, size_t n);
// Sets the result to a string that owns text (null: the string without text).
inline void Math_SetText(SValue& result, char* text) { Value_SetStringOwned(&result, text); }

// What a string built-in knows of a text argument: its bytes, its characters, whether every character is
// one byte, and for a long text of longer characters (or of more one-byte characters than a record marks)
// the cursor that finds positions from the last one found (null otherwise).
struct TextCursor {
  const char* text = nullptr;  // the block start it reads, null for none
  uint32_t stamp = 0;          // the stamp its block's record holds while the cursor is true
  size_t bytes = 0;
  int64_t chars = 0;
  int64_t atChar = 0;  // the last position found
  size_t atByte = 0;   // and its byte offset
};
struct TextSpan {
  const char* text;
  size_t bytes;
  int64_t chars;
  bool oneByte;
  TextCursor* cursor;
};
// Measures text (not null). A long tracked text is measured once: its block's record, or a cursor the
// string built-ins keep for a few texts read in turn, gives the lengths on later calls.
TextSpan Math_Measure(const char* text);
// The address of character position index (0-based, not negative) of the text, or of its terminator when
// the text is shorter: without a walk for one-byte text, from the cursor's last position when it lies
// before, otherwise walked from the start (Math_WalkToChar).
const char* Math_WalkToChar(const TextSpan& span, int64_t index);
inline const char* Math_CharAddress(const TextSpan& span, int64_t index) {
  if (!span.oneByte) return Math_WalkToChar(span, index);
  return span.text + (index < static_cast<int64_t>(span.bytes) ? index : static_cast<int64_t>(span.bytes));
}
// A classification and what it maps each one-byte character to, made with it.
struct CaseLocale {
  locale_t locale = static_cast<locale_t>(nullptr);
  uint16_t upper[128] = {};
  uint16_t lower[128] = {};
  // The same maps as bytes where a character maps to a one-byte character, 0 where it does not.
  uint8_t upperByte[128] = {};
  uint8_t lowerByte[128] = {};
  // Whether the maps of one-byte characters are the plain ones: A to Z and a to z each the other's case,
  // every other one-byte character kept.
  bool plainOneByte = false;
};
// Where LC_ALL, LC_CTYPE and LANG stood in the environment's table when they were last read: the table,
// its entry count and last entry, and each variable's entry (at -1 when unset), value, its byte length
// and where that value stands in the key made of them.
struct CaseVariables {
  char** table = nullptr;
  int32_t count = -1;
  char* last = nullptr;
  int32_t at[3] = {-1, -1, -1};
  char* entry[3] = {};
  const char* values[3] = {};
  size_t lengths[3] = {};
  size_t keyAt[3] = {};
};
inline constexpr int32_t kTextCursors = 4;
// A tracked block's size as the memory manager answered it, true while the count of forgotten blocks at
// its start (MemoryManager::ForgottenBlocksAt) stays at forgotten.
struct KnownBlock {
  const char* block = nullptr;
  uint32_t capacity = 0;
  uint64_t forgotten = 0;
};
// The string built-ins' own state: the user's case classification and the key it was made for, and the
// cursors over the long texts of longer characters read last, taken in turn.
struct StringState {
  CaseLocale cases;
  std::string casesKey;
  CaseVariables casesSeen;  // where the variables casesKey was made of stood
  TextCursor cursors[kTextCursors];
  uint32_t lastStamp = 0;
  int32_t nextCursor = 0;
  KnownBlock lastLong;  // the long tracked text measured last (its block may be gone since)
  KnownBlock lastStored;  // the block Math_StoreText wrote over last
  KnownBlock lastClosed;  // the block string_delete's text form closed up in place last
};
inline StringState& Math_StringState() {
  static StringState state;
  return state;
}
// The size of the tracked block at text (0 for none), from known while no block was forgotten since
// known was asked, which then holds text's.
inline uint32_t Math_KnownBlockSize(KnownBlock& known, const char* text) {
  uint64_t forgotten = MemoryManager::ForgottenBlocksAt(text);
  if (text == known.block && forgotten == known.forgotten) return known.capacity;
  uint32_t capacity = MemoryManager::BlockSize(text);
  if (capacity) known = KnownBlock{text, capacity, forgotten};
  return capacity;
}
// Whether text is the long text measured last (last, the string state's), its block as it was then.
inline bool Math_IsLastLong(const KnownBlock& last, const char* text) {
  return text == last.block && MemoryManager::ForgottenBlocksAt(text) == last.forgotten;
}
// Math_Measure of the long text measured last, its block as it was then (Math_IsLastLong).
TextSpan Math_MeasureLastLong(const char* text);
// The byte length of the long text measured last (Math_IsLastLong) when its block's record marks it as of
// one-byte characters (what Math_Measure would read from it, without the measure's call); false otherwise.
inline bool Math_LastLongOneByte(const KnownBlock& last, const char* text, size_t* bytes) {
  uint32_t word = *TextRecord_Word(text);
  size_t n = (word & ~TEXT_RECORD_FORM) - size_t{1};
  if ((word & TEXT_RECORD_FORM) != TEXT_RECORD_ONE_BYTE || n >= last.capacity || text[n] != '\0') return false;
  *bytes = n;
  return true;
}
// The same for any text: false where it is not the long text measured last as it was then.
inline bool Math_KnownOneByteLength(const char* text, size_t* bytes) {
  const KnownBlock& last = Math_StringState().lastLong;
  return Math_IsLastLong(last, text) && Math_LastLongOneByte(last, text, bytes);
}
// Records the lengths of a text just made in a fresh block (bytes long; oneByte: each character one byte).
void Math_RecordText(char* text, size_t bytes, bool oneByte);
// The same for a text of chars characters whose count is known (a tracked block start): a long text of
// longer characters gets a cursor, so that its next measure does not walk it.
void Math_RecordMeasured(char* text, size_t bytes, int64_t chars, bool oneByte);
// Math_StoreText out of line, for callers that keep their registers few (one byte stored without a call).
void Math_StoreTextApart(SValue* into, const char* bytes, size_t n, bool oneByte);
// Stores a copy of n bytes (which may lie in the value's own text) as the text of a value that holds no
// array: written over its own tracked block where they fit, otherwise into a new block, the old released.
// A few bytes (a word, a character) over its own block are stored without a call.
inline void Math_StoreText(SValue* into, const char* bytes, size_t n, bool oneByte) {
  char* old = Value_Kind(into) == KIND_STRING ? into->value.text : nullptr;
  if (!old || n > 16 || Math_KnownBlockSize(Math_StringState().lastStored, old) <= n)
    return Math_StoreTextApart(into, bytes, n, oneByte);
  ShortMove_Bytes(old, bytes, n);
  old[n] = '\0';
  // The record spoke of the old text.
  *TextRecord_Word(old) = 0;
  into->kind = KIND_STRING;
}
// string_char_at's text form where the text is the long one-byte text measured last and into holds the
// block Math_StoreText wrote over last, both as they were then, at a whole position inside the text:
// the character written over into's block; false, with nothing done, when any of that is not so.
bool Math_StoreCharAtKnown(SValue* into, const char* text, double position);
// The text forms of string_char_at, string_copy, string_delete, string_lower and string_upper (see
// Code_Function_SetTextForm).
bool F_StringCharAt_Text(SValue* into, int32_t argc, const SValue* args);
bool F_StringCopy_Text(SValue* into, int32_t argc, const SValue* args);
bool F_StringDelete_Text(SValue* into, int32_t argc, const SValue* args);
bool F_StringLower_Text(SValue* into, int32_t argc, const SValue* args);
bool F_StringUpper_Text(SValue* into, int32_t argc, const SValue* args);
// The forms of string_length, string_pos, string_byte_at and ord, which read arguments of any kind (see
// Code_Function_SetFormReadsAnyKind).
bool F_StringLength_Read(double* out, int32_t argc, const SValue* args);
bool F_StringPos_Read(double* out, int32_t argc, const SValue* args);
bool F_StringByteAt_Read(double* out, int32_t argc, const SValue* args);
bool F_Ord_Read(double* out, int32_t argc, const SValue* args);

// The address of character position index (0-based) of text, or of its terminator when the text is shorter.
const char* String_SkipChars(const char* text, int64_t index);
// A new tracked copy of text keeping only the characters whose code point is below 128.
char* String_StripNonAscii(const char* text);
// Removes count characters from character position begin (0-based) of text, in place; nothing when begin
// lies outside the text or count is below 1.
void String_DeleteChars(char* text, int64_t begin, int64_t count);
// The 0-based character position of the first occurrence of sub in text; -1 when none or either is empty.
int32_t String_FindChar(const char* sub, const char* text);
// The address of the first occurrence of sub in text (its 0-based character position in *position when
// position is not null); null when none or either is empty.
const char* String_FindMatch(const char* sub, const char* text, int32_t* position);
// A new tracked text: text with the first (or every, left to right) occurrence of sub replaced by
// replacement; null when text is empty.
char* String_Replace(const char* text, const char* sub, const char* replacement, bool all);

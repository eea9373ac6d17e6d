// What the files of the math family share: the built-in implementations that its one table registers,
// argument readers and result setters, the error report, and the string helpers behind several built-ins.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

// Declares (and in the family's files defines) a built-in with the common signature.
#define MATH_BUILTIN(name)                                                                           \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self,                        \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

// Value-kind tests and arrays.
MATH_BUILTIN(F_IsReal);
MATH_BUILTIN(F_IsString);
MATH_BUILTIN(F_IsArray);
MATH_BUILTIN(F_IsInt64);
MATH_BUILTIN(F_IsInt32);
MATH_BUILTIN(F_IsUndefined);
MATH_BUILTIN(F_IsPtr);
MATH_BUILTIN(F_IsVec3);
MATH_BUILTIN(F_IsVec4);
MATH_BUILTIN(F_IsMatrix);
MATH_BUILTIN(F_ArrayLength1d);
MATH_BUILTIN(F_ArrayHeight2d);
MATH_BUILTIN(F_ArrayLength2d);
MATH_BUILTIN(F_ArrayGet);
MATH_BUILTIN(F_ArrayGet2D);
MATH_BUILTIN(F_ArraySet);
MATH_BUILTIN(F_ArraySetPre);
MATH_BUILTIN(F_ArraySetPost);
MATH_BUILTIN(F_ArraySet2D);
MATH_BUILTIN(F_ArraySet2DPre);
MATH_BUILTIN(F_ArraySet2DPost);

// Random numbers.
MATH_BUILTIN(F_Random);
MATH_BUILTIN(F_RandomRange);
MATH_BUILTIN(F_Irandom);
MATH_BUILTIN(F_IrandomRange);
MATH_BUILTIN(F_Choose);
MATH_BUILTIN(F_RandomSetSeed);
MATH_BUILTIN(F_RandomGetSeed);
MATH_BUILTIN(F_Randomize);

// Rounding, powers and logarithms.
MATH_BUILTIN(F_Abs);
MATH_BUILTIN(F_Round);
MATH_BUILTIN(F_Floor);
MATH_BUILTIN(F_Ceil);
MATH_BUILTIN(F_Frac);
MATH_BUILTIN(F_Sign);
MATH_BUILTIN(F_Sqr);
MATH_BUILTIN(F_Sqrt);
MATH_BUILTIN(F_Exp);
MATH_BUILTIN(F_Ln);
MATH_BUILTIN(F_Log2);
MATH_BUILTIN(F_Log10);
MATH_BUILTIN(F_Logn);
MATH_BUILTIN(F_Power);

// Trigonometry.
MATH_BUILTIN(F_Sin);
MATH_BUILTIN(F_Cos);
MATH_BUILTIN(F_Tan);
MATH_BUILTIN(F_Dsin);
MATH_BUILTIN(F_Dcos);
MATH_BUILTIN(F_Dtan);
MATH_BUILTIN(F_Arcsin);
MATH_BUILTIN(F_Arccos);
MATH_BUILTIN(F_Darcsin);
MATH_BUILTIN(F_Darccos);
MATH_BUILTIN(F_Arctan);
MATH_BUILTIN(F_Darctan);
MATH_BUILTIN(F_Arctan2);
MATH_BUILTIN(F_Darctan2);
MATH_BUILTIN(F_Degtorad);
MATH_BUILTIN(F_Radtodeg);

// Statistics, clamping and interpolation.
MATH_BUILTIN(F_Min);
MATH_BUILTIN(F_Max);
MATH_BUILTIN(F_Min3);
MATH_BUILTIN(F_Max3);
MATH_BUILTIN(F_Mean);
MATH_BUILTIN(F_Median);
MATH_BUILTIN(F_Clamp);
MATH_BUILTIN(F_Lerp);

// Geometry, the math epsilon and angle differences.
MATH_BUILTIN(F_PointDistance);
MATH_BUILTIN(F_PointDistance3d);
MATH_BUILTIN(F_DotProduct);
MATH_BUILTIN(F_DotProduct3d);
MATH_BUILTIN(F_DotProductNormalised);
MATH_BUILTIN(F_DotProduct3dNormalised);
MATH_BUILTIN(F_PointDirection);
MATH_BUILTIN(F_LengthdirX);
MATH_BUILTIN(F_LengthdirY);
MATH_BUILTIN(F_MathSetEpsilon);
MATH_BUILTIN(F_AngleDifference);

// Strings: conversion, characters and lengths.
MATH_BUILTIN(F_Real);
MATH_BUILTIN(F_String);
MATH_BUILTIN(F_StringFormat);
MATH_BUILTIN(F_Chr);
MATH_BUILTIN(F_AnsiChar);
MATH_BUILTIN(F_Ord);
MATH_BUILTIN(F_StringLength);
MATH_BUILTIN(F_StringByteLength);
MATH_BUILTIN(F_StringPos);
MATH_BUILTIN(F_StringCopy);
MATH_BUILTIN(F_StringCharAt);
MATH_BUILTIN(F_StringByteAt);
MATH_BUILTIN(F_StringSetByteAt);

// Strings: editing, case, repetition, filtering, replacing and counting.
MATH_BUILTIN(F_StringDelete);
MATH_BUILTIN(F_StringInsert);
MATH_BUILTIN(F_StringLower);
MATH_BUILTIN(F_StringUpper);
MATH_BUILTIN(F_StringRepeat);
MATH_BUILTIN(F_StringLetters);
MATH_BUILTIN(F_StringDigits);
MATH_BUILTIN(F_StringLettersdigits);
MATH_BUILTIN(F_StringReplace);
MATH_BUILTIN(F_StringReplaceAll);
MATH_BUILTIN(F_StringCount);

// A numeric argument as a real: a real its payload, a 32- or 64-bit integer its value, anything else 0.
double Math_ArgReal(const SValue& arg);
// A real argument rounded to the nearest integer, halves to even (out of range: the lowest integer).
int32_t Math_ArgRound(const SValue& arg);
// The text of a string argument, "" for a string without text; null for any other kind.
const char* Math_ArgText(const SValue& arg);
// Reports a run-time error formatted printf-style (any length) through the run-time error report.
void Math_Report(bool fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The argument index that choose draws for count > 0: Random_Int(count) read as unsigned, through single
// precision and floored, held below count.
int32_t Math_ChooseIndex(int32_t count);

// A new tracked text of n bytes copied from bytes, terminated.
char* Math_NewText(const char* bytes, size_t n);
// Sets the result to a string that owns text (null: the string without text).
inline void Math_SetText(SValue& result, char* text) { Value_SetStringOwned(&result, text); }

// The address of character position index (0-based) of text, or of its terminator when the text is shorter.
const char* String_SkipChars(const char* text, int64_t index);
// A new tracked copy of text keeping only the characters whose code point is below 128.
char* String_StripNonAscii(const char* text);
// Removes count characters from character position begin (0-based) of text, in place; nothing when begin
// lies outside the text or count is below 1.
void String_DeleteChars(char* text, int64_t begin, int64_t count);
// The 0-based character position of the first occurrence of sub in text; -1 when none or either is empty.
int32_t String_FindChar(const char* sub, const char* text);
// A new tracked text: text with the first (or every, left to right) occurrence of sub replaced by
// replacement; null when text is empty.
char* String_Replace(const char* text, const char* sub, const char* replacement, bool all);

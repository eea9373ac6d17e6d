/*
 * Registers the math and string built-ins as one name-keyed table, then attaches faster call forms
 * and traits to some of its entries by name. The table gives each built-in its handler and
 * argument count, with -1 for those that take a varying number. Startup runs through
 * InitMathFunctions, while the remaining functions are small shared helpers that read arguments,
 * report errors and make new texts. The helpers keep no state of their own, and any text they
 * allocate comes from the memory manager.
 */
#include "engine/builtins/Function/Function_Math.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The family's table in registration order: the numeric built-ins, then the string built-ins.
constexpr SBuiltInEntry kMathTable[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"array_length_1d", F_ArrayLength1d, 1},
    {"array_height_2d", F_ArrayHeight2d, 1},
    {"array_length_2d", F_ArrayLength2d, 2},
    {"array_get", F_ArrayGet, 2},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_Irandom, 1},
    {"irandom_range", F_IrandomRange, 2},
    {"choose", F_Choose, -1},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"frac", F_Frac, 1},
    {"sign", F_Sign, 1},
    {"sqr", F_Sqr, 1},
    {"sqrt", F_Sqrt, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"logn", F_Logn, 2},
    {"power", F_Power, 2},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"dsin", F_Dsin, 1},
    {"dcos", F_Dcos, 1},
    {"dtan", F_Dtan, 1},
    {"arcsin", F_Arcsin, 1},
    {"arccos", F_Arccos, 1},
    {"darcsin", F_Darcsin, 1},
    {"darccos", F_Darccos, 1},
    {"arctan", F_Arctan, 1},
    {"darctan", F_Darctan, 1},
    {"arctan2", F_Arctan2, 2},
    {"darctan2", F_Darctan2, 2},
    {"degtorad", F_Degtorad, 1},
    {"radtodeg", F_Radtodeg, 1},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"min3", F_Min3, 3},
    {"max3", F_Max3, 3},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"point_distance", F_PointDistance, 4},
    {"point_distance_3d", F_PointDistance3d, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_3d", F_DotProduct3d, 6},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d_normalised", F_DotProduct3dNormalised, 6},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"angle_difference", F_AngleDifference, 2},
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersdigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
};
// Stops the build when a row is added or dropped without updating the count, which the header's
// description of InitMathFunctions also quotes.
static_assert(sizeof kMathTable / sizeof kMathTable[0] == 102);

}  // namespace

// The table is registered first because every later call refers to one of its entries by name. One
// built-in can collect several marks: string_copy is marked as reading only and as giving text,
// and also gets a text form. The names are plain strings, so the compiler does not catch a
// misspelt one; a renamed row must be renamed in each list below too.
void InitMathFunctions() {
  Code_Function_RegisterTable(kMathTable);
  // This form is the same plain entry that compiled game code calls directly, so both routes draw
  // their random numbers through one function.
  Code_Function_SetRealForm("random", F_Random_Direct);
  // Pairs for built-ins that take exactly one argument. A row of the table that is missing here,
  // such as arcsin, simply gets no such form from this function.
  const struct {
    const char* name;
    BuiltInRealForm form;
  } realForms[] = {
      {"abs", Math_AbsForm},           {"round", Math_RoundForm},
      {"floor", Math_FloorForm},       {"ceil", Math_CeilForm},
      {"frac", Math_FracForm},         {"sign", Math_SignForm},
      {"sqr", Math_SqrForm},           {"sqrt", Math_SqrtForm},
      {"exp", Math_ExpForm},           {"ln", Math_LnForm},
      {"log2", Math_Log2Form},         {"log10", Math_Log10Form},
      {"sin", Math_SinForm},           {"cos", Math_CosForm},
      {"tan", Math_TanForm},           {"dsin", Math_DsinForm},
      {"dcos", Math_DcosForm},         {"dtan", Math_DtanForm},
      {"arctan", Math_ArctanForm},     {"darctan", Math_DarctanForm},
      {"degtorad", Math_DegtoradForm}, {"radtodeg", Math_RadtodegForm},
  };
  for (const auto& entry : realForms) Code_Function_SetRealForm(entry.name, entry.form);
  // One form serves both names, although min takes a varying number of arguments and min3 exactly
  // three, so Math_MinOfReals must not assume a fixed count. The same holds for the max pair.
  for (const char* name : {"min", "min3"}) Code_Function_SetRealsForm(name, Math_MinOfReals);
  for (const char* name : {"max", "max3"}) Code_Function_SetRealsForm(name, Math_MaxOfReals);
  // From here the forms belong to built-ins with a fixed count of two to four arguments, as their
  // table rows give it: three for clamp, four for point_distance, two for lengthdir_x.
  Code_Function_SetRealsForm("clamp", Math_ClampOfReals);
  Code_Function_SetRealsForm("lerp", Math_LerpOfReals);
  Code_Function_SetRealsForm("point_distance", Math_PointDistanceOfReals);
  Code_Function_SetRealsForm("point_direction", Math_PointDirectionOfReals);
  Code_Function_SetRealsForm("lengthdir_x", Math_LengthdirXOfReals);
  Code_Function_SetRealsForm("lengthdir_y", Math_LengthdirYOfReals);
  Code_Function_SetRealsForm("angle_difference", Math_AngleDifferenceOfReals);
  // Measures of texts that give reals: their forms take the texts where they lie.
  Code_Function_SetRealsForm("string_length", F_StringLength_Read);
  Code_Function_SetRealsForm("string_pos", F_StringPos_Read);
  Code_Function_SetRealsForm("ord", F_Ord_Read);
  Code_Function_SetRealsForm("string_byte_at", F_StringByteAt_Read);
  // These are the four names given a _Read form just above. Those forms receive texts and not only
  // reals, so a further form of this sort needs its name in this list as well.
  for (const char* name : {"string_length", "string_pos", "ord", "string_byte_at"}) Code_Function_SetFormReadsAnyKind(name);
  // The conversions and string built-ins read their arguments and make new results.
  for (const char* name : {"real", "string", "string_format", "chr", "ansi_char", "ord", "string_length",
                           "string_byte_length", "string_pos", "string_copy", "string_char_at", "string_byte_at",
                           "string_set_byte_at", "string_delete", "string_insert", "string_lower", "string_upper",
                           "string_repeat", "string_letters", "string_digits", "string_lettersdigits",
                           "string_replace", "string_replace_all", "string_count"})
    Code_Function_SetReadsOnly(name);
  // The conversions and string built-ins that give texts.
  for (const char* name : {"string", "chr", "ansi_char", "string_format", "string_copy", "string_char_at",
                           "string_delete", "string_insert", "string_lower", "string_upper", "string_repeat",
                           "string_letters", "string_digits", "string_lettersdigits", "string_replace",
                           "string_replace_all"})
    Code_Function_SetGivesText(name);
  // The array measures read the array they are given and keep nothing of it.
  for (const char* name : {"array_length_1d", "array_height_2d", "array_length_2d"}) Code_Function_SetReadsOnly(name);
  // The two length measures are marked differently because array_length_1d takes only the array,
  // while array_length_2d takes the row as its second argument.
  Code_Function_SetMeasuresFirstRow("array_length_1d");
  Code_Function_SetMeasuresRow("array_length_2d");
  // The five names given a text form must also stand in the list of text-giving built-ins above,
  // as they all do now.
  Code_Function_SetTextForm("string_char_at", F_StringCharAt_Text);
  Code_Function_SetTextForm("string_copy", F_StringCopy_Text);
  Code_Function_SetTextForm("string_delete", F_StringDelete_Text);
  Code_Function_SetTextForm("string_lower", F_StringLower_Text);
  Code_Function_SetTextForm("string_upper", F_StringUpper_Text);
}

double Math_ArgReal(const SValue& arg) { return Value_RealOrZero(&arg); }

// Gives an argument as a 32-bit integer, by a short path for whole reals and by
// Convert_RoundToInt32 for the rest. A real of 3.0 returns 3 at once; 2.5 truncates to 2, differs
// from it, and goes on to the general rounding.
int32_t Math_ArgRound(const SValue& arg) {
  // A whole real in range, the common position or count, is its own rounding.
  if (Value_Kind(&arg) == KIND_REAL) {
    double x = arg.value.real;
    // The range test must come before the cast, since converting a double outside the 32-bit range
    // is undefined in C++. Both bounds are exclusive and lie one past the limits, so -2147483648
    // and 2147483647 still pass. NaN fails the comparisons and falls through.
    if (x > -2147483649.0 && x < 2147483648.0 && static_cast<double>(static_cast<int32_t>(x)) == x) return static_cast<int32_t>(x);
  }
  return Convert_RoundToInt32(Math_ArgReal(arg));
}

// Formats in two passes, one to measure and one to write, so a message of any length fits. For
// "%d" with 42 the first pass gives 2 and the block is 3 bytes, terminator included.
void Math_Report(bool fatal, const char* format, ...) {
  va_list list;
  va_start(list, format);
  // The measuring pass uses up the first argument list, so the writing pass needs its own copy,
  // taken before that.
  va_list again;
  va_copy(again, list);
  int n = std::vsnprintf(nullptr, 0, format, list);
  va_end(list);
  // An empty message gives 0 and a formatting error a negative number; both get a single byte.
  size_t size = n > 0 ? static_cast<size_t>(n) + 1 : 1;
  auto* text = static_cast<char*>(MEM_ALLOC(size));
  // When n is 0 or less nothing is written here, so the empty text relies on MEM_ALLOC handing out
  // cleared memory; MEM_ALLOC_NOCLEAR would not do.
  if (n > 0) std::vsnprintf(text, size, format, again);
  va_end(again);
  Error_ShowRuntime(text, fatal);
  MEM_FREE(text);
}

// Copies n bytes, not characters, into a new terminated text that the caller must release. The
// source needs no terminator, so a slice of a longer text will do, and with n of 0 it is not read
// at all.
char* Math_NewText(const char* bytes, size_t n) {
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(n + 1));
  // A character of ASCII text, the most common case, is stored without a call.
  if (n == 1) text[0] = bytes[0];
  else if (n) std::memcpy(text, bytes, n);
  // The block arrives uncleared and the copy covers only the n bytes, so the terminator has to be
  // written explicitly, also for an empty text.
  text[n] = '\0';
  return text;
}

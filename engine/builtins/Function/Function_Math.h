// The math built-in family: numbers (value-kind tests, array helpers, random numbers, rounding, powers and
// logarithms, trigonometry, statistics, geometry, the math epsilon) and strings (conversion, characters,
// search, copy, edit, case, repetition, filtering), registered as one table. Beside the table it offers the
// plain entries that the compiled game code calls directly.
#pragma once
#include <cstdint>

struct SValue;

// Registers the family's 102 built-ins in the built-in function table, numbers first, then strings.
void InitMathFunctions();

// |x| in double precision, keeping -0.0 (0 - x for negatives, x otherwise).
double Math_Abs(double x);
// |x| with the sign bit cleared, double precision.
double F_Abs_Direct(double x);
// The C fmod: the remainder with the sign of a.
double Math_Mod(double a, double b);
// Both operands truncated to 64-bit integers, their quotient truncated toward zero. A divisor that
// truncates to 0 gives 0, and the one overflowing quotient (the lowest integer by -1) wraps; neither traps.
double Math_Div(double a, double b);
// Random_Real(1) times x.
double F_Random_Direct(double x);
// Copies one of count values, chosen as `choose` chooses, into result (not released first); count <= 0
// leaves result alone.
void F_Choose_Direct(SValue* result, int32_t count, SValue** values);
// The direction from (x1, y1) to (x2, y2) in degrees, single precision, in [0, 360); y grows downwards.
float F_PointDirection_Direct(float x1, float y1, float x2, float y2);
// The x and y components of a vector of length and direction (degrees), single precision, snapped to a
// whole number when within 0.0001 of one.
float F_LengthdirX_Direct(float length, float direction);
float F_LengthdirY_Direct(float length, float direction);
// A 63-bit random integer in [0, n) for n > 0, in (n, 0] for n < 0; 0 for n = 0.
int64_t Math_RandomInt64(int64_t n);

// The first code point of a UTF-8 text; 0 for none or an empty one.
int32_t F_Ord_Direct(const char* text);
// A new tracked text holding the text form of a value (the form of `string`); the caller frees it.
char* Value_ToNewString(const SValue* value);

// Real to integer conversions with the results of the 32-bit x86 conversion instructions: a NaN or a
// result outside the target range gives the "integer indefinite" pattern (0x80000000 for 32 bits,
// 0x8000000000000000 for 64 bits), never undefined behaviour. Every module converts reals through these.
#pragma once
#include <cmath>
#include <cstdint>

// The truncating conversion (toward zero) to a signed 32-bit integer.
inline int32_t Convert_RealToInt32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  return INT32_MIN;
}

// The truncating conversion (toward zero) to a signed 64-bit integer.
inline int64_t Convert_RealToInt64(double x) {
  if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
  return INT64_MIN;
}

// The nearest integer as a real, halves to even (the rounding of reals used as indices and counts).
inline double Convert_RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  double rest = x - r;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return r;
}

// The rounding conversion (nearest, halves to even) to a signed 32-bit integer.
inline int32_t Convert_RoundToInt32(double x) {
  // A whole real in range, the common index or count, is its own rounding.
  if (x > -2147483649.0 && x < 2147483648.0 && static_cast<double>(static_cast<int32_t>(x)) == x)
    return static_cast<int32_t>(x);
  double r = Convert_RoundHalfEven(x);
  if (r >= -2147483648.0 && r < 2147483648.0) return static_cast<int32_t>(r);
  return INT32_MIN;
}

// The rounding conversion (nearest, halves to even) to a signed 64-bit integer.
inline int64_t Convert_RoundToInt64(double x) {
  double r = Convert_RoundHalfEven(x);
  if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) return static_cast<int64_t>(r);
  return INT64_MIN;
}

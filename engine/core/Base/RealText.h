// Texts of reals as C's fixed-point format gives them, computed exactly without the C library's
// general formatter. Defined here so that the writers of many reals (JSON, ini files) inline them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The digits of n written backwards ending at end; where they begin.
inline char* RealText_DigitsBefore(char* end, uint64_t n) {
  do {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  return end;
}

// "%f" of a finite real below 2^64 in magnitude, exactly as C's printf gives it in the "C" locale (the
// exact binary value rounded to six decimals, a tie to even, "-" for any negative value, -0 included);
// false, with text untouched, for larger ones and for infinities and NaNs. text receives the characters
// without a terminating NUL and holds at least 32 of them; length receives their count.
inline bool RealText_FixedSix(double d, char* text, size_t* length) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bool negative = bits >> 63;
  auto exponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (exponent) mantissa |= uint64_t{1} << 52;
  int32_t shift = exponent ? 1075 - exponent : 1074;  // |d| = mantissa / 2^shift
  uint64_t whole, fraction = 0;
  if (shift <= 0) {
    if (shift < -11) return false;
    whole = mantissa << -shift;
  } else if (shift < 64 && !(mantissa & ((uint64_t{1} << shift) - 1))) {
    whole = mantissa >> shift;  // a whole number
  } else {
    using U128 = unsigned __int128;
    U128 scaled = static_cast<U128>(mantissa) * 1000000u;  // below 2^73
    U128 q = shift < 128 ? scaled >> shift : 0;
    if (shift < 128) {
      U128 rest = scaled - (q << shift);
      U128 half = static_cast<U128>(1) << (shift - 1);
      if (rest > half || (rest == half && (q & 1))) ++q;
    }
    if (q >> 64) {
      whole = static_cast<uint64_t>(q / 1000000u);
      fraction = static_cast<uint64_t>(q % 1000000u);
    } else {
      whole = static_cast<uint64_t>(q) / 1000000u;
      fraction = static_cast<uint64_t>(q) % 1000000u;
    }
  }
  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* at = end;
  if (fraction) {
    for (int i = 0; i < 6; ++i, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
    *--at = '.';
  } else {
    at -= 7;
    std::memcpy(at, ".000000", 7);
  }
  at = RealText_DigitsBefore(at, whole);
  if (negative) *--at = '-';
  *length = static_cast<size_t>(end - at);
  std::memcpy(text, at, *length);
  return true;
}


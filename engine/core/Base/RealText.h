// Texts of reals as C's fixed-point format gives them, computed exactly without the C library's
// general formatter.
#pragma once
#include <cstddef>

// "%f" of a finite real below 2^64 in magnitude, exactly as C's printf gives it in the "C" locale (the
// exact binary value rounded to six decimals, a tie to even, "-" for any negative value, -0 included);
// false, with text untouched, for larger ones and for infinities and NaNs. text receives the characters
// without a terminating NUL and holds at least 32 of them; length receives their count.
bool RealText_FixedSix(double d, char* text, size_t* length);

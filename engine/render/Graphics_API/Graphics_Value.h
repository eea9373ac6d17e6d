// Script values that rendering built-ins give back: rows of reals (matrices, points, texture
// coordinates).
#pragma once
#include <cstdint>

struct SValue;

// Makes result (released first) a new one-row array of the count reals.
void Value_SetRealArray(SValue& result, int32_t count, const double* reals);

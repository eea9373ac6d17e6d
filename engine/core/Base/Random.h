// The script random number generator: WELL512a over 16 words of state.
#pragma once
#include <cstdint>

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next();
// A double in [0, x).
double Random_Real(double x);
// An integer in [0, |n|); n must not be 0.
int32_t Random_Int(int32_t n);

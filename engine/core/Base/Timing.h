// The microsecond clock and the precise sleep that paces frames.
#pragma once
#include <cstdint>

void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Microseconds();
// Sleeps whole milliseconds while 2 ms or more remain, then pumps messages until the time has passed.
void Timing_Sleep(int64_t microseconds);
void SleepMicroseconds(int64_t microseconds);

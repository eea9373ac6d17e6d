// Time-line lookup by name, used by name resolution before the time-line module fills it in.
#pragma once
#include <cstdint>

// The first existing time line whose name equals the text exactly; -1 when none.
int32_t TimeLine_Find(const char* name);

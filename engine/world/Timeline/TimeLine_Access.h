// What the runtime core reads of the time-line table: finding a time line by name.
#pragma once
#include <cstdint>

// The first existing time line whose name equals the text exactly (case-sensitive); -1 when none or the
// table is empty.
int32_t TimeLine_Find(const char* name);

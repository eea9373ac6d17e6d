// Background lookup by name, used by name resolution before the backgrounds module fills it in.
#pragma once
#include <cstdint>

// The first index whose background exists and whose name equals the text byte for byte; -1 when none.
int32_t Background_Find(const char* name);

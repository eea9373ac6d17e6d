// Font lookup by name, used by name resolution before the fonts module fills it in.
#pragma once
#include <cstdint>

// The first index whose slot holds a font named exactly like the text; -1 when none.
int32_t Font_Find(const char* name);

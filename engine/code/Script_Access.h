// Script lookup by name (name resolution and the built-in function table use it).
#pragma once
#include <cstdint>

// The first present script, in index order, whose name equals the text exactly; -1 when none.
int32_t Script_Find(const char* name);

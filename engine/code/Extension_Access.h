// The extension-function lookups that the built-in function table makes when it resolves names.
#pragma once
#include <cstdint>

// The id of the first function, packages and their files in order, named exactly like the text; -1 when
// none.
int32_t Extension_FindFunction(const char* name);
// The argument count of the function with that id in the first package that has it; -100 when none.
int32_t Extension_GetFunctionArgCount(int32_t id);

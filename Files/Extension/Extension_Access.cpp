/*
 * Finds no extension function: each name gives -1, each argument count -100.
 */
#include "Files/Extension/Extension_Access.h"

int32_t Extension_FindFunction(const char*) { return -1; }

int32_t Extension_GetFunctionArgCount(int32_t) { return -100; }

/*
 * Both calls report success without running any function.
 */
#include "Files/Extension/Extension_Calls.h"

bool Extension_CallInitFunctions() { return true; }
bool Extension_CallFinalFunctions() { return true; }

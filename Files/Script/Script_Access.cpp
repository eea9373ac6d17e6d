// Script lookup until the script table exists: no scripts.
#include "Files/Script/Script_Access.h"

int32_t Script_Find(const char*) { return -1; }

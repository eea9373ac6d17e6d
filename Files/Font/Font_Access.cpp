/*
 * Answers every font name lookup with -1, whatever name is passed.
 */
#include "Files/Font/Font_Access.h"

int32_t Font_Find(const char*) { return -1; }

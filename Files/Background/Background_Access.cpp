/*
 * Answers every background name lookup with -1, whatever name is passed.
 */
#include "Files/Background/Background_Access.h"

int32_t Background_Find(const char*) { return -1; }

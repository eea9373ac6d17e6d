/*
 * Resolves no name to a time line; the answer is -1.
 */
#include "Files/timeline/TimeLine_Access.h"

int32_t TimeLine_Find(const char*) { return -1; }

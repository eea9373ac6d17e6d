/*
 * Answers both sound lookups with -1, whatever the name.
 */
#include "Files/Sound/Sound_Access.h"

int32_t Sound_Find(const char*) { return -1; }

int32_t Audio_FindAssetByName(const char*) { return -1; }

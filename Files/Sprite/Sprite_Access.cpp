/*
 * Finds no sprite for any name, so the answer is -1.
 */
#include "Files/Sprite/Sprite_Access.h"

int32_t Sprite_Find(const char*) { return -1; }

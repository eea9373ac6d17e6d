// Sprite lookup by name, used by name resolution before the sprites module fills it in (no sprites yet).
#pragma once
#include <cstdint>

// The index of the sprite whose name equals the text byte for byte; -1 when none.
int32_t Sprite_Find(const char* name);

// What rooms ask of the background table: whether an index names a background and its size in pixels
// (a stretched room background is scaled to the room).
#pragma once
#include <cstdint>

#include "engine/assets/Background/Background_Class.h"

bool Background_Exists(int32_t index);
// The background under the index; null outside the table.
CBackground* Background_Get(int32_t index);

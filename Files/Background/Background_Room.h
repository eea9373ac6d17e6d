// What rooms ask of the background table: whether an index names a background and its size in pixels
// (a stretched room background is scaled to the room).
#pragma once
#include <cstdint>

class CBackground {
 public:
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }

  int32_t width = 0;
  int32_t height = 0;
};

bool Background_Exists(int32_t index);
// The background under the index; null outside the table.
CBackground* Background_Get(int32_t index);

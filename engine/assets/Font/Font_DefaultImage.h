// The built-in "debug" font's image and its glyph rectangles: codes 32 to 136 in cells of 7 x 13 pixels on
// a 256 x 128 image, 32 cells to a row 8 pixels apart, rows 16 pixels apart (so that quads widened by half
// a texel sample no neighbouring glyph).
#pragma once
#include <cstdint>

inline constexpr int32_t FONT_DEFAULT_FIRST = 32;
inline constexpr int32_t FONT_DEFAULT_LAST = 136;
inline constexpr int32_t FONT_DEFAULT_IMAGE_WIDTH = 256;
inline constexpr int32_t FONT_DEFAULT_IMAGE_HEIGHT = 128;

// x, y, width, height (4 bytes) for each code from FONT_DEFAULT_FIRST to FONT_DEFAULT_LAST.
const uint8_t* Font_DefaultGlyphTable();
// The image's coverage, one byte per pixel (0 or 255), rows FONT_DEFAULT_IMAGE_WIDTH bytes apart.
const uint8_t* Font_DefaultAlphaMap();

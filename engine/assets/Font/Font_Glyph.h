// One glyph of a font: a rectangle on the font's texture with its advance and offset. The record is 16
// bytes; kerning pairs {u16 other character, i16 amount} follow it in memory (layout and drawing do not
// apply them).
#pragma once
#include <cstdint>

struct SGlyph {
  uint16_t code;     // UTF-16 unit
  int16_t x;         // left on the texture; -1 while a cached glyph has no slot
  int16_t y;         // top on the texture; -1 while a cached glyph has no slot
  int16_t width;     // texels; the frame number for sprite fonts
  int16_t height;    // texels (cached glyphs: from the top of the line to the glyph's bottom)
  int16_t advance;   // pixels
  int16_t offset;    // the left edge's distance from the pen
  uint16_t kerningCount;
};
static_assert(sizeof(SGlyph) == 16, "glyph record layout");

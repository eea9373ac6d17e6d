// Rasterises a range of characters of a TrueType file with FreeType into one glyph sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileImage.h"

// A glyph's cell on the sheet: from the top of the line (height = the line height) and as wide as the
// glyph's bitmap; offset is the distance of the cell's left edge from the pen.
struct DataFileGlyph {
  uint16_t code = 0;
  int16_t x = 0, y = 0;
  int16_t width = 0, height = 0;
  int16_t advance = 0;
  int16_t offset = 0;
};

struct DataFileRasterFont {
  DataFileImage sheet;                // white pixels whose alpha is the glyph coverage
  std::vector<DataFileGlyph> glyphs;  // ascending codes
  int32_t lineHeight = 0;
};

// Renders every code from first to last that the face maps (the space always) at `size` pixels per em.
bool DataFileFont_Rasterise(const std::string& path, int32_t size, bool bold, bool italic, int32_t first,
                            int32_t last, DataFileRasterFont* out, std::string* error);

// Images of the data file writer: PNG decoding and encoding (libpng) and shelf packing onto texture pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// RGBA pixels, 4 bytes per pixel, rows top to bottom.
struct DataFileImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Decodes a PNG of any colour type into RGBA.
bool DataFileImage_DecodePng(const uint8_t* data, size_t size, DataFileImage* out, std::string* error);
// Encodes RGBA pixels as a PNG.
bool DataFileImage_EncodePng(const DataFileImage& image, std::vector<uint8_t>* out, std::string* error);
// A rectangle of an image's pixels.
struct DataFileRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Copies src into dst with its top-left corner at (x, y); src must fit.
void DataFileImage_Blit(const DataFileImage& src, DataFileImage* dst, uint32_t x, uint32_t y);
// Copies the part of src inside `part` into dst with its top-left corner at (x, y); it must fit.
void DataFileImage_BlitPart(const DataFileImage& src, const DataFileRect& part, DataFileImage* dst, uint32_t x,
                            uint32_t y);
// The smallest rectangle that holds every pixel whose alpha is not 0; the top-left pixel alone (1 x 1)
// when every pixel is clear, so that a trimmed image never becomes empty.
DataFileRect DataFileImage_OpaqueBounds(const DataFileImage& image);

struct DataFilePlacement {
  uint32_t page = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

struct DataFileSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Places rectangles on pages of at most maxWidth x maxHeight by shelves, tallest first; each rectangle keeps
// `pad` clear pixels on every side. Each page is sized to the smallest powers of two that hold what it got.
// False when a rectangle cannot fit on an empty page.
bool DataFileImage_ShelfPack(const std::vector<DataFileSize>& sizes, uint32_t maxWidth, uint32_t maxHeight,
                             uint32_t pad, std::vector<DataFilePlacement>* placements,
                             std::vector<DataFileSize>* pages, std::string* error);

// Vector sprite data: the items (shapes and bitmaps) and the frames of placed instances that a vector
// blob holds, and the parser that reads a blob into them. The blob is outside input: every count, offset
// and index is checked against the bytes that are there, so a parsed blob can be drawn without further
// checks (triangle indices lie inside their part, fill and line indices inside their sub-shape, instance
// item indices inside the item list).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most vertices (and line vertices) one part may hold.
inline constexpr uint32_t kVectorMaxPartVertices = 65536;

struct SVectorMatrix {
  float a = 1, c = 0, tx = 0, b = 0, d = 1, ty = 0;
};

struct SVectorStop {
  int32_t ratio;    // 0..255
  uint32_t colour;  // 0xAARRGGBB
};

enum class EVectorFill : int32_t { None = 0, Solid = 1, Gradient = 2, Bitmap = 3 };

struct SVectorFillStyle {
  EVectorFill type = EVectorFill::None;
  uint32_t colour = 0;          // solid
  int32_t gradientKind = 0;     // 0 linear, 1 radial
  int32_t bitmapFillKind = 0;   // 0..3: 1 and 3 clamp, 0 and 2 repeat
  int32_t bitmapItem = -1;      // the first earlier bitmap item with the named id, or -1
  SVectorMatrix matrix;
  std::vector<SVectorStop> stops;
  int32_t texture = -1;  // a gradient's texture, made on first use
};

struct SVectorPart {
  int32_t fillStyle = -1;  // -1 none, else an index into the sub-shape's fill styles
  int32_t lineStyle = -1;  // -1 none, else an index into the sub-shape's line colours
  std::vector<float> vertices;       // x, y pairs, in twentieths of a pixel
  std::vector<uint16_t> triangles;   // three vertex indices each
  std::vector<float> lineVertices;
  std::vector<uint16_t> lineTriangles;
};

struct SVectorSubShape {
  std::vector<SVectorFillStyle> fills;
  std::vector<uint32_t> lineColours;
  std::vector<SVectorPart> parts;
};

enum class EVectorItem : int32_t { Empty = 0, Shape = 1, Bitmap = 2 };

struct SVectorItem {
  EVectorItem kind = EVectorItem::Empty;
  int32_t id = 0;
  std::vector<SVectorSubShape> subShapes;  // shape
  int32_t format = 0;                      // bitmap: 0..9
  int32_t width = 0, height = 0;
  std::vector<uint8_t> data[3];  // bitmap data blocks, kept only until the texture is made
  int32_t texture = -1;
};

struct SVectorInstance {
  bool drawn = false;
  int32_t item = 0;
  int32_t depth = 0;
  int32_t clipDepth = 0;  // > 0: a clip layer
  int32_t multiply[4] = {256, 256, 256, 256};  // R, G, B, A (256 = 1.0)
  int32_t add[4] = {0, 0, 0, 0};
  SVectorMatrix matrix;
};

struct SVectorFrame {
  float left = 0, right = 0, top = 0, bottom = 0;
  std::vector<SVectorInstance> instances;
};

struct SVectorData {
  std::vector<uint8_t> jpegTables;
  std::vector<SVectorItem> items;
  std::vector<SVectorFrame> frames;
  float left = 0, right = 0, top = 0, bottom = 0;  // pixels
  int32_t maskWidth = 0, maskHeight = 0;
  std::vector<std::vector<uint8_t>> maskRuns;  // the run bytes of each mask
};

// Parses a blob; false with the reason in `error` (nothing else is promised of `out` then).
bool Vector_ParseBlob(const uint8_t* data, size_t size, SVectorData& out, std::string& error);

// Fills a width x height mask (row-major, one byte 0/1 a pixel) from run bytes: each byte repeats its
// bit 7 (low 7 bits + 1) times. Runs past the end of the mask are dropped; pixels no run reaches stay 0.
void Vector_DecodeMaskRuns(const std::vector<uint8_t>& runs, int32_t width, int32_t height,
                           std::vector<uint8_t>& mask);

// PNG, JPEG and GIF decoding to exact pixels; fixtures are written here with the libraries' own writers.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <gif_lib.h>
#include <jpeglib.h>

#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/CaptureConsole.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
  const char* name;
  int colourType;
  int depth;
  bool interlaced;
  int width, height;
  Bytes rows;  // raw row bytes as the format stores them, packed
  std::vector<png_color> palette;
  // One alpha for each palette entry from the first on. Entries beyond its end are opaque.
  Bytes transparency;
  std::vector<uint32_t> expected;  // 0xAARRGGBB
};

// libpng calls this many times with pieces of the file. The io pointer is the vector that
// encodePng passed to png_set_write_fn.
void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + n);
}
// Nothing is buffered, so there is nothing to flush.
void pngFlush(png_structp) {}

Bytes encodePng(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns non-zero. The
  // empty result is what the tests check for.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before its transparency, and both before png_write_info writes the
  // chunks out.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.transparency.empty()) {
    png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  // The rows all have the same packed length, so it follows from the total: 243 bytes over 9 rows
  // gives 27 for the interlaced case.
  size_t rowBytes = s.rows.size() / s.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + y * rowBytes));
  // Takes the rows in plain top-down order and makes the interlace passes itself, so the raw rows
  // need no reordering.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Other tests pick cases by position, 8 for rgb8 and 10 for rgba8, so new cases belong at the end.
std::vector<PngSpec> pngCases() {
  std::vector<PngSpec> cases;
  // 0xA0 is 1010 0000 in binary. Pixels are packed from the high bit down, so the first four bits
  // give white, black, white, black.
  cases.push_back({"grey1", PNG_COLOR_TYPE_GRAY, 1, false, 4, 1, {0xA0}, {}, {},
                   {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}});
  // 0x1B is 00 01 10 11, the four grey levels in order, each scaled by 0x55 to the full range.
  cases.push_back({"grey2", PNG_COLOR_TYPE_GRAY, 2, false, 4, 1, {0x1B}, {}, {},
                   {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}});
  // The high half comes first: 1 and 15, scaled by 0x11.
  cases.push_back({"grey4", PNG_COLOR_TYPE_GRAY, 4, false, 2, 1, {0x1F}, {}, {}, {0xFF111111, 0xFFFFFFFF}});
  cases.push_back({"grey8", PNG_COLOR_TYPE_GRAY, 8, false, 2, 1, {0x40, 0xC8}, {}, {}, {0xFF404040, 0xFFC8C8C8}});
  // Of 16 bits only the high byte is kept, so 0x34 is dropped.
  cases.push_back({"grey16", PNG_COLOR_TYPE_GRAY, 16, false, 1, 1, {0x12, 0x34}, {}, {}, {0xFF121212}});
  cases.push_back({"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 1, 1, {0x80, 0x40}, {}, {}, {0x40808080}});
  // 0x24 is 00 10 01 00: entries 0, 2 and 1, then two bits that only fill up the byte.
  cases.push_back({"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, 3, 1, {0x24}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                   {}, {0xFF0A141E, 0xFF46505A, 0xFF28323C}});
  // The single transparency byte covers entry 0 only. That pixel keeps its colour under alpha 0,
  // and entry 1 comes out opaque.
  cases.push_back({"palettetrns", PNG_COLOR_TYPE_PALETTE, 8, false, 2, 1, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {0x00},
                   {0x00010203, 0xFF040506}});
  cases.push_back({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, 1, 1, {1, 2, 3}, {}, {}, {0xFF010203}});
  cases.push_back({"rgb16", PNG_COLOR_TYPE_RGB, 16, false, 1, 1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, {}, {},
                   {0xFF113355}});
  // Alpha is last in the file but the top byte of the pixel word.
  cases.push_back({"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1, 1, {1, 2, 3, 4}, {}, {}, {0x04010203}});
  cases.push_back({"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 1, 1, {0xA0, 0, 0xB0, 0, 0xC0, 0, 0xD0, 0}, {}, {},
                   {0xD0A0B0C0}});
  // A 9 x 9 interlaced image whose pixel (x, y) is (x, y, x + y).
  PngSpec interlaced{"interlaced", PNG_COLOR_TYPE_RGB, 8, true, 9, 9, {}, {}, {}, {}};
  // Every pixel holds its own position, so one put in the wrong place by a pass is noticed. Nine
  // is one more than the 8 x 8 interlace pattern, which leaves incomplete blocks at the right and
  // bottom.
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      interlaced.rows.insert(interlaced.rows.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y)});
      interlaced.expected.push_back(0xFF000000u | x << 16 | y << 8 | (x + y));
    }
  }
  cases.push_back(interlaced);
  return cases;
}

// A null image becomes an empty vector, so a comparison fails cleanly instead of reading through
// null.
std::vector<uint32_t> asVector(const uint32_t* pixels, int32_t w, int32_t h) {
  return pixels ? std::vector<uint32_t>(pixels, pixels + w * h) : std::vector<uint32_t>{};
}

TEST(ImagePng, EveryKindDecodesToExactPixels) {
  for (const PngSpec& s : pngCases()) {
    Bytes data = encodePng(s);
    ASSERT_FALSE(data.empty()) << s.name;
    int32_t w = 0, h = 0;
    uint32_t* pixels = PNG_Load(data.data(), data.size(), &w, &h);
    ASSERT_NE(pixels, nullptr) << s.name;
    EXPECT_EQ(w, s.width) << s.name;
    EXPECT_EQ(h, s.height) << s.name;
    EXPECT_EQ(asVector(pixels, w, h), s.expected) << s.name;
    // The PNG loader keeps hold of its image, so it is freed without an argument, after the last
    // use of the pixels. The JPEG and GIF decoders hand theirs to the caller, who releases them
    // with MEM_FREE.
    PNG_Free();
  }
}

TEST(ImagePng, ASecondLoadGivesTheNewImage) {
  std::vector<PngSpec> cases = pngCases();
  Bytes first = encodePng(cases[8]), second = encodePng(cases[10]);
  int32_t w = 0, h = 0;
  ASSERT_NE(PNG_Load(first.data(), first.size(), &w, &h), nullptr);
  // The first image is deliberately not freed before this call. Both have the colour 1, 2, 3 and
  // differ only in alpha, 0xFF against 0x04, so the check below tells them apart.
  uint32_t* pixels = PNG_Load(second.data(), second.size(), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 0x04010203u);
  PNG_Free();
}

TEST(ImagePng, FailuresAreLoggedAndGiveNoImage) {
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  // The global points to a local object until it is put back at the end. The checks in between are
  // all EXPECT, because an ASSERT would return early and leave it dangling.
  DebugConsole = &console;
  Bytes data = encodePng(pngCases()[8]);
  // The closing chunk takes 12 bytes, so dropping 20 also removes the checksum of the image data
  // and its last four bytes. The signature and header stay intact.
  Bytes truncated(data.begin(), data.begin() + static_cast<long>(data.size()) - 20);
  const uint8_t junk[] = "GIF89a not a png at all";
  int32_t w = 0, h = 0;
  EXPECT_EQ(PNG_Load(junk, sizeof junk, &w, &h), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  // A wrong signature logs its own line and then the general one, while the truncated file below
  // logs only the general one.
  EXPECT_EQ(console.text, "Not a PNG\nReadPNG :: a PNG error occured\n");
  console.text.clear();
  EXPECT_EQ(PNG_Load(truncated.data(), truncated.size(), &w, &h), nullptr);
  EXPECT_EQ(console.text, "ReadPNG :: a PNG error occured\n");
  EXPECT_EQ(w, -1);
  DebugConsole = saved;
}

// A JPEG of w x h in the colour space, every pixel the given components.
Bytes encodeJpeg(int w, int h, J_COLOR_SPACE space, int components, const uint8_t* pixel) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, the library allocates one and lets it grow. Pointer and size are
  // final only after jpeg_finish_compress, and the caller frees the buffer.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  info.in_color_space = space;
  // Derives its settings from the input colour space, so that has to be set first, and the quality
  // after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * components);
  // One row is filled and then written for every line, since all pixels are equal.
  for (int x = 0; x < w; ++x) std::memcpy(&row[x * components], pixel, components);
  // The library advances next_scanline with each write, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Each channel within 2 of the expected (JPEG is lossy even at quality 100).
void expectNear(uint32_t actual, uint32_t expected, const char* name) {
  // Channels are compared one by one, because a difference of 2 in red alone would be 0x20000 in
  // the whole word. Alpha is compared in the same way.
  for (int shift = 0; shift < 32; shift += 8) {
    int a = actual >> shift & 0xFF, e = expected >> shift & 0xFF;
    EXPECT_LE(std::abs(a - e), 2) << name << std::hex << " actual " << actual << " expected " << expected;
  }
}

TEST(ImageJpeg, GreyRgbAndCmykComeOutAsOpaqueRgb) {
  const uint8_t grey[] = {0x60};
  const uint8_t rgb[] = {200, 100, 50};
  const uint8_t cmyk[] = {255, 128, 0, 255};  // inverted Adobe form: no cyan ink, half magenta, full yellow
  struct Case {
    const char* name;
    Bytes data;
    uint32_t expected;
  } cases[] = {
      {"grey", encodeJpeg(16, 8, JCS_GRAYSCALE, 1, grey), 0xFF606060},
      {"rgb", encodeJpeg(16, 8, JCS_RGB, 3, rgb), 0xFFC86432},
      {"cmyk", encodeJpeg(16, 8, JCS_CMYK, 4, cmyk), 0xFFFF8000},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(c.data.data(), c.data.size(), &w, &h);
    ASSERT_NE(pixels, nullptr) << c.name;
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    expectNear(pixels[0], c.expected, c.name);
    // Index 127, the last pixel, so an image that breaks off after the first rows is noticed.
    expectNear(pixels[16 * 8 - 1], c.expected, c.name);
    MEM_FREE(pixels);
  }
}

TEST(ImageJpeg, BrokenDataGivesNullAndReturns) {
  const uint8_t rgb[] = {1, 2, 3};
  Bytes data = encodeJpeg(8, 8, JCS_RGB, 3, rgb);
  // 7 is a marker: the failed decodes must leave the width as it was, unlike PNG_Load, which sets
  // -1.
  int32_t w = 7, h = 7;
  // Just the start marker and the 18 bytes of the JFIF segment, so no picture size has been read
  // when the data ends.
  Bytes headerOnly(data.begin(), data.begin() + 20);
  EXPECT_EQ(JPEG_Decode(headerOnly.data(), headerOnly.size(), &w, &h), nullptr);
  // A correct start marker with nonsense after it.
  const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02};
  EXPECT_EQ(JPEG_Decode(junk, sizeof junk, &w, &h), nullptr);
  EXPECT_EQ(w, 7);
  // Cut in the middle of the scan: the library pads the end and the image still decodes.
  Bytes cut(data.begin(), data.begin() + static_cast<long>(data.size()) - 10);
  uint32_t* pixels = JPEG_Decode(cut.data(), cut.size(), &w, &h);
  EXPECT_NE(pixels, nullptr);
  MEM_FREE(pixels);
}

// giflib takes any count other than n as a failed write, so the full length is returned. UserData
// is the vector given to EGifOpen.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// A w x h GIF whose raster (rows as stored: in interlaced order when interlaced) and transparent index
// are given, written record by record so that nothing reorders the rows.
Bytes encodeGif(int w, int h, const Bytes& raster, bool interlaced, int transparent, bool globalMap = true,
                int imageWidth = -1) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0x12, 0x34, 0x56}};
  // giflib accepts only a power of two as the number of colours. Entry 3 has three different bytes
  // to show the channel order.
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // The transparent index needs version 89a, and the version is written together with the screen
  // descriptor, so it must be chosen before that.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, globalMap ? map : nullptr);
  if (transparent >= 0) {
    // The 1 is the flag that says the last byte holds a transparent index; the two bytes between
    // are the delay. The extension applies to the image that follows, so it is written before the
    // image descriptor.
    GifByteType gcb[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcb);
  }
  int iw = imageWidth < 0 ? w : imageWidth;
  EGifPutImageDesc(gif, 0, 0, iw, h, interlaced, globalMap ? nullptr : map);
  // giflib writes lines in the order they arrive, even for an interlaced image. The raster must
  // therefore hold iw * h indices in stored order.
  for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifByteType*>(raster.data() + y * iw), iw);
  EGifCloseFile(gif, &error);
  // giflib works with copies of the map, so this one is freed separately.
  GifFreeMapObject(map);
  return out;
}

TEST(ImageGif, TransparentIndexAndColourMap) {
  Bytes data = encodeGif(4, 1, {0, 1, 2, 3}, false, 0);
  int32_t w = 0, h = 0;
  uint32_t* pixels = GIF_Decode(data.data(), data.size(), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 1);
  // The transparent pixel becomes a word of all zeros, without the colour of its entry. Index 3
  // shows red in the high place and blue in the low one.
  EXPECT_EQ(asVector(pixels, w, h), (std::vector<uint32_t>{0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF123456}));
  MEM_FREE(pixels);
}

TEST(ImageGif, InterlacedRowsComeOutInOrder) {
  // Stored row order of an 8-row interlaced image: 0, 4, 2, 6, 1, 3, 5, 7; row r holds index r % 4.
  const int order[8] = {0, 4, 2, 6, 1, 3, 5, 7};
  Bytes raster;
  for (int r : order) raster.insert(raster.end(), {uint8_t(r % 4), uint8_t(r % 4)});
  Bytes data = encodeGif(2, 8, raster, true, -1);
  int32_t w = 0, h = 0;
  uint32_t* pixels = GIF_Decode(data.data(), data.size(), &w, &h);
  ASSERT_NE(pixels, nullptr);
  const uint32_t colours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF123456};
  // If the stored order were kept, output row 1 would show row 4, which is index 0 and black,
  // where red is expected.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(pixels[y * 2], colours[y % 4]) << "row " << y;
  MEM_FREE(pixels);
}

TEST(ImageGif, OnlyTheFirstFrameIsRead) {
  // A second frame that claims 65535 x 65535 and then ends: the first frame is the picture, and nothing
  // the size of the second is ever made.
  Bytes data = encodeGif(2, 1, {1, 2}, false, -1);
  // The trailer byte ends a GIF, so it has to go before another frame can be appended.
  ASSERT_EQ(data.back(), 0x3B);
  data.pop_back();
  // An image separator, position 0, 0, both sizes 0xFFFF, no flags, code size 8, then a data block
  // that announces 5 bytes and has one.
  data.insert(data.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x05, 0x00});
  int32_t w = 0, h = 0;
  uint32_t* pixels = GIF_Decode(data.data(), data.size(), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(asVector(pixels, w, h), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00}));
  MEM_FREE(pixels);
  // A file whose only frame claims more than its screen is refused before its raster is made.
  Bytes huge = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x00};
  // The screen is 1 x 1 while the frame asks for 65535 x 65535, more than four thousand million
  // pixels.
  EXPECT_EQ(GIF_Decode(huge.data(), huge.size(), &w, &h), nullptr);
}

TEST(ImageGif, RefusedShapes) {
  int32_t w = 0, h = 0;
  // The colours are there, but only as the frame's own map, which the decoder does not accept in
  // place of a global one.
  Bytes noGlobalMap = encodeGif(2, 1, {1, 2}, false, -1, false);
  EXPECT_EQ(GIF_Decode(noGlobalMap.data(), noGlobalMap.size(), &w, &h), nullptr);
  // A frame 2 wide on a screen 4 wide is refused, not padded.
  Bytes narrow = encodeGif(4, 1, {1, 2}, false, -1, true, 2);
  EXPECT_EQ(GIF_Decode(narrow.data(), narrow.size(), &w, &h), nullptr);
  Bytes good = encodeGif(2, 1, {1, 2}, false, -1);
  // Header and screen descriptor take 13 bytes and the four colours 12, so half of this small file
  // ends inside the colour map.
  Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size()) / 2);
  EXPECT_EQ(GIF_Decode(cut.data(), cut.size(), &w, &h), nullptr);
  // The data is good and only the length is zero, so the decoder must go by the length it is
  // given.
  EXPECT_EQ(GIF_Decode(good.data(), 0, &w, &h), nullptr);
}

}  // namespace

// Platform bitmaps (BMP reading, frames of a loader) and the engine's 32-bit image operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Files/Stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first by shifting, so the file is little-endian on any host: 40 becomes
// 28 00 00 00.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A BMP file: headers, palette (4 bytes per entry) and the stored rows (bottom row first when height > 0).
Bytes bmpFile(int32_t w, int32_t h, uint16_t bits, const Bytes& palette, const Bytes& rows) {
  Bytes b = {'B', 'M'};
  // The file header takes 14 bytes and the info header 40, and the palette follows them. With two
  // palette entries the rows start at 54 + 8 = 62.
  uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
  put32(b, offset + static_cast<uint32_t>(rows.size()));
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  // Width and height are written as given and not checked against the rows, which lets the tests
  // build headers that promise more than the file holds.
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, bits);
  put32(b, 0);
  put32(b, static_cast<uint32_t>(rows.size()));
  put32(b, 0);
  put32(b, 0);
  put32(b, static_cast<uint32_t>(palette.size() / 4));
  put32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// The caller frees the result with TBitmap_Free. A load that fails is not reported here; it shows
// as a bitmap left empty.
TBitmap* loadBmp(const Bytes& file) {
  CStream stream(static_cast<int32_t>(file.size()));
  // An empty vector may hand out a null pointer, which memcpy must not get.
  if (!file.empty()) std::memcpy(stream.GetData(), file.data(), file.size());
  TBitmap* bitmap = TBitmap_New();
  bitmap->LoadFromStream(&stream);
  return bitmap;
}

TEST(TBitmapBmp, TwentyFourBitRowsTurnTopDownAndKeepTheirPadding) {
  // 2 x 2: the stored bottom row first, each row 6 bytes padded to 8.
  Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  TBitmap* b = loadBmp(bmpFile(2, 2, 24, {}, rows));
  EXPECT_EQ(b->GetFormat(), kBitmapFormat24);
  EXPECT_EQ(b->GetWidth(), 2);
  EXPECT_EQ(b->GetHeight(), 2);
  EXPECT_EQ(b->pitch, 8);
  // The row stored second comes first in memory, so byte 0 is 7, and the row stored first begins
  // one pitch further on, at byte 8.
  const uint8_t* top = reinterpret_cast<const uint8_t*>(b->pixels);
  EXPECT_EQ(top[0], 7);
  EXPECT_EQ(top[8], 1);
  CBitmap32* image = CBitmap32::FromTBitmapOpaque(b, false, false);
  ASSERT_TRUE(image->valid);
  // Bytes are blue, green, red: 7, 8, 9 become 0x090807 with full alpha added. The image has no
  // row padding, so index 3 is the right pixel of the lower row, with bytes 4, 5, 6.
  EXPECT_EQ(image->data[0], 0xFF090807u);
  EXPECT_EQ(image->data[3], 0xFF060504u);
  delete image;
  TBitmap_Free(b);
}

TEST(TBitmapBmp, EightBitImagesBecomeOpaqueThirtyTwoBit) {
  // Entries are blue, green, red and an unused byte. Entry 0 (10, 20, 30) becomes 0xFF1E140A: the
  // zero in the fourth byte must not end up as alpha.
  Bytes palette = {10, 20, 30, 0, 40, 50, 60, 0};
  // Two index bytes per row, padded to the multiple of four that BMP asks for.
  Bytes rows = {1, 0, 0, 0, 0, 1, 0, 0};  // bottom row: 1 0, top row: 0 1
  TBitmap* b = loadBmp(bmpFile(2, 2, 8, palette, rows));
  EXPECT_EQ(b->GetFormat(), kBitmapFormat32);
  ASSERT_NE(b->pixels, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(b->pixels, b->pixels + 4),
            (std::vector<uint32_t>{0xFF1E140A, 0xFF3C3228, 0xFF3C3228, 0xFF1E140A}));
  TBitmap_Free(b);
}

TEST(TBitmapBmp, EmptyForeignAndMalformedFilesLeaveItEmpty) {
  // A row of 100 pixels takes 300 bytes, so the header promises 30000 bytes where 3 follow.
  Bytes tooShortRows = bmpFile(100, 100, 24, {}, {1, 2, 3});
  // Three bytes for each of 2147483647 pixels no longer fit in 32 bits.
  Bytes hugeWidth = bmpFile(0x7FFFFFFF, 2, 24, {}, Bytes(64));
  // Width and height whose product of row bytes and rows passes the 64-bit range.
  Bytes overflowingSize = bmpFile(0x7431FFFF, 0x4E474F74, 32, {}, Bytes(64));
  for (const Bytes& file : {Bytes{}, Bytes{'P', 'K', 0, 0}, tooShortRows, hugeWidth, overflowingSize}) {
    TBitmap* b = loadBmp(file);
    EXPECT_EQ(b->block, nullptr);
    // The width is checked as well, so a load that gives up after the header must not leave that
    // header's size behind.
    EXPECT_EQ(b->GetWidth(), 0);
    TBitmap_Free(b);
  }
}

TEST(TBitmapLock, AllocatesOnFirstUseAndSettersDropAStaleBlock) {
  TBitmap* b = TBitmap_New();
  EXPECT_EQ(b->changeCount, -1);
  b->SetWidth(3);
  b->SetHeight(2);
  b->SetFormat(kBitmapFormat24);
  // Three pixels of three bytes, with no padding to a multiple of four, unlike the pitch of a
  // loaded BMP.
  EXPECT_EQ(b->pitch, 9);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  b->Lock(1, &row, &pitch);
  // 18 bytes of pixels and 52 more, 70 in all. The block did not exist before this Lock.
  EXPECT_EQ(b->blockSize, 9 * 2 + 52);
  EXPECT_EQ(row, reinterpret_cast<uint8_t*>(b->pixels) + 9);
  // Two rows of 1000 pixels would not fit in the 70 bytes, so the setter drops the block. Row
  // pointers from an earlier Lock must not be used after such a change.
  b->SetWidth(1000);
  EXPECT_EQ(b->block, nullptr);
  EXPECT_GT(b->changeCount, 0);
  TBitmap_Free(b);
}

TEST(BitmapLoaderFrames, OneFrameCopiedFromThePixels) {
  const uint32_t pixels[2] = {0x11223344, 0x55667788};
  BitmapLoader* loader = BitmapLoader_New(pixels, 2, 1);
  EXPECT_FALSE(loader->IsMultiFrame());
  EXPECT_EQ(loader->GetFrameCount(), 1);
  // Frames count from 0, so 1 is already past the end and gives null.
  EXPECT_EQ(loader->CreateFrame(1), nullptr);
  auto* frame = static_cast<TBitmap*>(loader->CreateFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 2);
  EXPECT_EQ(frame->pixels[1], 0x55667788u);
  TBitmap* copy = TBitmap_New();
  copy->Assign(frame);
  EXPECT_EQ(copy->pixels[0], 0x11223344u);
  // Assign makes a copy with pixels of its own, so each of the two can be freed by itself.
  EXPECT_NE(copy->pixels, frame->pixels);
  TBitmap_Free(copy);
  delete frame;
  delete loader;
}

// FromColour makes opaque pixels from a colour without alpha, so they are overwritten to get the
// exact word. The caller deletes the image.
CBitmap32* filled(int32_t w, int32_t h, uint32_t pixel) {
  CBitmap32* image = CBitmap32::FromColour(w, h, 0);
  for (int32_t i = 0; i < w * h; ++i) image->data[i] = pixel;
  return image;
}

TEST(Bitmap32Edges, SmoothingLowersTheNeighboursOfTransparentPixels) {
  CBitmap32* image = filled(4, 4, 0xFF102030);
  image->data[0] = 0x00102030;
  image->SmoothEdges();
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      uint32_t alpha = image->data[y * 4 + x] >> 24;
      // The three neighbours of the corner, the diagonal one included, drop by 0x20 from 0xFF to
      // 0xDF. Pixels two steps away keep full alpha, and the transparent one stays at 0.
      uint32_t expected = x == 0 && y == 0 ? 0 : (x <= 1 && y <= 1 ? 0xDF : 0xFF);
      EXPECT_EQ(alpha, expected) << x << "," << y;
    }
  }
  delete image;
}

TEST(Bitmap32Edges, RemovingTheBackgroundBleedsNeighbourColours) {
  const uint32_t m = 0xFFFF00FF, g = 0xFF00FF00;
  CBitmap32* image = filled(3, 2, m);
  image->data[1] = g;  // top middle opaque green
  image->RemoveBackground();
  EXPECT_EQ(image->data[0], 0x0000FF00u);  // right neighbour's colour, still transparent
  EXPECT_EQ(image->data[1], g);
  EXPECT_EQ(image->data[2], 0x0000FF00u);  // left neighbour
  EXPECT_EQ(image->data[4], 0x0000FF00u);  // above
  // Its neighbours above and to the right are magenta, and the green pixel touches it only
  // diagonally, which does not count. The green that pixel 0 took over is not passed on either.
  EXPECT_EQ(image->data[3], 0x00FF00FFu);  // no opaque neighbour: keeps magenta
  delete image;
}

TEST(Bitmap32Shapes, BoxesRectanglesAndGradients) {
  CBitmap32* clear = filled(10, 10, 0);
  SBoundingBox box = clear->GetBoundingBox();
  // With no visible pixel the box stays inside out, left and top at the last index and right and
  // bottom at 0, so left > right marks an empty image.
  EXPECT_EQ((std::vector<int32_t>{box.left, box.top, box.right, box.bottom}), (std::vector<int32_t>{9, 9, 0, 0}));
  // Index 34 is x = 4, y = 3. An alpha of 1 is enough to count, and right and bottom are
  // inclusive.
  clear->data[3 * 10 + 4] = 0x01000000;
  box = clear->GetBoundingBox();
  EXPECT_EQ((std::vector<int32_t>{box.left, box.top, box.right, box.bottom}), (std::vector<int32_t>{4, 3, 4, 3}));

  // The arguments are x, y, width and height: 5 + 6 = 11 passes the width of 10, so the result is
  // invalid instead of being cut to fit. The next rectangle ends exactly at 10 in both directions
  // and is accepted.
  CBitmap32* outside = CBitmap32::FromSubRect(clear, 5, 0, 6, 10);
  EXPECT_FALSE(outside->valid);
  EXPECT_EQ(outside->GetBoundingBox().right, 0);
  CBitmap32* inside = CBitmap32::FromSubRect(clear, 4, 3, 6, 7);
  ASSERT_TRUE(inside->valid);
  EXPECT_EQ(inside->data[0], 0x01000000u);

  CBitmap32* gradient = CBitmap32::FromGradient(4, 1, 0x000000, 0xFFFFFF, 0);
  std::vector<uint32_t> reds;
  for (int i = 0; i < 4; ++i) reds.push_back(gradient->data[i] >> 16 & 0xFF);
  // Pixel i gets 255 * i / 4 rounded: 63.75 gives 64 and 191.25 gives 191. The end colour itself
  // is not reached.
  EXPECT_EQ(reds, (std::vector<uint32_t>{0, 64, 128, 191}));
  EXPECT_EQ(gradient->data[1] >> 24, 0xFFu);
  EXPECT_EQ(Bitmap32_MergeColour(0x0000FF, 0xFF0000, 0.5), 0x800080u);

  // Colour arguments hold red in the low byte, while image words hold it in bits 16 to 23, so
  // 0x0000FF becomes 0xFFFF0000.
  CBitmap32* red = CBitmap32::FromColour(1, 1, 0x0000FF);
  EXPECT_EQ(red->data[0], 0xFFFF0000u);
  TBitmap* rgba = red->ToTBitmap();  // as R, G, B, A bytes
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->pixels[0], 0xFF0000FFu);
  TBitmap_Free(rgba);
  delete red;
  for (CBitmap32* i : {clear, outside, inside, gradient}) delete i;
}

TEST(Bitmap32Shapes, GradientKinds) {
  // The red byte of each pixel of a 4 x 4 gradient from black to white, row by row.
  auto reds = [](int32_t kind) {
    CBitmap32* g = CBitmap32::FromGradient(4, 4, 0x000000, 0xFFFFFF, kind);
    std::vector<uint32_t> out;
    for (int i = 0; i < 16; ++i) out.push_back(g->data[i] >> 16 & 0xFF);
    delete g;
    return out;
  };
  std::vector<uint32_t> vertical = reds(1);
  EXPECT_EQ((std::vector<uint32_t>{vertical[0], vertical[4], vertical[8], vertical[12]}),
            (std::vector<uint32_t>{0, 64, 128, 191}));
  // Kind 2 grows inwards in rectangular rings. Four pixels hold two rings, at 0 and at one half,
  // and 127.5 rounds to 128.
  EXPECT_EQ(reds(2), (std::vector<uint32_t>{0, 0, 0, 0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}));
  std::vector<uint32_t> doubled = reds(4);
  // Kind 4 runs to the middle and back, so a row is symmetrical.
  EXPECT_EQ((std::vector<uint32_t>(doubled.begin(), doubled.begin() + 4)), (std::vector<uint32_t>{0, 128, 128, 0}));
  std::vector<uint32_t> ellipse = reds(3);
  EXPECT_EQ(ellipse[0], 0u);    // the corner keeps colour 1
  EXPECT_EQ(ellipse[5], 128u);  // the inner ring
  // A size of zero or less still gives an image with a first pixel, in colour 1.
  CBitmap32* tiny = CBitmap32::FromGradient(0, -3, 0, 0xFFFFFF, 0);
  EXPECT_EQ(tiny->width, 1);
  EXPECT_EQ(tiny->data[0], 0xFF000000u);
  delete tiny;
}

TEST(Bitmap32Shapes, ResizeAndAlphaFromAnotherImage) {
  CBitmap32* image = filled(2, 2, 0xFF000000);
  // The low byte carries the pixel's number, so after the resize it tells which source pixel was
  // taken.
  for (int i = 0; i < 4; ++i) image->data[i] |= static_cast<uint32_t>(i);
  image->Resize(4, 4);
  EXPECT_EQ(image->data[0] & 0xFF, 0u);
  // Column 3 of 4 comes from column 3 * 2 / 4 = 1. Pixels are repeated, not blended.
  EXPECT_EQ(image->data[3] & 0xFF, 1u);
  EXPECT_EQ(image->data[15] & 0xFF, 3u);
  CBitmap32* mask = filled(2, 2, 0xFF306090);  // (0x30 + 0x60 + 0x90) / 3 = 0x60
  // The mask is laid on the top left corner and not stretched: only the 2 x 2 pixels both images
  // share get a new alpha.
  image->SetAlphaFromBitmap(mask);
  EXPECT_EQ(image->data[0] >> 24, 0x60u);
  EXPECT_EQ(image->data[2] >> 24, 0xFFu);  // outside the overlap
  delete image;
  delete mask;
}

}  // namespace

// Backgrounds from files, colours and bitmaps; the table's add, replace, duplicate, assign and delete.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Background/Background_Table.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "core/files/PolicyFixture.h"

namespace {

// libpng calls this once per chunk of output, so it must append. The io pointer is the string that
// makePng passes to png_set_write_fn.
void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), n);
}
// The string holds every byte at once, so there is nothing to flush.
void pngFlush(png_structp) {}

// An opaque grey RGB PNG of w x h.
std::string makePng(int w, int h) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure by jumping back here, so this must be
  // set up before the calls that can fail. The caller then gets an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Three bytes per pixel, so a width of 6 needs 18 bytes. The same row serves for every line of
  // the image.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 0x80);
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The background table outlives a single test, so it is initialised both before and after each
// one. Otherwise indices and counts would depend on which tests ran earlier.
class Backgrounds : public PolicyFixture {
 protected:
  void SetUp() override {
    PolicyFixture::SetUp();
    Background_Init();
  }
  void TearDown() override {
    Background_Init();
    PolicyFixture::TearDown();
  }
  void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST_F(Backgrounds, FilesThatDoNotDecodeAreRefused) {
  write(game + "/sky.png", makePng(6, 3));
  write(game + "/text.png", "hello, not an image");
  // The explicit length covers four JPEG signature bytes and the seven characters of " broken".
  // The file looks like a JPEG at its start but holds no image.
  write(game + "/fake.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 11));
  int32_t sky = Background_Add("sky.png", false, false, true);
  ASSERT_GE(sky, 0);
  EXPECT_EQ(Background_Get(sky)->GetWidth(), 6);
  EXPECT_EQ(Background_Get(sky)->GetHeight(), 3);
  EXPECT_EQ(std::string(Background_GetName(sky)), "__newbackground" + std::to_string(sky));
  EXPECT_EQ(Background_Add("text.png", false, false, true), -1);
  EXPECT_EQ(Background_Add("fake.jpg", false, false, true), -1);
  EXPECT_EQ(Background_Add("none.png", false, false, true), -1);
  EXPECT_EQ(Background_Count(), sky + 1) << "refused adds leave no entry";
  // A failed replace must leave the old image in place, which is why the width is still 6
  // afterwards.
  EXPECT_FALSE(Background_Replace(sky, "text.png", false, false, true));
  EXPECT_EQ(Background_Get(sky)->GetWidth(), 6);
}

TEST_F(Backgrounds, OversizedImagesBecomeClampedBlue) {
  TBitmap* wide = TBitmap_Create(5000, 2, 0xFF00FF00u);
  int32_t b = Background_AddEmpty();
  Background_CreateFromBitmap(b, wide, false, false, false, true);
  // The source is freed before the checks, so the background has to hold pixels of its own.
  TBitmap_Free(wide);
  const CBackground* bg = Background_Get(b);
  // Each side is limited separately: 5000 drops to 4096 while 2 stays. The green source pixels are
  // replaced, not scaled.
  EXPECT_EQ(bg->GetWidth(), 4096);
  EXPECT_EQ(bg->GetHeight(), 2);
  ASSERT_NE(bg->bitmap, nullptr);
  EXPECT_EQ(bg->bitmap->data[0], 0xFF0000FFu);
  EXPECT_NE(console.text.find("exceeds maximum texture size of 4096"), std::string::npos);
}

TEST_F(Backgrounds, TableCopiesAndAlpha) {
  int32_t a = Background_AddEmpty();
  Background_CreateColour(a, 4, 2, 0x0000FF, false);
  int32_t b = Background_Duplicate(a);
  ASSERT_GE(b, 0);
  EXPECT_EQ(Background_Get(b)->GetWidth(), 4);
  ASSERT_NE(Background_Get(b)->bitmap, nullptr);
  int32_t c = Background_AddEmpty();
  EXPECT_TRUE(Background_Assign(c, a));
  EXPECT_EQ(Background_Get(c)->GetHeight(), 2);
  Background_CreateColour(c, 4, 2, 0x000000, false);
  // The alpha of b comes from the colour of c, so black makes b fully transparent.
  Background_SetAlphaFromBackground(b, c);
  EXPECT_EQ(Background_Get(b)->bitmap->data[0] >> 24, 0u) << "black source: alpha 0";
  // This entry has no bitmap to receive alpha, so the call only prints a message.
  int32_t empty = Background_AddEmpty();
  Background_SetAlphaFromBackground(empty, a);
  EXPECT_NE(console.text.find("Both bitmaps need to be duplicated first\n"), std::string::npos);

  EXPECT_TRUE(Background_Delete(a));
  EXPECT_FALSE(Background_Exists(a));
  EXPECT_EQ(std::string(Background_GetName(a)), "<undefined>");
  // Deleting a leaves its copy b in the table, still found under its own name at the same index.
  EXPECT_EQ(Background_Find(Background_GetName(b)), b);
  EXPECT_FALSE(Background_Assign(c, a)) << "the source is gone";
}

}  // namespace

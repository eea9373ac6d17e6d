// Image files of the family: strips of frames, and PNG files that land in the save area only.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Graphics_API/Graphics_Bitmap.h"
#include "app/resources/ResourceTestSupport.h"

namespace {

namespace fs = std::filesystem;
using resourcetest::SaveBase;

// A bitmap whose pixel (x, y) is base + y * 16 + x.
TBitmap* numbered(int32_t width, int32_t height, uint32_t base) {
  // The caller owns the bitmap and frees it with TBitmap_Free.
  TBitmap* b = TBitmap_Create(width, height, 0);
  // Storage advances by width for each row but the value by 16, so a pixel copied from the wrong
  // row or frame shows. With base 100 a 2 by 2 bitmap holds 100, 101 and then 116, 117.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) b->pixels[y * width + x] = base + static_cast<uint32_t>(y * 16 + x);
  return b;
}

TEST(ResourceStrip, FramesSideBySideOverOpaqueBlack) {
  // The third frame is smaller than the 2 by 2 cell, which leaves three pixels of its cell for the
  // fill colour.
  TBitmap* frames[3] = {numbered(2, 2, 100), numbered(2, 2, 200), numbered(1, 1, 300)};
  TBitmap* strip = Resource_MakeStrip(frames, 3, 2, 2);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width, 6);
  EXPECT_EQ(strip->height, 2);
  // 12 is 6 * 2 pixels, row by row: columns 0 and 1 come from the first frame, 2 and 3 from the
  // second, 4 and 5 from the third.
  std::vector<uint32_t> pixels(strip->pixels, strip->pixels + 12);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{100, 101, 200, 201, 300, 0xFF000000u,  //
                                           116, 117, 216, 217, 0xFF000000u, 0xFF000000u}));
  // The strip is freed apart from its frames, which stay with the test and are used again below.
  TBitmap_Free(strip);

  TBitmap* gap[2] = {frames[0], nullptr};
  EXPECT_EQ(Resource_MakeStrip(gap, 2, 2, 2), nullptr) << "a missing frame writes nothing";
  EXPECT_EQ(Resource_MakeStrip(frames, 0, 2, 2), nullptr);
  for (TBitmap* f : frames) TBitmap_Free(f);
}

// The game folder is a private folder that holds the save area, so a name resolved twice would land in
// a nested copy of the save area.
class ResourceSaves : public testing::Test {
 protected:
  void SetUp() override {
    base = SaveBase();
    Runner_SetSaveFolder("KestrunTest", false);
    save = GetSaveDirectory();
    // This check has to come before remove_all: if the save area lay elsewhere, the set-up would
    // delete a folder that is not the test's own.
    ASSERT_EQ(save.rfind(base, 0), 0u) << "the save area lies in the private folder: " << save;
    std::error_code ec;
    fs::remove_all(save, ec);
    fs::create_directories(save);
    // With a null buffer getcwd allocates the result, so it is released with free once copied.
    char* cwd = getcwd(nullptr, 0);
    oldCwd = cwd ? cwd : "/";
    std::free(cwd);
    // With the private folder as working directory, a relative name written without the save
    // area's path would land in base, where the tests look for it.
    ASSERT_EQ(chdir(base.c_str()), 0);
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }
  void TearDown() override {
    // The console is a member of the fixture, so the global pointer must be put back before the
    // fixture is destroyed.
    DebugConsole = oldConsole;
    if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
  }

  std::string base;
  // Names are appended to it directly, so it has to end in a slash; base gets one added where it
  // is used.
  std::string save;
  CaptureConsole console;

 private:
  std::string oldCwd;
  tagIConsole* oldConsole = nullptr;
};

TEST_F(ResourceSaves, PngLandsInTheSaveAreaOnce) {
  TBitmap* image = numbered(3, 2, 0xFF000000u);
  EXPECT_TRUE(Resource_WritePng("shots/one.png", image));
  EXPECT_TRUE(fs::is_regular_file(save + "shots/one.png"));
  EXPECT_FALSE(fs::exists(base + "/shots")) << "nothing is written into the game folder";
  // The save area's own path below base; appended to save it gives the place where a name resolved
  // twice would end up.
  std::string relative = fs::relative(save, base).string();
  EXPECT_FALSE(fs::exists(save + relative)) << "no nested copy of the save area";
  std::string bytes = ReadFileText(save + "shots/one.png");
  // Byte 0 of a PNG signature is not a letter; the three bytes after it spell the name.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  TBitmap_Free(image);
}

TEST_F(ResourceSaves, NamesOutsideTheRootsAreRefused) {
  TBitmap* image = numbered(1, 1, 0xFF000000u);
  // The parent of base is outside both the game folder and the save area. The process id keeps
  // runs at the same time from sharing the name.
  std::string outside = fs::path(base).parent_path().string() + "/ks_outside_" + std::to_string(getpid()) + ".png";
  EXPECT_FALSE(Resource_WritePng(outside.c_str(), image));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_NE(console.text.find("not allowing save"), std::string::npos) << console.text;
  EXPECT_FALSE(Resource_WritePng("", image));
  EXPECT_FALSE(Resource_WritePng("x.png", nullptr));
  TBitmap_Free(image);
}

}  // namespace

// Points, lines and outlined rectangles drawn by a game run in the runner program: the pixels they light,
// checked one by one and against a golden image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "support/RunnerGame.h"

namespace {

constexpr int kGameW = 64, kGameH = 40;

// The picture the draw code below must give, as RGB colours (0xRRGGBB).
std::vector<uint32_t> expectedPicture() {
  std::vector<uint32_t> px(static_cast<size_t>(kGameW) * kGameH, 0x000000);
  auto set = [&](int x, int y, uint32_t c) { px[static_cast<size_t>(y) * kGameW + x] = c; };
  auto border = [&](int x1, int y1, int x2, int y2, uint32_t c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (x == x1 || x == x2 || y == y1 || y == y2) set(x, y, c);
  };
  set(5, 5, 0xFFFFFF);
  for (int x = 31; x <= 40; ++x) set(x, 10, 0xFF0000);  // a line lights the pixels after its start
  set(40, 10, 0x00FF00);                                // the point at its end lights its last pixel
  border(4, 20, 4, 20, 0xFFFF00);
  border(8, 20, 9, 21, 0xFFFF00);
  border(13, 20, 15, 22, 0xFFFF00);
  border(19, 20, 28, 27, 0xFFFF00);
  for (int y = 20; y <= 30; ++y)
    for (int x = 34; x <= 44; ++x) set(x, y, 0x0000FF);
  border(34, 20, 44, 30, 0x00FFFF);  // the outline lies exactly on the filled rectangle's edge
  return px;
}

TEST(PrimitivesGame, PointsLinesAndOutlinesLightTheirOwnPixels) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  GameDescription g = RunnerGame_OneInstance(
      "primitives_game_test",
      {EventDesc{0, 0, {"global.frame = 0;", -1}},
       EventDesc{8, 0,
                 {"draw_clear(c_black);"
                  "draw_set_colour(c_white); draw_point(5, 5);"
                  "draw_set_colour(c_red); draw_line(30, 10, 40, 10);"
                  "draw_set_colour(c_lime); draw_point(40, 10);"
                  "draw_set_colour(c_yellow); draw_rectangle(4, 20, 4, 20, true); draw_rectangle(9, 21, 8, 20, true);"
                  "draw_rectangle(13, 20, 15, 22, true); draw_rectangle(19, 20, 28, 27, true);"
                  "draw_set_colour(c_blue); draw_rectangle(34, 20, 44, 30, false);"
                  "draw_set_colour(c_aqua); draw_rectangle(34, 20, 44, 30, true);",
                  -1}},
       RunnerGame_SaveSecondFrame("shot.png")},
      kGameW, kGameH);
  TempDir dir;
  ProcessResult result = RunnerGame_Run(g, dir);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgba = RunnerGame_SavedPng(dir, "shot.png", &w, &h);
  ASSERT_EQ(w, kGameW) << result.out;
  ASSERT_EQ(h, kGameH);
  std::vector<uint32_t> expected = expectedPicture();
  std::string wrong;
  for (int y = 0; y < kGameH; ++y)
    for (int x = 0; x < kGameW; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * kGameW + x) * 4];
      uint32_t got = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      if (got != expected[static_cast<size_t>(y) * kGameW + x] && wrong.size() < 400)
        wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  EXPECT_EQ(wrong, "") << "pixels that differ";
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  EXPECT_EQ(Golden_Compare("primitives_points_lines_outlines", rgba, w, h), "");
}

}  // namespace

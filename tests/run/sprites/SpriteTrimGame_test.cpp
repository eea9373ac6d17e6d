// A sprite whose frames have clear borders, in a game written twice by the data file writer, once with
// trimmed frames and once with whole ones: the runner draws the same picture from both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunnerGame.h"

namespace {

constexpr int kRoomW = 96, kRoomH = 64;

// A 12 x 10 frame opaque in x0..x1 by y0..y1, coloured by position; its clear pixels are white, so that
// any clear texel that reached the screen would show.
ImageDesc borderedFrame(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  ImageDesc img{"", 12, 10, std::vector<uint8_t>(12 * 10 * 4, 255)};
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 12; ++x) {
      uint8_t* p = &img.rgba[(y * 12 + x) * 4];
      bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      if (in) p[0] = static_cast<uint8_t>(40 + x * 18), p[1] = static_cast<uint8_t>(40 + y * 20), p[2] = 90;
      p[3] = in ? 255 : 0;
    }
  return img;
}

std::vector<uint8_t> drawnPicture(bool trim, std::string* out) {
  GameDescription g = RunnerGame_OneInstance(
      "sprite_trim_game_test",
      {EventDesc{0, 0, {"global.frame = 0; global.copy = sprite_duplicate(spr_bordered);", -1}},
       EventDesc{8, 0,
                 {"draw_clear(c_black); draw_sprite_tiled(spr_bordered, 1, 5, 3);"
                  "draw_sprite(spr_bordered, 0, 8, 8); draw_sprite(spr_bordered, 1, 24, 8);"
                  "draw_sprite_ext(spr_bordered, 0, 44, 12, 2, -1, 0, c_white, 1);"
                  "draw_sprite_ext(spr_bordered, 1, 70, 14, 3, 2, 90, c_white, 1);"
                  "draw_sprite_part(spr_bordered, 0, 2, 1, 5, 5, 4, 30); draw_sprite_part(spr_bordered, 1, 5, 3, 7, 7, 14, 30);"
                  "draw_sprite_stretched(spr_bordered, 0, 26, 30, 24, 20);"
                  "draw_sprite_general(spr_bordered, 1, 1, 1, 10, 8, 60, 40, 2, 2, 180, c_white, c_white, c_white, c_white, 1);"
                  "draw_sprite(global.copy, 0, 84, 40); draw_sprite(global.copy, 1, 84, 54);",
                  -1}},
       RunnerGame_SaveSecondFrame("shot.png")},
      kRoomW, kRoomH);
  g.trimSprites = trim;
  SpriteDesc s;
  s.name = "spr_bordered";
  s.frames = {borderedFrame(3, 2, 8, 6), borderedFrame(0, 4, 10, 9)};
  s.xOrigin = 6;
  s.yOrigin = 5;
  g.sprites.push_back(s);
  TempDir dir;
  ProcessResult result = RunnerGame_Run(g, dir);
  *out = result.out;
  if (result.exitCode != 0) return {};
  int32_t w = 0, h = 0;
  return RunnerGame_SavedPng(dir, "shot.png", &w, &h);
}

TEST(SpriteTrimGame, TrimmedFramesDrawTheSamePictureAsWholeOnes) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  std::string trimmedOut, wholeOut;
  std::vector<uint8_t> trimmed = drawnPicture(true, &trimmedOut), whole = drawnPicture(false, &wholeOut);
  ASSERT_EQ(trimmed.size(), static_cast<size_t>(kRoomW) * kRoomH * 4) << trimmedOut;
  ASSERT_EQ(whole.size(), trimmed.size()) << wholeOut;
  int drawn = 0;
  std::string differing;
  for (size_t i = 0; i < trimmed.size(); i += 4) {
    int x = static_cast<int>(i / 4 % kRoomW), y = static_cast<int>(i / 4 / kRoomW);
    if (whole[i] | whole[i + 1] | whole[i + 2]) ++drawn;
    bool same = trimmed[i] == whole[i] && trimmed[i + 1] == whole[i + 1] && trimmed[i + 2] == whole[i + 2];
    if (!same && differing.size() < 300) differing += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  }
  EXPECT_GT(drawn, 400) << "the sprites were drawn";
  EXPECT_EQ(differing, "");
}

}  // namespace

// A font made from a sprite's frames at run time (font_add_sprite), in a game whose data file the writer
// made with trimmed frames: proportional glyphs take the width of their drawn pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunnerGame.h"

namespace {

// A white glyph frame of 10 x 8 whose pixels are opaque in columns x0..x1 of rows 1..6.
ImageDesc glyphFrame(uint32_t x0, uint32_t x1) {
  ImageDesc img{"", 10, 8, std::vector<uint8_t>(10 * 8 * 4, 0)};
  for (uint32_t y = 1; y <= 6; ++y)
    for (uint32_t x = x0; x <= x1; ++x)
      for (int k = 0; k < 4; ++k) img.rgba[(y * 10 + x) * 4 + k] = 255;
  return img;
}

TEST(SpriteFontGame, ProportionalGlyphsAreAsWideAsTheirDrawnPixels) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  GameDescription g = RunnerGame_OneInstance(
      "sprite_font_game_test",
      {EventDesc{0, 0,
                 {"global.frame = 0; global.mono = font_add_sprite(spr_glyphs, ord(\"A\"), false, 1);"
                  "global.font = font_add_sprite(spr_glyphs, ord(\"A\"), true, 1); draw_set_font(global.font);"
                  "show_debug_message(\"OUT:\" + string(string_width(\"A\")) + \" \" + string(string_width(\"B\")) + \" \""
                  " + string(string_width(\"C\")) + \" \" + string(string_width(\"ABCA\")));"
                  "draw_set_font(global.mono); show_debug_message(\"OUT:\" + string(string_width(\"ABCA\")));",
                  -1}},
       EventDesc{8, 0,
                 {"draw_clear(c_black); draw_set_colour(c_white); draw_set_font(global.font); draw_text(2, 2, \"ABCA\");",
                  -1}},
       RunnerGame_SaveSecondFrame("text.png")},
      32, 16);
  SpriteDesc s;
  s.name = "spr_glyphs";
  s.frames = {glyphFrame(2, 3), glyphFrame(1, 6), glyphFrame(4, 4)};  // A, B and C: 2, 6 and 1 wide
  g.sprites.push_back(s);
  TempDir dir;
  ProcessResult result = RunnerGame_Run(g, dir);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  // Advances: the separation 1 plus 2, 6 and 1; without proportions every glyph takes the frame's 10 + 1.
  EXPECT_EQ(RunnerGame_Marked(result), "3 7 2 15\n44\n") << result.out;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgba = RunnerGame_SavedPng(dir, "text.png", &w, &h);
  ASSERT_EQ(w, 32) << result.out;
  // Each glyph's drawn pixels start at its pen position: A at 2, B at 5, C at 12 and A again at 14.
  std::string row;
  for (int x = 0; x < 20; ++x) row += rgba[(static_cast<size_t>(5) * w + x) * 4] > 128 ? '#' : '.';
  EXPECT_EQ(row, "..##.######.#.##....");
}

}  // namespace

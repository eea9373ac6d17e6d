// Colour arithmetic, the draw state and their built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::RealArgs;

// Calls the colour built-ins by name with plain numbers and checks the arithmetic under them
// directly. The draw colour, alpha and circle precision are global, so the fixture restores them
// around its tests. Script colours keep red in the low byte, while the ARGB values of the draw
// state have red and blue the other way round; many of the expected numbers follow from that swap.
class ColourBuiltIns : public testing::Test {
 protected:
  void SetUp() override {
    InitGraphicFunctions();
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0);
  }
  void TearDown() override {
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0);
    GR_Draw_InitCircleTable();
    Code_Function_Clear();
  }
  static double call(const char* name, const std::vector<double>& args) { return Call(name, RealArgs(args)).real(); }
};

TEST_F(ColourBuiltIns, MakingAndTakingApartColours) {
  // Hues run over 0 to 255 instead of degrees, so green is 85 and blue 170. Merging red with blue
  // by 0.25 gives red 191.25, or 0xBF, and blue 63.75, rounded to 0x40.
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  } cases[] = {
      {"make_colour_rgb", {255, 0, 0}, 255},
      {"make_colour_rgb", {256, 0, 0}, 256},  // not masked
      {"make_color", {1.9, 2.9, 3.9}, 1 + 2 * 256 + 3 * 65536},
      {"colour_get_red", {-1}, -1},
      {"colour_get_green", {65535}, 255},
      {"color_get_blue", {0x123456}, 0x12},
      {"colour_get_red", {254.5}, 254},  // halves to even
      {"make_colour_hsv", {0, 0, 255}, 16777215},
      {"make_color_hsv", {256 + 85, 255, 255}, 0x00FF00},  // each part cut to its low 8 bits
      {"colour_get_hue", {255}, 0},
      {"colour_get_saturation", {255}, 255},
      {"colour_get_value", {0x000080}, 128},
      {"colour_get_hue", {0x00FF00}, 85},
      {"color_get_hue", {0xFF0000}, 170},
      {"merge_colour", {0, 0xFFFFFF, 0.5}, 8421504},
      {"merge_color", {0x0000FF, 0xFF0000, 0.25}, 0x4000BF},
      {"merge_colour", {0, 0xFFFFFF, 2}, 0xFEFEFE},  // not clamped: 510 keeps its low byte
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.args), c.expected) << c.name << " " << c.args[0];
}

TEST_F(ColourBuiltIns, DrawColourAndAlpha) {
  call("draw_set_colour", {0x123456});
  call("draw_set_alpha", {2});
  EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
  call("draw_set_alpha", {0.5});
  // 0.5 * 255 = 127.5 is cut to 127. The getter works from that byte, so it gives about 0.498 back
  // and not 0.5.
  EXPECT_EQ(GR_Draw_GetAlphaByte(), 127);
  EXPECT_EQ(call("draw_get_alpha", {}), static_cast<double>(127 / 255.0f));
  EXPECT_EQ(call("draw_get_colour", {}), 0x123456);  // never the alpha byte
  EXPECT_EQ(GR_Draw_GetColourARGB(), 0x7F563412u);
  // Alpha below 0 is held at 0, as 2 above was held at 1; the colour bytes stay.
  call("draw_set_alpha", {-3});
  EXPECT_EQ(GR_Draw_GetColourARGB(), 0x00563412u);
  F_DrawSetAlpha_Direct(1.0f);
  F_DrawSetColour_Direct(0x0000FF);
  EXPECT_EQ(GR_Draw_GetColourARGB(), 0xFFFF0000u);
}

// display_reset converts its level and switch as every real-to-integer conversion does, whatever the real.
TEST_F(ColourBuiltIns, DisplayResetTakesAnyReal) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (double x : {4.0, 1e300, -1e300, nan, inf, -inf, 3e9}) {
    // Cleared in each round so that a request left from the previous value cannot pass for a new
    // one.
    GR_Window_SetResetPending(false);
    call("display_reset", {x, x});
    EXPECT_TRUE(GR_Window_ResetPending()) << x;
  }
  GR_Window_SetResetPending(false);
}

TEST_F(ColourBuiltIns, CirclePrecisionIsAMultipleOfFourWithinBounds) {
  // The number is cut down to a multiple of four, 30 to 28, and then kept between 4 and 64.
  for (auto [given, stored] : std::vector<std::pair<double, int>>{{30, 28}, {2, 4}, {100, 64}, {24, 24}}) {
    call("draw_set_circle_precision", {given});
    EXPECT_EQ(GR_Draw_GetCirclePrecision(), stored) << given;
    // The table has one entry past the last step, which closes the circle with the cosine of a
    // full turn. A quarter of the way round the sine is 1.
    EXPECT_FLOAT_EQ(GR_Draw_CircleCos()[stored], 1.0f);
    EXPECT_NEAR(GR_Draw_CircleSin()[stored / 4], 1.0f, 1e-6);
  }
}

TEST(ColourArithmetic, ConversionsAndRounding) {
  EXPECT_EQ(GR_Colour_ToARGB(0x112233, 0x80), 0x80332211u);
  // Replaces the alpha byte but does not swap red and blue, unlike the conversion above.
  EXPECT_EQ(GR_Colour_WithAlpha(0xAA112233, 0x80), 0x80112233u);
  // Here a component is masked to its low byte, unlike in make_colour_rgb, where 256 spills into
  // green.
  EXPECT_EQ(GR_Colour_Make(0x1FF, 2, 3), 0x0302FFu);
  EXPECT_EQ(GR_Colour_FloatToByte(1.5f), 255);
  EXPECT_EQ(GR_Colour_FloatToByte(-0.5f), 0);
  EXPECT_EQ(GR_Colour_FloatToByte(0.5f), 127);
  EXPECT_EQ(GR_Colour_Blend(0x000000, 0x0000FF, 0.5), 0x000080u);  // round(127.5) = 128
  EXPECT_EQ(GR_Colour_Merge(0x000000, 0x000003, 0.5), 0x000002u);  // round(1.5) = 2
  EXPECT_EQ(GR_Colour_Merge(0x000000, 0x000005, 0.5), 0x000002u);  // round(2.5) = 2
  uint8_t h, s, v;
  GR_Colour_RGBToHSV(0x336699, &h, &s, &v);  // hue 210 degrees
  // 210 / 360 * 255 = 148.75, rounded to 149. The saturation is (153 - 51) / 153 * 255 = 170.
  EXPECT_EQ(h, 149);
  EXPECT_EQ(s, 170);
  EXPECT_EQ(v, 153);
  uint8_t r, g, b;
  GR_Colour_HSVToRGB(255, 255, 255, &r, &g, &b);  // 360 degrees turns into 0: red
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(GR_Colour_FromTriple(1, 2, 3), 0x010203u);
  uint8_t triple[3];
  GR_Colour_SetTripleBGR(triple, 1, 2, 3);
  // The bytes are stored in reverse, so the third argument comes first.
  EXPECT_EQ(triple[0], 3);
}

}  // namespace

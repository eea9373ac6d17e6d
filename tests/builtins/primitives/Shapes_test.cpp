// The vertices the 2-D shapes queue: kinds, counts, offsets, colours, health bars and free primitives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Drawing/Graphics_Draw.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::RealArgs;

// Tests check the queued requests, not pixels: each one calls built-ins by name and reads back
// what they queued. Requests pile up in call order until they are cleared, so an index such as
// requests()[2] depends on how many requests each earlier call made.
class Shapes : public testing::Test {
 protected:
  void SetUp() override {
    // The built-ins must be registered before a test runs, because call() finds them by name;
    // TearDown clears the function table again.
    InitGraphicFunctions();
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0x0000FF);  // red: ARGB 0xFFFF0000
    GR_Draw_InitCircleTable();
    GR_DrawSink_ClearRequests();
    GR_DrawSink_Capture(true);
  }
  void TearDown() override {
    // The requests are dropped before the textures are freed, since a request carries a texture
    // handle.
    GR_DrawSink_Capture(false);
    GR_DrawSink_ClearRequests();
    GR_Draw_SetColour(0);
    GR_Texture_FreeAll();
    GR_TPage_Clear();
    Code_Function_Clear();
    builtintest::ResetErrors();
  }
  // This is the live queue, so a reference to one of its elements may dangle once another draw
  // call makes the vector grow; the tests index it afresh each time.
  static const std::vector<SDrawRequest>& requests() { return GR_DrawSink_Requests(); }
  static void call(const char* name, const std::vector<double>& args) { Call c(name, RealArgs(args)); }
  // The (x, y) pairs of a request's vertices.
  static std::vector<float> positions(const SDrawRequest& r) {
    std::vector<float> out;
    for (int i = 0; i < r.count; ++i) {
      // The vertex size tells the two layouts apart: 16 bytes for vertices without texture
      // coordinates, otherwise the textured layout. Reading through the wrong accessor would give
      // meaningless numbers.
      float x = r.vertexSize == 16 ? r.colourVertices()[i].x : r.texVertices()[i].x;
      float y = r.vertexSize == 16 ? r.colourVertices()[i].y : r.texVertices()[i].y;
      out.push_back(x);
      out.push_back(y);
    }
    return out;
  }
};

TEST_F(Shapes, PointsLinesAndRectanglesWithTheirOffsets) {
  call("draw_point", {3, 4});
  call("draw_line", {0, 0, 10, 5});
  call("draw_rectangle", {10, 10, 0, 0, 0});
  call("draw_rectangle", {0, 0, 2, 3, 1});
  // Four calls give five requests, because the outlined rectangle queues two: its line strip and a
  // set of four points.
  ASSERT_EQ(requests().size(), 5u);
  EXPECT_EQ(requests()[0].kind, 1);
  EXPECT_EQ(requests()[0].vertexSize, 16);
  EXPECT_EQ(positions(requests()[0]), (std::vector<float>{4, 5}));
  EXPECT_EQ(requests()[0].colourVertices()[0].colour, 0xFFFF0000u);
  EXPECT_EQ(positions(requests()[1]), (std::vector<float>{1, 1, 11, 6}));
  // Filled: left and top edges as given, right and bottom offset, corners ordered.
  EXPECT_EQ(requests()[2].kind, 4);
  // The corners were given in reverse, (10, 10) then (0, 0). The far edges become 10 + 1 = 11, and
  // the six vertices form two triangles sharing the diagonal.
  EXPECT_EQ(positions(requests()[2]), (std::vector<float>{0, 0, 11, 0, 11, 11, 11, 11, 0, 11, 0, 0}));
  EXPECT_EQ(requests()[3].kind, 3);
  // An outline moves all its corners by 1, unlike the filled form, so (0, 0)-(2, 3) becomes (1,
  // 1)-(3, 4). The first corner is repeated to close the strip.
  EXPECT_EQ(positions(requests()[3]), (std::vector<float>{1, 1, 3, 1, 3, 4, 1, 4, 1, 1}));
  EXPECT_EQ(requests()[4].kind, 1);
  EXPECT_EQ(requests()[4].count, 4);
}

TEST_F(Shapes, CirclesFollowThePrecision) {
  call("draw_circle", {50, 50, 10, 0});
  call("draw_circle", {50, 50, 10, 1});
  // 30 is not taken as it is: the next circle has 28 segments, the multiple of 4 below it.
  call("draw_set_circle_precision", {30});
  call("draw_circle_colour", {0, 0, 4, 0x00FF00, 0xFF0000, 0});
  ASSERT_EQ(requests().size(), 3u);
  EXPECT_EQ(requests()[0].kind, 4);
  EXPECT_EQ(requests()[0].count, 24 * 3);
  EXPECT_EQ(requests()[1].kind, 3);
  // 24 segments need 25 strip vertices, the last one back at the start: ring[48] is the x of
  // vertex 24 and equals ring[0], 50 + 10 = 60.
  EXPECT_EQ(requests()[1].count, 25);
  std::vector<float> ring = positions(requests()[1]);
  EXPECT_FLOAT_EQ(ring[0], 60);
  EXPECT_FLOAT_EQ(ring[1], 50);
  EXPECT_FLOAT_EQ(ring[48], 60);
  EXPECT_EQ(requests()[2].count, 28 * 3);
  EXPECT_EQ(requests()[2].texVertices()[0].colour, 0xFF00FF00u);  // centre
  EXPECT_EQ(requests()[2].texVertices()[1].colour, 0xFF0000FFu);  // edge
}

TEST_F(Shapes, WideLinesArrowsRoundRectsAndButtons) {
  call("draw_line_width", {5, 5, 5, 5, 3});
  call("draw_line_width_colour", {5, 5, 5, 5, 3, 0, 0});
  EXPECT_TRUE(requests().empty());  // zero length: nothing, in both forms
  call("draw_line_width", {0, 0, 10, 0, 4});
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].kind, 6);
  // Width 4 puts 2 on either side of the line, and the offset adds 1: y is 0 + 2 + 1 = 3 and 0 - 2
  // + 1 = -1.
  EXPECT_EQ(positions(requests()[0]), (std::vector<float>{1, 3, 11, 3, 11, -1, 1, -1}));
  call("draw_arrow", {0, 0, 0, 0, 5});
  EXPECT_EQ(requests().size(), 1u);
  call("draw_arrow", {0, 0, 30, 0, 9});
  ASSERT_EQ(requests().size(), 3u);
  // The head comes after the shaft and has no offset. Size 9 puts its base at 30 - 9 = 21 and its
  // corners 9 / 3 = 3 to either side.
  EXPECT_EQ(positions(requests()[2]), (std::vector<float>{21, 3, 30, 0, 21, -3}));
  call("draw_roundrect", {0, 0, 40, 20, 0});
  ASSERT_EQ(requests().size(), 4u);
  EXPECT_EQ(requests()[3].kind, 6);
  EXPECT_EQ(requests()[3].count, 24 + 6);
  call("draw_button", {0, 0, 10, 10, 1});
  ASSERT_EQ(requests().size(), 7u);
  EXPECT_EQ(requests()[4].texVertices()[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(requests()[5].texVertices()[0].colour, 0xFF808080u);
  EXPECT_EQ(positions(requests()[6]), (std::vector<float>{2, 2, 9, 2, 9, 9, 9, 9, 2, 9, 2, 2}));
}

TEST_F(Shapes, HealthBars) {
  // Amount 0: the back and its border only.
  call("draw_healthbar", {0, 0, 100, 10, 0, 0x333333, 0x0000FF, 0x00FF00, 0, 1, 1});
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[0].kind, 6);
  EXPECT_EQ(requests()[0].texVertices()[0].colour, 0xFF333333u);
  EXPECT_EQ(requests()[1].kind, 3);
  EXPECT_EQ(requests()[1].texVertices()[0].colour, 0xFF000000u);
  GR_DrawSink_ClearRequests();
  // Amount 150 is a full bar in the max colour, without back or border.
  call("draw_healthbar", {0, 0, 100, 10, 150, 0x333333, 0x0000FF, 0x00FF00, 0, 0, 0});
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].texVertices()[0].colour, 0xFF00FF00u);
  // The bar's right edge is extended by 1.01, not by the 1 that rectangles use.
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[1].x, 101.01f);
  GR_DrawSink_ClearRequests();
  // Half way up (direction 3), the merged middle colour: round(127.5) = 128 of red and green.
  call("draw_healthbar", {0, 0, 10, 100, 50, 0, 0x0000FF, 0x00FF00, 3, 0, 0});
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].texVertices()[0].colour, 0xFF808000u);
  // The bar grows from the bottom, so half of a height of 100 leaves its top at y 50.
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[0].y, 50);
}

TEST_F(Shapes, FreePrimitives) {
  call("draw_primitive_begin", {7});
  call("draw_vertex", {1, 2});
  call("draw_primitive_end", {});
  EXPECT_TRUE(requests().empty());  // kind 7 draws nothing
  call("draw_primitive_begin", {4});
  call("draw_vertex_colour", {1, 2, 0x00FF00, 0.5});
  call("draw_vertex", {3, 4});
  call("draw_vertex", {5, 6});
  call("draw_primitive_end", {});
  // Ending a primitive keeps its vertices, so a second end queues them again.
  call("draw_primitive_end", {});  // the same primitive again
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[0].count, 3);
  // Alpha 0.5 is cut down, 127.5 to 0x7F, whereas the health bar's merged colour rounds up to
  // 0x80.
  EXPECT_EQ(requests()[0].texVertices()[0].colour, 0x7F00FF00u);
  EXPECT_EQ(positions(requests()[1]), (std::vector<float>{1, 2, 3, 4, 5, 6}));

  // A page entry maps texture coordinates onto its rectangle.
  std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFF);
  int32_t page = GR_Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size() * 4);
  const uint8_t bytes[22] = {16, 0, 8, 0, 32, 0, 16, 0, 0, 0, 0, 0, 32, 0, 16, 0, 32, 0, 16, 0, static_cast<uint8_t>(page), 0};
  SValue value{};
  GR_TextureValue_SetEntry(&value, GR_TPage_Add(bytes, 500));
  // Built directly because call() takes only numbers, and this argument is a value holding a page
  // entry.
  Call begin("draw_primitive_begin_texture", {builtintest::Real(5), value});
  call("draw_vertex_texture", {0, 0, 1, 1});
  call("draw_primitive_end", {});
  ASSERT_EQ(requests().size(), 3u);
  EXPECT_EQ(requests()[2].texture, GR_Texture_GetHandle(page));
  // Coordinate (1, 1) means the end of the entry's rectangle, not of the page: pixel 48 of 64
  // across and 24 of 32 down, both 0.75.
  EXPECT_FLOAT_EQ(requests()[2].texVertices()[0].u, 0.75f);
  EXPECT_FLOAT_EQ(requests()[2].texVertices()[0].v, 0.75f);

  // A number that is not a texture id is refused, whatever its size.
  for (double bad : {3.0, 1e12}) {
    Call refused("draw_primitive_begin_texture", {builtintest::Real(4), builtintest::Real(bad)});
    std::string shown = builtintest::TakeError();
    EXPECT_NE(shown.find("FATAL ERROR"), std::string::npos);
    EXPECT_NE(shown.find("Illegal texture supplied."), std::string::npos);
  }
}

}  // namespace

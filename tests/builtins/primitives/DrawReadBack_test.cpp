// Shapes and textured quads drawn on the headless OpenGL device and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Window/Window.h"

namespace {

// Draws on a small target and compares the pixels that come back with exact expectations, which
// pins down the edges a shape covers. Each test draws through the GR_ calls, and read() flushes
// the queued drawing before it copies the target. SetUp leaves the target black and the draw
// colour red, so untouched pixels read 0xFF000000 and drawn ones 0xFFFF0000 unless a test picks
// another colour.
constexpr int kW = 24, kH = 16;

class DrawReadBack : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window_Create(kW, kH, "primitives", false, false, true));
    GfxPresentParams p;
    p.width = kW;
    p.height = kH;
    device.reset(GraphicsDevice_CreateGL(p));
    ASSERT_NE(device, nullptr);
    device->SetRenderState(GfxRS::Lighting, 0);
    device->SetRenderState(GfxRS::CullMode, GfxCull::None);
    device->SetRenderState(GfxRS::ZEnable, 0);
    // Room pixels to clip space with the half-pixel rule (-0.5 pixel).
    const float m[16] = {2.0f / kW, 0, 0, 0, 0, -2.0f / kH, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / kW, 1.0f + 1.0f / kH, 0, 1};
    device->SetTransform(GfxTransform::Projection, m);
    Textures_SetDevice(device.get());
    device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
    GR_Draw_SetAlpha(1.0f);
    // A script colour has red in the low byte, while the pixels read back have it in the third.
    GR_Draw_SetColour(0x0000FF);
  }
  void TearDown() override {
    // Queued drawing and textures need the device, so they are dealt with before it is destroyed;
    // the window it was created on goes last.
    GR_DrawSink_Flush();
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
    Window_Destroy();
    GR_Draw_SetColour(0);
  }
  std::vector<uint32_t> read() {
    GR_DrawSink_Flush();
    // Filled with a value that is neither black nor a colour drawn here, so a pixel that was not
    // copied cannot pass as untouched.
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0xDEADBEEF);
    EXPECT_TRUE(device->ReadPixels(0, 0, kW, kH, px.data()));
    return px;
  }
  // Every pixel inside [x1, x2] x [y1, y2] is `in`, every other one black.
  void expectBox(const std::vector<uint32_t>& px, int x1, int y1, int x2, int y2, uint32_t in) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        // A failed ASSERT leaves this helper but not the test that called it, so the test carries
        // on with its next line.
        ASSERT_EQ(px[y * kW + x], inside ? in : 0xFF000000u) << x << "," << y;
      }
  }
  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(DrawReadBack, AFilledRectangleCoversItsCornersInclusive) {
  GR_Draw_Rectangle(10, 10, 3, 2, false);  // corners given in reverse
  // Both corner pixels belong to the box: columns 3 to 10 and rows 2 to 10.
  expectBox(read(), 3, 2, 10, 10, 0xFFFF0000u);
}

TEST_F(DrawReadBack, APointLightsItsOwnPixelWhereALineEnds) {
  GR_Draw_Point(5, 5);
  expectBox(read(), 5, 5, 5, 5, 0xFFFF0000u);
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  // A line between the offset ends lights the pixels after its start up to its end, either way round.
  GR_Draw_Line(3, 9, 13, 9);
  expectBox(read(), 4, 9, 13, 9, 0xFFFF0000u);
  // Drawn over the first line without clearing. Had the reverse direction lit pixel 3 or 14, the
  // checks below would find it.
  GR_Draw_Line(13, 9, 3, 9);
  GR_Draw_Line(20, 2, 20, 12);
  GR_Draw_SetColour(0x00FF00);
  // Green over red shows that the point and the end of the line fall on the same pixel.
  GR_Draw_Point(13, 9);
  GR_Draw_Point(20, 12);
  std::vector<uint32_t> px = read();
  EXPECT_EQ(px[9 * kW + 13], 0xFF00FF00u) << "the point at the line's end";
  EXPECT_EQ(px[9 * kW + 4], 0xFFFF0000u);
  EXPECT_EQ(px[9 * kW + 3], 0xFF000000u);
  EXPECT_EQ(px[9 * kW + 14], 0xFF000000u);
  EXPECT_EQ(px[12 * kW + 20], 0xFF00FF00u) << "the point at the vertical line's end";
  EXPECT_EQ(px[3 * kW + 20], 0xFFFF0000u);
  EXPECT_EQ(px[2 * kW + 20], 0xFF000000u);
  EXPECT_EQ(px[12 * kW + 21], 0xFF000000u);
}

TEST_F(DrawReadBack, OutlinedRectanglesLightExactlyTheirBorder) {
  struct Box {
    int x1, y1, x2, y2;
  };
  // A single pixel, a box with no inside, one with a single inner pixel, one with its corners
  // reversed, and one along the edges of the target.
  for (Box b : {Box{2, 3, 2, 3}, Box{2, 3, 3, 4}, Box{5, 1, 7, 3}, Box{9, 9, 2, 4}, Box{0, 0, kW - 1, kH - 1}}) {
    device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
    GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, true);
    std::vector<uint32_t> px = read();
    int left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
    int top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool inside = x >= left && x <= right && y >= top && y <= bottom;
        bool border = inside && (x == left || x == right || y == top || y == bottom);
        ASSERT_EQ(px[y * kW + x], border ? 0xFFFF0000u : 0xFF000000u)
            << "box " << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2 << " at " << x << "," << y;
      }
  }
}

TEST_F(DrawReadBack, CornerColouredRectanglesAndHealthBarsCoverTheSamePixels) {
  GR_Draw_RectangleColour(1, 1, 4, 5, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, false);
  expectBox(read(), 1, 1, 4, 5, 0xFF00FF00u);
  device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
  // Half of the width of 19 is 9.5, so columns 0 to 9 are filled. The script colour 0xFF0000 is
  // blue and reads back as 0xFF0000FF.
  GR_Draw_Healthbar(0, 0, 19, 3, 50, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0, false, false);
  expectBox(read(), 0, 0, 9, 3, 0xFF0000FFu);  // half of 0..19 grows right to 9.5
}

TEST_F(DrawReadBack, ClearingTakesScriptColours) {
  GR_Draw_ClearAlpha(0x0000FF, 0.5f);
  uint32_t px = 0;
  ASSERT_TRUE(device->ReadPixels(3, 3, 1, 1, &px));
  // Alpha 0.5 becomes 127, or 0x7F, and the script's red moves to the third byte.
  EXPECT_EQ(px, 0x7FFF0000u);
  // Green is the middle colour byte, so this value reads the same in either byte order.
  GR_Draw_Clear(0xFF00FF00u);
  ASSERT_TRUE(device->ReadPixels(3, 3, 1, 1, &px));
  EXPECT_EQ(px, 0xFF00FF00u);
}

TEST_F(DrawReadBack, ATextureIsDrawnTexelForPixel) {
  uint32_t pixels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  int32_t id = GR_Texture_CreateFromPixels(2, 2, pixels, sizeof pixels);
  // Modulate multiplies the texel by the vertex colour. The texels come back unchanged, so the red
  // draw colour from SetUp does not tint the texture.
  device->SetTextureStageState(0, GfxTss::ColorOp, GfxTss::Modulate);
  ASSERT_TRUE(GR_Texture_Draw(id, 5, 6));
  std::vector<uint32_t> px = read();
  EXPECT_EQ(px[6 * kW + 5], 0xFF112233u);
  EXPECT_EQ(px[6 * kW + 6], 0xFF445566u);
  EXPECT_EQ(px[7 * kW + 5], 0xFF778899u);
  EXPECT_EQ(px[7 * kW + 6], 0xFFAABBCCu);
  // The pixel just above the quad and the one diagonally past its far corner stay black, so
  // nothing spills over the 2 by 2 area there.
  EXPECT_EQ(px[5 * kW + 5], 0xFF000000u);
  EXPECT_EQ(px[8 * kW + 7], 0xFF000000u);
}

}  // namespace

// Textured quads: corners, trimming, rotation, corner ids, parts and tiling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"

namespace {

// Each test draws on one white 128 x 128 page while the draw sink records requests instead of
// leaving them to be looked at on screen. The page, the capture switch, the corner-id switch and
// the page entries are global, so SetUp and TearDown have to pair up.
class Quads : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint32_t> pixels(128 * 128, 0xFFFFFFFF);
    page = GR_Texture_CreateFromPixels(128, 128, pixels.data(), pixels.size() * 4);
    // Vertex colours are compared exactly, so the global alpha starts from a known 1.
    GR_Draw_SetAlpha(1.0f);
    GR_DrawSink_ClearRequests();
    GR_DrawSink_Capture(true);
  }
  void TearDown() override {
    GR_DrawSink_Capture(false);
    GR_DrawSink_ClearRequests();
    GR_Texture_SetCornerIds(false);
    GR_Texture_FreeAll();
    GR_TPage_Clear();
  }
  // A page entry on the test page: source rectangle, trimmed rectangle and full frame.
  const TPageEntry* entry(std::vector<uint16_t> f) {
    // The caller passes ten fields and the page id is added as the eleventh, stored low byte
    // first. Eleven 16-bit fields make 22 bytes, so the made-up file offsets run 1000, 1022, 1044
    // and no two entries share one.
    std::vector<uint8_t> bytes;
    f.push_back(static_cast<uint16_t>(page));
    for (uint16_t v : f) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    return GR_TPage_Add(bytes.data(), static_cast<uint32_t>(1000 + GR_TPage_Count() * 22));
  }
  static const std::vector<SDrawRequest>& requests() { return GR_DrawSink_Requests(); }
  // The bounding box (min x, min y, max x, max y) of a request's vertices.
  static std::vector<float> box(const SDrawRequest& r) {
    // The box starts inside out, so the first vertex replaces all four limits. A request without
    // vertices would return these starting values.
    std::vector<float> b = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < r.count; ++i) {
      const SVertexTex& v = r.texVertices()[i];
      b[0] = std::fmin(b[0], v.x), b[1] = std::fmin(b[1], v.y);
      b[2] = std::fmax(b[2], v.x), b[3] = std::fmax(b[3], v.y);
    }
    return b;
  }
  int32_t page = -1;
};

TEST_F(Quads, TrimmedFrameIsPlacedByItsOrigin) {
  // A 60 x 70 frame trimmed to (21, 14)-(41, 54), origin (30, 35), drawn at (100, 100).
  const TPageEntry* e = entry({0, 0, 20, 40, 21, 14, 20, 40, 60, 70});
  // The left edge is 100 - 30 + 21 = 91 and the top 100 - 35 + 14 = 79. The trimmed size of 20 x
  // 40 then gives the far corner (111, 119).
  ASSERT_TRUE(GR_Texture_DrawTPEExt(e, 30, 35, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].kind, 4);
  EXPECT_EQ(requests()[0].count, 6);
  EXPECT_EQ(box(requests()[0]), (std::vector<float>{91, 79, 111, 119}));
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[2].u, 20.0f / 128);  // bottom-right
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[2].v, 40.0f / 128);
  // Mirrored about the pivot.
  ASSERT_TRUE(GR_Texture_DrawTPEExt(e, 30, 35, 100, 100, -1, 1, 0, 0xFFFFFF, 1));
  // Relative to the pivot the quad spans -9 to 11 in x. A scale of -1 turns that into -11 to 9, so
  // it lies between 89 and 109.
  EXPECT_EQ(box(requests()[1]), (std::vector<float>{89, 79, 109, 119}));
}

TEST_F(Quads, CornerIdsMarkEachCorner) {
  const TPageEntry* e = entry({0, 0, 8, 8, 0, 0, 8, 8, 8, 8});
  // The switch is global, so the same quad is drawn once with it on and once with it off, and the
  // second draw shows that switching it off restores plain colours.
  GR_Texture_SetCornerIds(true);
  GR_Texture_DrawTPEExt(e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  GR_Texture_SetCornerIds(false);
  GR_Texture_DrawTPEExt(e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ASSERT_EQ(requests().size(), 2u);
  // Vertices TL, TR, BR, BR, BL, TL.
  std::vector<uint32_t> withIds, without;
  for (int i = 0; i < 6; ++i) {
    withIds.push_back(requests()[0].texVertices()[i].colour);
    without.push_back(requests()[1].texVertices()[i].colour);
  }
  // Two colour bits carry the corner: bit 16 is cleared on the top corners, bit 0 on the top left
  // and bottom right. The bottom left keeps both set. The two triangles repeat BR and TL, and the
  // repeated vertices must carry the same mark.
  EXPECT_EQ(withIds, (std::vector<uint32_t>{0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFEFFFE}));
  EXPECT_EQ(without, std::vector<uint32_t>(6, 0xFFFFFFFF));
}

TEST_F(Quads, SmallAnglesDrawUnrotatedAndColoursTruncateAlpha) {
  const TPageEntry* e = entry({0, 0, 10, 10, 0, 0, 10, 10, 10, 10});
  // Angles are in radians. For page entries 0.0005 is small enough to be ignored but 0.005 already
  // rotates the quad, while DrawGeneral below still draws unrotated at 0.005.
  GR_Texture_DrawTPEExt(e, 0, 0, 50, 50, 1, 1, 0.0005f, 0x0000FF, 0.5f);
  GR_Texture_DrawTPEExt(e, 0, 0, 50, 50, 1, 1, 0.005f, 0x0000FF, 0.5f);
  GR_Texture_DrawTPEExt(e, 0, 0, 50, 50, 1, 1, static_cast<float>(M_PI / 2), 0x0000FF, 0.5f);
  const uint32_t c[4] = {0, 0, 0, 0};
  GR_Texture_DrawGeneral(page, 0, 0, 10, 10, 50, 50, 1, 1, 0.005f, c, 1);
  ASSERT_EQ(requests().size(), 4u);
  EXPECT_EQ(box(requests()[0]), (std::vector<float>{50, 50, 60, 60}));
  EXPECT_NE(box(requests()[1]), (std::vector<float>{50, 50, 60, 60}));
  // The input colour has red in its lowest byte and the vertex colour has it in bits 16 to 23, so
  // 0x0000FF becomes 0xFF0000. Alpha is 127.5 cut to 127, or 0x7F.
  EXPECT_EQ(requests()[0].texVertices()[0].colour, 0x7FFF0000u);  // 0.5 x 255 truncated
  // A quarter turn counter-clockwise: the right edge points up.
  const SVertexTex& topRight = requests()[2].texVertices()[1];
  // The top right corner starts at (60, 50), 10 to the right of the pivot. Since y grows
  // downwards, the turn puts it 10 above, at (50, 40). The comparison is loose because the sine
  // and cosine of a float angle are not exact.
  EXPECT_NEAR(topRight.x, 50, 1e-4);
  EXPECT_NEAR(topRight.y, 40, 1e-4);
  EXPECT_EQ(requests()[3].kind, 6);
  EXPECT_EQ(box(requests()[3]), (std::vector<float>{50, 50, 60, 60}));
}

TEST_F(Quads, PartsAreClippedToTheTrimmedImage) {
  const TPageEntry* e = entry({0, 0, 20, 40, 21, 14, 20, 40, 60, 70});
  // Starts 6 pixels left of the trimmed image: drawn 6 x 2 further right, 6 narrower.
  ASSERT_TRUE(GR_Texture_DrawTPEPartExt(e, 15, 20, 10, 10, 100, 100, 2, 2, 0, 0xFFFFFF, 1));
  EXPECT_EQ(box(requests()[0]), (std::vector<float>{112, 100, 120, 120}));
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[0].u, 0);
  EXPECT_FLOAT_EQ(requests()[0].texVertices()[0].v, 6.0f / 128);
  // The part ends at (10, 10), before the trimmed image begins at (21, 14), so the call returns
  // false and adds no request.
  EXPECT_FALSE(GR_Texture_DrawTPEPartExt(e, 0, 0, 10, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1));  // wholly outside
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_FALSE(GR_Texture_DrawTPEExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
  EXPECT_FALSE(GR_Texture_Draw(page + 7, 0, 0));
}

TEST_F(Quads, ZeroSizedEntriesAreNotWritten) {
  const TPageEntry* e = entry({0, 0, 0, 0, 3, 4, 0, 0, 5, 5});
  // A zero-sized entry is drawn as one pixel at 10 + 3, 10 + 4. That minimum applies to the
  // drawing alone: the shared entry must still hold 0 afterwards.
  ASSERT_TRUE(GR_Texture_DrawTPE(e, 10, 10));
  EXPECT_EQ(box(requests()[0]), (std::vector<float>{13, 14, 14, 15}));
  EXPECT_EQ(e->targetWidth, 0);
  EXPECT_EQ(e->targetHeight, 0);
}

TEST_F(Quads, TilingCoversTheRegionAndIsCapped) {
  // A 100-pixel wide texture tiled across a region starting at -300 still covers its left edge.
  std::vector<uint32_t> pixels(100 * 10, 0xFFFFFFFF);
  int32_t strip = GR_Texture_CreateFromPixels(100, 10, pixels.data(), pixels.size() * 4);
  // The region runs from -300 to 100 and the tiles sit at 50 plus multiples of 100. The first must
  // start at -350, because one at -250 would leave the left edge bare; the last, at 50, reaches
  // 150.
  ASSERT_TRUE(GR_Texture_DrawTiled(strip, 0, 0, 50, 0, 1, 1, true, false, -300, 0, 400, 10, 0xFFFFFF, 1));
  ASSERT_EQ(requests().size(), 5u);  // fans at -350, -250, -150, -50, 50
  EXPECT_EQ(box(requests()[0])[0], -350);
  EXPECT_EQ(box(requests()[4])[2], 150);
  GR_DrawSink_ClearRequests();

  const TPageEntry* e = entry({0, 0, 10, 10, 0, 0, 10, 10, 10, 10});
  // A negative scale is refused when tiling, and nothing is recorded. With tiling off in both
  // directions the call draws a single quad.
  EXPECT_FALSE(GR_Texture_DrawTPETiled(e, 0, 0, 0, 0, -1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(GR_Texture_DrawTPETiled(e, 0, 0, 5, 5, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].count, 6);
  GR_DrawSink_ClearRequests();

  // With an empty region the tiling follows the projection rectangle. Starting at -5 in steps of
  // 10, six columns reach x 55 and four rows reach y 35, one tile beyond what 40 x 20 needs. Each
  // tile takes 6 vertices, 144 in total.
  GR_Quad_SetProjectionRect(0, 0, 40, 20);
  ASSERT_TRUE(GR_Texture_DrawTPETiled(e, 0, 0, 5, 5, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  ASSERT_EQ(requests().size(), 1u);  // one request for all tiles
  EXPECT_EQ(requests()[0].count, 6 * 6 * 4);
  EXPECT_EQ(box(requests()[0]), (std::vector<float>{-5, -5, 55, 35}));
  // A tiny scale would ask for billions of tiles: nothing is drawn.
  GR_Quad_SetProjectionRect(0, 0, 1920, 1080);
  // A 10-pixel tile shrinks to 0.002 pixels, so 1920 x 1080 would need about 960,000 x 540,000
  // tiles. The one request counted afterwards is left from the tiling before.
  EXPECT_FALSE(GR_Texture_DrawTPETiled(e, 0, 0, 0, 0, 0.0002f, 0.0002f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_EQ(requests().size(), 1u);
}

}  // namespace

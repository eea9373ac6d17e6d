// Fonts opened through FreeType: the glyph table (also when opened again), the glyph cache's slots taken in
// order of age, glyphs clipped to their slots, caches without slots, one FreeType library for all fonts, and
// spaces that take no quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_FreeType.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    GfxPresentParams params;
    params.width = 32;
    params.height = 32;
    GfxCaps caps;
    device.reset(GraphicsDevice_CreateMemory(params, caps));
    Textures_SetDevice(device.get());
    std::ifstream in(kFontFile, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(data.empty()) << kFontFile;
  }
  void TearDown() override {
    fonts.clear();
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
  }
  CFontKS* Open(int32_t size) {
    fonts.push_back(std::make_unique<CFontKS>());
    CFontKS* f = fonts.back().get();
    f->CreateFromFile(nullptr, size, false, false, 32, 128);
    EXPECT_TRUE(f->LoadTrueTypeFromMemory(reinterpret_cast<const uint8_t*>(data.data()),
                                          static_cast<int32_t>(data.size())));
    return f;
  }
  static uint8_t Alpha(const CFontKS* f, int32_t x, int32_t y) {
    const STexture* t = GR_Texture_GetHandle(const_cast<CFontKS*>(f)->GetTexture());
    return t->pixels[(static_cast<size_t>(y) * t->Width() + x) * 4 + 3];
  }
  std::unique_ptr<GraphicsDevice> device;
  std::vector<char> data;
  std::vector<std::unique_ptr<CFontKS>> fonts;
};

TEST_F(FontTest, GlyphsAreFoundByCodeAndWidthsAddUp) {
  CFontKS* f = Open(20);
  EXPECT_GT(f->GlyphCount(), 1000);
  EXPECT_GT(f->GetHeight(nullptr), 20);
  EXPECT_EQ(f->GetTexture(), f->Cache().TextureIndex());
  EXPECT_EQ(f->HalfTexel(), 0.0f);
  const uint16_t text[] = {'A', 'V', ' ', 0x0416, 0};
  int32_t sum = f->GetCharShift('A') + f->GetCharShift('V') + f->GetCharShift(' ') + f->GetCharShift(0x0416);
  EXPECT_GT(f->GetCharShift('A'), 0);
  EXPECT_GT(f->GetCharShift(' '), 0);
  EXPECT_EQ(f->StringWidth(text), sum);
  EXPECT_EQ(f->StringWidth(nullptr), 0);
  // A code the face lacks: no glyph, no width.
  EXPECT_EQ(f->FindGlyph(0xE000), nullptr);
  EXPECT_EQ(f->GetCharShift(0xE000), 0);
  // One library for every font.
  FT_Library library = Font_FreeTypeLibrary();
  Open(10);
  EXPECT_EQ(Font_FreeTypeLibrary(), library);
}

TEST_F(FontTest, AFontOpenedAgainAnswersFromItsNewTable) {
  CFontKS* f = Open(20);
  int32_t small = f->FindGlyph('A')->advance;
  f->CreateFromFile(nullptr, 40, false, false, 32, 128);
  ASSERT_TRUE(f->LoadTrueTypeFromMemory(reinterpret_cast<const uint8_t*>(data.data()),
                                        static_cast<int32_t>(data.size())));
  SGlyph* a = f->FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->advance, small);
  EXPECT_EQ(f->GetCharShift('A'), a->advance);
}

// A space has no texels: its quad would have no area, so the line takes none for it and the next glyph
// starts one advance further on, plain, scaled and rotated.
TEST_F(FontTest, SpacesTakeNoQuadsAndTheNextGlyphFollowsTheirAdvance) {
  CFontKS* f = Open(20);
  SGlyph* a = f->FindGlyph('A');
  SGlyph* b = f->FindGlyph('B');
  int32_t space = f->GetCharShift(' ');
  ASSERT_GT(space, 0);
  GR_DrawSink_Capture(true);
  GR_DrawSink_ClearRequests();
  const uint16_t text[] = {'A', ' ', 'B', 0};
  f->DrawString(10, 0, text, 0xFFFFFF, 1.0f);
  f->DrawStringTransformed(10, 0, text, 2, 1, 0, 0xFFFFFF, 1.0f);
  f->DrawStringTransformed(0, 10, text, 1, 1, 90, 0xFFFFFF, 1.0f);
  const std::vector<SDrawRequest>& r = GR_DrawSink_Requests();
  ASSERT_EQ(r.size(), 3u);
  for (const SDrawRequest& request : r) EXPECT_EQ(request.count, 12) << "two quads";
  EXPECT_FLOAT_EQ(r[0].texVertices()[6].x, 10.0f + a->advance + space + b->offset);
  EXPECT_FLOAT_EQ(r[1].texVertices()[6].x, 10.0f + 2.0f * (a->advance + space + b->offset));
  EXPECT_NEAR(r[2].texVertices()[6].y, 10.0f - (a->advance + space + b->offset), 1e-3);
  GR_DrawSink_Capture(false);
  GR_DrawSink_ClearRequests();
}

TEST_F(FontTest, SlotsAreTakenOldestFirstAndAnEvictedGlyphRendersAgain) {
  CFontKS* f = Open(100);
  CGlyphCache& cache = f->Cache();
  ASSERT_GT(cache.SlotCount(), 2);
  const SGlyphSlot* tail = cache.Tail();
  int32_t tailX = tail->x, tailY = tail->y;
  SGlyph* first = f->FindGlyph('A');
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->x, tailX);
  EXPECT_EQ(first->y, tailY);
  EXPECT_EQ(cache.Head()->owner, first);
  // Some pixel of the slot is covered by the letter.
  bool covered = false;
  for (int32_t y = tailY; y < tailY + cache.SlotHeight(); ++y)
    for (int32_t x = tailX; x < tailX + cache.SlotWidth(); ++x) covered = covered || Alpha(f, x, y) != 0;
  EXPECT_TRUE(covered);
  // Fill every other slot: 'A' keeps its slot until one more glyph is needed.
  uint16_t code = 'a';
  for (int32_t i = 1; i < cache.SlotCount(); ++i) f->FindGlyph(code++);
  EXPECT_EQ(first->x, tailX);
  SGlyph* next = f->FindGlyph(code++);
  EXPECT_EQ(next->x, tailX);
  EXPECT_EQ(next->y, tailY);
  EXPECT_EQ(first->x, -1);
  EXPECT_EQ(first->y, -1);
  SGlyph* again = f->FindGlyph('A');
  EXPECT_EQ(again, first);
  EXPECT_NE(first->x, -1);
}

TEST_F(FontTest, GlyphsStayInsideTheirSlots) {
  // Accents above the line, descenders below it and wide letters: drawn into slots along every edge of the
  // texture, nothing reaches the gaps or the texture's border.
  CFontKS* f = Open(60);
  CGlyphCache& cache = f->Cache();
  ASSERT_GT(cache.SlotCount(), 0);
  const uint16_t codes[] = {0x00C5, 0x01FA, 'g', 'j', 'W', 0x2014, 0x0179, 0x0105, '@', 'Q', 'M', 0x00C7};
  for (int32_t round = 0; round < cache.SlotCount() + 12; ++round) {
    f->FindGlyph(codes[round % 12]);
    f->FindGlyph(static_cast<uint16_t>(0x0400 + round));  // Cyrillic, so the slots keep turning
  }
  const STexture* t = GR_Texture_GetHandle(f->GetTexture());
  int32_t w = std::min(512, t->Width());
  int32_t h = std::min(512, t->Height());
  int32_t pitchX = cache.SlotWidth() + GLYPH_CACHE_GAP;
  int32_t pitchY = cache.SlotHeight() + GLYPH_CACHE_GAP;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      bool inSlotX = x >= GLYPH_CACHE_GAP && (x - GLYPH_CACHE_GAP) % pitchX < cache.SlotWidth() &&
                     (x - GLYPH_CACHE_GAP) / pitchX < (w - 2 * GLYPH_CACHE_GAP) / pitchX;
      bool inSlotY = y >= GLYPH_CACHE_GAP && (y - GLYPH_CACHE_GAP) % pitchY < cache.SlotHeight() &&
                     (y - GLYPH_CACHE_GAP) / pitchY < (h - 2 * GLYPH_CACHE_GAP) / pitchY;
      if (!(inSlotX && inSlotY)) {
        ASSERT_EQ(Alpha(f, x, y), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(FontTest, AFaceTooLargeForASlotGetsACacheWithoutSlots) {
  CFontKS* f = Open(400);
  EXPECT_EQ(f->Cache().SlotCount(), 0);
  SGlyph* g = f->FindGlyph('A');
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, -1);
  EXPECT_GT(f->GetCharShift('A'), 0);
}

TEST_F(FontTest, DataFreeTypeCannotReadLeavesAFontWithoutGlyphs) {
  fonts.push_back(std::make_unique<CFontKS>());
  CFontKS* f = fonts.back().get();
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(f->LoadTrueTypeFromMemory(junk, sizeof junk));
  EXPECT_EQ(f->GlyphCount(), 0);
  EXPECT_EQ(f->FindGlyph('A'), nullptr);
  f->CreateFromFile("no_such_font.ttf", 12, false, false, -5, 999);
  EXPECT_EQ(f->GetFirst(), 0);
  EXPECT_EQ(f->GetLast(), 255);
  EXPECT_EQ(f->GlyphCount(), 0);
}

}  // namespace

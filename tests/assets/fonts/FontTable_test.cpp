// The font table: fonts of the data file's FONT chunk, fonts added from files and from sprite frames,
// replacing and deleting, and the glyph quads that a line of text becomes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "support/CaptureConsole.h"
#include "support/GoldenImage.h"
#include "support/SaveAreaFixture.h"

namespace {

// A data file image with a FONT chunk, its offsets laid out by hand.
class ChunkBuilder {
 public:
  uint32_t Text(const char* s) {
    uint32_t at = Here();
    bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    Align();
    return at;
  }
  uint32_t Glyph(uint16_t code, int16_t x, int16_t height, int16_t advance, uint16_t kerning = 0) {
    uint32_t at = Here();
    const int16_t fields[7] = {x, 0, 5, height, advance, 0, static_cast<int16_t>(kerning)};
    U16(code);
    for (int16_t f : fields) U16(static_cast<uint16_t>(f));
    for (uint16_t k = 0; k < kerning; ++k) U32(0);
    return at;
  }
  uint32_t Entry(uint32_t name, uint32_t face, uint32_t range, const std::vector<uint32_t>& glyphs) {
    uint32_t at = Here();
    for (uint32_t v : {name, face, 14u, 1u, 0u, range, 127u, 0u}) U32(v);
    float scales[2] = {1.0f, 2.0f};
    uint32_t bits[2];
    std::memcpy(bits, scales, 8);
    U32(bits[0]);
    U32(bits[1]);
    U32(static_cast<uint32_t>(glyphs.size()));
    for (uint32_t g : glyphs) U32(g);
    return at;
  }
  // The chunk: the entry offsets, then the code table; gives its offset and size.
  void Chunk(const std::vector<uint32_t>& entries, uint32_t* offset, uint32_t* size) {
    *offset = Here();
    U32(static_cast<uint32_t>(entries.size()));
    for (uint32_t e : entries) U32(e);
    for (uint32_t i = 0; i < 256; ++i) U16(static_cast<uint16_t>(i == 200 ? 0x0418 : i));
    *size = Here() - *offset;
  }
  uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
  void U16(uint16_t v) { bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 0);
};

class FontTable : public testing::Test {
 protected:
  void SetUp() override {
    folders.Enter();
    Font_Init();
    Sprite_Init();
    GR_Text_SetFont(-1);
  }
  void TearDown() override {
    GR_Text_FreeDefaultFont();
    Font_Shutdown();
    Sprite_Init();
    folders.Leave();
  }
  // A strip of three 10 x 10 frames whose opaque columns are 2..4, 0..9 and 7..7.
  int32_t ThreeFrameSprite() {
    std::vector<uint8_t> rgba(30 * 10 * 4, 0);
    auto fill = [&](int from, int to) {
      for (int y = 0; y < 10; ++y)
        for (int x = from; x <= to; ++x) std::memset(&rgba[(y * 30 + x) * 4], 255, 4);
    };
    fill(2, 4);
    fill(10, 19);
    fill(27, 27);
    EXPECT_TRUE(Golden_WritePng(folders.game + "/strip.png", rgba, 30, 10));
    return Sprite_AddAlpha("strip.png", 3, true, true, 0, 0);
  }
  static int32_t Width(const char* text) { return GR_Text_Width(text, -1, -1); }
  SaveAreaFolders folders;
};

TEST_F(FontTable, FontsOfTheDataFile) {
  ChunkBuilder b;
  uint32_t nameA = b.Text("fnt_a"), nameB = b.Text("fnt_b"), face = b.Text("Face");
  uint32_t ga = b.Glyph('A', 0, 10, 8), gb = b.Glyph('B', 5, 12, 9, 2);
  uint32_t a = b.Entry(nameA, face, 32u | 204u << 16 | 3u << 24, {ga, gb});
  uint32_t e = b.Entry(nameB, 0, 40, {});
  uint32_t offset, size;
  b.Chunk({a, 0, e}, &offset, &size);
  ASSERT_TRUE(Font_Load(b.bytes.data(), b.bytes.size(), offset, size));

  EXPECT_EQ(Font_Count(), 3);
  EXPECT_TRUE(Font_Exists(0));
  EXPECT_FALSE(Font_Exists(1));
  EXPECT_STREQ(Font_GetName(1), "<undefined>");
  EXPECT_STREQ(Font_GetName(2), "fnt_b");
  EXPECT_EQ(Font_Find("fnt_b"), 2);
  EXPECT_EQ(Font_Find("FNT_B"), -1);
  SFontInfo info{};
  ASSERT_TRUE(Font_GetInfo(0, &info));
  EXPECT_STREQ(info.faceName, "Face");
  EXPECT_EQ(info.size, 14);
  EXPECT_TRUE(info.bold);
  EXPECT_FALSE(info.italic);
  EXPECT_EQ(info.first, 32);
  EXPECT_EQ(info.last, 127);
  ASSERT_TRUE(Font_GetInfo(2, &info));
  EXPECT_EQ(info.faceName, nullptr);
  EXPECT_EQ(info.first, 40);

  // Measured in the font: advances add up, a missing glyph adds nothing, the height is the tallest glyph.
  GR_Text_SetFont(0);
  EXPECT_EQ(Width("AB"), 17);
  EXPECT_EQ(Width("ACB#A"), 17);
  EXPECT_EQ(GR_Text_Height("A#B", -1, -1), 24);
  EXPECT_EQ(Font_Get(0)->GetXScale(), 1.0f);
  EXPECT_EQ(Font_Get(0)->GetYScale(), 2.0f);

  // Deleting the current font falls back to the default font.
  EXPECT_TRUE(Font_Delete(0));
  EXPECT_FALSE(Font_Delete(0));
  EXPECT_EQ(Width("AB"), 14);
}

TEST_F(FontTable, ADamagedChunkIsRefused) {
  ChunkBuilder b;
  uint32_t name = b.Text("fnt");
  uint32_t g = b.Glyph('A', 0, 10, 8);
  uint32_t good = b.Entry(name, 0, 32, {g});
  uint32_t bad = b.Entry(name, 0, 32, {0x7FFFFF00u});
  uint32_t offset, size;
  b.Chunk({good, bad}, &offset, &size);
  EXPECT_FALSE(Font_Load(b.bytes.data(), b.bytes.size(), offset, size));
  EXPECT_EQ(Font_Count(), 0);
  b.Chunk({good, 0x7FFFFFF0u}, &offset, &size);
  EXPECT_FALSE(Font_Load(b.bytes.data(), b.bytes.size(), offset, size));
  EXPECT_FALSE(Font_Load(b.bytes.data(), b.bytes.size(), offset, size + 64)) << "a chunk past the data";
}

TEST_F(FontTable, FontsAddedFromFilesGrowTheTableByFive) {
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  EXPECT_EQ(Font_Add("missing.ttf", 12, false, false, 32, 127), 0);
  DebugConsole = saved;
  EXPECT_NE(console.text.find("FreeType :: unable to find font file missing.ttf\n"), std::string::npos);
  EXPECT_TRUE(Font_Exists(0));
  GR_Text_SetFont(0);
  EXPECT_EQ(Width("abc"), 0) << "a font without glyphs";

  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folders.game + "/sans.ttf");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Font_Add("sans.ttf", 10 + i, true, false, -5, 400), i);
  EXPECT_STREQ(Font_GetName(5), "__newfont5");
  SFontInfo info{};
  ASSERT_TRUE(Font_GetInfo(5, &info));
  EXPECT_STREQ(info.faceName, "sans.ttf");
  EXPECT_EQ(info.size, 15);
  EXPECT_EQ(info.first, 0);
  EXPECT_EQ(info.last, 255);
  GR_Text_SetFont(5);
  EXPECT_GT(Width("abc"), 15);

  EXPECT_TRUE(Font_Replace(0, "sans.ttf", 20, false, false, 32, 127));
  EXPECT_STREQ(Font_GetName(0), "__newfont0") << "the name is kept";
  GR_Text_SetFont(0);
  EXPECT_GT(Width("abc"), 20);
  EXPECT_FALSE(Font_Replace(6, "sans.ttf", 20, false, false, 32, 127));
  EXPECT_FALSE(Font_Replace(-1, "sans.ttf", 20, false, false, 32, 127));
}

TEST_F(FontTable, SpriteFontsTakeOneFramePerCharacter) {
  int32_t sprite = ThreeFrameSprite();
  ASSERT_GE(sprite, 0);
  // Three frames and no space: a fourth glyph, the space, as wide as the widest.
  int32_t f = Font_AddSpriteExt(sprite, "abc", false, 2);
  GR_Text_SetFont(f);
  EXPECT_EQ(Width("abc"), 36);
  EXPECT_EQ(Width(" "), 12);
  SFontInfo info{};
  ASSERT_TRUE(Font_GetInfo(f, &info));
  EXPECT_EQ(info.first, 32);
  EXPECT_EQ(info.last, 36);
  EXPECT_EQ(GR_Text_Height("a", -1, -1), 10);

  // More characters than frames: only as many as there are frames.
  int32_t more = Font_AddSpriteExt(sprite, "xyzw", false, 0);
  GR_Text_SetFont(more);
  EXPECT_EQ(Width("xyz"), 30);
  EXPECT_EQ(Width("w"), 0);

  // A space among the characters is drawn from its own frame and keeps that frame's advance.
  int32_t spaced = Font_AddSpriteExt(sprite, "a b", true, 1);
  GR_Text_SetFont(spaced);
  EXPECT_EQ(Width(" "), 11);
  EXPECT_EQ(Width("a b"), 33);

  // font_add_sprite maps frame i through the data file's code table, font_replace_sprite to first + i.
  int32_t table = Font_AddSprite(sprite, 65, false, 0);
  GR_Text_SetFont(table);
  EXPECT_EQ(Width("ABC"), 30);
  EXPECT_TRUE(Font_ReplaceSprite(table, sprite, 97, false, 0));
  EXPECT_EQ(Width("ABC"), 0);
  EXPECT_EQ(Width("abc"), 30);
  EXPECT_FALSE(Font_ReplaceSpriteExt(99, sprite, "abc", false, 0));
  EXPECT_TRUE(Font_ReplaceSpriteExt(table, -1, "abc", false, 0));
  EXPECT_EQ(Width("abc"), 0) << "a sprite that does not exist gives no glyphs";
}

TEST_F(FontTable, SpriteFontsMapFramesThroughTheCodeTable) {
  ChunkBuilder b;
  uint32_t offset, size;
  b.Chunk({}, &offset, &size);
  ASSERT_TRUE(Font_Load(b.bytes.data(), b.bytes.size(), offset, size));
  int32_t sprite = ThreeFrameSprite();
  ASSERT_GE(sprite, 0);
  // Entry 200 of the table is U+0418: frames 0..2 from first 199 are codes 199, 0x418 and 201.
  int32_t f = Font_AddSprite(sprite, 199, false, 0);
  GR_Text_SetFont(f);
  EXPECT_EQ(Width("\xC3\x87\xD0\x98\xC3\x89"), 30);
  EXPECT_EQ(Width("\xC3\x88"), 0);
}

// The quads of a line, captured from the draw sink on a memory device.
class FontQuads : public testing::Test {
 protected:
  void SetUp() override {
    GfxPresentParams params;
    params.width = 64;
    params.height = 64;
    device.reset(GraphicsDevice_CreateMemory(params, GfxCaps{}));
    Textures_SetDevice(device.get());
    GR_Text_SetFont(-1);
    GR_DrawSink_Capture(true);
    GR_DrawSink_ClearRequests();
  }
  void TearDown() override {
    GR_DrawSink_Capture(false);
    GR_DrawSink_ClearRequests();
    GR_Text_FreeDefaultFont();
    GR_Texture_FreeAll();
    Textures_SetDevice(nullptr);
    device.reset();
  }
  const std::vector<SDrawRequest>& Requests() {
    GR_DrawSink_Flush();
    return GR_DrawSink_Requests();
  }
  std::unique_ptr<GraphicsDevice> device;
};

// Lines of a split, short texts (kept in the list) and long ones, with '#' breaks and escaped '#'s; one
// list split again.
TEST_F(FontQuads, SplitsGiveTheLinesOfShortAndLongTexts) {
  auto lines = [](const TStringList& list) {
    std::vector<std::u16string> out;
    for (const TStringLine* l = list.head; l; l = l->next) out.emplace_back(reinterpret_cast<const char16_t*>(l->text));
    return out;
  };
  const std::string longA(200, 'A'), edge(TStringList::kInline - 1, 'B'), over(TStringList::kInline, 'C');
  const std::u16string uA(200, u'A'), uB(TStringList::kInline - 1, u'B'), uC(TStringList::kInline, u'C');
  struct Case {
    std::string text;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"AB", {u"AB"}},
      {"A#B", {u"A", u"B"}},
      {"A\\#B", {u"A#B"}},
      {longA + "#B", {uA, u"B"}},
      {"#" + longA, {u"", uA}},
      {edge, {uB}},
      {over, {uC}},
      {"", {}},
  };
  TStringList list;
  for (const Case& c : cases) {
    GR_Text_Split(c.text.c_str(), -1, &list);
    EXPECT_EQ(lines(list), c.expected) << c.text;
    EXPECT_EQ(list.count, static_cast<int32_t>(c.expected.size())) << c.text;
  }
}

TEST_F(FontQuads, PageFontQuadsAreHalfATexelLargerAndMissingGlyphsStayPut) {
  CFontKS* font = Text_FontInUse();
  // 'A' is code 65, the 34th glyph of the default font: cell (8, 18), 7 x 13.
  const uint16_t text[] = {'A', 0x4E2D, 'A', 0};
  font->DrawString(10, 20, text, 0x0000FF, 1.0f);
  const auto& r = Requests();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].count, 18);
  const SVertexTex* v = r[0].texVertices();
  EXPECT_FLOAT_EQ(v[0].x, 9.5f);
  EXPECT_FLOAT_EQ(v[0].y, 19.5f);
  EXPECT_FLOAT_EQ(v[2].x, 17.5f);
  EXPECT_FLOAT_EQ(v[2].y, 33.5f);
  EXPECT_FLOAT_EQ(v[0].u, (8 - 0.5f) / 256);
  EXPECT_FLOAT_EQ(v[0].v, (18 - 0.5f) / 128);
  EXPECT_FLOAT_EQ(v[2].u, (15 + 0.5f) / 256);
  EXPECT_FLOAT_EQ(v[2].v, (31 + 0.5f) / 128);
  EXPECT_EQ(v[0].colour, 0xFFFF0000u);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(v[i].x + v[i].y + v[i].u + v[i].v, 0.0f) << "missing glyph";
  EXPECT_FLOAT_EQ(v[12].x, 16.5f) << "the pen did not move for the missing glyph";

  // Transformed without rotation: missing glyphs take no vertices.
  GR_DrawSink_ClearRequests();
  font->DrawStringTransformed(0, 0, text, 2, 1, 0, 0xFFFFFF, 0.5f);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].count, 12);
  EXPECT_FLOAT_EQ(Requests()[0].texVertices()[6].x, 14 - 0.5f);
  EXPECT_EQ(Requests()[0].texVertices()[0].colour >> 24, 127u);

  // Rotated by 90 degrees: the line runs up the screen.
  GR_DrawSink_ClearRequests();
  const uint16_t one[] = {'A', 0};
  font->DrawStringTransformed(0, 0, one, 1, 1, 90, 0xFFFFFF, 1);
  const SVertexTex* q = Requests()[0].texVertices();
  EXPECT_NEAR(q[1].x, -0.5f, 1e-4) << "top-right";
  EXPECT_NEAR(q[1].y, -7.5f, 1e-4);
  EXPECT_NEAR(q[4].x, 13.5f, 1e-4) << "bottom-left";
  EXPECT_NEAR(q[4].y, 0.5f, 1e-4);
}

TEST_F(FontQuads, FourColoursSpanTheWholeLine) {
  CFontKS* font = Text_FontInUse();
  const uint16_t text[] = {'A', 'B', 0};
  font->DrawStringColour(0, 0, text, 0x0000FF, 0xFF0000, 0x00FF00, 0x000000, 1.0f);
  const auto& r = Requests();
  ASSERT_EQ(r.size(), 2u) << "one quad per glyph";
  auto corner = [&](size_t request, int32_t index) {
    const SVertexTex* v = r[request].texVertices();
    // The quad writer's vertices are a list or a fan; find the vertex nearest the corner wanted.
    float wantX = request * 7.0f + (index == 1 || index == 2 ? 7.0f : 0.0f), wantY = index >= 2 ? 13.0f : 0.0f;
    uint32_t best = 0;
    float bestDistance = 1e9f;
    for (int32_t i = 0; i < r[request].count; ++i) {
      float d = std::abs(v[i].x - wantX) + std::abs(v[i].y - wantY);
      if (d < bestDistance) bestDistance = d, best = v[i].colour;
    }
    return best & 0xFFFFFF;
  };
  EXPECT_EQ(corner(0, 0), 0xFF0000u) << "top-left is c1";
  EXPECT_EQ(corner(1, 1), 0x0000FFu) << "top-right of the last glyph is c2";
  EXPECT_EQ(corner(1, 2), 0x00FF00u) << "bottom-right is c3";
  EXPECT_EQ(corner(0, 1), corner(1, 0)) << "glyphs meet in one colour";
  EXPECT_EQ(corner(0, 1), 0x800080u);
}

}  // namespace

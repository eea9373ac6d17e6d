// SPRT, BGND and FONT over TPAG and TXTR texture pages, SOND with AUDO, SHDR and EXTN.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tools/datawriter/DataFileTestReader.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileImage.h"
#include "tools/DataFile/DataFileJson.h"

namespace {

// Builds small games in memory, writes them with the data file writer and reads the finished bytes
// back field by field at fixed record offsets. A chunk's list gives record addresses, a record's
// offset field leads to an eleven-word page entry, and that entry picks a rectangle on one of the
// PNG pages decoded from TXTR. Image checks therefore run pages(), then pageEntry(), then
// expectOnPage(), with boxImage() supplying pixels whose place can be told from their colour.
// Refusal tests call DataFile_Write directly and search the error text for the cause. The font
// test needs the font file at this path on the machine that runs it.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An image whose pixel (x, y) is opaque inside [x0, x1] x [y0, y1] and clear elsewhere, coloured by position.
ImageDesc boxImage(uint32_t w, uint32_t h, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t tag) {
  // The buffer holds four bytes per pixel, row after row without padding, the layout expectOnPage
  // relies on when it computes row starts.
  ImageDesc img{"", w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
      // Both ends are inclusive, and the box may reach past the image: 9..9 in a 5 x 4 image
      // leaves it wholly clear, while 0..50 in a 40 x 20 image makes it wholly opaque.
      bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      // The cast wraps at x = 16 (256 becomes 0), so the colours repeat every 16 pixels; the tag
      // in the blue byte tells images with the same pattern apart.
      p[0] = static_cast<uint8_t>(x * 16);
      p[1] = static_cast<uint8_t>(y * 16);
      p[2] = tag;
      // Clear pixels keep their colour bytes, so a whole-frame comparison also notices a writer
      // that blanks them.
      p[3] = in ? 255 : 0;
    }
  }
  return img;
}

// One TPAG record as eleven 16-bit words in file order: the rectangle on the page, its place and
// size inside the image, the image's full size and the page index. pageEntry fills the members by
// position, so their order and their common type must match the record.
struct PageEntry {
  uint16_t sx, sy, sw, sh, tx, ty, tw, th, bw, bh, page;
};

PageEntry pageEntry(const DataFileTestReader& f, uint32_t at) {
  PageEntry e{};
  uint16_t* fields = &e.sx;
  // Word k lies at byte 2 * k, which puts the page index (k = 10) at +20. The count must change
  // together with the members of PageEntry.
  for (int k = 0; k < 11; ++k) fields[k] = f.U16(at + 2 * k);
  return e;
}

// Decodes the TXTR pages in list order, so that the page index of an entry can be used directly as
// an index into the result.
std::vector<DataFileImage> pages(const DataFileTestReader& f) {
  std::vector<DataFileImage> out;
  for (uint32_t entry : f.ChunkList("TXTR")) {
    EXPECT_EQ(f.U32(entry), 0u) << "texture flags";
    uint32_t png = f.Offset(entry + 4);
    DataFileImage img;
    std::string error;
    const TestChunk& txtr = f.Chunk("TXTR");
    // The PNG's own length is not read from the entry; the decoder gets everything from the
    // picture to the end of the chunk as its upper bound.
    EXPECT_TRUE(DataFileImage_DecodePng(&f.Bytes()[png], txtr.payload + txtr.size - png, &img, &error)) << error;
    // A page that fails to decode is still added, after the failed expectation, so the pages
    // behind it keep their index.
    out.push_back(img);
  }
  return out;
}

// The rectangle of the entry on its page holds exactly the pixels of the image's part (the whole image when
// no part is given), drawn at the part's place inside the image's full size.
void expectOnPage(const std::vector<DataFileImage>& pageImages, const PageEntry& e, const ImageDesc& img,
                  DataFileRect part = {}) {
  // A width of 0 is the mark for "no part given", which is what the default argument produces.
  if (part.width == 0) part = {0, 0, img.width, img.height};
  // The assertions up to the page bounds must come before the row loop, because they keep its
  // reads inside the page. A failed one leaves only this helper; the calling test goes on.
  ASSERT_LT(e.page, pageImages.size());
  const DataFileImage& page = pageImages[e.page];
  ASSERT_EQ(e.sw, part.width);
  ASSERT_EQ(e.sh, part.height);
  ASSERT_LE(e.sx + e.sw, page.width);
  ASSERT_LE(e.sy + e.sh, page.height);
  EXPECT_EQ(e.tx, part.x);
  EXPECT_EQ(e.ty, part.y);
  EXPECT_EQ(e.tw, part.width);
  EXPECT_EQ(e.th, part.height);
  EXPECT_EQ(e.bw, img.width);
  EXPECT_EQ(e.bh, img.height);
  for (uint32_t y = 0; y < part.height; ++y) {
    // Rows are compared one at a time because the page and the image have different row lengths.
    // All four channels count, including the colour of clear pixels.
    EXPECT_EQ(0, std::memcmp(&page.rgba[((e.sy + y) * page.width + e.sx) * 4],
                             &img.rgba[((part.y + y) * img.width + part.x) * 4], part.width * 4))
        << "row " << y;
  }
}

// Walks a whole SPRT record with two frames. Frame 0 is opaque in x 2..7, y 1..4 and frame 1 in x
// 1..5, y 2..5, so the shared box is their union: left 1, right 7, bottom 5, top 1.
TEST(DataFileSprites, RecordBoxMasksAndFramesOnAPage) {
  GameDescription g;
  SpriteDesc s;
  s.name = "spr_a";
  s.frames = {boxImage(10, 6, 2, 1, 7, 4, 1), boxImage(10, 6, 1, 2, 5, 5, 2)};
  s.xOrigin = 5;
  s.yOrigin = -3;
  s.smooth = true;
  SpriteDesc opaque = s;
  opaque.name = "spr_b";
  opaque.transparent = false;
  opaque.precise = false;
  // With one frame left, the fields behind the frame offsets move up by a word: this sprite's mask
  // count is at +64, where the two-frame sprite has it at +68.
  opaque.frames.pop_back();
  g.sprites = {s, opaque};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> sprites = f.ChunkList("SPRT");
  uint32_t a = sprites[0];
  EXPECT_EQ(f.String(a), "spr_a");
  // The box is stored as left, right, bottom, top, not in the usual rectangle order. The last
  // three words are the origin, 5 and -3, and the frame count 2 at +56, so the frame offsets start
  // at +60.
  const int32_t head[] = {10, 6, 1, 7, 5, 1, 1, 1, 1, 0, 1, 5, -3, 2};  // from +4: size, box l r b t, flags, ...
  for (int k = 0; k < 14; ++k) EXPECT_EQ(f.I32(a + 4 + 4 * k), head[k]) << "SPRT +" << 4 + 4 * k;
  std::vector<DataFileImage> pageImages = pages(f);
  // Each frame is trimmed to its own opaque pixels; the box and the masks keep the whole frames.
  expectOnPage(pageImages, pageEntry(f, f.Offset(a + 60)), s.frames[0], {2, 1, 6, 4});
  // Opaque columns 1..5 and rows 2..5 give a part at (1, 2) that is 5 wide and 4 high.
  expectOnPage(pageImages, pageEntry(f, f.Offset(a + 64)), s.frames[1], {1, 2, 5, 4});
  EXPECT_EQ(f.U32(a + 68), 2u) << "one mask per frame";
  // A mask row takes whole bytes: 10 pixels need 2 bytes, and 6 rows make 12 bytes per mask.
  uint32_t mask0 = a + 72, mask1 = mask0 + 12;
  EXPECT_EQ(f.U8(mask0 + 0), 0);
  // The leftmost pixel is the highest bit, so x 2..7 sets the lower six bits of the row's first
  // byte, 0x3F. Row 1 starts at byte 2.
  EXPECT_EQ(f.U8(mask0 + 2), 0x3F) << "row 1: x 2..7";
  EXPECT_EQ(f.U8(mask0 + 3), 0);
  EXPECT_EQ(f.U8(mask1 + 2 * 5), 0x7C) << "frame 1 row 5: x 1..5";
  EXPECT_EQ(sprites[1], mask1 + 12) << "records follow their masks without padding";
  uint32_t b = sprites[1];
  EXPECT_EQ(f.I32(b + 12), 0);
  EXPECT_EQ(f.I32(b + 16), 9) << "an opaque sprite's box is the whole frame";
  EXPECT_EQ(f.I32(b + 20), 5);
  EXPECT_EQ(f.I32(b + 24), 0);
  EXPECT_EQ(f.U32(b + 64), 0u) << "no masks for a sprite that is not precise";
  // The same pixels that were trimmed for spr_a are expected whole here, since no part is passed:
  // a sprite that is not transparent keeps its clear border.
  expectOnPage(pageImages, pageEntry(f, f.Offset(b + 60)), opaque.frames[0]);

  // In this mode the given box replaces the computed one. The description lists left, top, right,
  // bottom, while the record holds left, right, bottom, top, so {1, 2, 3, 4} reads back as 1, 3,
  // 4, 2.
  s.bboxMode = 2;
  s.bbox = {1, 2, 3, 4};
  g.sprites = {s};
  f = WriteAndRead(g);
  a = f.ChunkList("SPRT")[0];
  EXPECT_EQ(f.I32(a + 12), 1);
  EXPECT_EQ(f.I32(a + 16), 3);
  EXPECT_EQ(f.I32(a + 20), 4);
  EXPECT_EQ(f.I32(a + 24), 2);
}

// A sprite's own trim setting wins over the game-wide one, and an unset one follows it. The four
// cases cover unset under both game settings, and each explicit value against the opposite game
// setting.
TEST(DataFileSprites, FramesAreTrimmedUnlessKeptWhole) {
  // The second box lies outside its 5 x 4 image, so that frame has no opaque pixel at all.
  ImageDesc bordered = boxImage(12, 9, 3, 2, 8, 5, 1), clear = boxImage(5, 4, 9, 9, 9, 9, 2);
  // Columns 3..8 and rows 2..5 are opaque in the bordered frame, hence 6 x 4 at (3, 2).
  const DataFileRect trimmed{3, 2, 6, 4}, whole{0, 0, 12, 9};
  const struct {
    std::optional<bool> trim;
    bool trimSprites;
    DataFileRect part;
  } cases[] = {{std::nullopt, true, trimmed}, {false, true, whole}, {std::nullopt, false, whole}, {true, false, trimmed}};
  for (const auto& c : cases) {
    GameDescription g;
    g.trimSprites = c.trimSprites;
    SpriteDesc s;
    s.name = "spr";
    s.trim = c.trim;
    s.frames = {bordered};
    g.sprites = {s};
    DataFileTestReader f = WriteAndRead(g);
    expectOnPage(pages(f), pageEntry(f, f.Offset(f.ChunkList("SPRT")[0] + 60)), bordered, c.part);
  }
  // A frame with no opaque pixel keeps its top-left pixel.
  GameDescription g;
  SpriteDesc s;
  s.name = "spr_clear";
  s.frames = {clear};
  g.sprites = {s};
  DataFileTestReader f = WriteAndRead(g);
  // The entry still states the full 5 x 4 size, with a 1 x 1 part at the origin, so a clear frame
  // never yields an empty rectangle on the page.
  expectOnPage(pages(f), pageEntry(f, f.Offset(f.ChunkList("SPRT")[0] + 60)), clear, {0, 0, 1, 1});

  GameDescription parsed;
  std::string error;
  // The parser has to keep "not given" apart from true and false, or sprite b could no longer
  // follow the game-wide setting.
  ASSERT_TRUE(DataFileJson_Parse(R"({"trimSprites": false, "sprites": [{"name": "a", "trim": true}, {"name": "b"}]})",
                                 ".", &parsed, &error))
      << error;
  EXPECT_FALSE(parsed.trimSprites);
  EXPECT_EQ(parsed.sprites[0]->trim, std::optional<bool>(true));
  EXPECT_EQ(parsed.sprites[1]->trim, std::nullopt);
}

// With no opaque pixel to widen it, the box keeps left beyond right and top beyond bottom: 3 and
// 0, 2 and 0 for a 4 x 3 frame. That is how a reader can tell it from a one-pixel box.
TEST(DataFileSprites, AllClearFramesGiveAnInvertedBox) {
  GameDescription g;
  SpriteDesc s;
  s.name = "spr_clear";
  s.frames = {boxImage(4, 3, 9, 9, 9, 9, 0)};
  g.sprites = {s};
  DataFileTestReader f = WriteAndRead(g);
  uint32_t a = f.ChunkList("SPRT")[0];
  EXPECT_EQ(f.I32(a + 12), 3) << "left = width - 1";
  EXPECT_EQ(f.I32(a + 16), 0);
  EXPECT_EQ(f.I32(a + 20), 0);
  EXPECT_EQ(f.I32(a + 24), 2) << "top = height - 1";
}

// Forces a second page. No two of the three 40-wide sprites and the 62-wide background fit side by
// side on 64 pixels, and stacked they need 20 + 21 + 22 + 10 = 73 rows.
TEST(DataFileTextures, ImagesSpreadOverPagesWithoutOverlap) {
  GameDescription g;
  g.texturePageSize = 64;
  for (int i = 0; i < 5; ++i) {
    SpriteDesc s;
    s.name = "s" + std::to_string(i);
    // The box covers every size used here, so the sprites are fully opaque, trimming removes
    // nothing and the later comparison can expect whole frames.
    s.frames = {boxImage(i < 3 ? 40 : 20, 20 + i, 0, 0, 50, 50, static_cast<uint8_t>(i))};
    g.sprites.push_back(s);
  }
  BackgroundDesc bg;
  bg.name = "bg";
  // 62 is the widest image a 64-pixel page accepts; the 63-wide one at the end of this test is
  // refused.
  bg.image = boxImage(62, 10, 0, 0, 99, 99, 9);
  bg.transparent = true;
  g.backgrounds = {bg};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<DataFileImage> pageImages = pages(f);
  ASSERT_GE(pageImages.size(), 2u);
  std::vector<PageEntry> entries;
  for (uint32_t e : f.ChunkList("TPAG")) entries.push_back(pageEntry(f, e));
  // One entry for each of the five frames and one for the background.
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 0; i < 5; ++i)
    expectOnPage(pageImages, pageEntry(f, f.Offset(f.ChunkList("SPRT")[i] + 60)), *g.sprites[i]->frames.data());
  uint32_t b = f.ChunkList("BGND")[0];
  EXPECT_EQ(f.String(b), "bg");
  EXPECT_EQ(f.U32(b + 4), 1u);
  EXPECT_EQ(f.U32(b + 8), 0u);
  EXPECT_EQ(f.U32(b + 12), 1u);
  expectOnPage(pageImages, pageEntry(f, f.Offset(b + 16)), bg.image);
  // Checks each pair once. Entries on different pages are apart by definition; on the same page a
  // free pixel column or row must lie between them.
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      const PageEntry &p = entries[i], &q = entries[j];
      // The added 1 demands the gap: an entry at x 1 with width 40 ends at column 40, so a
      // neighbour to its right may start at 42 but not at 41.
      bool apart = p.page != q.page || p.sx + p.sw + 1 <= q.sx || q.sx + q.sw + 1 <= p.sx ||
                   p.sy + p.sh + 1 <= q.sy || q.sy + q.sh + 1 <= p.sy;
      EXPECT_TRUE(apart) << "entries " << i << " and " << j << " touch";
    }
  }
  for (const DataFileImage& page : pageImages) {
    EXPECT_LE(page.width, 64u);
    // A power of two has a single bit set, so 64 & 63 is 0 while 48 & 47 is not.
    EXPECT_EQ(page.width & (page.width - 1), 0u) << "power of two";
    EXPECT_EQ(page.height & (page.height - 1), 0u) << "power of two";
  }

  // Only pixel (0, 0) is opaque, yet the full width of 63 decides. A background is placed whole,
  // so its clear pixels do not help it fit.
  g.backgrounds[0]->image = boxImage(63, 4, 0, 0, 0, 0, 0);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(DataFile_Write(g, &bytes, &error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}

// A refusal must name both the cause and the sprite, so that the faulty resource can be found in a
// large game. Each case breaks one rule only.
TEST(DataFileSprites, RefusesBadFrames) {
  const struct {
    const char* what;
    std::vector<ImageDesc> frames;
    const char* message;
  } cases[] = {
      {"no frames", {}, "no frames"},
      {"sizes differ", {boxImage(4, 4, 0, 0, 3, 3, 0), boxImage(4, 5, 0, 0, 3, 3, 0)}, "differs in size"},
      {"short pixels", {ImageDesc{"", 4, 4, std::vector<uint8_t>(12)}}, "do not match"},
      {"missing file", {ImageDesc{"/nonexistent/frame.png", 0, 0, {}}}, "/nonexistent/frame.png"},
  };
  for (const auto& c : cases) {
    GameDescription g;
    g.sprites = {SpriteDesc{}};
    g.sprites[0]->name = "spr_bad";
    g.sprites[0]->frames = c.frames;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(DataFile_Write(g, &bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("spr_bad"), std::string::npos) << c.what << ": " << error;
  }
}

// Skeleton sprites that cannot be written name their sprite and what is missing; an unknown header tag is
// refused.
TEST(DataFileSprites, RefusesBadSkeletonsAndHeaderTags) {
  TempDir dir;
  // Each skeleton gets one step further than the one before: a has no atlas beside it, b has an
  // atlas with only blank lines, and c has an atlas whose page exists but is not a PNG. The
  // streams are temporaries, closed at the end of their statement, so the files are complete
  // before the writer opens them.
  std::ofstream(dir.file("a.json")) << "{}";
  std::ofstream(dir.file("b.json")) << "{}";
  std::ofstream(dir.file("b.atlas")) << "\n\n";
  std::ofstream(dir.file("c.json")) << "{}";
  std::ofstream(dir.file("c.atlas")) << "c.png\nsize: 4, 4\n";
  std::ofstream(dir.file("c.png")) << "not a picture";
  const struct {
    const char* what;
    std::string skeleton;
    const char* tag;
    const char* message;
  } cases[] = {
      {"no atlas", dir.file("a.json"), "GEN8", "a.atlas"},
      {"an atlas naming no page", dir.file("b.json"), "GEN8", "names no page"},
      {"a page that is no PNG", dir.file("c.json"), "GEN8", "the page image"},
      {"an unknown tag", "", "GEN9", "the tag \"GEN9\""},
  };
  for (const auto& c : cases) {
    GameDescription g;
    g.header.tag = c.tag;
    // The tag case has no sprite, so the header is the only thing that can be refused and no
    // sprite name is expected in the error.
    if (!c.skeleton.empty()) {
      g.sprites = {SpriteDesc{}};
      g.sprites[0]->name = "spr_bad";
      g.sprites[0]->skeleton = c.skeleton;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(DataFile_Write(g, &bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    if (!c.skeleton.empty()) {
      EXPECT_NE(error.find("spr_bad"), std::string::npos) << c.what << ": " << error;
    }
  }
}

// Follows a font from its description to pixels on a page. The empty first slot keeps its place in
// the list as address 0, so the font stays at index 1.
TEST(DataFileFonts, GlyphsRasterisedOntoAPageWithTheCharacterTable) {
  GameDescription g;
  FontDesc font;
  font.name = "fnt";
  font.path = kFont;
  font.faceName = "DejaVu Sans";
  font.size = 14;
  font.italic = true;
  font.first = 32;
  font.last = 126;
  font.charset = 1;
  font.antiAlias = 2;
  font.xScale = 2.0f;
  font.yScale = 0.5f;
  g.fonts = {std::nullopt, font};
  // Changes one entry of the character table, so the check at the end can tell a written table
  // from a default one.
  g.characterTable[0x80] = 0x0402;
  DataFileTestReader f = WriteAndRead(g);
  const TestChunk& chunk = f.Chunk("FONT");
  std::vector<uint32_t> fonts = f.ChunkList("FONT");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0], 0u);
  uint32_t e = fonts[1];
  EXPECT_EQ(f.String(e), "fnt");
  EXPECT_EQ(f.String(e + 4), "DejaVu Sans");
  EXPECT_EQ(f.I32(e + 8), 14);
  EXPECT_EQ(f.U32(e + 12), 0u);
  EXPECT_EQ(f.U32(e + 16), 1u);
  // Three values share this word: the first code in the low 16 bits, the charset in the next byte
  // and the smoothing level in the top byte. The level 2 of the description is stored as 3, giving
  // 0x03010020.
  EXPECT_EQ(f.U32(e + 20), 32u | (1u << 16) | (3u << 24));
  EXPECT_EQ(f.I32(e + 24), 126);
  EXPECT_EQ(f.F32(e + 32), 2.0f);
  EXPECT_EQ(f.F32(e + 36), 0.5f);
  PageEntry pe = pageEntry(f, f.Offset(e + 28));
  uint32_t count = f.U32(e + 40);
  // Codes 32 to 126 inclusive are 126 - 32 + 1 = 95.
  EXPECT_EQ(count, 95u) << "every printable ASCII character of the face";
  std::vector<DataFileImage> pageImages = pages(f);
  ASSERT_LT(pe.page, pageImages.size());
  const DataFileImage& page = pageImages[pe.page];
  // Starts below any code, so the first glyph passes the ascending check as well.
  int32_t lastCode = -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t glyph = f.Offset(e + 44 + 4 * i);
    uint16_t code = f.U16(glyph);
    int16_t x = f.I16(glyph + 2), y = f.I16(glyph + 4), w = f.I16(glyph + 6), h = f.I16(glyph + 8);
    EXPECT_GT(code, lastCode) << "ascending codes";
    lastCode = code;
    // Glyph rectangles are relative to the font's page entry, not to the page. The width and
    // height of the entry are therefore the limits.
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= pe.sw && y + h <= pe.sh) << "glyph " << code << " inside its page entry";
    EXPECT_GT(f.I16(glyph + 10), 0) << "advance of " << code;
    EXPECT_EQ(f.U16(glyph + 14), 0u) << "no kerning pairs";
    // A space has nothing to draw, but the advance check above still demands a positive step.
    if (code == ' ') {
      EXPECT_EQ(w, 0);
    }
    if (code == 'A') {
      // Adds the entry's corner to the glyph's place to reach the page, then counts pixels whose
      // alpha is above 128. A low threshold proves that something was drawn without fixing the
      // rasteriser's exact shape.
      int opaque = 0;
      for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) opaque += page.rgba[((pe.sy + y + yy) * page.width + pe.sx + x + xx) * 4 + 3] > 128;
      EXPECT_GT(opaque, 10) << "the A is drawn";
    }
  }
  EXPECT_EQ(lastCode, 126);
  // The table has 256 entries of two bytes, so it fills the last 512 bytes of the chunk and entry
  // 0x80 is 256 bytes into it. The untouched last entry, checked next, maps 0xFF to itself.
  EXPECT_EQ(f.U16(chunk.payload + chunk.size - 512 + 2 * 0x80), 0x0402) << "the table ends the chunk";
  EXPECT_EQ(f.U16(chunk.payload + chunk.size - 2), 0x00FF);

  // Only the path changes, so the failure can come from nothing but the font file.
  g.fonts[1]->path = "/nonexistent/font.ttf";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(DataFile_Write(g, &bytes, &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
}

// Copies the string's full length, zero bytes included.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(DataFileSounds, EntriesAndEmbeddedData) {
  GameDescription g;
  SoundDesc wav;
  wav.name = "snd_a";
  // The length has to be given, because the literal holds zero bytes; without it the string would
  // stop after the first five bytes.
  wav.data = bytesOf(std::string("RIFF\x10\0\0\0WAVEfmt x", 17));
  wav.effects = 3;
  wav.volume = 0.5f;
  wav.pan = -0.25f;
  wav.preload = false;
  SoundDesc ogg;
  ogg.name = "mus_b";
  ogg.path = "music/mus_b.ogg";
  ogg.data = bytesOf("OggS-data");
  SoundDesc silent;
  // Without data the kind and file name of the description are written as given, and the entry
  // points at no audio.
  silent.name = "snd_none";
  silent.kind = 101;
  silent.fileName = "other.wav";
  g.sounds = {wav, ogg, silent, std::nullopt};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> sounds = f.ChunkList("SOND");
  ASSERT_EQ(sounds.size(), 4u);
  // An empty slot keeps its index and is written as address 0.
  EXPECT_EQ(sounds[3], 0u);
  uint32_t a = sounds[0], b = sounds[1], c = sounds[2];
  EXPECT_EQ(f.String(a), "snd_a");
  // No kind was set for this sound. The RIFF start of its data gives kind 0, extension .wav and a
  // file name made from the sound's name.
  EXPECT_EQ(f.U32(a + 4), 0u);
  EXPECT_EQ(f.String(a + 8), ".wav");
  EXPECT_EQ(f.String(a + 12), "snd_a.wav");
  EXPECT_EQ(f.U32(a + 16), 3u);
  EXPECT_EQ(f.F32(a + 20), 0.5f);
  EXPECT_EQ(f.F32(a + 24), -0.25f);
  EXPECT_EQ(f.U32(a + 28), 0u);
  EXPECT_EQ(f.I32(a + 32), 0);
  EXPECT_EQ(f.U32(b + 4), 102u) << "Ogg data plays compressed";
  EXPECT_EQ(f.String(b + 8), ".ogg");
  EXPECT_EQ(f.String(b + 12), "mus_b.ogg");
  // This word is the index into AUDO, counted over the sounds that carry data: 0 for the first, 1
  // for the second and -1 for the silent one.
  EXPECT_EQ(f.I32(b + 32), 1);
  EXPECT_EQ(f.U32(c + 4), 101u);
  EXPECT_EQ(f.String(c + 12), "other.wav");
  EXPECT_EQ(f.I32(c + 32), -1) << "no data, no AUDO entry";
  std::vector<uint32_t> audio = f.ChunkList("AUDO");
  ASSERT_EQ(audio.size(), 2u);
  // An AUDO entry is a length word followed by the bytes, and the length counts the data alone:
  // 17, not a rounded-up 20.
  EXPECT_EQ(f.U32(audio[0]), 17u);
  EXPECT_EQ(0, std::memcmp(&f.Bytes()[audio[0] + 4], wav.data.data(), 17));
  EXPECT_EQ(f.U32(audio[1]), 9u);
  EXPECT_EQ(0, std::memcmp(&f.Bytes()[audio[1] + 4], "OggS-data", 9));

  SoundDesc bad;
  bad.name = "snd_bad";
  // This data begins with neither RIFF nor OggS; the write fails and names the sound.
  bad.data = bytesOf("MThd....");
  g.sounds = {bad};
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(DataFile_Write(g, &bytes, &error));
  EXPECT_NE(error.find("snd_bad"), std::string::npos) << error;
}

TEST(DataFileShaders, RecordWithSourcesAndAttributes) {
  GameDescription g;
  ShaderDesc s;
  s.name = "sh_tint";
  s.kind = 0x80000002u;
  // Source k is written at 8 + 4 * k, so slots 4 and 5 land at +24 and +28. Slots left unset, such
  // as 1 at +12, are written as 0.
  s.sources[4] = "vertex main";
  s.sources[5] = "pixel main";
  s.sources[0] = "other vertex";
  s.attributes = {"in_Position", "in_Colour"};
  g.shaders = {s};
  DataFileTestReader f = WriteAndRead(g);
  uint32_t at = f.ChunkList("SHDR")[0];
  EXPECT_EQ(f.String(at), "sh_tint");
  EXPECT_EQ(f.U32(at + 4), 2u) << "no precompiled programs, so bit 31 is clear";
  EXPECT_EQ(f.String(at + 8), "other vertex");
  EXPECT_EQ(f.U32(at + 12), 0u);
  EXPECT_EQ(f.String(at + 24), "vertex main");
  EXPECT_EQ(f.String(at + 28), "pixel main");
  EXPECT_EQ(f.U32(at + 36), 0u);
  // The attribute count comes first and the names follow it directly, one string field each.
  EXPECT_EQ(f.U32(at + 40), 2u);
  EXPECT_EQ(f.String(at + 44), "in_Position");
  EXPECT_EQ(f.String(at + 48), "in_Colour");
}

// Descends three nested levels, package, file and function, each reached through a list inside the
// record above it: at +12 in the package and at +16 in the file.
TEST(DataFileExtensions, PackageFileAndFunctionRecords) {
  GameDescription g;
  ExtensionDesc p;
  p.folder = "ext";
  p.name = "Pack";
  ExtensionFileDesc file;
  file.fileName = "pack.so";
  file.finalFunction = "pack_end";
  file.initFunction = "pack_start";
  file.kind = 2;
  // One function has every field filled and the other has no second name and no arguments, which
  // must come out as 0 and a count of 0.
  file.functions = {{"pack_add", 3, 12, 1, "add", {2, 1}}, {"pack_none", 4, 0, 2, "", {}}};
  p.files = {file};
  g.extensions = {std::nullopt, p};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> packages = f.ChunkList("EXTN");
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0], 0u);
  uint32_t pk = packages[1];
  EXPECT_EQ(f.String(pk), "ext");
  EXPECT_EQ(f.String(pk + 4), "Pack");
  EXPECT_EQ(f.U32(pk + 8), 0u) << "an empty text is none";
  std::vector<uint32_t> files = f.List(pk + 12);
  ASSERT_EQ(files.size(), 1u);
  uint32_t fl = files[0];
  EXPECT_EQ(f.String(fl), "pack.so");
  EXPECT_EQ(f.String(fl + 4), "pack_end") << "the finalisation name comes first";
  EXPECT_EQ(f.String(fl + 8), "pack_start");
  EXPECT_EQ(f.I32(fl + 12), 2);
  std::vector<uint32_t> fns = f.List(fl + 16);
  ASSERT_EQ(fns.size(), 2u);
  EXPECT_EQ(f.String(fns[0]), "pack_add");
  const int32_t words[] = {3, 12, 1};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.I32(fns[0] + 4 + 4 * k), words[k]);
  EXPECT_EQ(f.String(fns[0] + 16), "add");
  // The argument count precedes the argument kinds, which keep the order given: 2, then 1.
  EXPECT_EQ(f.U32(fns[0] + 20), 2u);
  EXPECT_EQ(f.I32(fns[0] + 24), 2);
  EXPECT_EQ(f.I32(fns[0] + 28), 1);
  EXPECT_EQ(f.U32(fns[1] + 16), 0u);
  EXPECT_EQ(f.U32(fns[1] + 20), 0u);
}

}  // namespace

namespace {

// Fixes the order of TPAG: entries of resources first, then loose page images, then hand-made
// entries. Anything that refers to an entry by its index depends on this.
TEST(DataFileTextures, LooseImagesAndHandMadeEntriesFollowTheResources) {
  GameDescription g;
  BackgroundDesc bg;
  bg.name = "bg";
  bg.image = boxImage(8, 8, 0, 0, 7, 7, 1);
  g.backgrounds = {bg};
  g.pageImages = {boxImage(5, 3, 0, 0, 4, 2, 2)};
  PageEntryDesc bad;
  bad.sourceWidth = 4;
  // Page 5 does not exist and -1 is no page at all; hand-made entries are written as they stand,
  // without a check against the pages.
  bad.texturePage = 5;
  PageEntryDesc negative;
  negative.texturePage = -1;
  g.pageEntries = {bad, negative};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> entries = f.ChunkList("TPAG");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(f.Offset(f.ChunkList("BGND")[0] + 16), entries[0]);
  std::vector<DataFileImage> pageImages = pages(f);
  // The hand-made entries add no page of their own; the background and the loose image share the
  // only one.
  ASSERT_EQ(pageImages.size(), 1u);
  expectOnPage(pageImages, pageEntry(f, entries[1]), g.pageImages[0]);
  EXPECT_EQ(f.U16(entries[2] + 4), 4u);
  EXPECT_EQ(f.I16(entries[2] + 20), 5) << "a page the texture chunk does not have";
  EXPECT_EQ(f.I16(entries[3] + 20), -1);
}

}  // namespace

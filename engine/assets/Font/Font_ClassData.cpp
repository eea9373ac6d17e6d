// Fonts read from the data file's FONT chunk and fonts made from the frames of a sprite, and the font's own
// texture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/UTF8.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/DataView/DataFileRecords.h"

namespace {

using FontRecord = DataFileRecords::Font;
// The glyph offset table, four bytes for each glyph, starts straight after this many bytes of the
// entry.
constexpr uint32_t kEntryHeader = sizeof(FontRecord);
// Each record is copied whole into an SGlyph, so the start of SGlyph must keep the record's
// layout.
constexpr uint32_t kGlyphRecord = sizeof(DataFileRecords::Glyph);

// Copied bytewise because an offset taken from the file need not be aligned for a direct 32-bit
// read.
uint32_t readU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The sum is made in 64 bits so that a large 32-bit offset cannot wrap: 0xFFFFFFF0 plus 0x20 stays
// above 4 GB instead of becoming 0x10. A range that ends exactly at the end of the data passes.
bool inside(size_t dataSize, uint64_t offset, uint64_t bytes) { return offset + bytes <= dataSize; }

// The NUL-terminated text at a string offset, or null when it does not end inside the data.
const char* textAt(const uint8_t* data, size_t dataSize, uint32_t offset) {
  // Offset 0 stands for no text. Refusing offsets at or past the end also keeps the subtraction
  // below from wrapping.
  if (offset == 0 || offset >= dataSize) return nullptr;
  return std::memchr(data + offset, 0, dataSize - offset) ? reinterpret_cast<const char*>(data + offset) : nullptr;
}

}  // namespace

// Every offset is checked against the data before it is followed. The glyph table is kept in file
// order, and since lookup is a binary search, the file must list its glyphs by ascending code.
bool CFontKS::LoadFromData(const uint8_t* data, size_t dataSize, uint32_t entry) {
  Clear();
  if (!data || !inside(dataSize, entry, kEntryHeader)) return false;
  const uint8_t* e = data + entry;
  uint32_t pageAt = readU32(e + offsetof(FontRecord, pageEntryOffset));
  m_pageEntry = pageAt ? GR_TPage_FromFileOffset(pageAt) : nullptr;
  m_size = static_cast<int32_t>(readU32(e + offsetof(FontRecord, size)));
  m_bold = readU32(e + offsetof(FontRecord, bold)) != 0;
  m_italic = readU32(e + offsetof(FontRecord, italic)) != 0;
  // One word packs three values: the first code in the low 16 bits, the charset in the next 8 and
  // the antialias level plus one in the top 8. For example 0x04010020 gives first 32, charset 1
  // and antialias 3. A zero charset or antialias byte leaves the value set by Clear.
  uint32_t range = readU32(e + offsetof(FontRecord, range));
  m_first = static_cast<int32_t>(range & 0xFFFF);
  if ((range >> 16) & 0xFF) m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
  if (range >> 24) m_antiAlias = static_cast<int32_t>(range >> 24) - 1;
  m_last = static_cast<int32_t>(readU32(e + offsetof(FontRecord, last)));
  m_textureWidth = m_pageEntry ? m_pageEntry->sourceWidth : 0;
  m_textureHeight = m_pageEntry ? m_pageEntry->sourceHeight : 0;
  std::memcpy(&m_xScale, e + offsetof(FontRecord, xScale), 4);
  std::memcpy(&m_yScale, e + offsetof(FontRecord, yScale), 4);
  uint32_t count = readU32(e + offsetof(FontRecord, glyphCount));
  // Checked before allocating, so a damaged count cannot ask for more glyphs than the data has
  // room to list.
  if (!inside(dataSize, static_cast<uint64_t>(entry) + kEntryHeader, static_cast<uint64_t>(count) * 4)) {
    Clear();
    return false;
  }
  // One block holds the copies of the records; the kerning pairs stay behind (nothing applies them).
  auto* block = new SGlyph[count ? count : 1];
  // At least one element is allocated, so a font without glyphs still has a table.
  m_glyphs = new SGlyph*[count ? count : 1];
  m_ownsGlyphs = false;
  // The block is handed to the font before the loop, so the Clear on a bad record has it to free.
  // The pointers in m_glyphs only point into it and must not be deleted one by one.
  m_glyphBlock = block;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = readU32(e + kEntryHeader + i * 4);
    if (at == 0 || !inside(dataSize, at, kGlyphRecord)) {
      Clear();
      return false;
    }
    std::memcpy(&block[i], data + at, kGlyphRecord);
    // The count came along with the record, but the pairs did not, so it must not promise any.
    block[i].kerningCount = 0;
    m_glyphs[m_glyphCount++] = &block[i];
    if (block[i].height > m_height) m_height = block[i].height;
  }
  // A missing or unterminated name is no failure; the font just stays without a face name.
  const char* face = textAt(data, dataSize, readU32(e + offsetof(FontRecord, faceNameText)));
  if (face) m_faceName = String_Duplicate(face);
  return true;
}

void CFontKS::CreateFromSprite(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  std::vector<uint16_t> codes;
  if (characters)
    for (const char* c = characters; *c;) codes.push_back(UTF8_GetChar(&c));
  CreateFromSpriteCodes(sprite, codes.data(), static_cast<int32_t>(codes.size()), proportional, separation);
}

// Pairs code j with frame j, then sorts the glyph pointers by code. In these glyphs the width
// field holds the frame number, not a width, and the draw methods pass it to the sprite as such.
void CFontKS::CreateFromSpriteCodes(int32_t sprite, const uint16_t* codes, int32_t n, bool proportional,
                                    int32_t separation) {
  Clear();
  const CSprite* s = Sprite_Get(sprite);
  if (!s) return;
  m_sprite = sprite;
  // Codes beyond the last frame are dropped, and a negative count becomes 0.
  n = std::max(0, std::min(n, s->frameCount));
  bool hasSpace = std::find(codes, codes + n, static_cast<uint16_t>(32)) != codes + n;
  int32_t count = n + (hasSpace ? 0 : 1);
  auto* block = new SGlyph[count ? count : 1];
  m_glyphs = new SGlyph*[count ? count : 1];
  m_ownsGlyphs = false;
  m_glyphBlock = block;
  int32_t widest = -999;
  for (int32_t j = 0; j < count; ++j) {
    SGlyph& g = block[j];
    g = SGlyph{};
    g.code = j < n ? codes[j] : 32;
    g.width = static_cast<int16_t>(j);
    g.height = static_cast<int16_t>(s->height);
    int32_t left = 0, right = s->width;
    // The added space can lie one past the last frame: with 3 codes and 3 frames it is j = 3,
    // which has no frame to measure.
    if (j < s->frameCount && proportional) {
      const TPageEntry* entry = s->DrawsFromPageEntries() ? s->GetFrameEntry(j) : nullptr;
      if (entry) {
        left = entry->targetX;
        right = entry->targetX + entry->targetWidth;
      } else {
        SSpriteRect box = s->GetFrameBounds(j);
        left = box.left;
        right = box.right;
      }
    }
    // Proportional glyphs are trimmed to their used columns. With left 3, right 11 and separation
    // 2 the advance is 10 and the offset -3, which puts the first used column at the pen.
    g.advance = static_cast<int16_t>(separation + right - left);
    g.offset = static_cast<int16_t>(-left);
    if (g.height > m_height) m_height = g.height;
    if (g.code != 32) widest = std::max(widest, static_cast<int32_t>(g.advance));
    m_glyphs[m_glyphCount++] = &g;
  }
  // The added space is the last element of the block, and sorting moves only the pointers. With
  // advances 10 and 12 it gets 12.
  if (!hasSpace) block[count - 1].advance = static_cast<int16_t>(widest);
  // The binary search needs ascending codes. The stable sort keeps repeated codes in the order
  // they were given.
  std::stable_sort(m_glyphs, m_glyphs + m_glyphCount, [](const SGlyph* a, const SGlyph* b) { return a->code < b->code; });
  m_first = m_glyphCount ? m_glyphs[0]->code : 0;
  m_last = m_first + m_glyphCount;
}

void CFontKS::CreateTexture() {
  // The glyph cache renders into its own texture.
  if (m_face) return;
  // Releases the earlier texture first, so that calling this again does not leak one.
  FreeTexture();
  if (m_sprite >= 0 || !m_faceName || !*m_faceName || !m_alphaBitmap) return;
  // The bitmap must hold at least one byte for each pixel.
  if (m_alphaSize < m_textureWidth * m_textureHeight || m_textureWidth <= 0 || m_textureHeight <= 0) return;
  m_texture = GR_Texture_CreateFromAlphaMap(m_textureWidth, m_textureHeight, m_alphaBitmap);
}

// Resetting the id to -1 makes a second call harmless.
void CFontKS::FreeTexture() {
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = -1;
}

// One font of the game: a table of glyphs sorted by code, each a rectangle on a texture (or a frame of a
// sprite) with an advance and an offset. Fonts come from the data file (glyph rectangles on a texture-page
// entry), from a TrueType or OpenType file read whole into memory (a glyph cache renders glyphs when first
// looked up), from the frames of a sprite, or are the built-in "debug" font. Widths and heights are in
// pixels, unscaled.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/assets/Font/Font_Glyph.h"
#include "engine/assets/Font/Font_GlyphCache.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"

typedef struct FT_FaceRec_* FT_Face;

class CFontKS {
 public:
  CFontKS();
  virtual ~CFontKS();
  CFontKS(const CFontKS&) = delete;
  CFontKS& operator=(const CFontKS&) = delete;

  // Back to a new font's values (face name none, size 12, first 32, last 128, sprite -1, scales 1, half
  // texel 0.5, texture -1), freeing what the font owns.
  void Clear();
  // font_add: stores the arguments (first at least 0, last at most 255), then reads the file from the save
  // area, else the game folder, and opens it through FreeType. A file that is missing or does not open is
  // logged and leaves a font without glyphs.
  void CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
  // Opens the font data (copied) through FreeType at the font's size: the glyph table of every character of
  // the face's Unicode map plus a leading space, and a glyph cache. False (logged) when FreeType refuses it.
  bool LoadTrueTypeFromMemory(const uint8_t* data, int32_t size);
  // The built-in "debug" font: size 10, glyphs from a table of x, y, width, height bytes for each code from
  // first to last (advance = width), on the given texture.
  void CreateDefault(const uint8_t* rects, int32_t first, int32_t last, int32_t texture);
  // A font entry of the data file's FONT chunk; data is the whole data file, entry the entry's offset in
  // it. Glyph records are copied. False (the font left empty) when the entry or a glyph record does not
  // lie inside the data.
  bool LoadFromData(const uint8_t* data, size_t dataSize, uint32_t entry);
  // font_add_sprite(_ext): one glyph per frame for the characters of the UTF-8 text (as many as the sprite
  // has frames), plus a space as wide as the widest glyph when the text has none.
  void CreateFromSprite(int32_t sprite, const char* characters, bool proportional, int32_t separation);
  // The same with the characters given as codes.
  void CreateFromSpriteCodes(int32_t sprite, const uint16_t* codes, int32_t n, bool proportional,
                             int32_t separation);
  // Frees the owned texture; then a font with an alpha bitmap (not a sprite font, a face name given) gets a
  // texture made from it. A glyph cache keeps its texture.
  void CreateTexture();
  void FreeTexture();

  // Drawing of one UTF-16 line without line breaks; colours are script colours (0xBBGGRR), alpha 0..1,
  // angles in degrees, anticlockwise. c1..c4: top-left, top-right, bottom-right, bottom-left of the line.
  void DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
  void DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
  void DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
  void DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

  const char* GetFontName() const { return m_faceName; }
  int32_t GetSize() const { return m_size; }
  bool GetBold() const { return m_bold != 0; }
  bool GetItalic() const { return m_italic != 0; }
  int32_t GetFirst() const { return m_first; }
  int32_t GetLast() const { return m_last; }
  // The line height; the text is not used (callers pass "M").
  int32_t GetHeight(const uint16_t* text) const;
  // The texture the glyphs are drawn from: the page entry's page when there is one, else the own texture.
  int32_t GetTexture() const;
  const TPageEntry* GetPageEntry() const { return m_pageEntry; }
  int32_t GetSprite() const { return m_sprite; }
  float GetXScale() const { return m_xScale; }
  float GetYScale() const { return m_yScale; }
  int32_t GlyphCount() const { return m_glyphCount; }
  float HalfTexel() const { return m_halfTexel; }
  // The glyph of a code (rendered into the cache first when it has no slot), or null.
  SGlyph* FindGlyph(uint16_t code);
  // The glyph's advance, 0 when the font has none for the code.
  int32_t GetCharShift(uint16_t code);
  // The sum of the advances of a NUL-terminated UTF-16 text; 0 for null.
  int32_t StringWidth(const uint16_t* text);
  CGlyphCache& Cache() { return m_cache; }

 private:
  void freeGlyphs();
  // The glyph of a code by binary search of the table, or null.
  SGlyph* searchGlyph(uint16_t code) const;
  // Reserves the quads of a line and writes each glyph's; the transformed forms give angle in radians.
  void drawTextureLine(float x, float y, const uint16_t* text, float xs, float ys, float radians, bool rotate,
                       bool keepMissing, uint32_t colour, float alpha);
  void drawSpriteLine(float x, float y, const uint16_t* text, float xs, float ys, float degrees, uint32_t colour,
                      float alpha);
  void drawColourLine(float x, float y, const uint16_t* text, float xs, float ys, float degrees, bool transformed,
                      const uint32_t colours[4], float alpha);

  char* m_faceName = nullptr;
  int32_t m_size = 12;
  uint8_t m_bold = 0;
  uint8_t m_italic = 0;
  int32_t m_charset = 0;
  int32_t m_antiAlias = 0;
  int32_t m_first = 32;
  int32_t m_last = 128;
  int32_t m_sprite = -1;
  int32_t m_textureWidth = 0;
  int32_t m_textureHeight = 0;
  int32_t m_height = 0;
  int32_t m_texture = -1;
  const TPageEntry* m_pageEntry = nullptr;  // data-file fonts: in the page-entry table; default: m_ownEntry
  TPageEntry* m_ownEntry = nullptr;
  int32_t m_alphaSize = 0;
  uint8_t* m_alphaBitmap = nullptr;  // no loader fills it
  int32_t m_glyphCount = 0;
  SGlyph** m_glyphs = nullptr;
  // What the search of the table answered for codes below kKnownCodes, once asked (forgotten with the table).
  static constexpr uint16_t kKnownCodes = 128;
  SGlyph* m_known[kKnownCodes] = {};
  bool m_isKnown[kKnownCodes] = {};
  bool m_ownsGlyphs = false;  // each glyph allocated on its own
  SGlyph* m_glyphBlock = nullptr;  // or all in one block
  float m_xScale = 1.0f;
  float m_yScale = 1.0f;
  float m_halfTexel = 0.5f;
  uint8_t* m_fileData = nullptr;
  int32_t m_fileSize = 0;
  FT_Face m_face = nullptr;
  CGlyphCache m_cache;
};

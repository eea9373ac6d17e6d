// One font of the game. This file holds the fonts opened through FreeType: a TrueType or OpenType file read
// whole into memory, its glyph table sorted by code, and a glyph cache that renders glyphs when first
// looked up. Widths and heights are in pixels, unscaled.
#pragma once
#include <cstdint>

#include "Files/Font/Font_Glyph.h"
#include "Files/Font/Font_GlyphCache.h"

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

  const char* GetFontName() const { return m_faceName; }
  int32_t GetSize() const { return m_size; }
  bool GetBold() const { return m_bold != 0; }
  bool GetItalic() const { return m_italic != 0; }
  int32_t GetFirst() const { return m_first; }
  int32_t GetLast() const { return m_last; }
  // The line height; the text is not used (callers pass "M").
  int32_t GetHeight(const uint16_t* text) const;
  int32_t GetTexture() const { return m_texture; }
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
  int32_t m_pageTexture = -1;  // the texture of the default font's image, not owned
  int32_t m_glyphCount = 0;
  SGlyph** m_glyphs = nullptr;
  bool m_ownsGlyphs = false;
  float m_xScale = 1.0f;
  float m_yScale = 1.0f;
  float m_halfTexel = 0.5f;
  uint8_t* m_fileData = nullptr;
  int32_t m_fileSize = 0;
  FT_Face m_face = nullptr;
  CGlyphCache m_cache;
};

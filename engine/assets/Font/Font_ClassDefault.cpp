// The built-in "debug" font: glyph rectangles on the runner's own 256 x 128 font image.
#include "engine/core/Base/Common.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"

// Glyphs are laid down in ascending code order, so the table needs no sort before binary search.
// The caller's table must hold four bytes per code: codes 32 to 127 need 96 glyphs, or 384 bytes.
void CFontKS::CreateDefault(const uint8_t* rects, int32_t first, int32_t last, int32_t texture) {
  Clear();
  m_faceName = String_Duplicate("debug");
  m_size = 10;
  m_charset = 0;
  m_antiAlias = 3;
  m_first = first;
  m_last = last;
  m_halfTexel = 0.5f;
  m_textureWidth = 256;
  m_textureHeight = 128;
  // A page entry of its own covers the whole image.
  m_ownEntry = new TPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(texture)};
  // The entry starts at 0, 0, so glyph positions are also positions on the image.
  m_pageEntry = m_ownEntry;
  // Without rectangles or with an empty range the font keeps its name, size and page entry but has
  // no glyphs.
  if (!rects || last < first) return;
  int32_t count = last - first + 1;
  m_glyphBlock = new SGlyph[static_cast<size_t>(count)];
  m_glyphs = new SGlyph*[static_cast<size_t>(count)];
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = rects + static_cast<size_t>(i) * 4;
    SGlyph* g = &m_glyphBlock[i];
    *g = SGlyph{};
    g->code = static_cast<uint16_t>(first + i);
    g->x = r[0];
    g->y = r[1];
    g->width = r[2];
    g->height = r[3];
    g->advance = r[2];
    g->offset = 0;
    if (g->height > m_height) m_height = g->height;
    m_glyphs[m_glyphCount++] = g;
  }
}

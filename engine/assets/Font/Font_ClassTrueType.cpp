// Fonts opened through FreeType: the glyph table and the lookups.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_FreeType.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Opens a font from a file image in memory through FreeType and answers glyph, width and texture
// queries for it. CreateFromFile finds the bytes, and LoadTrueTypeFromMemory turns them into a
// face, a glyph table sorted by code and an empty glyph cache. FindGlyph searches that table and
// has m_cache draw a glyph that has no slot, so measuring text fills the cache too. The cache's
// slots point at the font's glyph records, so the slots must go before the records do.
int16_t ceilPixels(FT_Pos v) { return static_cast<int16_t>((v + 63) >> 6); }

}  // namespace

CFontKS::CFontKS() { Clear(); }

CFontKS::~CFontKS() {
  Clear();
  m_cache.FreeSlots();
}

void CFontKS::freeGlyphs() {
  // FreeSlots writes -1 into every glyph that owns a slot, so it must run while those glyphs still
  // exist.
  m_cache.FreeSlots();
  if (m_glyphs && m_ownsGlyphs)
    for (int32_t i = 0; i < m_glyphCount; ++i) delete m_glyphs[i];
  delete[] m_glyphs;
  m_glyphs = nullptr;
  delete[] m_glyphBlock;
  m_glyphBlock = nullptr;
  m_ownsGlyphs = false;
  m_glyphCount = 0;
  // m_known still points at the deleted glyphs; dropping the flags keeps FindGlyph from returning
  // them.
  std::fill(std::begin(m_isKnown), std::end(m_isKnown), false);
}

void CFontKS::Clear() {
  freeGlyphs();
  // The face reads from m_fileData for as long as it is open, so it is closed before that buffer
  // is deleted.
  if (m_face) FT_Done_Face(m_face);
  m_face = nullptr;
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = -1;
  if (m_faceName) MEM_FREE(m_faceName);
  m_faceName = nullptr;
  delete[] m_fileData;
  m_fileData = nullptr;
  m_fileSize = 0;
  delete[] m_alphaBitmap;
  m_alphaBitmap = nullptr;
  m_alphaSize = 0;
  delete m_ownEntry;
  m_ownEntry = nullptr;
  m_pageEntry = nullptr;
  m_size = 12;
  m_bold = m_italic = 0;
  m_first = 32;
  m_last = 128;
  m_sprite = -1;
  m_height = 0;
  m_xScale = m_yScale = 1.0f;
  m_halfTexel = 0.5f;
}

void CFontKS::CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                             int32_t last) {
  // This frees m_faceName, so fileName must not point at this font's own name.
  Clear();
  m_faceName = String_Duplicate(fileName ? fileName : "");
  m_size = size;
  m_bold = bold;
  m_italic = italic;
  // The range is clamped to single-byte codes: -5 to 300 becomes 0 to 255.
  m_first = std::max(first, 0);
  m_last = std::min(last, 255);
  m_charset = 0;
  m_antiAlias = 3;
  int32_t bytes = 0;
  void* data = nullptr;
  // A file in the save area takes precedence over a bundled one of the same name.
  if (fileName && LoadSave_SaveFileExists(fileName)) data = LoadSave_ReadSaveFile(fileName, &bytes);
  else if (fileName && LoadSave_BundleFileExists(fileName)) data = LoadSave_ReadBundleFile(fileName, &bytes);
  if (!data) {
    DebugConsole->Output("FreeType :: unable to find font file %s\n", fileName ? fileName : "");
  } else {
    LoadTrueTypeFromMemory(static_cast<const uint8_t*>(data), bytes);
    MEM_FREE(data);
  }
  if (m_texture < 0) CreateTexture();
}

bool CFontKS::LoadTrueTypeFromMemory(const uint8_t* data, int32_t size) {
  freeGlyphs();
  if (m_face) FT_Done_Face(m_face);
  m_face = nullptr;
  delete[] m_fileData;
  m_fileData = nullptr;
  const char* name = m_faceName ? m_faceName : "";
  if (!Font_FreeTypeStart() || !data || size <= 0) return false;
  // FreeType does not copy a memory face's data, so the font keeps its own copy and the caller may
  // free its buffer at once.
  m_fileData = new uint8_t[static_cast<size_t>(size)];
  std::memcpy(m_fileData, data, static_cast<size_t>(size));
  m_fileSize = size;
  FT_Error error = FT_New_Memory_Face(Font_FreeTypeLibrary(), m_fileData, size, 0, &m_face);
  if (error != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n",
                         static_cast<unsigned>(error), static_cast<int>(error), name);
    m_face = nullptr;
    return false;
  }
  // Sizes are in 1/64 points, and zero resolutions mean 72 dpi, where a point is a pixel: size 12
  // gives 768, or 12 pixels per em.
  error = FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(m_size) * 64, 0, 0);
  if (error != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n",
                         static_cast<unsigned>(error), static_cast<int>(error));
    return false;
  }
  error = FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);
  if (error != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                         static_cast<unsigned>(error), static_cast<int>(error));
    return false;
  }
  int32_t count = 0;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(m_face, &index); index != 0; c = FT_Get_Next_Char(m_face, c, &index))
    ++count;
  // The extra place is for the space added by hand below, which exists even when the character map
  // has none.
  m_glyphs = new SGlyph*[static_cast<size_t>(count) + 1];
  m_ownsGlyphs = true;
  SGlyph* space = new SGlyph{};
  space->code = 32;
  if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, 32), FT_LOAD_DEFAULT) == 0)
    space->advance = ceilPixels(m_face->glyph->advance.x);
  m_glyphs[m_glyphCount++] = space;
  const FT_Size_Metrics& size26 = m_face->size->metrics;
  for (FT_ULong c = FT_Get_First_Char(m_face, &index); index != 0 && m_glyphCount <= count;
       c = FT_Get_Next_Char(m_face, c, &index)) {
    // Codes past the UTF-16 units the text holds cannot be asked for.
    if (c > 0xFFFF) continue;
    SGlyph* g = new SGlyph{};
    g->code = static_cast<uint16_t>(c);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) == 0) {
      const FT_Glyph_Metrics& m = m_face->glyph->metrics;
      g->width = ceilPixels(m.width);
      // Distance from the top of the line to the glyph's bottom. With ascender 640, bearing 512
      // and height 640 it is 768, or 12 pixels: 2 above the glyph and 10 of glyph.
      g->height = ceilPixels(m.height - m.horiBearingY + size26.ascender);
      g->advance = ceilPixels(m_face->glyph->advance.x);
      g->offset = ceilPixels(m.horiBearingX);
    }
    // Marks the glyph as having no slot, which makes FindGlyph render it on first use.
    g->x = g->y = -1;
    m_glyphs[m_glyphCount++] = g;
  }
  // searchGlyph's binary search depends on this ascending order.
  std::stable_sort(m_glyphs, m_glyphs + m_glyphCount, [](const SGlyph* a, const SGlyph* b) { return a->code < b->code; });
  m_cache.Init(GLYPH_CACHE_SIZE, GLYPH_CACHE_SIZE, m_face);
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = m_cache.TextureIndex();
  m_height = ceilPixels(size26.height);
  m_halfTexel = 0.0f;
  return true;
}

int32_t CFontKS::GetHeight(const uint16_t*) const { return m_height; }

int32_t CFontKS::GetTexture() const { return m_pageEntry ? m_pageEntry->texturePage : m_texture; }

// Codes below kKnownCodes are searched once and remembered, misses included. A remembered glyph
// may have lost its slot since, so the -1 test is repeated on each path. A later lookup can take
// the returned glyph's slot and reset its x and y.
SGlyph* CFontKS::FindGlyph(uint16_t code) {
  if (code < kKnownCodes && m_isKnown[code]) {
    SGlyph* g = m_known[code];
    if (g && g->x == -1 && g->y == -1) m_cache.RenderGlyph(g);
    return g;
  }
  SGlyph* g = searchGlyph(code);
  if (code < kKnownCodes) {
    m_known[code] = g;
    m_isKnown[code] = true;
  }
  if (g && g->x == -1 && g->y == -1) m_cache.RenderGlyph(g);
  return g;
}

SGlyph* CFontKS::searchGlyph(uint16_t code) const {
  int32_t low = 0;
  // An empty table gives high = -1, so the loop is skipped and the result is null.
  int32_t high = m_glyphCount - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    SGlyph* g = m_glyphs[middle];
    if (g->code == code) return g;
    if (code < g->code) high = middle - 1;
    else low = middle + 1;
  }
  return nullptr;
}

int32_t CFontKS::GetCharShift(uint16_t code) {
  const SGlyph* g = FindGlyph(code);
  return g ? g->advance : 0;
}

int32_t CFontKS::StringWidth(const uint16_t* text) {
  if (!text) return 0;
  int32_t width = 0;
  for (const uint16_t* p = text; *p; ++p) width += GetCharShift(*p);
  return width;
}

// The glyph cache: slots on one texture, taken in order of how long ago they were filled.
#include "engine/assets/Font/Font_GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

// 26.6 fixed point rounded up to whole pixels.
int32_t ceilPixels(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

}  // namespace

// Slots are linked in index order with the last one as tail. RenderGlyph takes from the tail, so
// the first glyph drawn lands in the last slot and filling runs backwards.
void CGlyphCache::Init(int32_t width, int32_t height, FT_Face face) {
  FreeSlots();
  m_face = face;
  m_width = width;
  m_height = height;
  m_textureIndex = GR_Texture_Create(width, height, false);
  m_texture = m_textureIndex >= 0 ? GR_Texture_GetHandle(m_textureIndex) : nullptr;
  if (!m_texture || !m_texture->pixels) {
    m_texture = nullptr;
    return;
  }
  // The record may be larger than asked (power-of-two sizes): only what both hold is used.
  m_width = std::min(width, m_texture->Width());
  m_height = std::min(height, m_texture->Height());
  int32_t bpp = m_texture->BytesPerPixel();
  int32_t pitch = bpp * m_texture->Width();
  for (int32_t y = 0; y < m_texture->Height(); ++y) {
    uint8_t* row = m_texture->pixels + static_cast<size_t>(y) * pitch;
    for (int32_t x = 0; x < m_texture->Width(); ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * bpp;
      std::memset(p, 0xFF, static_cast<size_t>(bpp));
      // Only 4-byte pixels have an alpha byte to clear.
      if (bpp == 4) p[3] = 0;
    }
  }
  if (!face || !face->size) return;
  m_slotWidth = ceilPixels(face->size->metrics.max_advance);
  m_slotHeight = ceilPixels(face->size->metrics.height);
  if (m_slotWidth <= 0 || m_slotHeight <= 0) return;
  // With width 512 and slots 20 wide this is (512 - 4) / 22 = 23 columns.
  int32_t columns = (m_width - 2 * GLYPH_CACHE_GAP) / (m_slotWidth + GLYPH_CACHE_GAP);
  int32_t rows = (m_height - 2 * GLYPH_CACHE_GAP) / (m_slotHeight + GLYPH_CACHE_GAP);
  if (columns <= 0 || rows <= 0) return;
  m_slotCount = columns * rows;
  m_slots = new SGlyphSlot[static_cast<size_t>(m_slotCount)];
  int32_t x = GLYPH_CACHE_GAP;
  int32_t y = GLYPH_CACHE_GAP;
  for (int32_t i = 0; i < m_slotCount; ++i) {
    SGlyphSlot& s = m_slots[i];
    s.owner = nullptr;
    s.x = x;
    s.y = y;
    s.towardsHead = i > 0 ? &m_slots[i - 1] : nullptr;
    s.towardsTail = i + 1 < m_slotCount ? &m_slots[i + 1] : nullptr;
    x += m_slotWidth + GLYPH_CACHE_GAP;
    // Starts a new row when the next slot would cross the right edge. In the same example the 23rd
    // slot is at x = 486; the next would be at 508, past the limit of 492.
    if (m_width - m_slotWidth < x) {
      x = GLYPH_CACHE_GAP;
      y += m_slotHeight + GLYPH_CACHE_GAP;
    }
  }
  m_head = &m_slots[0];
  m_tail = &m_slots[m_slotCount - 1];
}

// The owners must still be allocated, since their positions are reset here. A second call finds
// m_slotCount at 0 and does nothing.
void CGlyphCache::FreeSlots() {
  for (int32_t i = 0; i < m_slotCount; ++i)
    if (m_slots[i].owner) m_slots[i].owner->x = m_slots[i].owner->y = -1;
  delete[] m_slots;
  m_slots = nullptr;
  m_head = m_tail = nullptr;
  m_slotCount = 0;
}

// Wipes what the slot's earlier glyph left, which a smaller new one would not cover. Only the
// pixels in memory change; RenderGlyph uploads them afterwards.
void CGlyphCache::clearSlot(const SGlyphSlot* slot) {
  int32_t bpp = m_texture->BytesPerPixel();
  int32_t pitch = bpp * m_texture->Width();
  int32_t right = std::min(slot->x + m_slotWidth, m_width);
  int32_t bottom = std::min(slot->y + m_slotHeight, m_height);
  for (int32_t y = slot->y; y < bottom; ++y) {
    uint8_t* row = m_texture->pixels + static_cast<size_t>(y) * pitch;
    for (int32_t x = slot->x; x < right; ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * bpp;
      std::memset(p, 0xFF, static_cast<size_t>(bpp));
      if (bpp == 4) p[3] = 0;
    }
  }
}

void CGlyphCache::RenderGlyph(SGlyph* glyph) {
  if (!glyph || !m_tail || !m_texture) return;
  SGlyphSlot* slot = m_tail;
  // Moves the tail slot to the head: A, B, C becomes C, A, B. With a single slot head and tail are
  // the same, and relinking would break the list.
  if (slot != m_head) {
    m_tail = slot->towardsHead;
    m_tail->towardsTail = nullptr;
    slot->towardsHead = nullptr;
    slot->towardsTail = m_head;
    m_head->towardsHead = slot;
    m_head = slot;
  }
  // The position -1 tells FindGlyph to render the earlier owner again when it is next asked for.
  if (slot->owner && slot->owner != glyph) slot->owner->x = slot->owner->y = -1;
  slot->owner = glyph;
  glyph->x = static_cast<int16_t>(slot->x);
  glyph->y = static_cast<int16_t>(slot->y);
  clearSlot(slot);

  FT_UInt index = FT_Get_Char_Index(m_face, glyph->code);
  // If loading or rendering fails, the glyph keeps its blank slot and so is not tried again on
  // every lookup.
  if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    // Empty rows between the top of the line and the glyph, rounded up: ascender 768 and bearing
    // 608 leave 160, which gives 3.
    int32_t top = static_cast<int32_t>(
        (m_face->size->metrics.ascender - m_face->glyph->metrics.horiBearingY + 63) >> 6);
    // Every row and column is clipped to the slot, and so to the texture: a glyph larger than its slot
    // (wider than the maximum advance, or reaching above or below the line) loses what lies outside.
    int32_t bpp = m_texture->BytesPerPixel();
    int32_t pitch = bpp * m_texture->Width();
    int32_t slotRight = std::min(slot->x + m_slotWidth, m_width);
    int32_t slotBottom = std::min(slot->y + m_slotHeight, m_height);
    for (int32_t r = 0; r < static_cast<int32_t>(bitmap.rows); ++r) {
      int32_t ty = slot->y + top + r;
      if (ty < slot->y || ty >= slotBottom) continue;
      const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      // A negative pitch means the rows are stored bottom first, so the top row of a 10-row bitmap
      // is 9 rows into the buffer.
      if (bitmap.pitch < 0) src = bitmap.buffer + static_cast<ptrdiff_t>(static_cast<int32_t>(bitmap.rows) - 1 - r) * -bitmap.pitch;
      uint8_t* row = m_texture->pixels + static_cast<size_t>(ty) * pitch;
      for (int32_t c = 0; c < static_cast<int32_t>(bitmap.width); ++c) {
        // The bitmap starts at the slot's left edge; the left bearing is not added here because
        // the glyph record carries it as its offset.
        int32_t tx = slot->x + c;
        if (tx >= slotRight) break;
        uint8_t* p = row + static_cast<size_t>(tx) * bpp;
        if (bpp == 4) p[3] = src[c];
      }
    }
  }
  // The whole slot is uploaded, not just the glyph's box, so that the wiped pixels also replace
  // the earlier glyph in the texture.
  Textures_UploadRect(m_texture, slot->x, slot->y, std::min(m_slotWidth, m_width - slot->x),
                      std::min(m_slotHeight, m_height - slot->y));
}

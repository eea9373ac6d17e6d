// The glyph cache of a font opened through FreeType: one 512 x 512 texture cut into equal slots, filled on
// demand. A glyph takes the slot filled longest ago; a glyph that loses its slot is rendered again when it
// is next looked up. Texture pixels are white, with the glyph's coverage as alpha.
#pragma once
#include <cstdint>

#include "engine/assets/Font/Font_Glyph.h"

typedef struct FT_FaceRec_* FT_Face;
struct STexture;

inline constexpr int32_t GLYPH_CACHE_SIZE = 512;
inline constexpr int32_t GLYPH_CACHE_GAP = 2;

struct SGlyphSlot {
  SGlyphSlot* towardsHead;
  SGlyphSlot* towardsTail;
  SGlyph* owner;  // null while free
  int32_t x, y;   // texels
};

class CGlyphCache {
 public:
  CGlyphCache() = default;
  ~CGlyphCache() { FreeSlots(); }
  CGlyphCache(const CGlyphCache&) = delete;
  CGlyphCache& operator=(const CGlyphCache&) = delete;

  // Makes the texture (every pixel white, alpha 0) and the slots for the face at its chosen size. A face
  // too large for a slot gets a cache without slots; a texture that cannot be made leaves a cache with no
  // texture (-1) and no slots. The face is kept, not owned.
  void Init(int32_t width, int32_t height, FT_Face face);
  // Gives the glyph the slot filled longest ago (the slot's earlier glyph loses it) and renders it there,
  // clipped to the slot. Nothing without slots.
  void RenderGlyph(SGlyph* glyph);
  // Frees the slot list (the texture stays with its owner).
  void FreeSlots();

  int32_t TextureIndex() const { return m_textureIndex; }
  int32_t SlotCount() const { return m_slotCount; }
  int32_t SlotWidth() const { return m_slotWidth; }
  int32_t SlotHeight() const { return m_slotHeight; }
  const SGlyphSlot* Head() const { return m_head; }
  const SGlyphSlot* Tail() const { return m_tail; }
  FT_Face Face() const { return m_face; }

 private:
  void clearSlot(const SGlyphSlot* slot);

  SGlyphSlot* m_head = nullptr;
  SGlyphSlot* m_tail = nullptr;
  SGlyphSlot* m_slots = nullptr;
  STexture* m_texture = nullptr;
  int32_t m_textureIndex = -1;
  int32_t m_slotCount = 0;
  FT_Face m_face = nullptr;
  int32_t m_slotWidth = 0;
  int32_t m_slotHeight = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
};

/*
 * Swaps colour bytes in pixel buffers and answers sprite size queries, either from a source
 * function set at run time or, without one, from the sprite table.
 */
#include "engine/assets/RoomDraw/Assets_Frame.h"

#include <cstddef>

#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {
bool (*gSizeSource)(int32_t, int32_t*, int32_t*) = nullptr;
}  // namespace

void GR_SwapRedBlue(uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    // Bytes two and four stay in place: 0x11223344 becomes 0x11443322.
    pixels[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
  }
}

bool Sprite_GetSize(int32_t index, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  bool found = false;
  // A source that is set replaces the table entirely; its failure does not fall back to
  // Sprite_Get.
  if (gSizeSource) {
    found = gSizeSource(index, &w, &h);
  } else if (const CSprite* s = Sprite_Get(index)) {
    found = true;
    w = s->width;
    h = s->height;
  }
  if (!found) w = h = 0;
  if (width) *width = w;
  if (height) *height = h;
  return found;
}

void Sprite_SetSizeSource(bool (*source)(int32_t, int32_t*, int32_t*)) { gSizeSource = source; }

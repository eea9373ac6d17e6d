// Loading vector sprites: the blob becomes the sprite's items and frames, its bitmaps become textures,
// and the sprite's size, box, origin, masks and radius follow from the blob's bounds and masks.
#include <cmath>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/assets/Vector/Vector_Blob.h"
#include "engine/core/Platform/MemoryManager.h"

// Builds a sprite's vector state from a blob and releases it again. LoadVector drops the old data,
// parses into a fresh SVectorData and gives it to the sprite only once parsing succeeds. Size,
// masks, box and radius are then set in that order, since later steps read earlier results.
// LoadVectorFile adds reading and clearing around it.
bool CSprite::LoadVector(const uint8_t* blob, size_t size, int32_t xo, int32_t yo) {
  FreeVectorData();
  auto* data = new SVectorData();
  std::string error;
  if (!blob || !Vector_ParseBlob(blob, size, *data, error)) {
    DebugConsole->Output("Bad vector sprite data in %s: %s\n", name ? name : "(unnamed)",
                         blob ? error.c_str() : "no data");
    delete data;
    return false;
  }
  vectorData = data;
  kind = 1;
  for (SVectorItem& item : data->items)
    if (item.kind == EVectorItem::Bitmap) CreateBitmapFillTexture(item);
  SSpriteRect bounds{static_cast<int32_t>(data->left), static_cast<int32_t>(data->top),
                     static_cast<int32_t>(data->right), static_cast<int32_t>(data->bottom)};
  if (!data->maskRuns.empty()) {
    width = data->maskWidth;
    height = data->maskHeight;
    if (!vectorFromData) precise = true;
    // Must follow the width, height and precise assignments: the decoder is given that size, and
    // nothing is decoded unless precise is set.
    LoadVectorMasks();
  } else {
    width = bounds.right;
    height = bounds.bottom;
    if (!vectorFromData) precise = false;
  }
  // A sprite with vectorFromData set and precise off keeps the box and origin it already had.
  if (!vectorFromData || precise) {
    bbox = bounds;
    xorigin = xo;
    yorigin = yo;
  }
  if (!vectorFromData) {
    bboxMode = 0;
    preload = true;
  }
  frameCount = static_cast<int32_t>(data->frames.size());
  transparent = true;
  float best = 0;
  // The radius reaches the box corner farthest from the origin: box 0, 0 to 30, 40 with origin 0,
  // 0 gives 50. The cast drops any fraction.
  for (int32_t x : {bbox.left, bbox.right})
    for (int32_t y : {bbox.top, bbox.bottom}) {
      float dx = static_cast<float>(x - xorigin), dy = static_cast<float>(y - yorigin);
      best = std::fmax(best, std::sqrt(dx * dx + dy * dy));
    }
  radius = static_cast<int32_t>(best);
  return true;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xo, int32_t yo) {
  if (!path) return false;
  int32_t size = 0;
  void* data = LoadSave_ReadSaveOrBundleFile(path, &size);
  if (!data) return false;
  // Cleared only after the read succeeds, so an unreadable path leaves the sprite as it was.
  Clear();
  bool ok = LoadVector(static_cast<const uint8_t*>(data), static_cast<size_t>(size), xo, yo);
  MEM_FREE(data);
  if (!ok) {
    DebugConsole->Output("Cannot load vector sprite file %s\n", path);
    Clear();
  }
  return ok;
}

void CSprite::LoadVectorMasks() {
  if (!vectorData || !precise) return;
  FreeMasks();
  for (const std::vector<uint8_t>& runs : vectorData->maskRuns) {
    masks.emplace_back();
    Vector_DecodeMaskRuns(runs, width, height, masks.back());
  }
  masksPresent = !masks.empty();
}

void CSprite::FreeVectorData() {
  if (!vectorData) return;
  for (SVectorItem& item : vectorData->items) {
    // Textures go before the data, since their handles are stored in it; a negative handle means
    // no texture.
    if (item.texture >= 0) GR_Texture_Free(item.texture);
    for (SVectorSubShape& sub : item.subShapes)
      for (SVectorFillStyle& fill : sub.fills)
        if (fill.texture >= 0) GR_Texture_Free(fill.texture);
  }
  delete vectorData;
  vectorData = nullptr;
}

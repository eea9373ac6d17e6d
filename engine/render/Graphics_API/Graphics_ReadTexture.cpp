/*
 * Reads rectangles of texture pixels into memory and copies rectangles between textures. Both
 * paths flush the draw sink first so that queued drawing reaches the textures, then clip the
 * rectangle and pass what remains to the texture layer. A returned block belongs to the caller.
 */
#include "engine/render/Graphics_API/Graphics_ReadTexture.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Graphics_API/Textures_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

uint32_t* GR_D3D_ReadTexturePixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  GR_DrawSink_Flush();
  if (!record || !Textures_DevicePresent()) return nullptr;
  // Only the start moves; the width is kept, so x = -5 with width 10 reads columns 0 to 9.
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (width < 1 || height < 1) return nullptr;
  int32_t w = std::min(width, record->Width() - x), h = std::min(height, record->Height() - y);
  if (w < 1 || h < 1) return nullptr;
  // Sized by the requested rectangle, not the clipped one. With a texture 64 wide, x = 60 and
  // width = 10, four pixels are read per row and the other six stay zero.
  auto* block = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(width) * height * 4));
  auto* rows = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(w) * h * 4));
  bool ok = Textures_ReadPixels(record, x, y, w, h, rows);
  if (ok) {
    for (int32_t r = 0; r < h; ++r) {
      // The two buffers have different row lengths, hence a copy per row.
      std::memcpy(block + static_cast<size_t>(r) * width, rows + static_cast<size_t>(r) * w, static_cast<size_t>(w) * 4);
    }
  }
  MEM_FREE(rows);
  if (!ok) {
    MEM_FREE(block);
    return nullptr;
  }
  return block;
}

uint32_t* GR_D3D_ReadSurfacePixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  return GR_D3D_ReadTexturePixels(record, x, y, width, height);
}

void GR_D3D_CopyTextureRect(STexture* destination, int32_t dx, int32_t dy, STexture* source, int32_t sx, int32_t sy,
                            int32_t width, int32_t height) {
  GR_DrawSink_Flush();
  if (!destination || !source) return;
  sx = std::max(sx, 0);
  sy = std::max(sy, 0);
  if (width < 1 || height < 1) return;
  // In 64 bits: a position far outside the destination (a converted NaN or infinity among them) must not
  // overflow, and a rectangle wholly left of or above the destination copies nothing.
  int64_t w = std::min<int64_t>({width, int64_t{destination->Width()} - dx, int64_t{source->Width()} - sx});
  int64_t h = std::min<int64_t>({height, int64_t{destination->Height()} - dy, int64_t{source->Height()} - sy});
  if (w < 1 || h < 1 || dx + w <= 0 || dy + h <= 0) return;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  // A negative dx or dy is passed on unchanged; the checks above only ensure that some part
  // overlaps the destination.
  Textures_DeviceCopy(source, sx, sy, destination, dx, dy, width, height);
}

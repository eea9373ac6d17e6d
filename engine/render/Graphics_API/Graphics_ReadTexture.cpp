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
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (width < 1 || height < 1) return nullptr;
  int32_t w = std::min(width, record->Width() - x), h = std::min(height, record->Height() - y);
  if (w < 1 || h < 1) return nullptr;
  auto* block = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(width) * height * 4));
  auto* rows = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(w) * h * 4));
  bool ok = Textures_ReadPixels(record, x, y, w, h, rows);
  if (ok) {
    for (int32_t r = 0; r < h; ++r) {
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
  width = std::min({width, destination->Width() - dx, source->Width() - sx});
  height = std::min({height, destination->Height() - dy, source->Height() - sy});
  if (width < 1 || height < 1) return;
  Textures_DeviceCopy(source, sx, sy, destination, dx, dy, width, height);
}

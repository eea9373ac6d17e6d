#include "Files/Graphics_API/Graphics_Bitmap.h"

#include <cstddef>

#include "Platform/MemoryManager.h"

namespace {
constexpr size_t kMaxBitmapBytes = size_t{512} << 20;
}  // namespace

TBitmap* TBitmap_Create(int32_t width, int32_t height, uint32_t fill) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (count > kMaxBitmapBytes / sizeof(uint32_t)) return nullptr;
  auto* bitmap = static_cast<TBitmap*>(MEM_ALLOC(sizeof(TBitmap)));
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(count * sizeof(uint32_t)));
  for (size_t i = 0; i < count; ++i) bitmap->pixels[i] = fill;
  return bitmap;
}

void TBitmap_Free(TBitmap* bitmap) {
  if (!bitmap) return;
  MEM_FREE(bitmap->pixels);
  MEM_FREE(bitmap);
}

// Rendering has no read-back of the screen or of surfaces yet.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t, int32_t, int32_t, int32_t) { return nullptr; }

TBitmap* GR_Surface_ToBitmap(int32_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }

/*
 * Copies a rectangle of what has been drawn so far into memory the caller must free, and tells
 * whether the main window has the focus. The read first sends out the queued draws, then picks its
 * source: the surface bound to target slot 0, or the back buffer when none is.
 */
#include "engine/render/Drawing/Graphics_ReadBack.h"

#include <algorithm>

#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "engine/core/Platform/MemoryManager.h"

uint32_t* GR_D3D_ReadScreenPixels(int32_t width, int32_t height, int32_t x, int32_t y, int32_t* outWidth,
                                  int32_t* outHeight) {
  // Zeroed first, so that every early null return reports 0 x 0; either pointer may be null.
  if (outWidth) *outWidth = 0;
  if (outHeight) *outHeight = 0;
  GR_DrawSink_Flush();
  GraphicsDevice* d = Textures_GetDevice();
  if (!d) return nullptr;
  x = std::max(x, 0);
  y = std::max(y, 0);
  // The source: the back buffer, or the surface that is the current target.
  GfxTexture source = d->BackBuffer();
  int32_t sourceWidth = d->Params().width, sourceHeight = d->Params().height;
  int32_t surface = GR_Surface_CurrentTarget(0);
  if (surface >= 0) {
    STexture* record = GR_Texture_GetHandle(GR_Surface_GetTexture(surface));
    if (!record || !record->texture) return nullptr;
    source = record->texture;
    sourceWidth = record->Width();
    sourceHeight = record->Height();
  }
  // With a source 640 wide and x at 600, a width of -1 or 100 becomes 40; x at 700 gives -60,
  // which returns null below.
  if (width < 0) width = sourceWidth - x;
  if (height < 0) height = sourceHeight - y;
  width = std::min(width, sourceWidth - x);
  height = std::min(height, sourceHeight - y);
  if (width < 1 || height < 1) return nullptr;
  auto* pixels = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(width) * height * 4));
  if (!d->ReadTexture(source, x, y, width, height, pixels, width)) {
    MEM_FREE(pixels);
    return nullptr;
  }
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return pixels;
}

bool GR_Window_IsActive() { return !GR_Window_Exists() || GR_Window_HasFocus(); }

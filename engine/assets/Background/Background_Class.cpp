// Backgrounds: made from BGND records, image files, bitmaps and colours; drawn through textured quads
// from their page entry or their own texture, with the image's top-left corner as the origin.
#include "engine/assets/Background/Background_Class.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_ReadTexture.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Angles reach the draw methods in degrees and the texture calls in radians: 90 becomes about
// 1.5708.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

int32_t readI32(const uint8_t* p) {
  int32_t v;
  // memcpy is used because a record may start at an address that is not aligned for a 32-bit read.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Releases the bitmap and the run-time texture, which the background owns. The page entry is only
// borrowed and is left alone.
CBackground::~CBackground() {
  freeBitmap();
  FreeTexture();
}

void CBackground::freeBitmap() {
  delete bitmap;
  bitmap = nullptr;
}

void CBackground::FreeTexture() {
  if (texture >= 0) GR_Texture_Free(texture);
  // -1 marks "no texture", so a second call does nothing. Index 0 is a valid texture, hence the
  // test for >= 0.
  texture = -1;
}

void CBackground::CreateTexture() {
  // The old texture goes first, so calling this again after the bitmap has changed rebuilds the
  // texture without leaking one.
  FreeTexture();
  // A background drawn from a page entry has no bitmap; it keeps texture -1, and the draw methods
  // use the entry.
  if (!bitmap) return;
  texture = GR_Texture_CreateFromBitmap32(bitmap);
  if (preload && texture >= 0) GR_Texture_Preload(texture);
}

bool CBackground::LoadFromData(const uint8_t* record) {
  freeBitmap();
  FreeTexture();
  // An offset of 0 means the record has no image; the background then exists with a size of 0 by
  // 0.
  uint32_t at = static_cast<uint32_t>(readI32(record + offsetof(DataFileRecords::Background, pageEntryOffset)));
  entry = at ? GR_TPage_FromFileOffset(at) : nullptr;
  // The size is the entry's bounding size, not the size of the region stored on the page, which
  // ExtractBitmapFromTexture reads through sourceWidth and sourceHeight.
  width = entry ? entry->boundingWidth : 0;
  height = entry ? entry->boundingHeight : 0;
  transparent = readI32(record + offsetof(DataFileRecords::Background, transparent)) != 0;
  smooth = readI32(record + offsetof(DataFileRecords::Background, smooth)) != 0;
  preload = readI32(record + offsetof(DataFileRecords::Background, preload)) != 0;
  return true;
}

void CBackground::CreateFromBitmap(IBitmap* source, bool transparent_, bool smooth_, bool preload_, bool alphaFlag) {
  freeBitmap();
  FreeTexture();
  // The draw methods prefer the entry over the texture, so it must be cleared or the old page
  // image would still be drawn.
  entry = nullptr;
  transparent = transparent_;
  smooth = smooth_;
  preload = preload_;
  // Without a source the background becomes empty, but the three flags above are already replaced.
  if (!source) {
    width = height = 0;
    return;
  }
  width = source->GetWidth();
  height = source->GetHeight();
  int32_t limit = Textures_GetMaxSize();
  // An oversized image is not scaled. It is replaced by a plain bitmap with each side cut to the
  // limit: with a limit of 4096, an image of 5000 by 300 gives one of 4096 by 300.
  if (width > limit || height > limit) {
    DebugConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                         limit);
    width = std::min(width, limit);
    height = std::min(height, limit);
    bitmap = CBitmap32::FromColour(width, height, 0xFF0000);
  } else {
    // alphaFlag chooses the conversion; the transparent and smooth flags go to both.
    bitmap = alphaFlag ? CBitmap32::FromTBitmap(source, transparent, smooth)
                       : CBitmap32::FromTBitmapOpaque(source, transparent, smooth);
  }
  CreateTexture();
}

void CBackground::CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload_) {
  // The old texture is not released here because CreateTexture does that before it makes the new
  // one.
  freeBitmap();
  entry = nullptr;
  transparent = smooth = false;
  preload = preload_;
  bitmap = CBitmap32::FromColour(w, h, colour);
  // The size is taken from the bitmap and not from the arguments, so a bitmap that could not be
  // made gives 0 by 0.
  width = bitmap ? bitmap->GetWidth() : 0;
  height = bitmap ? bitmap->GetHeight() : 0;
  CreateTexture();
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload_) {
  freeBitmap();
  entry = nullptr;
  transparent = smooth = false;
  preload = preload_;
  bitmap = CBitmap32::FromGradient(w, h, colour1, colour2, kind);
  width = bitmap ? bitmap->GetWidth() : 0;
  height = bitmap ? bitmap->GetHeight() : 0;
  CreateTexture();
}

bool CBackground::LoadFromImage(const uint32_t* pixels, int32_t w, int32_t h, bool transparent_, bool smooth_,
                                bool preload_, bool alphaFlag) {
  BitmapLoader* loader = BitmapLoader_New(pixels, w, h);
  IBitmap* image = loader ? loader->CreateFrame(0) : nullptr;
  // The frame is used after the loader is deleted, so it must not depend on it.
  delete loader;
  // Returning here leaves the old image in place, since CreateFromBitmap is what discards it.
  if (!image) return false;
  CreateFromBitmap(image, transparent_, smooth_, preload_, alphaFlag);
  // CreateFromBitmap converts the frame into a bitmap of its own, so the frame is still owned here
  // and is deleted here.
  delete image;
  return true;
}

bool CBackground::LoadImage(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                            bool alphaFlag) {
  // The signature tests below read up to four bytes, so shorter data is refused first.
  if (!data || size < 4) return false;
  int32_t w = -1, h = -1;
  // JPEG data starts with the bytes FF D8 FF.
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    uint32_t* pixels = JPEG_Decode(data, size, &w, &h);
    bool ok = pixels && LoadFromImage(pixels, w, h, transparent_, smooth_, preload_, alphaFlag);
    if (pixels) MEM_FREE(pixels);
    return ok;
  }
  // Four characters are enough for both GIF versions, "GIF87a" and "GIF89a".
  if (std::memcmp(data, "GIF8", 4) == 0) {
    uint32_t* pixels = GIF_Decode(data, size, &w, &h);
    bool ok = pixels && LoadFromImage(pixels, w, h, transparent_, smooth_, preload_, alphaFlag);
    if (pixels) MEM_FREE(pixels);
    return ok;
  }
  // Data with neither signature is tried as PNG, and the decoder decides whether it is one. Its
  // pixels are released with PNG_Free, unlike the MEM_FREE of the other two decoders.
  uint32_t* pixels = PNG_Load(data, size, &w, &h);
  bool ok = pixels && LoadFromImage(pixels, w, h, transparent_, smooth_, preload_, alphaFlag);
  if (pixels) PNG_Free();
  return ok;
}

bool CBackground::LoadFromFile(const char* path, bool transparent_, bool smooth_, bool preload_, bool alphaFlag) {
  if (!path) return false;
  int32_t size = 0;
  void* data = LoadSave_ReadSaveOrBundleFile(path, &size);
  if (!data) return false;
  bool ok = LoadImage(static_cast<const uint8_t*>(data), static_cast<size_t>(size), transparent_, smooth_, preload_,
                      alphaFlag);
  MEM_FREE(data);
  return ok;
}

void CBackground::CopyFrom(const CBackground* other) {
  // Copying onto itself must stop here, because the next lines would free the bitmap before it
  // could be copied.
  if (!other || other == this) return;
  freeBitmap();
  FreeTexture();
  width = other->width;
  height = other->height;
  transparent = other->transparent;
  smooth = other->smooth;
  preload = other->preload;
  // The page entry is shared by both backgrounds, while the bitmap is duplicated and gets a
  // texture of its own, so later changes to one bitmap don't show in the other.
  entry = other->entry;
  if (other->bitmap) bitmap = CBitmap32::FromCopy(other->bitmap);
  CreateTexture();
}

bool CBackground::ExtractBitmapFromTexture() {
  // There is work only for a background that still draws from a page; one that has a bitmap
  // already, or no image at all, returns false unchanged.
  if (bitmap || !entry) return false;
  STexture* page = GR_Texture_GetHandle(entry->texturePage);
  uint32_t* pixels =
      page ? GR_D3D_ReadSurfacePixels(page, entry->sourceX, entry->sourceY, entry->sourceWidth, entry->sourceHeight)
           : nullptr;
  if (!pixels) return false;
  TBitmap* image = TBitmap_Create(entry->sourceWidth, entry->sourceHeight, 0);
  if (image && image->pixels) {
    // Copies row by row because the bitmap's pitch, in bytes, may be larger than a row of pixels.
    // The pixels read from the page are packed: with a sourceWidth of 100, row 2 starts at pixel
    // 200 and 400 bytes are copied.
    for (int32_t y = 0; y < entry->sourceHeight; ++y)
      std::memcpy(reinterpret_cast<uint8_t*>(image->pixels) + static_cast<size_t>(y) * image->pitch,
                  pixels + static_cast<size_t>(y) * entry->sourceWidth, static_cast<size_t>(entry->sourceWidth) * 4);
    bitmap = CBitmap32::FromTBitmap(image, false, false);
  }
  TBitmap_Free(image);
  MEM_FREE(pixels);
  if (!bitmap) return false;
  // Dropped only once the bitmap exists, so a failure above leaves the background drawing from its
  // page. From here on the draw methods use the new texture.
  entry = nullptr;
  CreateTexture();
  return true;
}

void CBackground::SetAlphaFromBackground(const CBackground* other) {
  // A background from the game data has no bitmap until ExtractBitmapFromTexture has run, as it
  // does when one is duplicated.
  if (!other || !bitmap || !other->bitmap) {
    DebugConsole->Output("Both bitmaps need to be duplicated first\n");
    return;
  }
  bitmap->SetAlphaFromBitmap(other->bitmap);
  // The texture still holds the old alpha values, so it is rebuilt from the changed bitmap.
  CreateTexture();
}

bool CBackground::DrawSimple(float x, float y) const {
  // The entry takes precedence in the draw methods; the texture is used only when there is none.
  return entry ? GR_Texture_DrawTPE(entry, x, y) : GR_Texture_Draw(texture, x, y);
}

bool CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const {
  float rad = angle * kDegToRad;
  return entry ? GR_Texture_DrawTPEExt(entry, 0, 0, x, y, xscale, yscale, rad, colour, alpha)
               : GR_Texture_DrawExt(texture, 0, 0, x, y, xscale, yscale, rad, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const {
  // Keeps the divisions below from dividing by zero, and refuses a negative target size, which
  // would give a negative scale.
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
  // Stretching is scaling against the background's size: a width of 320 drawn 640 wide gives an
  // xscale of 2.
  return Draw(x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha) const {
  return entry ? GR_Texture_DrawTPEPartExt(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
               : GR_Texture_DrawPartExt(texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, const uint32_t colours[4], float alpha) const {
  float rad = angle * kDegToRad;
  return entry ? GR_Texture_DrawTPEGeneral(entry, left, top, w, h, x, y, xscale, yscale, rad, colours, alpha)
               : GR_Texture_DrawGeneral(texture, left, top, w, h, x, y, xscale, yscale, rad, colours, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                            float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const {
  return entry ? GR_Texture_DrawTPETiled(entry, 0, 0, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                                         areaWidth, areaHeight, colour, alpha)
               : GR_Texture_DrawTiled(texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                                      areaWidth, areaHeight, colour, alpha);
}

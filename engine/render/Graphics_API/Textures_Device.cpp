// The device side of texture records, over the graphics device that Textures_SetDevice names. Without
// a device plain textures are CPU copies only and render targets are refused.
#include <cstring>
#include <vector>

#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Graphics_API/Textures_Internal.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Files/Stream.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The pointer lives in a function-local static, so it is null from the first call whatever the
// start-up order of other files. Returning a reference lets Textures_SetDevice assign through it.
GraphicsDevice*& currentDevice() {
  static GraphicsDevice* device = nullptr;
  return device;
}

// A 16-bit A4R4G4B4 pixel widened to 0xAARRGGBB.
uint32_t widen4444(uint16_t p) {
  uint32_t a = p >> 12 & 0xF, r = p >> 8 & 0xF, g = p >> 4 & 0xF, b = p & 0xF;
  // Multiplying a 4-bit value by 17 repeats its digit, so 0 stays 0 and 0xF becomes 0xFF. For
  // example 0xF80A becomes 0xFF8800AA.
  return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
}

}  // namespace

// Stores the pointer alone: existing records are not revisited and keep the handles they were
// given.
void Textures_SetDevice(GraphicsDevice* device) { currentDevice() = device; }
GraphicsDevice* Textures_GetDevice() { return currentDevice(); }

// The kind is ignored: the colour texture is A8R8G8B8 for every record, which is why 16-bit
// records are widened on upload. The objects are cleared first and filled in only on success, so a
// failure leaves all three at 0.
bool Textures_DeviceCreate(int32_t width, int32_t height, bool renderTarget, int32_t, STextureDeviceObjects* objects,
                           uint32_t* error) {
  *objects = {};
  GraphicsDevice* d = currentDevice();
  if (!d) {
    *error = kTextureErrorInvalidCall;
    // The error code is set even when a plain texture succeeds here, so callers must go by the
    // return value.
    return !renderTarget;
  }
  // Each object is checked; a failure releases what was made before it.
  GfxTexture texture = d->CreateTexture(width, height, GfxFormat::A8R8G8B8, renderTarget ? GfxUsage::RenderTarget : 0);
  if (!texture) {
    *error = kTextureErrorInvalidCall;
    return false;
  }
  if (!renderTarget) {
    objects->texture = texture;
    return true;
  }
  GfxTexture depth = d->CreateTexture(width, height, d->Params().depthFormat, GfxUsage::DepthStencil);
  if (!depth) {
    // The colour texture has not reached objects yet, so this is the last place that still knows
    // its handle.
    d->ReleaseTexture(texture);
    *error = kTextureErrorInvalidCall;
    return false;
  }
  objects->texture = texture;
  objects->surface = texture;  // this device renders into the texture itself
  objects->depth = depth;
  return true;
}

bool Textures_DeviceManaged() { return true; }

bool Textures_DeviceUpload(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  GraphicsDevice* d = currentDevice();
  // With no device object the CPU copy is all there is, which counts as success.
  if (!d || !record->texture) return true;
  // Counted in pixels, and it is the record's full row, not the rectangle's. With a 256-wide
  // record, x 8 and y 2 start at pixel 2 * 256 + 8 = 520.
  int32_t pitch = record->Width();
  if (record->BytesPerPixel() == 4) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(record->pixels);
    return d->UpdateTexture(record->texture, x, y, width, height, pixels + static_cast<size_t>(y) * pitch + x, pitch);
  }
  // The widened pixels go into a packed block holding just the rectangle, so its rows are width
  // apart and the upload below passes width, not the record's row.
  std::vector<uint32_t> wide(static_cast<size_t>(width) * height);
  const auto* narrow = reinterpret_cast<const uint16_t*>(record->pixels);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      wide[static_cast<size_t>(r) * width + c] = widen4444(narrow[static_cast<size_t>(y + r) * pitch + x + c]);
    }
  }
  return d->UpdateTexture(record->texture, x, y, width, height, wide.data(), width);
}

// The surface is not released separately, because it is the same handle as the texture and would
// be released twice. Clearing all three handles means a second call finds nothing to release.
void Textures_DeviceRelease(STexture* record) {
  GraphicsDevice* d = currentDevice();
  if (d) {
    if (record->texture) d->ReleaseTexture(record->texture);
    if (record->depthSurface) d->ReleaseTexture(record->depthSurface);
  }
  record->texture = record->surface = record->depthSurface = 0;
}

bool Textures_DevicePresent() { return currentDevice() != nullptr; }

int32_t Textures_DeviceTargetSlots() {
  GraphicsDevice* d = currentDevice();
  int32_t n = d ? d->Caps().simultaneousRenderTargets : 1;
  // Clamps to 1 to 4: a device reporting 8 gives 4, one reporting 0 gives 1. No device also counts
  // as 1.
  return n < 1 ? 1 : (n > 4 ? 4 : n);
}

uint32_t Textures_DeviceGetTarget(int32_t slot) {
  GraphicsDevice* d = currentDevice();
  return d ? d->GetRenderTarget(static_cast<uint32_t>(slot)) : 0;
}

uint32_t Textures_DeviceGetDepth() {
  GraphicsDevice* d = currentDevice();
  return d ? d->GetDepthStencil() : 0;
}

bool Textures_DeviceSetTarget(int32_t slot, uint32_t handle) {
  GraphicsDevice* d = currentDevice();
  return d && d->SetRenderTarget(static_cast<uint32_t>(slot), handle);
}

bool Textures_DeviceSetDepth(uint32_t handle) {
  GraphicsDevice* d = currentDevice();
  return d && d->SetDepthStencil(handle);
}

// Stage 0 combines texture and vertex colour (both colour and alpha) or passes the texture alone.
void Textures_SetBlending(bool on) {
  GraphicsDevice* d = currentDevice();
  if (!d) return;
  // Modulate multiplies both arguments; SelectArg1 passes the texture through, so the diffuse
  // argument set below then has no effect.
  uint32_t op = on ? GfxTss::Modulate : GfxTss::SelectArg1;
  d->SetTextureStageState(0, GfxTss::ColorOp, op);
  d->SetTextureStageState(0, GfxTss::ColorArg1, GfxTss::Texture);
  d->SetTextureStageState(0, GfxTss::ColorArg2, GfxTss::Diffuse);
  d->SetTextureStageState(0, GfxTss::AlphaOp, op);
  d->SetTextureStageState(0, GfxTss::AlphaArg1, GfxTss::Texture);
  d->SetTextureStageState(0, GfxTss::AlphaArg2, GfxTss::Diffuse);
}

void Textures_DeviceBind(int32_t stage, uint32_t handle) {
  if (GraphicsDevice* d = currentDevice()) d->SetTexture(static_cast<uint32_t>(stage), handle);
}

bool Textures_DeviceRead(const STexture* record, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) {
  GraphicsDevice* d = currentDevice();
  // The last argument is the row length of out in pixels, so rows are packed without gaps.
  return d && d->ReadTexture(record->texture, x, y, width, height, out, width);
}

bool Textures_DeviceCopy(const STexture* source, int32_t sx, int32_t sy, const STexture* destination, int32_t dx,
                         int32_t dy, int32_t width, int32_t height) {
  GraphicsDevice* d = currentDevice();
  if (!d || !source->texture || !destination->texture) return false;
  // The rectangles take right and bottom edges, not sizes: sx 10 with width 20 ends at 30.
  return d->StretchRect(source->texture, GfxRect{sx, sy, sx + width, sy + height}, destination->texture,
                        GfxRect{dx, dy, dx + width, dy + height}, true);
}
bool Textures_DeviceCopyToTarget(const STexture* source, int32_t width, int32_t height) {
  GraphicsDevice* d = currentDevice();
  if (!d || !source->texture || width <= 0 || height <= 0) return false;
  GfxTexture target = d->GetRenderTarget(0);
  // A bound program could change the colours, which a plain copy cannot reproduce.
  if (!target || d->GetProgram() != 0) return false;
  // A copy reaches slot 0 alone, so a target in any of slots 1 to 3 rules it out.
  for (uint32_t slot = 1; slot < 4; ++slot)
    if (d->GetRenderTarget(slot) != 0) return false;
  // Blending, the alpha test or a masked channel would make a draw differ from a raw copy. 0xF
  // means that all four channels are written.
  if (d->GetRenderState(GfxRS::AlphaBlendEnable) != 0 || d->GetRenderState(GfxRS::AlphaTestEnable) != 0 ||
      d->GetRenderState(GfxRS::ColorWriteEnable) != 0xF)
    return false;
  GfxRect rect{0, 0, width, height};
  return d->StretchRect(source->texture, rect, target, rect, false);
}

uint32_t* Textures_DecodeBmp(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  // The stream takes a signed 32-bit size, so larger inputs are refused before the cast could turn
  // them negative.
  if (byteCount > 0x7FFFFFF0u) return nullptr;
  CStream stream(static_cast<int32_t>(byteCount));
  // The stream gets its own copy, which leaves the caller's data untouched.
  std::memcpy(stream.GetData(), data, byteCount);
  TBitmap* bitmap = TBitmap_New();
  bitmap->LoadFromStream(&stream);
  CBitmap32* image = CBitmap32::FromTBitmapOpaque(bitmap, false, false);
  TBitmap_Free(bitmap);
  uint32_t* pixels = nullptr;
  // If the conversion failed, null is returned and width and height stay unwritten.
  if (image->valid) {
    pixels = image->data;
    image->data = nullptr;  // the block moves to the caller
    *width = image->width;
    *height = image->height;
  }
  delete image;
  return pixels;
}

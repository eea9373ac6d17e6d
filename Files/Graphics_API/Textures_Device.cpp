// The device side of texture records. No device is wired in yet: plain textures are CPU copies and
// render targets are refused.
#include <cstring>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Graphics_API/Textures_Internal.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

// The objects are cleared before the kind is checked, so a refused render target also leaves no
// stale handles behind. The error is written only on refusal; after success it still holds
// whatever the caller put there.
bool Textures_DeviceCreate(int32_t, int32_t, bool renderTarget, int32_t, STextureDeviceObjects* objects,
                           uint32_t* error) {
  *objects = {};
  if (renderTarget) {
    *error = kTextureErrorInvalidCall;
    return false;
  }
  return true;
}

bool Textures_DeviceManaged() { return true; }

// Reports success without a transfer, because the CPU copy is the only copy a plain texture has.
bool Textures_DeviceUpload(STexture*, int32_t, int32_t, int32_t, int32_t) { return true; }

void Textures_DeviceRelease(STexture* record) {
  record->texture = record->surface = record->depthSurface = 0;
}

bool Textures_DevicePresent() { return false; }
int32_t Textures_DeviceTargetSlots() { return 1; }
uint32_t Textures_DeviceGetTarget(int32_t) { return 0; }
uint32_t Textures_DeviceGetDepth() { return 0; }
bool Textures_DeviceSetTarget(int32_t, uint32_t) { return false; }
bool Textures_DeviceSetDepth(uint32_t) { return false; }
void Textures_DeviceBind(int32_t, uint32_t) {}
bool Textures_DeviceRead(const STexture*, int32_t, int32_t, int32_t, int32_t, uint32_t*) { return false; }

// The answer is false, so that a caller does not take the destination as filled.
bool Textures_DeviceCopy(const STexture*, int32_t, int32_t, const STexture*, int32_t, int32_t, int32_t, int32_t) {
  return false;
}

// Turns an encoded bitmap into a plain pixel block in three stages: the bytes are copied into a
// stream, a TBitmap loads them, and a CBitmap32 is made from that. The pixel block is detached
// before the image is deleted, so it outlives the image and belongs to the caller. On failure the
// result is null and width and height are not written.
uint32_t* Textures_DecodeBmp(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  // The stream takes a signed 32-bit size, so larger counts must be turned away before the cast.
  // The limit lies 15 below the int32_t maximum of 0x7FFFFFFF.
  if (byteCount > 0x7FFFFFF0u) return nullptr;
  CStream stream(static_cast<int32_t>(byteCount));
  std::memcpy(stream.GetData(), data, byteCount);
  TBitmap* bitmap = TBitmap_New();
  bitmap->LoadFromStream(&stream);
  CBitmap32* image = CBitmap32::FromTBitmapOpaque(bitmap, false, false);
  TBitmap_Free(bitmap);
  uint32_t* pixels = nullptr;
  if (image->valid) {
    pixels = image->data;
    image->data = nullptr;  // the block moves to the caller
    *width = image->width;
    *height = image->height;
  }
  delete image;
  return pixels;
}

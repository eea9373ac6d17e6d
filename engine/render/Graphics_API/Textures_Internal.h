// What the texture records ask of the device: creating, filling and releasing its objects. While no
// device is present plain textures live as CPU copies only and render targets cannot be made.
#pragma once
#include <cstddef>
#include <cstdint>

struct STexture;

// The code logged when the device refuses a texture (the classic "invalid call").
inline constexpr uint32_t kTextureErrorInvalidCall = 0x8876086Cu;

struct STextureDeviceObjects {
  uint32_t texture = 0;
  uint32_t surface = 0;
  uint32_t depth = 0;
};

// Makes the device objects of a texture (a render target gets its own depth buffer; each creation is
// checked and a failure releases what was made). True for a plain texture without a device (objects 0).
bool Textures_DeviceCreate(int32_t width, int32_t height, bool renderTarget, int32_t kind,
                           STextureDeviceObjects* objects, uint32_t* error);
// True when plain textures keep their contents across a device reset (the managed pool).
bool Textures_DeviceManaged();
// Sends the rectangle of the record's CPU copy to its device texture; true without one.
bool Textures_DeviceUpload(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height);
void Textures_DeviceRelease(STexture* record);
// A BMP file as opaque 0xAARRGGBB pixels (tracked block), or null.
uint32_t* Textures_DecodeBmp(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height);

// The device's simultaneous render targets, at most 4.
int32_t Textures_DeviceTargetSlots();
// The current target of a slot and the current depth buffer (0 where none or the query fails).
uint32_t Textures_DeviceGetTarget(int32_t slot);
uint32_t Textures_DeviceGetDepth();
bool Textures_DeviceSetTarget(int32_t slot, uint32_t handle);
bool Textures_DeviceSetDepth(uint32_t handle);
void Textures_DeviceBind(int32_t stage, uint32_t handle);
bool Textures_DeviceRead(const STexture* record, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out);
// Copies a rectangle between two textures' device objects (already clipped to both).
bool Textures_DeviceCopy(const STexture* source, int32_t sx, int32_t sy, const STexture* destination, int32_t dx,
                         int32_t dy, int32_t width, int32_t height);

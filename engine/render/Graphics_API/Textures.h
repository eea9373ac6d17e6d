// Texture records: one per device texture, with a CPU copy of its pixels, kept in one list of all
// textures (newest first). Plain textures are sized in powers of two up to 4096; render targets keep
// their exact size. Image data (PNG, JPEG, GIF, BMP or an uncompressed "RAW " block) makes a texture
// of the image's own size.
#pragma once
#include <cstddef>
#include <cstdint>

class GraphicsDevice;

// Format kinds: 0 as stored in the image, 1-5 DXT1-DXT5, 6 A8R8G8B8, 7 D32, 8 D24S8, 9 R16F, 10 R32F,
// 11 A4R4G4B4 (16-bit "RAW " blocks). Above 11: passed on unchanged.
enum : int32_t { kTextureKindImage = 0, kTextureKindARGB = 6, kTextureKindARGB4444 = 11 };

// flags
inline constexpr uint32_t kTextureResolvePending = 1;
inline constexpr uint32_t kTextureDefaultPool = 8;
inline constexpr uint32_t kTextureManagedPool = 16;

struct STexture {
  int32_t kind;
  uint32_t size;   // width - 1 in bits 0-12, height - 1 in bits 13-25, levels - 1 in bits 26-31
  uint32_t flags;
  uint32_t texture;       // the device texture, 0 while there is none
  uint32_t surface;       // the render-target surface (the texture itself on this device), else 0
  uint32_t depthSurface;  // a render target's own depth buffer, else 0
  uint8_t* block;         // width x height x 4 + 16 bytes
  uint8_t* pixels;        // the first 16-byte boundary inside block; rows one texture row apart
  STexture* next;

  int32_t Width() const { return static_cast<int32_t>(size & 0x1FFF) + 1; }
  int32_t Height() const { return static_cast<int32_t>(size >> 13 & 0x1FFF) + 1; }
  int32_t Levels() const { return static_cast<int32_t>(size >> 26) + 1; }
  int32_t BytesPerPixel() const { return kind == kTextureKindARGB4444 ? 2 : 4; }
  bool IsRenderTarget() const { return surface != 0 || depthSurface != 0; }
};

struct STextureInfo {
  int32_t width, height;
};

inline constexpr int32_t kTextureMaxSize = 4096;

// The device textures live on (null: none; plain textures are then CPU copies only). Set when the device
// is made and cleared before it goes; every texture must be freed while its device lives.
void Textures_SetDevice(GraphicsDevice* device);
GraphicsDevice* Textures_GetDevice();

int32_t Textures_GetMaxSize();
// 1 stays 1, 3 becomes 4, 640 becomes 1024; anything past 4096 becomes 4096.
int32_t Textures_RoundUpPow2(int32_t size);
// A new record of width x height (powers of two unless a render target) or null. The console gets
// "CreateTexture failed - %08x\n" when the device refuses any of the objects.
STexture* Textures_Create(int32_t width, int32_t height, int32_t levels, bool renderTarget, int32_t kind);
// A record holding width x height pixels (0xAARRGGBB) on a power-of-two texture; info gets its size.
STexture* Textures_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, STextureInfo* info);
// A record from image data; info gets the image's size. A "RAW " block of an unknown type, or one whose
// pixels do not fit in byteCount, gives null; other data the decoders cannot read give a record without
// a device texture. The data are never written.
STexture* Textures_CreateFromImage(const uint8_t* data, size_t byteCount, STextureInfo* info, int32_t kind);
// Copies width x height pixels into the CPU copy (one texture row apart) and sends them to the texture.
bool Textures_Upload(STexture* record, int32_t level, int32_t width, int32_t height, const void* pixels);
// Sends a rectangle of the CPU copy (already written by the caller) to the texture.
bool Textures_UploadRect(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height);
// Releases the device objects and the CPU copy, unlinks and deletes the record.
void Textures_Free(STexture* record);
// Per-texture flush; does nothing.
void Textures_FlushHook(STexture* record);
// The newest record of the list of all textures.
STexture* Textures_First();

// True while a device exists.
bool Textures_DevicePresent();
// Copies the texture's top-left width x height pixels to the same place of the current render target,
// when that gives what an opaque, untinted, unscaled draw of it would: one target, no shader, no blending,
// alpha test or colour mask. False (and nothing done) otherwise.
bool Textures_DeviceCopyToTarget(const STexture* source, int32_t width, int32_t height);

// Render targets: the device has up to 4 slots; slot 0 also takes the record's depth buffer. The
// record is marked stale (resolve pending) until it is sampled.
bool Textures_SetRenderTarget(int32_t slot, STexture* record);
// Saves the current targets and depth buffer as a level; refused (false) at 8 levels.
bool Textures_PushRenderTargets();
// Restores the top level; false without a device or with nothing saved.
bool Textures_PopRenderTargets();
void Textures_PopAllRenderTargets();
int32_t Textures_RenderTargetDepth();
inline constexpr int32_t kRenderTargetLevels = 8;
// Copies a render target's surface into its texture and clears the resolve flag.
void Textures_ResolveRenderTarget(STexture* record);
// Binds a record (or none) to stage 0..8, resolving it first; counts changes of the bound texture.
void Textures_SetStage(int32_t stage, STexture* record);
// Forgets which texture stage 0 holds, so that the next bind is sent again.
void Textures_ForgetStage0();
// Stage 0's colour and alpha operations: texture x diffuse (on) or texture alone (off).
void Textures_SetBlending(bool on);
uint32_t Textures_SwapCount();
void Textures_ResetSwapCount();
// Reads a rectangle of the record's pixels (0xAARRGGBB, rows width apart) from the device; false when
// there is no device or the read fails.
bool Textures_ReadPixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out);

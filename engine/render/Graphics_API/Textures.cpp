/*
 * Keeps textures as linked records, each with a CPU copy of its pixels beside the device's
 * objects. Image data are decoded or converted, written to the CPU copy and sent from there to the
 * device, so uploads go through the record. The same code switches render targets, with a stack to
 * save and restore them, and binds textures to stages while counting changes. Pending draws are
 * flushed before targets change, and a record must be dropped from the draw sink before its memory
 * goes.
 */
#include "engine/render/Graphics_API/Textures.h"

#include <cstring>
#include <utility>

#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/render/Graphics_API/Textures_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Returns a reference to the pointer itself, so newRecord and unlink can change the head through
// it.
STexture*& listHead() {
  static STexture* head = nullptr;
  return head;
}

// Packs each dimension less one: width in bits 0 to 12, height in bits 13 to 25, levels in bits 26
// to 31. So 8192 still fits its 13 bits, and 256 x 128 with one level gives 255 | 127 << 13 =
// 1040639.
uint32_t packSize(int32_t width, int32_t height, int32_t levels) {
  if (levels < 1) levels = 1;
  return static_cast<uint32_t>(width - 1) | static_cast<uint32_t>(height - 1) << 13 |
         static_cast<uint32_t>(levels - 1) << 26;
}

// A zeroed record linked at the head of the list, with its CPU copy.
STexture* newRecord(int32_t width, int32_t height, int32_t levels, int32_t kind) {
  auto* record = static_cast<STexture*>(MEM_ALLOC(sizeof(STexture)));
  record->kind = kind;
  record->size = packSize(width, height, levels);
  // Four bytes a pixel are reserved whatever the kind, and 16 more leave room to move the start to
  // a 16-byte boundary. A block 8 past a boundary starts its pixels 8 bytes in; an aligned one
  // starts at 0. The original address stays in block, as that is what must be freed.
  record->block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(width) * height * 4 + 16));
  record->pixels = record->block + ((16 - reinterpret_cast<uintptr_t>(record->block) % 16) % 16);
  record->next = listHead();
  listHead() = record;
  return record;
}

void unlink(STexture* record) {
  // Walks the links rather than the records, so removing the head needs no special case.
  for (STexture** p = &listHead(); *p; p = &(*p)->next) {
    if (*p == record) {
      *p = record->next;
      return;
    }
  }
}

// Builds the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: 00 01 00 00 is 256.
uint32_t readU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An uncompressed "RAW " block: u32 width, height and type after the tag, then the pixels. The pixels are
// converted on a copy: the loaded data stay as they are.
STexture* createFromRaw(const uint8_t* data, size_t byteCount, STextureInfo* info) {
  if (byteCount < 16) return nullptr;
  uint32_t width = readU32(data + 4), height = readU32(data + 8), type = readU32(data + 12);
  // Filled before the size and type checks, so the caller sees the stored dimensions even when
  // null is returned. They are also not rounded up, while the record's own may be.
  if (info) *info = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if (type > 1 || width == 0 || height == 0 || width > kTextureMaxSize || height > kTextureMaxSize) return nullptr;
  // The size checks above keep this product small, and the 16-byte check keeps the subtraction
  // below from wrapping. A 2 x 2 image of type 1 has 8 bytes of pixels and needs 24 in all.
  size_t count = size_t{width} * height, bytes = count * (type == 0 ? 4 : 2);
  if (bytes > byteCount - 16) return nullptr;
  auto* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(bytes));
  std::memcpy(copy, data + 16, bytes);
  if (type == 0) {
    for (size_t i = 0; i < count; ++i) std::swap(copy[i * 4], copy[i * 4 + 2]);  // R, G, B, A to B, G, R, A
  } else {
    auto* p = reinterpret_cast<uint16_t*>(copy);
    for (size_t i = 0; i < count; ++i) {
      uint16_t v = p[i];  // alpha, red, green, blue from the lowest field up become the device's order
      // Reverses the four 4-bit fields: 0x4321 becomes 0x1234.
      p[i] = static_cast<uint16_t>((v & 0xF) << 12 | (v >> 4 & 0xF) << 8 | (v >> 8 & 0xF) << 4 | v >> 12);
    }
  }
  int32_t kind = type == 0 ? kTextureKindARGB : kTextureKindARGB4444;
  STexture* record = Textures_Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 0, false, kind);
  // The unrounded width is passed because it is the row length of the copy. If the upload fails
  // the record is freed, so the caller gets either a filled texture or null.
  if (record && !Textures_Upload(record, 0, static_cast<int32_t>(width), static_cast<int32_t>(height), copy)) {
    Textures_Free(record);
    record = nullptr;
  }
  MEM_FREE(copy);
  return record;
}

// Decodes encoded image data by its signature; null when no decoder reads it. The block is tracked.
uint32_t* decodeImage(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  // Each signature is compared only after a length check, so short data fall through to null.
  static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  if (byteCount >= 4 && std::memcmp(data, kPng, 4) == 0) {
    uint32_t* held = PNG_Load(data, byteCount, width, height);
    uint32_t* pixels = nullptr;
    if (held) {
      // The pixels are copied out before PNG_Free runs, so the result is a block that the caller
      // frees with MEM_FREE, as for the other formats. PNG_Free runs after a failed load too.
      pixels = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(*width) * *height * 4));
      std::memcpy(pixels, held, static_cast<size_t>(*width) * *height * 4);
    }
    PNG_Free();
    return pixels;
  }
  if (byteCount >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return JPEG_Decode(data, byteCount, width, height);
  }
  if (byteCount >= 4 && std::memcmp(data, "GIF8", 4) == 0) return GIF_Decode(data, byteCount, width, height);
  if (byteCount >= 2 && data[0] == 'B' && data[1] == 'M') return Textures_DecodeBmp(data, byteCount, width, height);
  return nullptr;
}

}  // namespace

int32_t Textures_GetMaxSize() { return kTextureMaxSize; }

// Doubles from 1, so 5 gives 8, and 0 or a negative size gives 1. Larger sizes stop at the
// maximum.
int32_t Textures_RoundUpPow2(int32_t size) {
  int32_t n = 1;
  while (n < size) {
    if (n >= kTextureMaxSize) return kTextureMaxSize;
    n *= 2;
  }
  return n;
}

// Ordinary textures are rounded up to powers of two and capped at the maximum, while render
// targets keep their exact size and are refused above it. The device objects are made before the
// record, so a failure leaves no record in the list.
STexture* Textures_Create(int32_t width, int32_t height, int32_t levels, bool renderTarget, int32_t kind) {
  if (width < 1 || height < 1) {
    DebugConsole->Output("CreateTexture failed - %08x\n", kTextureErrorInvalidCall);
    return nullptr;
  }
  if (!renderTarget) {
    width = Textures_RoundUpPow2(width);
    height = Textures_RoundUpPow2(height);
  } else if (width > kTextureMaxSize || height > kTextureMaxSize) {
    DebugConsole->Output("CreateTexture failed - %08x\n", kTextureErrorInvalidCall);
    return nullptr;
  }
  STextureDeviceObjects objects;
  uint32_t error = 0;
  if (!Textures_DeviceCreate(width, height, renderTarget, kind, &objects, &error)) {
    DebugConsole->Output("CreateTexture failed - %08x\n", error);
    return nullptr;
  }
  STexture* record = newRecord(width, height, levels, kind);
  record->texture = objects.texture;
  record->surface = objects.surface;
  record->depthSurface = objects.depth;
  record->flags = renderTarget || !Textures_DeviceManaged() ? kTextureDefaultPool : kTextureManagedPool;
  return record;
}

// The size reported is the rounded one: a 5 x 3 image sits in the top left of an 8 x 4 texture,
// with the rest of the CPU copy still zero. Null pixels give a texture without an upload.
STexture* Textures_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, STextureInfo* info) {
  if (width < 1 || height < 1 || width > kTextureMaxSize || height > kTextureMaxSize) return nullptr;
  if (info) *info = {Textures_RoundUpPow2(width), Textures_RoundUpPow2(height)};
  STexture* record = Textures_Create(width, height, 0, false, kTextureKindARGB);
  if (record && pixels) Textures_Upload(record, 0, width, height, pixels);
  return record;
}

// Null comes back only for empty input or a refused "RAW " block. Other data that cannot be
// decoded, or that decode to more than the maximum size, still give a record.
STexture* Textures_CreateFromImage(const uint8_t* data, size_t byteCount, STextureInfo* info, int32_t kind) {
  if (info) *info = {0, 0};
  if (!data || byteCount == 0) return nullptr;
  if (byteCount >= 4 && std::memcmp(data, "RAW ", 4) == 0) return createFromRaw(data, byteCount, info);
  int32_t width = 0, height = 0;
  uint32_t* pixels = decodeImage(data, byteCount, &width, &height);
  if (!pixels || width > kTextureMaxSize || height > kTextureMaxSize) {
    MEM_FREE(pixels);
    // What no decoder reads becomes a 1 x 1 record without a device texture; it draws untextured.
    if (info) *info = {1, 1};
    STexture* record = newRecord(1, 1, 1, kind);
    record->flags = Textures_DeviceManaged() ? kTextureManagedPool : kTextureDefaultPool;
    return record;
  }
  if (info) *info = {width, height};
  // Images keep their own size: the device takes any size.
  STextureDeviceObjects objects;
  uint32_t error = 0;
  // A device failure does not stop the load: the record is made with texture 0 and keeps the
  // pixels in its CPU copy. The handle is stored before the upload, which passes only the record
  // on to the device.
  bool made = Textures_DeviceCreate(width, height, false, kTextureKindARGB, &objects, &error);
  STexture* record = newRecord(width, height, 1, kind == kTextureKindImage ? kTextureKindARGB : kind);
  record->texture = made ? objects.texture : 0;
  record->flags = Textures_DeviceManaged() ? kTextureManagedPool : kTextureDefaultPool;
  Textures_Upload(record, 0, width, height, pixels);
  MEM_FREE(pixels);
  return record;
}

// Copies the part that fits into the CPU copy, then sends the whole texture to the device. Only
// level 0 is accepted.
bool Textures_Upload(STexture* record, int32_t level, int32_t width, int32_t height, const void* pixels) {
  if (!record || !pixels || level != 0) return false;
  int32_t bpp = record->BytesPerPixel();
  int32_t rows = height < record->Height() ? height : record->Height();
  int32_t columns = width < record->Width() ? width : record->Width();
  if (rows < 1 || columns < 1) return false;
  size_t textureRow = static_cast<size_t>(record->Width()) * bpp;
  const auto* src = static_cast<const uint8_t*>(pixels);
  // Rows are copied one by one because the two sides may differ in row length: 5 pixels of 4 bytes
  // going into an 8-pixel row step 20 bytes in the source and 32 in the record.
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(record->pixels + y * textureRow, src + static_cast<size_t>(y) * width * bpp,
                static_cast<size_t>(columns) * bpp);
  }
  return Textures_DeviceUpload(record, 0, 0, record->Width(), record->Height());
}

// Sends a region of the CPU copy as it stands, so the pixels must be changed there first. A record
// without a device texture, or a region wholly outside, has nothing to send and counts as success.
bool Textures_UploadRect(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!record || !record->block) return false;
  if (!record->texture) return true;
  int32_t left = x > 0 ? x : 0, top = y > 0 ? y : 0;
  // The sums are 64-bit so that a large x and width cannot overflow. With x = -4 and width = 10
  // the region runs from 0 to 6.
  int64_t right = int64_t{x} + width, bottom = int64_t{y} + height;
  if (right > record->Width()) right = record->Width();
  if (bottom > record->Height()) bottom = record->Height();
  if (right <= left || bottom <= top) return true;
  return Textures_DeviceUpload(record, left, top, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
}

void Textures_Free(STexture* record) {
  if (!record) return;
  // The order matters: the draw sink, the device release and the unlinking all use the record, so
  // they come before its memory is freed. The pixel block goes first, as its address is held in
  // the record.
  GR_DrawSink_Forget(record);
  Textures_DeviceRelease(record);
  unlink(record);
  MEM_FREE(record->block);
  MEM_FREE(record);
}

void Textures_FlushHook(STexture*) {}

// The newest record comes first. A caller that frees while walking must read next beforehand.
STexture* Textures_First() { return listHead(); }

namespace {

struct STargetLevel {
  uint32_t targets[4];
  uint32_t depth;
};

// The saved targets, together with the last texture bound and the count of changes that
// Textures_SetStage keeps.
struct STargetStack {
  STargetLevel levels[kRenderTargetLevels];
  int32_t depth = 0;
  uint32_t lastBound = 0;
  uint32_t swaps = 0;
};

STargetStack& targetStack() {
  static STargetStack s;
  return s;
}

}  // namespace

bool Textures_SetRenderTarget(int32_t slot, STexture* record) {
  // Draws still waiting belong to the old target, so they go out before it changes.
  GR_DrawSink_Flush();
  if (slot < 0 || slot >= Textures_DeviceTargetSlots() || !record || !record->surface) return false;
  bool ok = Textures_DeviceSetTarget(slot, record->surface);
  // Only slot 0 brings its depth surface along; the other slots leave the depth buffer as it is.
  // The device call stands before ok so that it runs even when setting the target failed.
  if (slot == 0) ok = Textures_DeviceSetDepth(record->depthSurface) && ok;
  record->flags |= kTextureResolvePending;
  return ok;
}

// Saves what the device has bound now and leaves it bound. A full stack returns false and saves
// nothing, so such a push must not be matched by a pop. Slots that the device lacks are saved as
// 0.
bool Textures_PushRenderTargets() {
  STargetStack& s = targetStack();
  if (s.depth >= kRenderTargetLevels) return false;
  STargetLevel& level = s.levels[s.depth++];
  for (int32_t i = 0; i < 4; ++i) level.targets[i] = i < Textures_DeviceTargetSlots() ? Textures_DeviceGetTarget(i) : 0;
  level.depth = Textures_DeviceGetDepth();
  return true;
}

bool Textures_PopRenderTargets() {
  STargetStack& s = targetStack();
  if (!Textures_DevicePresent() || s.depth == 0) return false;
  GR_DrawSink_Flush();
  const STargetLevel& level = s.levels[--s.depth];
  bool ok = true;
  for (int32_t i = 0; i < Textures_DeviceTargetSlots(); ++i) {
    if (i == 0 && !level.targets[0]) continue;  // target 0 always has a surface on the device
    // The call stands before ok, so one failed slot does not keep the others from being restored.
    // The level is already off the stack by then.
    ok = Textures_DeviceSetTarget(i, level.targets[i]) && ok;
  }
  return Textures_DeviceSetDepth(level.depth) && ok;
}

void Textures_PopAllRenderTargets() {
  while (targetStack().depth > 0) {
    // A pop without a device returns false and leaves the depth as it was, which would loop for
    // ever. On any failure the remaining levels are dropped without being restored.
    if (!Textures_PopRenderTargets()) targetStack().depth = 0;
  }
}

int32_t Textures_RenderTargetDepth() { return targetStack().depth; }

// This device samples a render target's own texture, so resolving only clears the flag.
void Textures_ResolveRenderTarget(STexture* record) {
  if (record) record->flags &= ~kTextureResolvePending;
}

void Textures_SetStage(int32_t stage, STexture* record) {
  if (stage < 0 || stage > 8 || !Textures_DevicePresent()) return;
  if (!record) {
    Textures_DeviceBind(stage, 0);
    return;
  }
  if (record->flags & kTextureResolvePending) Textures_ResolveRenderTarget(record);
  Textures_DeviceBind(stage, record->texture);
  STargetStack& s = targetStack();
  // One last texture is remembered for all stages together: binding A to stage 0, B to stage 1 and
  // A to stage 0 again counts three changes. Unbinding with null neither counts nor clears it.
  if (record->texture != s.lastBound) {
    ++s.swaps;
    s.lastBound = record->texture;
  }
}

// Clears only the remembered handle, not the device's binding, so the next texture bound counts as
// a change even if it is the same one.
void Textures_ForgetStage0() { targetStack().lastBound = 0; }

uint32_t Textures_SwapCount() { return targetStack().swaps; }
// The last texture stays remembered, so binding it again after the reset adds nothing.
void Textures_ResetSwapCount() { targetStack().swaps = 0; }

// Reads from the device's texture and not from the CPU copy, so a record without a device texture
// gives false even though it holds pixels.
bool Textures_ReadPixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) {
  if (!record || !out || width < 1 || height < 1 || !record->texture) return false;
  return Textures_DeviceRead(record, x, y, width, height, out);
}

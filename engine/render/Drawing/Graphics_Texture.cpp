/*
 * Maps small integer ids to texture records and to the size and scales that belong to them. A
 * creation gets its record from the texture module, takes a free slot and fills it; lookups check
 * the range and the valid byte first, so an id outside the table or a freed one gives null or a
 * default. Everything works on one static table. Its entries are allocated one by one, so growing
 * the pointer array leaves the addresses of existing entries alone.
 */
#include "engine/render/Drawing/Graphics_Texture.h"

#include <cstring>

#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct STextureTable {
  STextureEntry** entries = nullptr;
  int32_t count = 0;
  const uint8_t* builtinImages = nullptr;
};

STextureTable& table() {
  // Built on first use, so a creation that runs early still finds an initialised table.
  static STextureTable t;
  return t;
}

STextureEntry* entryAt(int32_t id) {
  STextureTable& t = table();
  return id >= 0 && id < t.count ? t.entries[id] : nullptr;
}

// The entry takes the record, the size and the scales; the entry becomes valid.
int32_t fill(int32_t id, STexture* record, int32_t width, int32_t height, float uScale, float vScale) {
  // Indexes without a range check: the id must come straight from GR_Texture_AllocSlot.
  STextureEntry* e = table().entries[id];
  e->texture = record;
  e->width = static_cast<int16_t>(width);
  e->height = static_cast<int16_t>(height);
  e->uScale = uScale;
  e->vScale = vScale;
  e->valid = 1;
  return id;
}

// A size of 0 gives a scale of 0 instead of a division by zero, as happens when no decoder
// reported an image size.
float reciprocal(int32_t n) { return n > 0 ? 1.0f / static_cast<float>(n) : 0.0f; }

}  // namespace

// The slot is not reserved: it stays free until fill marks it valid, so a second call before that
// can return the same id.
int32_t GR_Texture_AllocSlot() {
  STextureTable& t = table();
  for (int32_t i = 0; i < t.count; ++i) {
    if (!t.entries[i]->valid) return i;
  }
  MemoryManager::ResizeRef(t.entries, sizeof(STextureEntry*) * static_cast<size_t>(t.count + 1), __FILE__, __LINE__);
  t.entries[t.count] = static_cast<STextureEntry*>(MEM_ALLOC(sizeof(STextureEntry)));
  return t.count++;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget) {
  // The record is made before a slot is taken, so a failure leaves the table as it was.
  STexture* record = Textures_Create(width, height, 1, renderTarget, kTextureKindARGB);
  if (!record) return -1;
  int32_t id = GR_Texture_AllocSlot();
  // The scales use the record's real size, not the requested one. If 100 was asked for and the
  // record is 128 wide, uScale is 1/128 and GR_Texture_GetWidth gives 100/128 = 0.78125.
  return fill(id, record, width, height, reciprocal(record->Width()), reciprocal(record->Height()));
}

int32_t GR_Texture_CreateFromNode(STexture* record, int32_t width, int32_t height) {
  int32_t id = GR_Texture_AllocSlot();
  return fill(id, record, width, height, reciprocal(width), reciprocal(height));
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteCount) {
  STextureInfo info{0, 0};
  STexture* record;
  // Only an exact length selects raw pixels: 64 x 32 needs 8192 bytes, and any other length goes
  // to the image decoders. The size_t cast comes first so that the product is not computed in 32
  // bits.
  if (width > 0 && height > 0 && byteCount == static_cast<size_t>(width) * height * 4) {
    record = Textures_CreateFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
  } else {
    record = Textures_CreateFromImage(static_cast<const uint8_t*>(data), byteCount, &info, kTextureKindARGB);
  }
  int32_t id = GR_Texture_AllocSlot();
  // The entry keeps the caller's size while the scales come from the size reported in info. The
  // slot is taken even when the record is null.
  return fill(id, record, width, height, reciprocal(info.width), reciprocal(info.height));
}

int32_t GR_Texture_CreateFromImage(const uint8_t* data, size_t length, int, uint32_t) {
  STextureInfo info{0, 0};
  STexture* record = data ? Textures_CreateFromImage(data, length, &info, kTextureKindARGB) : nullptr;
  int32_t id = GR_Texture_AllocSlot();
  return fill(id, record, info.width, info.height, reciprocal(info.width), reciprocal(info.height));
}

int32_t GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap) {
  if (!bitmap || !bitmap->valid) return -1;
  return GR_Texture_CreateFromPixels(bitmap->width, bitmap->height, bitmap->data,
                                     static_cast<size_t>(bitmap->byteSize));
}

int32_t GR_Texture_CreateFromAlphaMap(int32_t width, int32_t height, const uint8_t* alphaMap) {
  if (!alphaMap || width < 1 || height < 1) return -1;
  size_t count = static_cast<size_t>(width) * height;
  auto* pixels = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(count * 4));
  // The map byte becomes the top byte over white: 0x80 gives 0x80FFFFFF.
  for (size_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFFu | uint32_t{alphaMap[i]} << 24;
  int32_t id = GR_Texture_Create(width, height, false);
  // A failed creation gives -1, for which entryAt returns null; the upload is then skipped and the
  // pixels are still released below.
  STextureEntry* e = entryAt(id);
  if (e && !Textures_Upload(e->texture, 0, width, height, pixels)) {
    GR_Texture_Free(id);
    id = -1;
  }
  MEM_FREE(pixels);
  return id;
}

bool GR_Texture_Exists(int32_t id) {
  STextureEntry* e = entryAt(id);
  return e && e->valid;
}

// Null can also mean a valid entry that has no texture; GR_Texture_Exists tells the two apart.
STexture* GR_Texture_GetHandle(int32_t id) {
  STextureEntry* e = entryAt(id);
  return e && e->valid ? e->texture : nullptr;
}

// The pointer must not be kept across GR_Texture_Free, which may release the entry itself.
const STextureEntry* GR_Texture_GetEntry(int32_t id) {
  STextureEntry* e = entryAt(id);
  return e && e->valid ? e : nullptr;
}

float GR_Texture_GetWidth(int32_t id) {
  const STextureEntry* e = GR_Texture_GetEntry(id);
  return e ? static_cast<float>(e->width) * e->uScale : 1.0f;
}

float GR_Texture_GetHeight(int32_t id) {
  const STextureEntry* e = GR_Texture_GetEntry(id);
  return e ? static_cast<float>(e->height) * e->vScale : 1.0f;
}

// The device keeps every texture resident; there is nothing to preload or prioritise.
void GR_Texture_Preload(int32_t) {}
void GR_Texture_SetPriority(int32_t, int32_t) {}

// With ids 0 to 3 in use and 2 already free, freeing 3 drops both 3 and 2 and leaves a count of 2.
// Freeing 1 instead only marks it free, because a live entry still follows it.
void GR_Texture_Free(int32_t id) {
  STextureEntry* e = entryAt(id);
  if (!e || !e->valid) return;
  Textures_Free(e->texture);
  e->texture = nullptr;
  e->valid = 0;
  // Trailing free entries are dropped: the next creation takes the same id either way.
  STextureTable& t = table();
  while (t.count > 0 && !t.entries[t.count - 1]->valid) MEM_FREE(t.entries[--t.count]);
  if (t.count == 0) GR_Texture_ResetTable();
}

void GR_Texture_FlushAll() {
  // Walks the texture module's own list of records, not this table.
  for (STexture* r = Textures_First(); r; r = r->next) Textures_FlushHook(r);
}

void GR_Texture_ResetTable() {
  STextureTable& t = table();
  for (int32_t i = 0; i < t.count; ++i) MEM_FREE(t.entries[i]);
  MEM_FREE(t.entries);
  t.entries = nullptr;
  t.count = 0;
}

void GR_Texture_FreeAll() {
  STextureTable& t = table();
  // The count is read again on each pass because GR_Texture_Free shrinks it; freeing the last live
  // entry brings it to 0 and ends the loop.
  for (int32_t i = 0; i < t.count; ++i) GR_Texture_Free(i);
  GR_Texture_ResetTable();
  GR_Surface_FreeAll();
}

void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

int32_t GR_Texture_Count() { return table().count; }

void GR_Texture_SetBuiltinImages(const void* images) { table().builtinImages = static_cast<const uint8_t*>(images); }

STexture* GR_Texture_CreateBuiltin(int32_t index) {
  const uint8_t* images = table().builtinImages;
  if (!images || index < 0) return nullptr;
  uint32_t count;
  // The table starts with a 32-bit count, followed by one 8-byte pair per image. The values are
  // copied out, so the table needs no particular alignment.
  std::memcpy(&count, images, 4);
  if (static_cast<uint32_t>(index) >= count) return nullptr;
  uint32_t pair[2];
  // The pair holds the byte length, then the offset from the start of the table. The pair of index
  // 2 lies at byte 4 + 2 * 8 = 20.
  std::memcpy(pair, images + 4 + static_cast<size_t>(index) * 8, 8);
  STextureInfo info{0, 0};
  return Textures_CreateFromImage(images + pair[1], pair[0], &info, kTextureKindImage);
}

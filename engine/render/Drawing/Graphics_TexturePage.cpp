/*
 * Keeps decoded copies of the data file's page entries and turns them into script values and back.
 * Entries are added while the file is read, then found by file offset or by index; a handle
 * carries the index, never an address, so resolving one needs only a range check. All lookups
 * share one static table, and clearing it ends the life of every entry pointer handed out before.
 * Texture coordinates come from a resolved entry together with the size of the texture its page
 * names.
 */
#include "engine/render/Drawing/Graphics_TexturePage.h"

#include <cstring>
#include <type_traits>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// One kept entry; the entry comes first so that an entry pointer is the slot's address.
struct SPageSlot {
  TPageEntry entry;
  int32_t index;
  // The key for GR_TPage_FromFileOffset; it is not part of the stored record.
  uint32_t fileOffset;
};
// Standard layout is what guarantees that the first member shares the address of its struct.
static_assert(std::is_standard_layout_v<SPageSlot>);

struct SPageTable {
  // An array of pointers: each slot is its own allocation, so growing the array never moves an
  // entry that callers hold.
  SPageSlot** slots = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool ascending = true;  // slots were added in rising file order, so lookups can halve
};

SPageTable& pages() {
  static SPageTable t;
  return t;
}

// Assembled byte by byte, so neither alignment nor the machine's byte order matters: bytes 34 12
// give 0x1234.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The slot of an entry kept here, compared by address only (the pointer is never read before it is
// known to be ours).
const SPageSlot* slotOf(const TPageEntry* entry) {
  const SPageTable& t = pages();
  for (int32_t i = 0; entry && i < t.count; ++i) {
    if (&t.slots[i]->entry == entry) return t.slots[i];
  }
  return nullptr;
}

}  // namespace

const TPageEntry* GR_TPage_Add(const uint8_t* bytes, uint32_t fileOffset) {
  SPageTable& t = pages();
  if (t.count == t.capacity) {
    // Room grows from 64 to 128 to 256 and so on, which keeps the number of reallocations small.
    t.capacity = t.capacity ? t.capacity * 2 : 64;
    MemoryManager::ResizeRef(t.slots, sizeof(SPageSlot*) * static_cast<size_t>(t.capacity), __FILE__, __LINE__);
  }
  auto* slot = static_cast<SPageSlot*>(MEM_ALLOC(sizeof(SPageSlot)));
  TPageEntry& e = slot->entry;
  // The order of this list is the order of the fields in the file: field i is read from byte i *
  // 2, so targetX, the fifth, comes from byte 8.
  uint16_t* fields[10] = {&e.sourceX,     &e.sourceY,     &e.sourceWidth,   &e.sourceHeight,   &e.targetX,
                          &e.targetY,     &e.targetWidth, &e.targetHeight,  &e.boundingWidth,  &e.boundingHeight};
  for (int i = 0; i < 10; ++i) *fields[i] = readU16(bytes + i * 2);
  // The eleventh field is signed, unlike the other ten, so 0xFFFF reads as -1.
  e.texturePage = static_cast<int16_t>(readU16(bytes + 20));
  slot->index = t.count;
  slot->fileOffset = fileOffset;
  // An equal offset also clears the flag, so halving runs only over strictly rising offsets. The
  // flag stays false until GR_TPage_Clear.
  if (t.count > 0 && t.slots[t.count - 1]->fileOffset >= fileOffset) t.ascending = false;
  t.slots[t.count++] = slot;
  return &slot->entry;
}

const TPageEntry* GR_TPage_FromFileOffset(uint32_t fileOffset) {
  const SPageTable& t = pages();
  if (t.ascending) {
    for (int32_t lo = 0, hi = t.count - 1; lo <= hi;) {
      int32_t mid = (lo + hi) / 2;
      if (t.slots[mid]->fileOffset == fileOffset) return &t.slots[mid]->entry;
      if (t.slots[mid]->fileOffset < fileOffset) lo = mid + 1;
      else hi = mid - 1;
    }
    return nullptr;
  }
  // With offsets out of order each slot is tried; for a repeated offset the entry added first
  // wins.
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.slots[i]->fileOffset == fileOffset) return &t.slots[i]->entry;
  }
  return nullptr;
}

int32_t GR_TPage_Count() { return pages().count; }

const TPageEntry* GR_TPage_Get(int32_t index) {
  const SPageTable& t = pages();
  return index >= 0 && index < t.count ? &t.slots[index]->entry : nullptr;
}

void GR_TPage_Clear() {
  SPageTable& t = pages();
  for (int32_t i = 0; i < t.count; ++i) MEM_FREE(t.slots[i]);
  MEM_FREE(t.slots);
  // Assigning a fresh table also sets ascending back to true, so the next load can use halving
  // again.
  t = SPageTable{};
}

uint64_t GR_TPage_Handle(const TPageEntry* entry) {
  const SPageSlot* slot = slotOf(entry);
  // The tag makes even index 0 a non-zero handle, which leaves 0 free to mean no entry. Index 5
  // gives 0x5450000000000005.
  return slot ? kPageEntryTag | static_cast<uint32_t>(slot->index) : 0;
}

void GR_TextureValue_SetId(SValue* result, int32_t id) {
  // Widening through intptr_t keeps the sign, so with 64-bit pointers -1 fills all bits and
  // GR_TextureValue_Resolve reads it back as -1.
  Value_SetPtr(result, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
}

void GR_TextureValue_SetEntry(SValue* result, const TPageEntry* entry) {
  uint64_t handle = GR_TPage_Handle(entry);
  if (!handle) {
    GR_TextureValue_SetId(result, -1);
    return;
  }
  Value_SetPtr(result, reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
}

STextureRef GR_TextureValue_Resolve(const SValue* value) {
  STextureRef ref{ETextureRef::None, -1, nullptr};
  if (!value) return ref;
  int64_t number;
  switch (Value_Kind(value)) {
    case KIND_REAL: number = Convert_RealToInt32(value->value.real); break;
    case KIND_INT32: number = value->value.i32; break;
    case KIND_INT64: number = value->value.i64; break;
    case KIND_PTR: {
      auto payload = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value->value.ptr));
      // The tag is tested before the payload is taken as a number; a small id, or a negative one
      // with its top bits all set, cannot match it.
      if ((payload & 0xFFFF000000000000ull) == kPageEntryTag) {
        const TPageEntry* entry = GR_TPage_Get(static_cast<int32_t>(payload & 0xFFFFFFFFull));
        if (!entry) return {ETextureRef::Bad, -1, nullptr};
        return {ETextureRef::PageEntry, entry->texturePage, entry};
      }
      number = static_cast<int64_t>(payload);
      break;
    }
    default: return {ETextureRef::Bad, -1, nullptr};
  }
  if (number == -1) return ref;
  // A number beyond 32 bits is refused rather than cut down to some other texture's id.
  if (number < INT32_MIN || number > INT32_MAX) return {ETextureRef::Bad, -1, nullptr};
  return {ETextureRef::Id, static_cast<int32_t>(number), nullptr};
}

void GR_TextureValue_UVs(const SValue* value, double out[4]) {
  out[0] = 0.0, out[1] = 0.0, out[2] = 1.0, out[3] = 1.0;
  STextureRef ref = GR_TextureValue_Resolve(value);
  STexture* record = ref.kind == ETextureRef::PageEntry ? GR_Texture_GetHandle(ref.id) : nullptr;
  if (!record) return;
  const TPageEntry& e = *ref.entry;
  // The reciprocals are rounded to single precision before the double multiplication; dividing in
  // double could give slightly different coordinates.
  float rw = 1.0f / static_cast<float>(record->Width()), rh = 1.0f / static_cast<float>(record->Height());
  out[0] = e.sourceX * static_cast<double>(rw);
  out[1] = e.sourceY * static_cast<double>(rh);
  // The right edge uses the stored width, not the bounding width. With sourceX 64 and targetWidth
  // 32 on a page 256 wide, left is 0.25 and right is 0.375.
  out[2] = (e.sourceX + e.targetWidth) * static_cast<double>(rw);
  out[3] = (e.sourceY + e.targetHeight) * static_cast<double>(rh);
}

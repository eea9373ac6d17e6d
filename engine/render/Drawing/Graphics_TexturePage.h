// Texture-page entries (a rectangle of a shared texture page holding one image) and the texture values
// that scripts hold.
//
// A texture value is a pointer-kind script value whose payload is either a texture id or a page-entry
// handle: kPageEntryTag in the top 16 bits and the entry's index in the page-entry table below. A
// script number converts to an id only, so no number can stand for a page entry; a handle whose index
// names no entry resolves to nothing.
#pragma once
#include <cstdint>

#include "engine/core/DataView/DataFileRecords.h"

struct SValue;

// 22 bytes in the data file: eleven little-endian 16-bit fields; once loaded, texturePage holds the page's
// texture id.
using TPageEntry = DataFileRecords::TPageEntry;

inline constexpr uint64_t kPageEntryTag = 0x5450ull << 48;

// Adds the entry stored at fileOffset of the data file (22 bytes, page already remapped to its id) and
// gives the kept copy. Entries live until GR_TPage_Clear.
const TPageEntry* GR_TPage_Add(const uint8_t* bytes, uint32_t fileOffset);
// The entry read from fileOffset, or null.
const TPageEntry* GR_TPage_FromFileOffset(uint32_t fileOffset);
int32_t GR_TPage_Count();
const TPageEntry* GR_TPage_Get(int32_t index);
void GR_TPage_Clear();

enum class ETextureRef { None, Id, PageEntry, Bad };

// What a texture value names: none (-1), a texture id (any other number, valid or not), a page entry,
// or a handle that names nothing (Bad).
struct STextureRef {
  ETextureRef kind;
  int32_t id;                // the id, or the page entry's texture id
  const TPageEntry* entry;   // the page entry
};

// The payload of the value that stands for an entry kept here (0 when the entry is not one of them).
uint64_t GR_TPage_Handle(const TPageEntry* entry);
// Sets result to the texture value of a texture id or of a page entry (a pointer-kind value).
void GR_TextureValue_SetId(SValue* result, int32_t id);
void GR_TextureValue_SetEntry(SValue* result, const TPageEntry* entry);
// Resolves a script value: reals, 32- and 64-bit integers are ids (truncated); pointer payloads are ids
// or page-entry handles.
STextureRef GR_TextureValue_Resolve(const SValue* value);
// The texture coordinates [left, top, right, bottom] of a value: [0, 0, 1, 1] unless it names a page
// entry whose page is a valid texture.
void GR_TextureValue_UVs(const SValue* value, double out[4]);

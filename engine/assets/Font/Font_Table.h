// The font table: fonts by resource index (from 0), each with a name; read from the data file's FONT chunk
// and grown by the add operations (five entries at a time; new fonts are named "__newfont" and their
// index). Deleting leaves an empty slot.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/assets/Font/Font_Access.h"

// The fields of a font that scripts read.
struct SFontInfo {
  const char* faceName;  // owned by the font; may be null
  int32_t size;
  bool bold;
  bool italic;
  int32_t first;
  int32_t last;
};

class CFontKS;

// Starts FreeType (once per process) and empties the table.
void Font_Init();
// Reads the FONT chunk at chunkOffset (chunkSize bytes) of the data file; page entries must already be
// read. False (the table left empty) when the chunk or one of its entries does not lie inside the data.
bool Font_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize);
void Font_InitTextures();
void Font_FreeTextures();
// Frees the textures, deletes every font and name and stops FreeType.
void Font_Shutdown();
int32_t Font_Count();

bool Font_Exists(int32_t index);
// The font at an index; null when there is none.
CFontKS* Font_Get(int32_t index);
// The font's name; "<undefined>" when the index names no font.
const char* Font_GetName(int32_t index);
// Fills out for an existing font; false (out untouched) otherwise.
bool Font_GetInfo(int32_t index, SFontInfo* out);

// Each gives the new index.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Each gives false for an index outside the table; the new font takes the slot and keeps its name.
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);

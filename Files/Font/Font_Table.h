// The font table as the resource built-ins use it: existence, names, the fields scripts read, and the
// operations that add, replace and delete fonts. Until the font subsystem fills the table no index
// names a font: queries answer "no such font", additions give -1 and changes fail.
#pragma once
#include <cstdint>

#include "Files/Font/Font_Access.h"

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

bool Font_Exists(int32_t index);
// The font at an index; null when there is none.
CFontKS* Font_Get(int32_t index);
// The font's name; "<undefined>" when the index names no font.
const char* Font_GetName(int32_t index);
// Fills out for an existing font; false (out untouched) otherwise.
bool Font_GetInfo(int32_t index, SFontInfo* out);

// Each gives the new index, or -1.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Each gives success.
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);

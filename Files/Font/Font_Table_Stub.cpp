// The font table before the font subsystem exists: no index names a font.
#include "Files/Font/Font_Table.h"

// Answers each font query and request with a fixed failure value and keeps no state, so adding a
// font never changes what a later lookup returns.
bool Font_Exists(int32_t) { return false; }
CFontKS* Font_Get(int32_t) { return nullptr; }
// A string literal, not null, so the result can be printed without a check; it has static storage
// and must not be freed.
const char* Font_GetName(int32_t) { return "<undefined>"; }
bool Font_GetInfo(int32_t, SFontInfo*) { return false; }
int32_t Font_Add(const char*, int32_t, bool, bool, int32_t, int32_t) { return -1; }
int32_t Font_AddSprite(int32_t, int32_t, bool, int32_t) { return -1; }
int32_t Font_AddSpriteExt(int32_t, const char*, bool, int32_t) { return -1; }
bool Font_Replace(int32_t, const char*, int32_t, bool, bool, int32_t, int32_t) { return false; }
bool Font_ReplaceSprite(int32_t, int32_t, int32_t, bool, int32_t) { return false; }
bool Font_ReplaceSpriteExt(int32_t, int32_t, const char*, bool, int32_t) { return false; }
bool Font_Delete(int32_t) { return false; }

// The sprite table before the sprite subsystem exists: no index names a sprite.
#include "Files/Sprite/Sprite_Table.h"

bool Sprite_Exists(int32_t) { return false; }
// A literal rather than null, so the text can be printed without a check; it must not be freed.
const char* Sprite_GetName(int32_t) { return "<undefined>"; }
// The info record is not written, so it may be read only after a true result.
bool Sprite_GetInfo(int32_t, SSpriteInfo*) { return false; }
// The calls that return a new index answer -1, and Sprite_Exists is false for that value too.
int32_t Sprite_Add(const char*, int32_t, bool, bool, bool, bool, int32_t, int32_t) { return -1; }
bool Sprite_Replace(int32_t, const char*, int32_t, bool, bool, bool, bool, int32_t, int32_t) { return false; }
int32_t Sprite_AddEmpty() { return -1; }
bool Sprite_Delete(int32_t) { return false; }
int32_t Sprite_Duplicate(int32_t) { return -1; }
bool Sprite_Assign(int32_t, int32_t) { return false; }
// The bitmap is not read, kept or freed here.
void Sprite_CreateFromBitmap(int32_t, const TBitmap*, bool, bool, bool, bool, int32_t, int32_t, bool) {}
void Sprite_AddFrameFromBitmap(int32_t, const TBitmap*, bool, bool, bool) {}
void Sprite_SetAlphaFromSprite(int32_t, int32_t) {}
void Sprite_Merge(int32_t, int32_t) {}
// Null for each index and frame, so there is no bitmap for the caller to release.
TBitmap* Sprite_GetFrameBitmap(int32_t, int32_t) { return nullptr; }
void Sprite_SetCollisionMask(int32_t, bool, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Sprite_SetOffset(int32_t, int32_t, int32_t) {}
void Sprite_SetBBoxMode(int32_t, int32_t) {}
void Sprite_SetBoundingBox(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Sprite_SetPrecise(int32_t, bool) {}

// The sprite table as the resource built-ins use it: existence, names, the fields scripts read, and the
// operations that add, replace, copy, delete and change sprites. Until the sprite subsystem fills the
// table no index names a sprite: queries answer "no such sprite", additions give -1 and changes do
// nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/assets/Sprite/Sprite_Access.h"

struct TBitmap;

// Sprite kinds.
inline constexpr int32_t SPRITE_KIND_BITMAP = 0;
inline constexpr int32_t SPRITE_KIND_VECTOR = 1;
inline constexpr int32_t SPRITE_KIND_SKELETON = 2;

// The fields of a sprite that scripts read.
struct SSpriteInfo {
  int32_t frames;
  int32_t width;
  int32_t height;
  int32_t xorigin;
  int32_t yorigin;
  int32_t bboxMode;
  int32_t bboxLeft;  // inclusive pixels of the frame
  int32_t bboxTop;
  int32_t bboxRight;
  int32_t bboxBottom;
  bool transparent;
  bool smooth;
  bool preload;
  bool precise;
  int32_t kind;  // SPRITE_KIND_*
  bool hasCollisionMasks;  // a vector sprite's masks were generated
};

bool Sprite_Exists(int32_t index);
// The sprite's name; "<undefined>" when the index names no sprite.
const char* Sprite_GetName(int32_t index);
// Fills out for an existing sprite; false (out untouched) otherwise.
bool Sprite_GetInfo(int32_t index, SSpriteInfo* out);

// Appends a sprite "__newsprite<index>" loaded from the file (asynchronously for an http:// or https://
// address); the new index or -1.
int32_t Sprite_Add(const char* fileName, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin);
// Reloads an existing index from the file; success.
bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin);
// Appends an empty sprite "__newsprite<index>"; its index.
int32_t Sprite_AddEmpty();
bool Sprite_Delete(int32_t index);
// Appends a copy; the new index or -1.
int32_t Sprite_Duplicate(int32_t index);
// The destination takes a copy of the source; success.
bool Sprite_Assign(int32_t destination, int32_t source);

// The sprite becomes one frame made from the bitmap (keepAlpha takes its alpha, else it is made opaque
// under the transparent and smooth options).
void Sprite_CreateFromBitmap(int32_t index, const TBitmap* bitmap, bool precise, bool transparent, bool smooth,
                             bool preload, int32_t xorigin, int32_t yorigin, bool keepAlpha);
// Appends a frame made from the bitmap, resized to the sprite's size.
void Sprite_AddFrameFromBitmap(int32_t index, const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
// The sprite's alpha comes from the other sprite's brightness.
void Sprite_SetAlphaFromSprite(int32_t index, int32_t source);
// Appends the other sprite's frames, resized.
void Sprite_Merge(int32_t index, int32_t source);
// A copy of a frame's pixels owned by the caller; null without data.
TBitmap* Sprite_GetFrameBitmap(int32_t index, int32_t frame);
// Marks the sprite precise and builds its collision masks from the given settings.
void Sprite_SetCollisionMask(int32_t index, bool separate, int32_t bboxMode, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, int32_t kind, int32_t tolerance);
void Sprite_SetOffset(int32_t index, int32_t xorigin, int32_t yorigin);
// Recomputes the box when the mode changes.
void Sprite_SetBBoxMode(int32_t index, int32_t mode);
// Only in manual mode.
void Sprite_SetBoundingBox(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Re-creates the masks.
void Sprite_SetPrecise(int32_t index, bool precise);
// Draws one frame of the sprite of an index; nothing for an empty slot.
void Sprite_DrawFrame(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha);

class CSprite;

// The sprite object of an index; null out of range or for an empty slot.
CSprite* Sprite_Get(int32_t index);
// Destroys every sprite and name and empties the table.
void Sprite_Init();
// Reads the SPRT chunk at chunkOffset (chunkSize bytes) of the game data; false when the chunk or one of
// its records is damaged. Page entries must already be read.
bool Sprite_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize);
// Gives every sprite its run-time textures and page entries (once the device exists).
void Sprite_InitTextures();
// As Sprite_Add and Sprite_Replace, keeping the image's own alpha.
int32_t Sprite_AddAlpha(const char* fileName, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* fileName, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin);
void Sprite_DeleteAll();
void Sprite_ShutdownHook();
// Shut-down: every sprite and the table go.
void Sprite_Shutdown();

// The background table as the resource built-ins use it: names, the flags scripts read, and the
// operations that add, replace, make, copy, delete and change backgrounds. Until the background
// subsystem fills the table no index names a background: queries answer "no such background",
// additions give -1 and changes do nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/assets/Background/Background_Access.h"
#include "engine/assets/Background/Background_Room.h"

struct TBitmap;

// The background's name; "<undefined>" when the index names no background.
const char* Background_GetName(int32_t index);
// The flags of an existing background; false (outputs untouched) otherwise.
bool Background_GetFlags(int32_t index, bool* transparent, bool* smooth, bool* preload);

// Appends a background "__newbackground<index>" loaded from the file (asynchronously for an http:// or
// https:// address); the new index or -1.
int32_t Background_Add(const char* fileName, bool transparent, bool smooth, bool preload);
bool Background_Replace(int32_t index, const char* fileName, bool transparent, bool smooth, bool preload);
// Appends an empty background "__newbackground<index>"; its index.
int32_t Background_AddEmpty();
bool Background_Delete(int32_t index);
// Appends a copy; the new index or -1.
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);

// The background's image becomes the bitmap (keepAlpha takes its alpha).
void Background_CreateFromBitmap(int32_t index, const TBitmap* bitmap, bool transparent, bool smooth, bool preload,
                                 bool keepAlpha);
// The background's image becomes one colour, or a gradient of two (kind: its direction and shape).
void Background_CreateColour(int32_t index, int32_t width, int32_t height, int32_t colour, bool preload);
void Background_CreateGradient(int32_t index, int32_t width, int32_t height, int32_t colour1, int32_t colour2,
                               int32_t kind, bool preload);
// The background's alpha comes from the other background's brightness.
void Background_SetAlphaFromBackground(int32_t index, int32_t source);
// A copy of the background's pixels owned by the caller; null without data.
TBitmap* Background_GetBitmap(int32_t index);
// Draws the background of an index, tiled across width x height where asked; nothing for an empty slot.
void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float width, float height, uint32_t colour, float alpha);

// Deletes every background and name and empties the table.
void Background_Init();
// Shut-down: as Background_Init, the table's storage released too.
void Background_Shutdown();
// Reads the BGND chunk at chunkOffset (chunkSize bytes) of the game data; false when it is damaged. Page
// entries must already be read.
bool Background_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize);
// Gives every background made at run time its texture (once the device exists).
void Background_InitTextures();
int32_t Background_Count();
// As Background_Add and Background_Replace, keeping the image's own alpha.
int32_t Background_AddAlpha(const char* fileName, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* fileName, bool preload);
void Background_DeleteAll();

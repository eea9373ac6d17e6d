// The texture table: entries whose index is the texture id used by the engine, the data file's page
// entries and scripts. A freed id is handed out again by the next creation; ids of live textures never
// change.
#pragma once
#include <cstddef>
#include <cstdint>

class CBitmap32;
struct STexture;

struct STextureEntry {
  STexture* texture;  // null once freed, or when the device gave none
  int16_t width;      // the size the creator asked for, or the image's own size
  int16_t height;
  float uScale;  // pixel coordinate x uScale = texture coordinate
  float vScale;
  uint8_t valid;
};

// The first invalid entry, else a new one at the end.
int32_t GR_Texture_AllocSlot();
// A render target or plain texture for surfaces, glyph caches and alpha maps; -1 (slot left free) when
// the texture cannot be made.
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget);
int32_t GR_Texture_CreateFromNode(STexture* record, int32_t width, int32_t height);
// Raw 0xAARRGGBB pixels when byteCount is width x height x 4, else encoded image data.
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteCount);
// A data-file page from its image data (PNG, JPEG, GIF, BMP or "RAW "): size and scales from the image's
// own size; data no decoder reads still take an id, without a texture (it draws untextured).
int32_t GR_Texture_CreateFromImage(const uint8_t* data, size_t length, int unused, uint32_t flagBit);
// -1 for a null or invalid image.
int32_t GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap);
// A white texture whose alpha is the map's byte per pixel (rows width bytes apart); -1 on failure.
int32_t GR_Texture_CreateFromAlphaMap(int32_t width, int32_t height, const uint8_t* alphaMap);
bool GR_Texture_Exists(int32_t id);
STexture* GR_Texture_GetHandle(int32_t id);
const STextureEntry* GR_Texture_GetEntry(int32_t id);
// The fraction of the texture the image uses (width x uScale in single precision); 1 for an unknown id.
float GR_Texture_GetWidth(int32_t id);
float GR_Texture_GetHeight(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, int32_t priority);
void GR_Texture_Free(int32_t id);
void GR_Texture_FlushAll();
// Forgets the entries without touching textures (graphics start-up).
void GR_Texture_ResetTable();
// Frees every texture and entry, then the surfaces.
void GR_Texture_FreeAll();
int32_t GR_Texture_Count();
// The built-in image table; entry i as a record outside the table (null outside the table).
void GR_Texture_SetBuiltinImages(const void* table);
STexture* GR_Texture_CreateBuiltin(int32_t index);

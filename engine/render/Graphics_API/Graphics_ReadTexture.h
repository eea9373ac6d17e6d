// Reading textures back and copying between them (surface pixels, saves and copies).
#pragma once
#include <cstdint>

struct STexture;

// The rectangle of a texture as a new tracked block of width x height pixels 0xAARRGGBB (rows width
// apart, zero where the rectangle passes the texture's edge), or null: x and y below 0 become 0, an
// empty rectangle or a failed read gives null.
uint32_t* GR_D3D_ReadTexturePixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height);
uint32_t* GR_D3D_ReadSurfacePixels(STexture* record, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies the source rectangle to (dx, dy) of the destination, clipped to both.
void GR_D3D_CopyTextureRect(STexture* destination, int32_t dx, int32_t dy, STexture* source, int32_t sx, int32_t sy,
                            int32_t width, int32_t height);

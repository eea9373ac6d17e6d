// Textured quads: every way of drawing one image, either a whole texture of the table (by id) or an
// image on a texture page (by page entry). Angles are radians, positive counter-clockwise on screen;
// colours are script colours (0xBBGGRR) with an alpha from 0 to 1. Each returns true when it queued
// something, false for an unknown or invalid texture, a null entry or an entry whose page is no valid id.
// Page entries are never written.
#pragma once
#include <cstdint>
#include "engine/render/Drawing/Graphics_TexturePage.h"

struct STexture;

// Corner ids: while on, bits 0 and 16 of each vertex colour carry the vertex's corner number (top-left 0,
// top-right 1, bottom-right 2, bottom-left 3).
void GR_Texture_SetCornerIds(bool on);
bool GR_Texture_GetCornerIds();

// The list quad with four corners (TL, TR, BR, BL as x, y pairs), a texture rectangle and four ARGB colours.
bool GR_Texture_DrawQuadRaw(STexture* record, const float corners[8], float uLeft, float vTop, float uRight,
                            float vBottom, const uint32_t colours[4]);
bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_Texture_DrawTPE(const TPageEntry* entry, float x, float y);
bool GR_Texture_DrawTPEPos(const TPageEntry* entry, const float corners[8], uint32_t colour, float alpha);
bool GR_Texture_DrawExt(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawTPEExt(const TPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawTPEPartExt(const TPageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// colours: TL, TR, BR, BL.
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, const uint32_t colours[4], float alpha);
bool GR_Texture_DrawTPEGeneral(const TPageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, const uint32_t colours[4],
                               float alpha);
// Tiles cover the region (whole texture) or the projection's rectangle (page entry); at most
// kQuadMaxTiles tiles are drawn by one call.
inline constexpr int64_t kQuadMaxTiles = 65536;
bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, uint32_t colour, float alpha);
bool GR_Texture_DrawTPETiled(const TPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop,
                             float regionWidth, float regionHeight, uint32_t colour, float alpha);

// The rectangle of the last projection (x, y, width, height), which page-entry tiling covers.
void GR_Quad_SetProjectionRect(float x, float y, float width, float height);

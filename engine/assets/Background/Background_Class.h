// CBackground: one image for room layers, tiles and the draw_background built-ins, held either as a
// texture-page entry of the game data or as a bitmap with its own run-time texture.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/render/Drawing/Graphics_TexturePage.h"

class CBitmap32;
class IBitmap;

class CBackground {
 public:
  CBackground() = default;
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;
  ~CBackground();

  // From a BGND record of at least 20 bytes.
  bool LoadFromData(const uint8_t* record);
  void CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload, bool alphaFlag);
  void CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload);
  void CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
  // False when neither root has the file or it decodes as none of PNG, JPEG and GIF (the background is
  // then left without texture).
  bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool alphaFlag);
  // Decodes PNG, JPEG or GIF data by its signature; false when nothing decodes.
  bool LoadImage(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool alphaFlag);
  bool LoadFromImage(const uint32_t* pixels, int32_t w, int32_t h, bool transparent, bool smooth, bool preload,
                     bool alphaFlag);
  void CopyFrom(const CBackground* other);
  bool ExtractBitmapFromTexture();
  void SetAlphaFromBackground(const CBackground* other);
  void CreateTexture();
  void FreeTexture();

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }

  bool DrawSimple(float x, float y) const;
  bool Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const;
  bool DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const;
  bool DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                uint32_t colour, float alpha) const;
  bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                   float angle, const uint32_t colours[4], float alpha) const;
  bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                 float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const;

  int32_t width = 0;
  int32_t height = 0;
  bool transparent = false;
  bool smooth = false;
  bool preload = false;
  int32_t texture = -1;
  CBitmap32* bitmap = nullptr;
  const TPageEntry* entry = nullptr;

 private:
  void freeBitmap();
};

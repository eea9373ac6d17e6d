// Platform bitmaps: 32-bit pixel copies handed between rendering and the graphic assets (screen and
// surface grabs, sprite frames, background images), and the grabs themselves. Until rendering reads
// the screen and surfaces back, nothing can be grabbed.
#pragma once
#include <cstdint>

// width x height pixels, row-major, each 4 bytes R, G, B, A in memory (the order write_png_file takes).
// The struct and its pixel block are tracked memory; free both with TBitmap_Free.
struct TBitmap {
  int32_t width;
  int32_t height;
  uint32_t* pixels;
};

// A new bitmap filled with one pixel value; sizes below 1 become 1. Null when the pixel count does not
// fit 512 MiB.
TBitmap* TBitmap_Create(int32_t width, int32_t height, uint32_t fill);
// Frees the bitmap and its pixels; null is ignored.
void TBitmap_Free(TBitmap* bitmap);

// The clipped screen rectangle as a new bitmap owned by the caller; null when nothing can be read.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
// A surface rectangle as a new bitmap owned by the caller; null for an invalid surface or rectangle.
TBitmap* GR_Surface_ToBitmap(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height);

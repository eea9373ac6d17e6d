// Platform bitmaps: 32-bit pixel copies handed between rendering and the graphic assets (screen and
// surface grabs, sprite frames, background images), and the grabs themselves. Until rendering reads
// the screen and surfaces back, nothing can be grabbed.
#pragma once
#include <cstdint>

#include "engine/render/Bitmap/TBitmap.h"

// The clipped screen rectangle as a new bitmap owned by the caller; null when nothing can be read.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
// A surface rectangle as a new bitmap owned by the caller; null for an invalid surface or rectangle.
TBitmap* GR_Surface_ToBitmap(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height);

// Platform bitmaps: 32-bit pixel copies handed between rendering and the graphic assets (screen and
// surface grabs, sprite frames, background images), and the grabs themselves. Until rendering reads
// the screen and surfaces back, nothing can be grabbed.
#pragma once
#include <cstdint>

#include "engine/render/Bitmap/TBitmap.h"


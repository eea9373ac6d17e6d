#include "Files/Graphics_API/Graphics_Bitmap.h"

// Rendering has no read-back of the screen or of surfaces yet.
TBitmap* GR_D3D_GrabScreenToBitmap(int32_t, int32_t, int32_t, int32_t) { return nullptr; }

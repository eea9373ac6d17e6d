/*
 * Answers a screen read with null and a size of 0 by 0, skipping size pointers that are null, and
 * reports the window as active.
 */
#include "Files/Graphics_API/Graphics_ReadBack.h"

uint32_t* GR_D3D_ReadScreenPixels(int32_t, int32_t, int32_t, int32_t, int32_t* outWidth, int32_t* outHeight) {
  if (outWidth) *outWidth = 0;
  if (outHeight) *outHeight = 0;
  return nullptr;
}

bool GR_Window_IsActive() { return true; }

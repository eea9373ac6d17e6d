/*
 * Asks SDL for the desktop-wide mouse position, but only while its video runs.
 */
#include "Host/Window/CursorPosition.h"

#include <SDL2/SDL.h>

bool Window_CursorOnScreen(int32_t* x, int32_t* y) {
  int gx = 0, gy = 0;
  bool known = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (known) SDL_GetGlobalMouseState(&gx, &gy);
  if (x) *x = gx;
  if (y) *y = gy;
  return known;
}

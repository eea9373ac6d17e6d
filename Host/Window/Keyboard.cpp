/*
 * Reads and rewrites the Num Lock bit of SDL's modifier state, keeping other modifiers.
 */
#include "Host/Window/Keyboard.h"

#include <SDL2/SDL.h>

bool Keyboard_NumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void Keyboard_SetNumLock(bool on) {
  SDL_Keymod mod = SDL_GetModState();
  SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

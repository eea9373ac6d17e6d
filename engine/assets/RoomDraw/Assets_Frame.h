// What the frame and the world commands ask of the graphic assets beyond the services: drawing the room,
// the window size of a room, particle updates, and the pixel helpers.
// Room_Draw and Room_UpdateWindowSize keep their engine names, for the reason Assets_Room.h gives.
#pragma once
#include <cstdint>

#include "engine/assets/Particle/Particle.h"

// The frame's draw phase.
void Room_Draw();
// Sizes the window to the current room (on room entry and after a saved game was loaded).
void Room_UpdateWindowSize();
// Swaps the first and third byte of every 32-bit pixel in place.
void GR_SwapRedBlue(uint32_t* pixels, int32_t width, int32_t height);
// The width and height of a sprite's frames; false (and 0 x 0) when the index names no sprite.
bool Sprite_GetSize(int32_t index, int32_t* width, int32_t* height);
// Puts another source of sprite sizes in place until the sprite table exists; null removes it.
void Sprite_SetSizeSource(bool (*source)(int32_t index, int32_t* width, int32_t* height));

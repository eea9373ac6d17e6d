// What the runtime and the world call of the rendering subsystem: the main window, the device, frames.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Window.h"

void GR_Texture_SetBuiltinImages(const void* imageTable);
void GR_Draw_SetCirclePrecision(int precision);

// A texture from one encoded image of the data file (PNG in practice); returns its id.
int32_t GR_Texture_CreateFromImage(const uint8_t* data, size_t length, int unused, uint32_t flagBit);
// Frees the textures, vertex formats and the device's frame-rate log at shut-down.
void GR_Texture_Shutdown();

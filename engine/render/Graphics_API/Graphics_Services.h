// What the runtime and the world call of the rendering subsystem: the main window, the device, frames.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"


// Frees the textures, vertex formats and the device's frame-rate log at shut-down.
void GR_Texture_Shutdown();

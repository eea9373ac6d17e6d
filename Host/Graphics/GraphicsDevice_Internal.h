// What the device implementations share: the states a fresh device starts with, and small helpers.
#pragma once
#include <cstdint>

#include "Host/Graphics/GraphicsDevice.h"

// Fills the render, sampler and texture-stage states with the values of a fresh device.
void Gfx_DefaultStates(uint32_t renderStates[GfxRS::Count], uint32_t samplers[8][GfxSamp::Count],
                       uint32_t stages[8][GfxTss::Count]);
void Gfx_Identity(float m[16]);

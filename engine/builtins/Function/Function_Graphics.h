// The graphics family of built-ins: colours, the draw state, 2-D primitives, textures and surfaces.
#pragma once
#include <cstdint>

// Registers the family's built-ins from its one table.
void InitGraphicFunctions();
// Registers the tile built-ins (with the graphics family).
void InitTileFunctions();

// The entries of draw_set_colour and draw_set_alpha for compiled game code.
void F_DrawSetColour_Direct(int32_t colour);
void F_DrawSetAlpha_Direct(float alpha);

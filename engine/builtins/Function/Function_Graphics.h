// The graphics family of built-ins: colours, the draw state, 2-D primitives, textures and surfaces.
#pragma once
#include <cstdint>

// Registers the family's built-ins from its one table.
void InitGraphicFunctions();
// Registers the tile built-ins (with the graphics family).
void InitTileFunctions();
// Registers draw_set_font, draw_set_halign, draw_set_valign, string_width, string_height and their _ext
// forms, and the draw_text family (with the graphics family).
void InitTextFunctions();
// Registers the mouse-in-view built-ins in their table order (with the graphics family).
void GR_View_RegisterFunctions();

// The entries of draw_set_colour and draw_set_alpha for compiled game code.
void F_DrawSetColour_Direct(int32_t colour);
void F_DrawSetAlpha_Direct(float alpha);
// The entries of draw_set_font, draw_set_halign and draw_set_valign for compiled game code, which passes
// integers.
void F_DrawSetFont_Direct(int32_t font);
void F_DrawSetHalign_Direct(int32_t align);
void F_DrawSetValign_Direct(int32_t align);

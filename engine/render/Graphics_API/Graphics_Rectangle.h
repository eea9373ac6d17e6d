// Rectangles with a colour at each corner, drawn by the renderer with the current draw alpha.
#pragma once
#include <cstdint>

// Draws the rectangle from (x1, y1) to (x2, y2) with the corner colours (0xBBGGRR) top-left, top-right,
// bottom-right, bottom-left: filled, or only its outline.
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2,
                             int32_t colour3, int32_t colour4, bool outline);

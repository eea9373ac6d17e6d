// What the room table asks of the display (putting the GUI settings back to their defaults when a game
// is loaded), and the application surface's enabled switch. Main thread only.
#pragma once
#include <cstdint>

void GR_Display_ResetGUI();

// Whether the application surface is enabled, and the size stored to restore when it was switched off.
bool GR_AppSurface_IsEnabled();
void GR_AppSurface_SetEnabled(bool on);
void GR_AppSurface_RestoreSize(int32_t* width, int32_t* height);

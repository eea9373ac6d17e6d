// What the room table asks of the display (putting the GUI settings back to their defaults when a game
// is loaded), and the application surface's settings: this file is their one owner. The surface itself
// (its id) lives in the surface table; the room drawer makes, sizes and frees it from these settings.
// Main thread only.
#pragma once
#include <cstdint>

void GR_Display_ResetGUI();

// Whether the room is drawn into the application surface (on at start). Switching it off while it is on
// stores the current size as the size to restore.
bool GR_AppSurface_IsEnabled();
void GR_AppSurface_SetEnabled(bool on);
// Whether the frame copies the application surface to the window itself (on at start).
bool GR_AppSurface_IsDrawEnabled();
void GR_AppSurface_SetDrawEnabled(bool on);
// The size the application surface has or is to be made with (-1 x -1 until known).
void GR_AppSurface_GetSize(int32_t* width, int32_t* height);
void GR_AppSurface_SetSize(int32_t width, int32_t height);
// The size stored when it was last switched off (-1 x -1 when never).
void GR_AppSurface_RestoreSize(int32_t* width, int32_t* height);
// Everything back to the start values (a new or restarted game).
void GR_AppSurface_Reset();

// The rendering state that the built-in variables read: the index of the view being drawn and the
// display's anti-aliasing levels. Held here until the rendering subsystem keeps them.
#pragma once
#include <cstdint>

// The view being drawn (view_current): set by the room drawing for each view it draws and put back to 0
// afterwards.
int32_t GR_View_GetCurrent();
void GR_View_SetCurrent(int32_t view);
// The anti-aliasing levels the device accepts as a bit set of 2, 4, 8 and 16 (display_aa); filled when
// the device is created, 0 before.
int32_t GR_Display_GetAA();
void GR_Display_SetAA(int32_t levels);

// Where the mouse cursor is on the desktop.
#pragma once
#include <cstdint>

// The cursor position in screen pixels; (0, 0) and false when no display is running.
bool Window_CursorOnScreen(int32_t* x, int32_t* y);

// What the input module's files share.
#pragma once
#include <cstdint>

// Clears the current keys pressed and released, the wheel flags and the mouse pressed and released flags of
// every device (the first thing of each step).
void IO_ClearStepFlags();
// The cursor position on screen (0, 0 without a display).
void IO_RefreshCursorOnScreen(int32_t* x, int32_t* y);

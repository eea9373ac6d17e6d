// What the debugger's protocol reads and sets of the connection's state.
#pragma once
#include <cstdint>

// The average frame rate since the last call (sum over count, truncated), then the sums are reset.
// 0 when no frame ran.
int32_t Debug_TakeAverageFps();
void Debug_SetFrameWait(bool wait);
// The instance picked while paused, -1 none.
int32_t Debug_PickedInstance();
// The error text kept while the game waits at an error (sent once by a state dump), or null.
const char* Debug_TakeErrorText();
// Whether console output is kept for the debugger now.
bool Debug_ConsoleCapture();

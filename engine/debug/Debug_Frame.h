// What the frame asks of the debugger beyond the services: the named timing sections of a frame and the
// debug window.
#pragma once
#include <cstdint>

// The named timing sections of the frame ("IO&Tobrin", "Update", "Draw", "Scroll").
#include "engine/debug/Debug_Overlay.h"
// The debug window of debug mode (CDebugForm).
#include "engine/debug/DebugForm.h"

// The window while it exists, else null.
CDebugForm* DebugForm_Get();
// Makes the window (hidden) when there is none.
CDebugForm* DebugForm_Create();
// Closes and deletes the window; nothing when there is none.
void DebugForm_Delete();

// What the frame asks of the debugger and profiler beyond the services: the named timing sections of a
// frame, the debug window and the profiler's frame hooks.
#pragma once
#include <cstdint>

// The named timing sections of the frame ("IO&Tobrin", "Update", "Draw", "Scroll").
#include "engine/debug/Debug/Debug_Overlay.h"
// The debug window of debug mode (CDebugForm).
#include "engine/debug/Debug/DebugForm.h"

// The window while it exists, else null.
CDebugForm* DebugForm_Get();
// Makes the window (hidden) when there is none.
CDebugForm* DebugForm_Create();
// Closes and deletes the window; nothing when there is none.
void DebugForm_Delete();

// The profiler's frame: whether profiling is on, its frame start and end, its own time in microseconds
// (subtracted from the tick's elapsed time), a profiled item, and its start when a debugger is waited for.
bool Profiler_IsOn();
void Profiler_BeginFrame();
void Profiler_EndFrame();
int64_t Profiler_OwnTime();
void Profiler_BeginStep(const char* name);
void Profiler_EndStep();
void Profiler_Init();

// The platform tick and its shut-down step, the operating system's pause event, and the queue of
// script callbacks through which platform services run game scripts on the main thread.
#pragma once
#include <cstdint>

// Creates the lock "comsksccallbacks" (InitTobrinFunctions, before any tick).
void Tobrin_CreateCallbackLock();
// The window lost the activation to another application: "OS has raised a pause event\n".
void Tobrin_RaiseOSPauseEvent();
// Turns a raised pause into one visible frame (the platform tick).
void Tobrin_UpdatePauseEvent();
// What os_is_paused answers.
bool Tobrin_OSPaused();
// Runs every queued script callback: {script index, n, n values}, repeated. A value where a script
// index is expected that is not a real of 0 or more is skipped.
void Tobrin_ProcessScriptCallbacks();
// The ds_queue of the script callbacks; -1 while there is none.
void Tobrin_SetScriptCallbackQueue(int32_t queue);
// Forgets the pause flags (tests).
void Tobrin_ResetPause();

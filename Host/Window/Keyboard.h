// The keyboard's lock state as the window system reports it.
#pragma once

// Whether Num Lock is on.
bool Keyboard_NumLockOn();
// Turns Num Lock on or off for this program.
void Keyboard_SetNumLock(bool on);

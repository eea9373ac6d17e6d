// What the event dispatchers and the built-in variables read of input: the input state (IO_Main.h) and the
// two joysticks. The room position of a mouse device comes from the view mapping (Graphics_View.h).
#pragma once
#include <cstdint>

#include "engine/input/IO_Main.h"

// A joystick's position: axes 0..65535 (32767 centred) and buttons 1..32 as bits 0..31.
struct SJoystickPosition {
  uint32_t x;
  uint32_t y;
  uint32_t buttons;
};
// Which of the two joysticks answer.
void Joystick_Detect(bool* present1, bool* present2);
// The position of joystick 1 or 2; false when it cannot be read.
bool Joystick_Read(int32_t joystick, SJoystickPosition* out);

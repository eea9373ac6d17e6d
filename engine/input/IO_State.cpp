// The joysticks over the platform's pads.
#include "engine/input/IO_State.h"

#include "Host/Pad/Pad.h"

void Joystick_Detect(bool* present1, bool* present2) {
  int32_t count = Pad_Init() ? Pad_JoystickCount() : 0;
  if (present1) *present1 = count >= 1;
  if (present2) *present2 = count >= 2;
}

bool Joystick_Read(int32_t joystick, SJoystickPosition* out) {
  JoystickReading reading{};
  if (!out || (joystick != 1 && joystick != 2) || !Pad_Init() || !Pad_JoystickRead(joystick, &reading)) return false;
  *out = SJoystickPosition{reading.axes[0], reading.axes[1], reading.buttons};
  return true;
}

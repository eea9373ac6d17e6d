// The joysticks over the platform's pads, and the stand-in of the room mouse position (weak, so the view
// mapping's own definitions take its place).
#include "Files/IO/IO_State.h"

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

__attribute__((weak)) int32_t GR_View_DeviceMouseX(int32_t device) { return IO_GetDeviceMouseX(device); }
__attribute__((weak)) int32_t GR_View_DeviceMouseY(int32_t device) { return IO_GetDeviceMouseY(device); }

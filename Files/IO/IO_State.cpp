// Stand-ins for the input state until the input and rendering subsystems provide it: the state is
// whatever was stored in it (nothing held at start), and the joysticks and mouse position answer from
// the stand-in record (none present, the room origin). Weak, so the subsystems' own definitions
// replace them.
#include "Files/IO/IO_State.h"

namespace {
SInputState gState{};
SInputStandIn gStandIn{};
}  // namespace

__attribute__((weak)) SInputState& IO_InputState() { return gState; }

__attribute__((weak)) bool IO_MouseDown(int32_t button) {
  return button >= 1 && button <= IO_MOUSE_BUTTONS && IO_InputState().mouseHeld[button] != 0;
}
__attribute__((weak)) bool IO_MousePressed(int32_t button) {
  return button >= 1 && button <= IO_MOUSE_BUTTONS && IO_InputState().mousePressed[button] != 0;
}
__attribute__((weak)) bool IO_MouseReleased(int32_t button) {
  return button >= 1 && button <= IO_MOUSE_BUTTONS && IO_InputState().mouseReleased[button] != 0;
}
__attribute__((weak)) bool IO_MouseWheelUp() { return IO_InputState().wheelUp != 0; }
__attribute__((weak)) bool IO_MouseWheelDown() { return IO_InputState().wheelDown != 0; }

SInputStandIn& IO_StandIn() { return gStandIn; }

__attribute__((weak)) void Joystick_Detect(bool* present1, bool* present2) {
  if (present1) *present1 = gStandIn.joystickPresent[0];
  if (present2) *present2 = gStandIn.joystickPresent[1];
}
__attribute__((weak)) bool Joystick_Read(int32_t joystick, SJoystickPosition* out) {
  if (joystick < 1 || joystick > 2 || !gStandIn.joystickPresent[joystick - 1] || !out) return false;
  *out = gStandIn.joystick[joystick - 1];
  return true;
}

__attribute__((weak)) int32_t GR_View_DeviceMouseX(int32_t device) { return device == 0 ? gStandIn.mouseX : 0; }
__attribute__((weak)) int32_t GR_View_DeviceMouseY(int32_t device) { return device == 0 ? gStandIn.mouseY : 0; }

// The input state the event dispatchers read: keys held, pressed and released in this step, the mouse
// buttons and wheel of device 0, the joysticks, and the room position of a mouse device. Until the input
// and rendering subsystems fill these in, the state reads as nothing held and no joystick present; the
// bodies are weak, so the subsystems' own definitions take their place.
#pragma once
#include <cstdint>

inline constexpr int32_t IO_KEY_COUNT = 256;
inline constexpr int32_t IO_MOUSE_BUTTONS = 3;

// Key state per key code 0..255 (non-zero = true) and the mouse state of device 0 (buttons 1..3 at
// index 1..3).
struct SInputState {
  uint8_t held[IO_KEY_COUNT];
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  uint8_t mouseHeld[IO_MOUSE_BUTTONS + 1];
  uint8_t mousePressed[IO_MOUSE_BUTTONS + 1];
  uint8_t mouseReleased[IO_MOUSE_BUTTONS + 1];
  uint8_t wheelUp;
  uint8_t wheelDown;
};

// The current input state (made current by IO_Update at the start of each frame).
SInputState& IO_InputState();
// Button 1..3 of mouse device 0: held, pressed in this step, released in this step.
bool IO_MouseDown(int32_t button);
bool IO_MousePressed(int32_t button);
bool IO_MouseReleased(int32_t button);
bool IO_MouseWheelUp();
bool IO_MouseWheelDown();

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

// The position of a mouse device in room coordinates, through the view under the mouse (rendering).
int32_t GR_View_DeviceMouseX(int32_t device);
int32_t GR_View_DeviceMouseY(int32_t device);

// What the stand-ins answer for the joysticks and the mouse position (tests set it; the subsystems'
// own definitions do not read it).
struct SInputStandIn {
  bool joystickPresent[2];
  SJoystickPosition joystick[2];
  int32_t mouseX;
  int32_t mouseY;
};
SInputStandIn& IO_StandIn();

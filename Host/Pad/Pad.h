// Gamepads and joysticks, over SDL2's game controllers and joysticks. Plain facts only: the engine decides
// what a button or an axis means.
//
// Gamepads sit in four slots; a newly attached game controller takes the lowest free slot at the next
// Pad_Refresh, and a detached one leaves its slot. Joysticks are numbered from 1 in the system's device
// order (every joystick, game controllers included).
#pragma once
#include <cstdint>

inline constexpr int32_t PAD_SLOTS = 4;

// Starts game-controller and joystick support; false when it is unavailable, and then every pad and joystick
// reads as absent. Later calls answer the first one's result.
bool Pad_Init();
// Closes every open device.
void Pad_Shutdown();

// Button bits of PadState::buttons.
enum : uint16_t {
  PAD_DPAD_UP = 0x0001,
  PAD_DPAD_DOWN = 0x0002,
  PAD_DPAD_LEFT = 0x0004,
  PAD_DPAD_RIGHT = 0x0008,
  PAD_START = 0x0010,
  PAD_BACK = 0x0020,
  PAD_LEFT_THUMB = 0x0040,
  PAD_RIGHT_THUMB = 0x0080,
  PAD_LEFT_SHOULDER = 0x0100,
  PAD_RIGHT_SHOULDER = 0x0200,
  PAD_A = 0x1000,
  PAD_B = 0x2000,
  PAD_X = 0x4000,
  PAD_Y = 0x8000,
};

// A pad's state: the button mask, the triggers 0..255 and the thumb sticks -32768..32767 with right and up
// positive.
struct PadState {
  uint16_t buttons;
  uint8_t leftTrigger, rightTrigger;
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};

// Kinds of pad reported by Pad_GetSubtype.
enum : int32_t {
  PAD_KIND_GAMEPAD = 1,
  PAD_KIND_WHEEL = 2,
  PAD_KIND_ARCADE_STICK = 3,
  PAD_KIND_FLIGHT_STICK = 4,
  PAD_KIND_DANCE_PAD = 5,
  PAD_KIND_GUITAR = 6,
  PAD_KIND_DRUM_KIT = 8,
  PAD_KIND_ARCADE_PAD = 0x13,
};

// Opens newly attached game controllers into free slots and empties the slots of detached ones.
void Pad_Refresh();
// Brings every device's values up to date (once per step, before the reads).
void Pad_Poll();
// The state of the pad in a slot; false when the slot holds no attached pad.
bool Pad_GetState(int32_t slot, PadState* out);
// The pad's kind (PAD_KIND_*); false when the slot holds no attached pad.
bool Pad_GetSubtype(int32_t slot, int32_t* subtype);
// Motor speeds 0..65535 for the low- and high-frequency motors; nothing when the pad cannot rumble.
void Pad_SetVibration(int32_t slot, uint16_t left, uint16_t right);

struct JoystickCaps {
  char name[260];
  int32_t axes;
  int32_t buttons;
  int32_t hats;
};

// A joystick's reading: six axes 0..65535 (32767 or 32768 centred; axes it lacks read 0), buttons 1..32 as
// bits 0..31, and the first hat in hundredths of degrees clockwise from up (65535 centred or no hat).
struct JoystickReading {
  uint32_t axes[6];
  uint32_t buttons;
  uint32_t pov;
};

// Number of joysticks attached.
int32_t Pad_JoystickCount();
// False when there is no joystick with that number.
bool Pad_JoystickCaps(int32_t joystick, JoystickCaps* out);
bool Pad_JoystickRead(int32_t joystick, JoystickReading* out);

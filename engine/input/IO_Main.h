// The keyboard and mouse state that the game reads. It lives in two copies: the message pump's input events
// write the pending copy (IO_OnWindowEvent, through IO_On* below) whenever a key, character, mouse or wheel
// message arrives, and IO_Update turns it into the current copy at the start of each step; everything else
// reads the current copy for the whole step. Main thread only.
//
// Key codes are Windows virtual-key codes 0..255, mouse buttons 1 left, 2 right, 3 middle, mouse devices
// 0..9 (only device 0 receives input). Codes, buttons and devices are compared as unsigned: negative ones are
// out of range, give 0 or false from the queries and are ignored by the setters.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t IO_KEY_COUNT = 256;
inline constexpr int32_t IO_MOUSE_BUTTONS = 3;
inline constexpr int32_t IO_MOUSE_DEVICES = 10;
// The typed text holds at most this many UTF-16 units and a terminator.
inline constexpr int32_t IO_KEYBOARD_STRING_MAX = 1024;
inline constexpr int32_t IO_TEXT_UNITS = IO_KEYBOARD_STRING_MAX + 1;

// The current copy. Flags are bytes holding 0 or 1; mouse flags are indexed device * 3 + button - 1.
struct SInputState {
  uint16_t lastChar;                                  // keyboard_lastchar, one UTF-16 unit
  uint16_t text[IO_TEXT_UNITS];                       // keyboard_string, NUL-terminated
  int32_t lastKey;                                    // keyboard_lastkey
  int32_t key;                                        // keyboard_key (0 when the last one went up)
  uint8_t keysHeld[IO_KEY_COUNT];
  uint8_t keysReleased[IO_KEY_COUNT];                 // went up during the last step
  uint8_t keysPressed[IO_KEY_COUNT];                  // went down during the last step
  int32_t mouseLastButton[IO_MOUSE_DEVICES];
  int32_t mouseButton[IO_MOUSE_DEVICES];              // 0 when none is down
  uint8_t mouseHeld[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t mouseReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t mousePressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];                  // turned away from the user during the last step
  uint8_t wheelDown[IO_MOUSE_DEVICES];
  int32_t cursorX, cursorY;                           // the cursor on screen, refreshed each step
  int32_t mouseX, mouseY;                             // the last mouse position in window client pixels
  int32_t deviceMouseX[IO_MOUSE_DEVICES];             // client position per device (device 0 from mouse x, y)
  int32_t deviceMouseY[IO_MOUSE_DEVICES];
  int32_t keyMap[IO_KEY_COUNT];                       // keyboard_set_map: what a window key code stands for
};
// The fields that a step's record holds keep their byte positions.
static_assert(offsetof(SInputState, text) == 2 && offsetof(SInputState, lastKey) == 2052 &&
                  offsetof(SInputState, keysHeld) == 2060 && offsetof(SInputState, mouseLastButton) == 2828 &&
                  offsetof(SInputState, mouseHeld) == 2908 && offsetof(SInputState, wheelDown) == 3008,
              "input state layout");

// The current copy (the frame's keyboard step reads its key arrays directly).
SInputState& IO_InputState();
// Both copies back to the start of a run: everything zero, the key map the identity, the first step pending.
void IO_ResetState();

// The window input's entry points, all on the pending copy.
// A key or button that goes down and up again between two steps reads pressed and released, not held, in
// the next step: the step sees every press and release, and the held state as it stands at the step.
// A key went down; repeat is the key's previous-state bit (auto-repeat). The code goes through the key map.
void IO_OnKeyDown(int32_t key, bool repeat);
void IO_OnKeyUp(int32_t key);
// A character message: one UTF-16 unit.
void IO_OnChar(uint16_t character);
// Button 1..3 went down or up at a client position (the position is not used).
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
// The mouse moved to a client position; positions left of or above the window are negative.
void IO_OnMouseMove(int32_t x, int32_t y);
// The wheel turned away from (up) or towards (down) the user; sets *handled (the message is answered).
// Modifiers and position are not used.
void IO_OnWheelUp(int32_t modifiers, int32_t x, int32_t y, bool* handled);
void IO_OnWheelDown(int32_t modifiers, int32_t x, int32_t y, bool* handled);

// Once per step, from the frame: the step's pressed, released and wheel flags cleared, then the pending copy,
// the gamepads and the virtual keys (or a played-back record) made current.
void IO_Update();
// The pending copy into the current one (from IO_Update only).
void IO_SnapshotWindowInput();
// Empties the typed text and clears the key and mouse state of both copies (the key map and devices 1..9
// stay).
void IO_Clear();

// Queries and setters on the current copy.
uint16_t IO_GetLastChar();
// Current and pending last character; the variable setter hands over the first character of its text.
void IO_SetLastChar(uint16_t character);
// The typed text as UTF-8 in a buffer owned by the module, valid until the next call.
const char* IO_GetString();
// Decodes UTF-8 text (at most 1024 characters) into both texts; null empties them.
void IO_SetString(const char* text);
int32_t IO_GetLastKey();
int32_t IO_GetKey();
// Current and pending last key; the pending key becomes 0.
void IO_SetLastKey(int32_t key);
// The current key, for codes 0..255 only.
void IO_SetKey(int32_t key);
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Clears held, pressed and released of a code in both copies.
void IO_ClearKey(int32_t key);
// Clears the key arrays, last key, key and last character of both copies.
void IO_ClearKeyboard();
int32_t IO_GetMouseLastButton(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
// Stored in the current copy only for buttons 1..3 and devices 0..9; any other value changes nothing.
void IO_SetMouseLastButton(int32_t button, int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
bool IO_MouseDown(int32_t button, int32_t device = 0);
bool IO_MousePressed(int32_t button, int32_t device = 0);
bool IO_MouseReleased(int32_t button, int32_t device = 0);
bool IO_MouseWheelUp(int32_t device = 0);
bool IO_MouseWheelDown(int32_t device = 0);
// Clears held, pressed and released of a button in the current copy, and for device 0 in the pending copy.
void IO_ClearMouseButton(int32_t button, int32_t device);
// The client position of a mouse device (0 for devices outside 0..9).
int32_t IO_GetDeviceMouseX(int32_t device);
int32_t IO_GetDeviceMouseY(int32_t device);
// What a window key code stands for: the key map's entry for 0..255, any other code unchanged.
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t newKey);
void IO_ResetKeyMap();

// What keyboard_wait and mouse_wait watch: the pending last key and last button of device 0.
int32_t IO_PendingLastKey();
int32_t IO_PendingMouseLastButton();
// Device 0's last mouse button in both copies.
void IO_ResetMouseLastButton();

// Mouse tests of a device for scripts: -1 any of buttons 1..3, 0 none of them, 1..3 that button; any other
// value false. On the held, pressed or released flags.
bool IO_CheckMouseButton(int32_t button, int32_t device);
bool IO_CheckMouseButtonPressed(int32_t button, int32_t device);
bool IO_CheckMouseButtonReleased(int32_t button, int32_t device);

// The pending copy's view of a key: held now or pressed since the last step (keyboard_check_direct).
bool IO_PendingKeyDown(int32_t key);
// The pending copy's view of a mouse button of device 0.
bool IO_PendingMouseDown(int32_t button);

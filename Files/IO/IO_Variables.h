// The input state that the built-in variables read and write: the buttons of mouse devices 0..9, the
// key held and the last key pressed, the last character typed and the keyboard string. Held here until
// the input subsystem keeps them in its own state.
#pragma once
#include <cstdint>

inline constexpr int32_t IO_MOUSE_DEVICES = 10;
// The keyboard string holds at most this many characters.
inline constexpr int32_t IO_KEYBOARD_STRING_MAX = 1024;

// The button held on a mouse device (0 none, 1..3); 0 for a device number outside 0..9.
int32_t IO_GetMouseButton(int32_t device);
// Stores the button only when it is 1, 2 or 3 and the device is 0..9.
void IO_SetMouseButton(int32_t button, int32_t device);
// The last button pressed on a device, stored under the same rule.
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
// The key held (keyboard_key); stored only when it is below 256.
int32_t IO_GetKey();
void IO_SetKey(int32_t key);
// The last key pressed (keyboard_lastkey); setting it also clears the key-repeat state.
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
// Whether a key repeat is pending (cleared by IO_SetLastKey).
bool IO_GetKeyRepeat();
void IO_SetKeyRepeat(bool pending);
// The last character typed (a 16-bit code point); the setter stores one byte as the character.
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint8_t byte);
// The keyboard string as UTF-8, in a buffer this module owns (valid until the string changes).
const char* IO_GetString();
// Decodes the UTF-8 text into the keyboard string, keeping at most 1024 characters; null empties it.
void IO_SetString(const char* text);

// Placeholder of the input state behind the built-in variables until the input subsystem keeps it: plain
// state in this file, nothing held at start.
#include "Files/IO/IO_Variables.h"

#include "Files/Base/UTF8.h"

namespace {

// The keyboard string is held twice: chars and length are the decoded form, and text is the UTF-8
// form that IO_GetString returns. Whoever changes chars or length must call encodeString
// afterwards, or the two drift apart.
struct SVariableInput {
  int32_t mouseButton[IO_MOUSE_DEVICES];
  int32_t mouseLastButton[IO_MOUSE_DEVICES];
  int32_t key;
  int32_t lastKey;
  bool keyRepeat;
  uint16_t lastChar;
  uint16_t chars[IO_KEYBOARD_STRING_MAX];
  int32_t length;
  // Each character takes at most 3 bytes in UTF-8.
  char text[IO_KEYBOARD_STRING_MAX * 3 + 1];
};

// Zero initialisation makes text an empty, terminated string, so IO_GetString is valid before the
// first set.
SVariableInput gInput{};

bool validDevice(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
bool validButton(int32_t button) { return button >= 1 && button <= 3; }

// Rebuilds text from chars. A full string needs at most 1024 * 3 = 3072 bytes, which leaves the
// last of the 3073 for the terminator.
void encodeString() {
  char* cursor = gInput.text;
  for (int32_t i = 0; i < gInput.length; ++i) UTF8_PutChar(&cursor, gInput.chars[i]);
  *cursor = '\0';
}

}  // namespace

int32_t IO_GetMouseButton(int32_t device) { return validDevice(device) ? gInput.mouseButton[device] : 0; }

void IO_SetMouseButton(int32_t button, int32_t device) {
  // Any other button, including 0, leaves the stored one as it was, so this setter cannot return a
  // device to no button.
  if (validButton(button) && validDevice(device)) gInput.mouseButton[device] = button;
}

int32_t IO_GetMouseLastButton(int32_t device) { return validDevice(device) ? gInput.mouseLastButton[device] : 0; }

void IO_SetMouseLastButton(int32_t button, int32_t device) {
  if (validButton(button) && validDevice(device)) gInput.mouseLastButton[device] = button;
}

int32_t IO_GetKey() { return gInput.key; }

void IO_SetKey(int32_t key) {
  if (key < 256) gInput.key = key;
}

int32_t IO_GetLastKey() { return gInput.lastKey; }

void IO_SetLastKey(int32_t key) {
  gInput.lastKey = key;
  // A caller that wants a repeat pending for the new key must therefore call IO_SetKeyRepeat after
  // this function, not before it.
  gInput.keyRepeat = false;
}

bool IO_GetKeyRepeat() { return gInput.keyRepeat; }
void IO_SetKeyRepeat(bool pending) { gInput.keyRepeat = pending; }

uint16_t IO_GetLastChar() { return gInput.lastChar; }
void IO_SetLastChar(uint8_t byte) { gInput.lastChar = byte; }

const char* IO_GetString() { return gInput.text; }

// The limit counts decoded characters, not bytes: an accented letter of two bytes uses one of the
// 1024 places. Decoding finishes before text is rewritten, so passing the pointer from
// IO_GetString back in works.
void IO_SetString(const char* text) {
  gInput.length = 0;
  const char* cursor = text;
  while (cursor && *cursor && gInput.length < IO_KEYBOARD_STRING_MAX) gInput.chars[gInput.length++] = UTF8_GetChar(&cursor);
  encodeString();
}

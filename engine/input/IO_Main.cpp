// The two copies of the input state, the window input's writes into the pending one, the step's snapshot
// into the current one, and the queries and setters of the current one.
#include "engine/input/IO_Main.h"

#include <cstring>

#include "engine/core/Base/UTF8.h"
#include "engine/input/IO_Main_Internal.h"

namespace {

// Gathers window events in a pending copy and hands them to the game once per step, so that
// queries see one steady state for the whole step. The IO_On functions write the pending copy,
// IO_SnapshotWindowInput carries it into the current one, and nearly all queries read the current
// one. IO_ClearStepFlags has to run before each snapshot, because the snapshot only raises the
// pressed and released flags. A setter or clear whose effect must outlast the next snapshot writes
// both copies.
constexpr uint16_t kBackspace = 8;
// Typing restarts the pending text once it holds this many units.
constexpr int32_t kTypedTextLimit = IO_KEYBOARD_STRING_MAX - 1;

// What the window input writes between two steps; mouse values are those of device 0.
struct SPendingInput {
  uint16_t lastChar;
  uint16_t text[IO_TEXT_UNITS];
  // Index of the terminating 0 in text, where the next typed unit goes.
  int32_t textLength;
  int32_t lastKey;
  // Goes back to 0 when this key comes up, while lastKey keeps its value.
  int32_t key;
  uint8_t keysHeld[IO_KEY_COUNT];
  // Latches of everything since the previous step: a key that went down (not by auto-repeat) and came up
  // again before the step has both set, so the step sees the tap although the key no longer reads held.
  uint8_t keysCameUp[IO_KEY_COUNT];
  uint8_t keysWentDown[IO_KEY_COUNT];
  int32_t mouseLastButton;
  int32_t mouseButton;
  uint8_t mouseHeld[IO_MOUSE_BUTTONS];
  uint8_t mouseCameUp[IO_MOUSE_BUTTONS];
  uint8_t mouseWentDown[IO_MOUSE_BUTTONS];
  uint8_t wheelUp;
  uint8_t wheelDown;
  int32_t mouseX, mouseY;
  // True until the first snapshot, which then takes over what setters left in the current copy.
  bool firstStep;
};

struct SInputCopies {
  // Resetting on construction gives the static object its key map before any event arrives.
  SInputCopies() { reset(this); }
  SInputState current;
  SPendingInput pending;
  // IO_GetString's answer: up to three bytes per unit and a terminator.
  char utf8[3076];
  static void reset(SInputCopies* s) {
    std::memset(&s->current, 0, sizeof s->current);
    std::memset(&s->pending, 0, sizeof s->pending);
    s->utf8[0] = '\0';
    s->pending.firstStep = true;
    // The map must start as identity: zeroed, it would turn each key into key 0.
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) s->current.keyMap[k] = k;
  }
};

SInputCopies gCopies;

SInputCopies& copies() { return gCopies; }
SInputState& cur() { return copies().current; }
SPendingInput& pend() { return copies().pending; }

// The cast turns a negative number into a huge one, so a single comparison covers both ends.
bool validKey(int32_t key) { return static_cast<uint32_t>(key) < static_cast<uint32_t>(IO_KEY_COUNT); }
bool validButton(int32_t button) { return button >= 1 && button <= IO_MOUSE_BUTTONS; }
bool validDevice(int32_t device) { return static_cast<uint32_t>(device) < static_cast<uint32_t>(IO_MOUSE_DEVICES); }
// Buttons count from 1 and each device has its own run of slots: button 2 of device 1 is slot
// IO_MOUSE_BUTTONS + 1. Device 0 comes first, so a copy of one device's length from the start of
// an array covers exactly device 0.
int32_t mouseSlot(int32_t button, int32_t device) { return device * IO_MOUSE_BUTTONS + button - 1; }

// Step 1 of the first snapshot: what a setter put into the current copy before the first step is kept.
void seedPendingFromCurrent() {
  SInputState& c = cur();
  SPendingInput& p = pend();
  p.lastChar = c.lastChar;
  std::memcpy(p.text, c.text, sizeof p.text);
  p.lastKey = c.lastKey;
  p.key = c.key;
  // This replaces the pending keys rather than merging them, so key events from before the first
  // step give way to the current copy.
  std::memcpy(p.keysHeld, c.keysHeld, sizeof p.keysHeld);
  std::memcpy(p.keysCameUp, c.keysReleased, sizeof p.keysCameUp);
  std::memcpy(p.keysWentDown, c.keysPressed, sizeof p.keysWentDown);
  p.mouseLastButton = c.mouseLastButton[0];
  p.mouseButton = c.mouseButton[0];
  // The pending size is that of one device, so only device 0's slots are taken.
  std::memcpy(p.mouseHeld, c.mouseHeld, sizeof p.mouseHeld);
  std::memcpy(p.mouseCameUp, c.mouseReleased, sizeof p.mouseCameUp);
  std::memcpy(p.mouseWentDown, c.mousePressed, sizeof p.mouseWentDown);
  p.wheelUp = c.wheelUp[0];
  p.wheelDown = c.wheelDown[0];
}

}  // namespace

// Gives the current copy itself. A change made through it to a field that the snapshot copies
// lasts only until the next snapshot.
SInputState& IO_InputState() { return cur(); }

void IO_ResetState() { SInputCopies::reset(&copies()); }

// The key is mapped before it is checked, since the map may hold a number outside the key range;
// such a key is ignored.
void IO_OnKeyDown(int32_t key, bool repeat) {
  key = IO_MapKey(key);
  if (!validKey(key)) return;
  SPendingInput& p = pend();
  p.lastKey = key;
  p.key = key;
  // After IO_ClearKey on a key that is still down, auto-repeat marks it held again but does not
  // make it a new press.
  if (!p.keysHeld[key] && !repeat) p.keysWentDown[key] = 1;
  p.keysHeld[key] = 1;
}

void IO_OnKeyUp(int32_t key) {
  key = IO_MapKey(key);
  if (!validKey(key)) return;
  SPendingInput& p = pend();
  // Only the newest key is cleared: press A, press B, release A, and the key is still B.
  if (p.key == key) p.key = 0;
  p.keysHeld[key] = 0;
  p.keysCameUp[key] = 1;
}

// Every character becomes the last one, including backspace and control characters that add
// nothing to the text.
void IO_OnChar(uint16_t character) {
  SPendingInput& p = pend();
  p.lastChar = character;
  // A full text restarts with its last unit, so a character typed then makes a text of two units
  // and leaves room for the terminator.
  if (p.textLength >= kTypedTextLimit) {
    uint16_t last = p.text[p.textLength - 1];
    std::memset(p.text, 0, sizeof p.text);
    p.text[0] = last;
    p.textLength = 1;
  }
  if (character == kBackspace) {
    // Backspace on an empty text leaves it empty.
    if (p.textLength > 0) --p.textLength;
    p.text[p.textLength] = 0;
    return;
  }
  if (character < 32) {
    p.text[p.textLength] = 0;
    return;
  }
  p.text[p.textLength++] = character;
  p.text[p.textLength] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t, int32_t) {
  if (!validButton(button)) return;
  SPendingInput& p = pend();
  p.mouseLastButton = button;
  p.mouseButton = button;
  if (!p.mouseHeld[button - 1]) p.mouseWentDown[button - 1] = 1;
  p.mouseHeld[button - 1] = 1;
}

void IO_OnMouseUp(int32_t button, int32_t, int32_t) {
  if (!validButton(button)) return;
  SPendingInput& p = pend();
  // Unlike keys, the release of any button sets this to 0, even while another button is held.
  p.mouseButton = 0;
  p.mouseHeld[button - 1] = 0;
  p.mouseCameUp[button - 1] = 1;
}

void IO_OnMouseMove(int32_t x, int32_t y) {
  pend().mouseX = x;
  pend().mouseY = y;
}

void IO_OnWheelUp(int32_t, int32_t, int32_t, bool* handled) {
  // A flag and not a count: several notches within one step show as one.
  pend().wheelUp = 1;
  if (handled) *handled = true;
}

void IO_OnWheelDown(int32_t, int32_t, int32_t, bool* handled) {
  pend().wheelDown = 1;
  if (handled) *handled = true;
}

// The held arrays stay, since they describe a state and not an event of the step.
void IO_ClearStepFlags() {
  SInputState& c = cur();
  std::memset(c.keysReleased, 0, sizeof c.keysReleased);
  std::memset(c.keysPressed, 0, sizeof c.keysPressed);
  std::memset(c.wheelUp, 0, sizeof c.wheelUp);
  std::memset(c.wheelDown, 0, sizeof c.wheelDown);
  std::memset(c.mousePressed, 0, sizeof c.mousePressed);
  std::memset(c.mouseReleased, 0, sizeof c.mouseReleased);
}

void IO_SnapshotWindowInput() {
  SInputState& c = cur();
  SPendingInput& p = pend();
  // Must come before the copies below, which would otherwise overwrite values set before the first
  // step with the zeros of the pending copy.
  if (p.firstStep) {
    seedPendingFromCurrent();
    p.firstStep = false;
  }
  IO_RefreshCursorOnScreen(&c.cursorX, &c.cursorY);
  c.lastChar = p.lastChar;
  std::memcpy(c.text, p.text, sizeof c.text);
  c.mouseX = c.deviceMouseX[0] = p.mouseX;
  c.mouseY = c.deviceMouseY[0] = p.mouseY;
  c.lastKey = p.lastKey;
  c.key = p.key;
  std::memcpy(c.keysHeld, p.keysHeld, sizeof c.keysHeld);
  // A key tapped between two steps arrives with held 0 but pressed and released both 1. Flags are
  // only raised here, never lowered.
  for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
    if (p.keysWentDown[k]) c.keysPressed[k] = 1;
    if (p.keysCameUp[k]) c.keysReleased[k] = 1;
  }
  c.mouseButton[0] = p.mouseButton;
  c.mouseLastButton[0] = p.mouseLastButton;
  // Covers device 0 only; the other devices' slots are not touched.
  std::memcpy(c.mouseHeld, p.mouseHeld, sizeof p.mouseHeld);
  c.wheelDown[0] = p.wheelDown;
  c.wheelUp[0] = p.wheelUp;
  for (int32_t b = 0; b < IO_MOUSE_BUTTONS; ++b) {
    if (p.mouseWentDown[b]) c.mousePressed[b] = 1;
    if (p.mouseCameUp[b]) c.mouseReleased[b] = 1;
  }
  // The latches are used up by this step. The held arrays stay, so a key kept down still reads
  // held in the next one.
  std::memset(p.keysWentDown, 0, sizeof p.keysWentDown);
  std::memset(p.keysCameUp, 0, sizeof p.keysCameUp);
  std::memset(p.mouseWentDown, 0, sizeof p.mouseWentDown);
  std::memset(p.mouseCameUp, 0, sizeof p.mouseCameUp);
  p.wheelUp = p.wheelDown = 0;
}

// Both copies are emptied, or the next snapshot would bring the old input back. Of the mouse, only
// device 0 is cleared, and its position is kept.
void IO_Clear() {
  SInputState& c = cur();
  SPendingInput& p = pend();
  std::memset(c.text, 0, sizeof c.text);
  std::memcpy(p.text, c.text, sizeof p.text);
  p.textLength = 0;
  IO_ClearKeyboard();
  c.mouseLastButton[0] = c.mouseButton[0] = 0;
  p.mouseLastButton = p.mouseButton = 0;
  c.wheelUp[0] = c.wheelDown[0] = 0;
  p.wheelUp = p.wheelDown = 0;
  std::memset(p.mouseHeld, 0, sizeof p.mouseHeld);
  std::memset(p.mouseWentDown, 0, sizeof p.mouseWentDown);
  std::memset(p.mouseCameUp, 0, sizeof p.mouseCameUp);
  for (int32_t b = 0; b < IO_MOUSE_BUTTONS; ++b) c.mouseHeld[b] = c.mousePressed[b] = c.mouseReleased[b] = 0;
}

uint16_t IO_GetLastChar() { return cur().lastChar; }

void IO_SetLastChar(uint16_t character) { cur().lastChar = pend().lastChar = character; }

// The answer lies in one shared buffer that the next call overwrites, so a caller that keeps it
// must copy it.
const char* IO_GetString() {
  SInputCopies& s = copies();
  char* out = s.utf8;
  for (int32_t i = 0; i < IO_TEXT_UNITS - 1 && s.current.text[i] != 0; ++i) UTF8_PutChar(&out, s.current.text[i]);
  *out = '\0';
  return s.utf8;
}

// Null gives an empty text, and a longer one is cut at IO_KEYBOARD_STRING_MAX units. Setting the
// pending text and its length too makes later typing continue after the new text.
void IO_SetString(const char* text) {
  SInputState& c = cur();
  SPendingInput& p = pend();
  int32_t n = 0;
  const char* cursor = text;
  while (cursor && *cursor && n < IO_KEYBOARD_STRING_MAX) c.text[n++] = UTF8_GetChar(&cursor);
  c.text[n] = 0;
  p.textLength = n;
  std::memcpy(p.text, c.text, sizeof p.text);
}

int32_t IO_GetLastKey() { return cur().lastKey; }
int32_t IO_GetKey() { return cur().key; }

void IO_SetLastKey(int32_t key) {
  cur().lastKey = pend().lastKey = key;
  // Only the pending key is cleared, so IO_GetKey keeps its answer for this step and gives 0 after
  // the next snapshot unless a key goes down first.
  pend().key = 0;
}

void IO_SetKey(int32_t key) {
  // Changes the current copy alone, so after the first step the value lasts until the next
  // snapshot.
  if (validKey(key)) cur().key = key;
}

// The range test comes first and keeps a bad key number from indexing the array; such a key reads
// as not down.
bool IO_KeyDown(int32_t key) { return validKey(key) && cur().keysHeld[key] != 0; }
bool IO_KeyPressed(int32_t key) { return validKey(key) && cur().keysPressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return validKey(key) && cur().keysReleased[key] != 0; }

void IO_ClearKey(int32_t key) {
  if (!validKey(key)) return;
  SInputState& c = cur();
  SPendingInput& p = pend();
  c.keysHeld[key] = c.keysPressed[key] = c.keysReleased[key] = 0;
  // Without this the next snapshot would copy the held state back and raise the flags again.
  p.keysHeld[key] = p.keysWentDown[key] = p.keysCameUp[key] = 0;
}

void IO_ClearKeyboard() {
  SInputState& c = cur();
  SPendingInput& p = pend();
  std::memset(c.keysHeld, 0, sizeof c.keysHeld);
  std::memset(c.keysPressed, 0, sizeof c.keysPressed);
  std::memset(c.keysReleased, 0, sizeof c.keysReleased);
  std::memset(p.keysHeld, 0, sizeof p.keysHeld);
  std::memset(p.keysWentDown, 0, sizeof p.keysWentDown);
  std::memset(p.keysCameUp, 0, sizeof p.keysCameUp);
  c.lastKey = c.key = p.lastKey = p.key = 0;
  c.lastChar = p.lastChar = 0;
}

int32_t IO_GetMouseLastButton(int32_t device) { return validDevice(device) ? cur().mouseLastButton[device] : 0; }
int32_t IO_GetMouseButton(int32_t device) { return validDevice(device) ? cur().mouseButton[device] : 0; }

void IO_SetMouseLastButton(int32_t button, int32_t device) {
  // Current copy only: the next snapshot replaces device 0's value, while those of other devices
  // stay.
  if (validButton(button) && validDevice(device)) cur().mouseLastButton[device] = button;
}

void IO_SetMouseButton(int32_t button, int32_t device) {
  if (validButton(button) && validDevice(device)) cur().mouseButton[device] = button;
}

bool IO_MouseDown(int32_t button, int32_t device) {
  // Both checks come before mouseSlot, whose result is in range only for a valid button and
  // device.
  return validButton(button) && validDevice(device) && cur().mouseHeld[mouseSlot(button, device)] != 0;
}
bool IO_MousePressed(int32_t button, int32_t device) {
  return validButton(button) && validDevice(device) && cur().mousePressed[mouseSlot(button, device)] != 0;
}
bool IO_MouseReleased(int32_t button, int32_t device) {
  return validButton(button) && validDevice(device) && cur().mouseReleased[mouseSlot(button, device)] != 0;
}
bool IO_MouseWheelUp(int32_t device) { return validDevice(device) && cur().wheelUp[device] != 0; }
bool IO_MouseWheelDown(int32_t device) { return validDevice(device) && cur().wheelDown[device] != 0; }

void IO_ClearMouseButton(int32_t button, int32_t device) {
  if (!validButton(button) || !validDevice(device)) return;
  SInputState& c = cur();
  int32_t slot = mouseSlot(button, device);
  c.mouseHeld[slot] = c.mousePressed[slot] = c.mouseReleased[slot] = 0;
  // Only device 0 has a pending state; for the others the current copy is all there is.
  if (device != 0) return;
  SPendingInput& p = pend();
  p.mouseHeld[button - 1] = p.mouseWentDown[button - 1] = p.mouseCameUp[button - 1] = 0;
}

int32_t IO_GetDeviceMouseX(int32_t device) { return validDevice(device) ? cur().deviceMouseX[device] : 0; }
int32_t IO_GetDeviceMouseY(int32_t device) { return validDevice(device) ? cur().deviceMouseY[device] : 0; }

// Numbers outside the key range pass through unchanged. The map is applied as events arrive, so
// the held and pressed arrays are indexed by mapped keys.
int32_t IO_MapKey(int32_t key) { return validKey(key) ? cur().keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t newKey) {
  // The new key is not checked here. One outside the key range switches the key off, because the
  // event functions drop it.
  if (validKey(key)) cur().keyMap[key] = newKey;
}

void IO_ResetKeyMap() {
  for (int32_t k = 0; k < IO_KEY_COUNT; ++k) cur().keyMap[k] = k;
}

// Reads what the window has delivered since the last snapshot, ahead of what IO_GetLastKey shows.
int32_t IO_PendingLastKey() { return pend().lastKey; }
int32_t IO_PendingMouseLastButton() { return pend().mouseLastButton; }

void IO_ResetMouseLastButton() { cur().mouseLastButton[0] = pend().mouseLastButton = 0; }

namespace {

// Button -1 asks whether any of buttons 1 to 3 passes the test and 0 whether none does; higher
// buttons do not count for either. With only button 2 held, -1 gives true and 0 gives false.
bool checkButton(int32_t button, int32_t device, bool (*test)(int32_t, int32_t)) {
  if (button == -1 || button == 0) {
    bool any = test(1, device) || test(2, device) || test(3, device);
    return button == -1 ? any : !any;
  }
  return test(button, device);
}

}  // namespace

bool IO_CheckMouseButton(int32_t button, int32_t device) { return checkButton(button, device, IO_MouseDown); }
bool IO_CheckMouseButtonPressed(int32_t button, int32_t device) {
  return checkButton(button, device, IO_MousePressed);
}
bool IO_CheckMouseButtonReleased(int32_t button, int32_t device) {
  return checkButton(button, device, IO_MouseReleased);
}

bool IO_PendingKeyDown(int32_t key) {
  // The latch is included so that a key tapped and let go before the step still counts as down.
  // The snapshot clears it, and from then on only a key really held does.
  return validKey(key) && (pend().keysHeld[key] != 0 || pend().keysWentDown[key] != 0);
}

bool IO_PendingMouseDown(int32_t button) {
  // Works as IO_PendingKeyDown does, for device 0, with buttons counted from 1.
  return validButton(button) && (pend().mouseHeld[button - 1] != 0 || pend().mouseWentDown[button - 1] != 0);
}

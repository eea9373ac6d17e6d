// The keyboard, mouse, joystick and file-dialog built-ins. They read the current input state, so a script sees
// during a whole step what the step's input update gathered; keyboard_check_direct reads what the window
// reported since. Keys "pressed" by a script go into this program's own input, never to the system.
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Interaction_Input.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_State.h"
#include "engine/core/Files/FileAccess.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Pad/Pad.h"
#include "Host/Window/Keyboard.h"
#include "engine/core/Base/CoreHooks.h"

namespace {

constexpr int32_t kNumLock = 0x90;
// The file-name buffers of the dialogs hold 260 units with the terminator.
constexpr size_t kDefaultNameBytes = 259;

// The string chosen also keeps the path alive for callers: pickFile returns a pointer into it,
// which stays valid until the next successful pick replaces the text.
struct SInteractionInput {
  bool doubleClick = true;  // device_mouse_dbclick_enable; nothing on this platform reads it
  std::string chosen;       // the last dialog's chosen path
};

SInteractionInput gInput;

// A missing argument reads as 0, so the built-ins below can ask for any position without checking
// argc first.
double argReal(int32_t argc, const SValue* args, int32_t i) { return i < argc ? Value_RealOrZero(&args[i]) : 0.0; }
int32_t argRounded(int32_t argc, const SValue* args, int32_t i) { return Convert_RoundToInt32(argReal(argc, args, i)); }
void setFlag(SValue& result, bool on) { Value_SetReal(&result, on ? 1.0 : 0.0); }
// Joystick 2 for the number 2, else joystick 1.
int32_t joystickOf(int32_t number) { return number == 2 ? 2 : 1; }

bool anyKey(const uint8_t* flags) {
  for (int32_t k = 0; k < IO_KEY_COUNT; ++k)
    if (flags[k]) return true;
  return false;
}

// The vk_nokey / vk_anykey / key rule on one of the current copy's key arrays.
bool keyRule(int32_t key, const uint8_t* flags) {
  // Codes 0 and 1 are answered from the whole array and never from their own slots. A code that is
  // negative or not below IO_KEY_COUNT gives false instead of reading outside the array.
  if (key == 0) return !anyKey(flags);
  if (key == 1) return anyKey(flags);
  return key >= 2 && key < IO_KEY_COUNT && flags[key] != 0;
}

// The run is over when the window closed or a quit was asked for; without a display no message can come.
bool waitingIsOver() { return Runner_Settings().runFlag == 0 || Dialogs_IsHeadless(); }

bool joystickCaps(int32_t number, JoystickCaps* caps) {
  // When Pad_Init fails the caps are never filled in, so callers start with a zeroed structure and
  // use it only after a true answer.
  return Pad_Init() && Pad_JoystickCaps(joystickOf(number), caps);
}

bool joystickRead(int32_t number, JoystickReading* reading) {
  return Pad_Init() && Pad_JoystickRead(joystickOf(number), reading);
}

// The dialog's filter pairs from "description|pattern|description|pattern".
std::vector<std::pair<std::string, std::string>> filterPairs(const char* filter) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = filter ? filter : ""; *c; ++c) {
    if (*c == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *c;
    }
  }
  // The last piece has no bar after it and is added here. "a|" therefore gives the pair "a" with
  // an empty pattern, while an empty filter gives no pairs at all.
  if (!part.empty() || !parts.empty()) parts.push_back(part);
  std::vector<std::pair<std::string, std::string>> pairs;
  // A description left without a pattern is dropped: "Text|*.txt|All" gives only the pair "Text"
  // and "*.txt".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

// The save dialog's default extension: the text after the first '.' that follows the first '|', up to the
// end of that pattern.
std::string defaultExtension(const char* filter) {
  std::string f = filter ? filter : "";
  size_t bar = f.find('|');
  if (bar == std::string::npos) return "";
  size_t dot = f.find('.', bar + 1);
  if (dot == std::string::npos) return "";
  // A ';' ends the extension as well as a '|'. In "Text|*.txt;*.log" the bar is at 4, the dot at 6
  // and the ';' at 10, so three characters from position 7 are taken: "txt".
  size_t end = f.find_first_of("|;", dot + 1);
  return f.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

const char* pickFile(bool save, const char* filter, const char* defaultName, const char* folder, const char* title) {
  std::string name = defaultName ? std::string(defaultName).substr(0, kDefaultNameBytes) : std::string();
  std::string picked;
  // A dialog that yields no file returns null here, before gInput.chosen is touched, so the path
  // from an earlier pick survives.
  if (!Dialogs_PickFile(save, filterPairs(filter), folder, name.c_str(), title, &picked)) return nullptr;
  std::string ext = save ? defaultExtension(filter) : std::string();
  size_t slash = picked.rfind('/');
  // Only the last part of the path is searched for a dot, so a folder such as "my.dir" does not
  // stop the extension from being added.
  std::string last = picked.substr(slash == std::string::npos ? 0 : slash + 1);
  // A pattern of "*.*" yields the extension "*", which is refused as a wildcard. With "*.txt", a
  // picked "/a/save" becomes "/a/save.txt", and "/a/save.dat" stays as it is.
  if (!ext.empty() && ext.find_first_of("*?") == std::string::npos && last.find('.') == std::string::npos)
    picked += "." + ext;
  gInput.chosen = picked;
  return gInput.chosen.c_str();
}

// get_open_filename and its kin: strings only, else an empty string without a dialog; then the input clears.
void fileDialog(SValue& result, int32_t argc, const SValue* args, int32_t need, bool save) {
  // Zeroed so that the two-argument forms pass a null folder and title. The array has four places,
  // so need must not be more than 4.
  const char* texts[4] = {};
  bool ok = argc == need;
  for (int32_t i = 0; ok && i < need; ++i) {
    texts[i] = Value_TextOrNull(&args[i]);
    ok = texts[i] != nullptr;
  }
  const char* chosen = nullptr;
  if (ok) {
    chosen = save ? Interaction_GetSaveFilename(texts[0], texts[1], texts[2], texts[3])
                  : Interaction_GetOpenFilename(texts[0], texts[1], texts[2], texts[3]);
  }
  // The path is put on the write list for saving and on the read list for opening. This happens
  // after the extension was added, so the listed path is exactly the one the script receives.
  if (chosen) {
    if (save) LoadSave_AddWriteWhiteList(chosen);
    else LoadSave_AddReadWhiteList(chosen);
  }
  Value_SetString(&result, chosen ? chosen : "");
  // Runs on every path, even when wrong arguments kept the dialog from opening.
  IO_Clear();
}

BUILTIN(F_KeyboardCheck) { setFlag(result, F_KeyboardCheck_Direct(argRounded(argc, args, 0))); }
BUILTIN(F_KeyboardCheckPressed) {
  setFlag(result, keyRule(argRounded(argc, args, 0), IO_InputState().keysPressed));
}
BUILTIN(F_KeyboardCheckReleased) {
  setFlag(result, keyRule(argRounded(argc, args, 0), IO_InputState().keysReleased));
}

// What the window reported last, between steps too: codes 1, 2 and 4 are the left, right and middle buttons.
BUILTIN(F_KeyboardCheckDirect) {
  // The codes 0 and 1 do not mean "no key" and "any key" here. Note also that the middle button is
  // code 4 to the script but button 3 to the input module.
  int32_t key = argRounded(argc, args, 0);
  bool down = key == 1 ? IO_PendingMouseDown(1) : key == 2 ? IO_PendingMouseDown(2)
            : key == 4 ? IO_PendingMouseDown(3) : IO_PendingKeyDown(key);
  setFlag(result, down);
}

BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(argRounded(argc, args, 0), argRounded(argc, args, 1)); }
BUILTIN(F_KeyboardGetMap) { Value_SetReal(&result, IO_MapKey(argRounded(argc, args, 0))); }
BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }

BUILTIN(F_KeyboardClear) {
  // Messages are processed first so that a key event still waiting is taken in before the clear
  // and does not show up after it.
  ProcessMessages();
  IO_ClearKey(argRounded(argc, args, 0));
}

BUILTIN(F_KeyboardGetNumlock) { setFlag(result, Keyboard_NumLockOn()); }

BUILTIN(F_KeyboardSetNumlock) {
  bool wanted = argReal(argc, args, 0) >= 0.5;
  // Nothing happens when the lock already has the wanted state, so no key event is produced
  // either.
  if (wanted == Keyboard_NumLockOn()) return;
  Keyboard_SetNumLock(wanted);
  // A press and a release of the Num Lock key are fed into the input, so a script sees the change
  // as if the key had been struck.
  IO_OnKeyDown(kNumLock, false);
  IO_OnKeyUp(kNumLock);
}

BUILTIN(F_KeyboardKeyPress) { IO_OnKeyDown(argRounded(argc, args, 0), false); }
BUILTIN(F_KeyboardKeyRelease) { IO_OnKeyUp(argRounded(argc, args, 0)); }

BUILTIN(F_KeyboardWait) {
  // Forgets the last key, so only one that arrives during this call ends the wait.
  IO_SetLastKey(0);
  for (;;) {
    ProcessMessages();
    // The pending value is read because the step's own copy is not refreshed inside this loop. The
    // second test ends the wait when no key can come any more, which would otherwise hang the run.
    if (IO_PendingLastKey() != 0 || waitingIsOver()) return;
    // The pause keeps the loop from using a whole processor core while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputWaitSleepMs));
  }
}

BUILTIN(F_MouseCheckButton) { setFlag(result, IO_CheckMouseButton(argRounded(argc, args, 0), 0)); }
BUILTIN(F_MouseCheckButtonPressed) {
  setFlag(result, IO_CheckMouseButtonPressed(argRounded(argc, args, 0), 0));
}
BUILTIN(F_MouseCheckButtonReleased) {
  setFlag(result, IO_CheckMouseButtonReleased(argRounded(argc, args, 0), 0));
}

BUILTIN(F_MouseClear) {
  ProcessMessages();
  double button = argReal(argc, args, 0);
  // Truncation makes every value from -1 down to, but not including, -2 mean all buttons, so -1.5
  // clears them all. Other values are rounded to a single button; buttons count from 1.
  if (std::trunc(button) == -1.0) {
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; ++b) IO_ClearMouseButton(b, 0);
  } else {
    IO_ClearMouseButton(Convert_RoundToInt32(button), 0);
  }
}

BUILTIN(F_MouseWheelUp) { setFlag(result, IO_MouseWheelUp(0)); }
BUILTIN(F_MouseWheelDown) { setFlag(result, IO_MouseWheelDown(0)); }

BUILTIN(F_MouseWait) {
  // Works as keyboard_wait does: the last button is forgotten first, so only a new press ends the
  // wait, and the closing of the run ends it too.
  IO_ResetMouseLastButton();
  for (;;) {
    ProcessMessages();
    if (IO_PendingMouseLastButton() != 0 || waitingIsOver()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputWaitSleepMs));
  }
}

BUILTIN(F_IoClear) {
  ProcessMessages();
  IO_Clear();
}

BUILTIN(F_IoHandle) { ProcessMessages(); }

BUILTIN(F_DeviceMouseDbclickEnable) {
  // Only a single real argument changes the setting, and it must be above 0.5 to turn it on;
  // exactly 0.5 turns it off.
  if (argc == 1 && Value_Kind(&args[0]) == KIND_REAL) gInput.doubleClick = args[0].value.real > 0.5;
}

BUILTIN(F_JoystickExists) {
  // The reading itself is thrown away: a joystick counts as present when it can be read.
  JoystickReading reading{};
  setFlag(result, joystickRead(argRounded(argc, args, 0), &reading));
}

BUILTIN(F_JoystickDirection) {
  Value_SetReal(&result, IO_JoystickDirection(Convert_RealToInt32(argReal(argc, args, 0))));
}

BUILTIN(F_JoystickName) {
  JoystickCaps caps{};
  Value_SetString(&result, joystickCaps(argRounded(argc, args, 0), &caps) ? caps.name : "");
}

BUILTIN(F_JoystickAxes) {
  JoystickCaps caps{};
  // Without a joystick result is left as it was; nothing is stored in its place.
  if (joystickCaps(argRounded(argc, args, 0), &caps)) Value_SetReal(&result, caps.axes);
}

BUILTIN(F_JoystickButtons) {
  JoystickCaps caps{};
  if (joystickCaps(argRounded(argc, args, 0), &caps)) Value_SetReal(&result, caps.buttons);
}

// The capability flags are those of a z, r, u or v axis and of a point of view.
BUILTIN(F_JoystickHasPov) {
  JoystickCaps caps{};
  setFlag(result, joystickCaps(argRounded(argc, args, 0), &caps) && (caps.axes > 2 || caps.hats > 0));
}

BUILTIN(F_JoystickCheckButton) {
  JoystickReading reading{};
  int32_t button = argRounded(argc, args, 1);
  // The button is checked before the device is read. Button 1 is bit 0 and button 32 is bit 31, so
  // the range keeps the shift below within 32 bits. A refused button or a failed read leaves
  // result untouched.
  if (button < 1 || button > 32 || !joystickRead(argRounded(argc, args, 0), &reading)) return;
  setFlag(result, (reading.buttons >> (button - 1)) & 1u);
}

template <int Axis>
BUILTIN(F_JoystickPos) {
  JoystickReading reading{};
  // Maps the raw reading to the range around zero: 0 gives -1, 32767 gives 0 and 65534 gives 1.
  if (joystickRead(argRounded(argc, args, 0), &reading)) Value_SetReal(&result, reading.axes[Axis] / 32767.0 - 1.0);
}

BUILTIN(F_JoystickPov) {
  JoystickReading reading{};
  // The reading is in hundredths of a degree, so 9000 gives 90. A failed read gives -1, and so
  // does a value past 360 degrees: 65535 would be 655.35 and is turned into -1 below.
  double degrees = joystickRead(argRounded(argc, args, 0), &reading) ? reading.pov / 100.0 : -1.0;
  Value_SetReal(&result, degrees > 360.0 ? -1.0 : degrees);
}

BUILTIN(F_GetOpenFilename) { fileDialog(result, argc, args, 2, false); }
BUILTIN(F_GetSaveFilename) { fileDialog(result, argc, args, 2, true); }
BUILTIN(F_GetOpenFilenameExt) { fileDialog(result, argc, args, 4, false); }
BUILTIN(F_GetSaveFilenameExt) { fileDialog(result, argc, args, 4, true); }

}  // namespace

// The held-key test for callers outside this file; keyboard_check goes through it too, so both
// follow the same rule.
bool F_KeyboardCheck_Direct(int32_t key) { return keyRule(key, IO_InputState().keysHeld); }

int32_t IO_JoystickDirection(int32_t joystick) {
  SJoystickPosition p{};
  // A joystick that cannot be read gives 101, the same answer as a centred stick.
  if (!Joystick_Read(joystickOf(joystick), &p)) return 101;
  // Each axis falls into three bands: below 20000, 20000 to 44000 inclusive, and above. With x at
  // 50000 and y at 10000 the column is 2 and the row 0, which gives 105.
  int32_t column = p.x < 20000 ? 0 : p.x <= 44000 ? 1 : 2;
  int32_t row = p.y < 20000 ? 0 : p.y <= 44000 ? 1 : 2;
  // The values are the key codes of the numeric keypad laid out as on the keyboard, with 7, 8 and
  // 9 in the top row, so a low y means up.
  static constexpr int32_t kKeypad[3][3] = {{103, 104, 105}, {100, 101, 102}, {97, 98, 99}};
  return kKeypad[row][column];
}

// Gives null when no file was picked. The pointer refers to shared storage that the next
// successful open or save dialog overwrites, so a caller who needs the path longer must copy it.
const char* Interaction_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                                        const char* title) {
  return pickFile(false, filter, defaultName, folder, title);
}

// The same lifetime holds as for the open form, and the path may have gained the filter's
// extension.
const char* Interaction_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                                        const char* title) {
  return pickFile(true, filter, defaultName, folder, title);
}

// Function_Interaction.cpp registers these rows after its own table. The joystick position names
// share one template, whose number is the index into the reading's axes.
const SBuiltInEntry kInteractionInputRows[] = {
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"mouse_wait", F_MouseWait, 0},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickPos<0>, 1},
    {"joystick_ypos", F_JoystickPos<1>, 1},
    {"joystick_zpos", F_JoystickPos<2>, 1},
    {"joystick_rpos", F_JoystickPos<3>, 1},
    {"joystick_upos", F_JoystickPos<4>, 1},
    {"joystick_vpos", F_JoystickPos<5>, 1},
    {"joystick_pov", F_JoystickPov, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
};
// Computed from the array itself, so adding or removing a row needs no second change.
const size_t kInteractionInputRowCount = sizeof kInteractionInputRows / sizeof kInteractionInputRows[0];

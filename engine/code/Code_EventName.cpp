/*
 * Turns an event's type and number into English text. The long and short titles switch on the type
 * and take their variable part from the key, mouse, other and async names or from the object name
 * hook. Fixed names are string literals, while composed ones are written into static buffers, so a
 * caller that keeps a text past the next call has to copy it.
 */
#include "engine/code/Code_EventName.h"

#include <cstdio>
#include <string>

#include "engine/code/Code_Hooks.h"

namespace {

// Apart from gEventName, so that asking for a key name leaves the last event title intact.
char gKeyName[64];
// The long and the short title share this buffer: a composed short title replaces an earlier
// composed long one, so the two pointers can't be used side by side.
char gEventName[512];
// The long title is built from a key, mouse or other name, which the short name may need at the same time.
char gPartName[64];

// Returns the buffer so that callers can format and return in one expression. Text that doesn't
// fit is cut to size - 1 characters; format must take exactly one int.
const char* formatInto(char* buffer, size_t size, const char* format, int32_t value) {
  std::snprintf(buffer, size, format, value);
  return buffer;
}

}  // namespace

const char* EventName_Key(int32_t key) {
  switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  // The code is the character itself, so 65 gives "A-key". Lower-case letter codes don't count as
  // letters here: 97 gives "Keypad-1" below.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return formatInto(gKeyName, sizeof gKeyName, "%c-key", key);
  // 99 - 96 = 3 gives "Keypad-3".
  if (key >= 96 && key <= 105) return formatInto(gKeyName, sizeof gKeyName, "Keypad-%d", key - 96);
  // 112 gives "F1" and 123 gives "F12".
  if (key >= 112 && key <= 123) return formatInto(gKeyName, sizeof gKeyName, "F%d", key - 111);
  return "<unknown>";
}

namespace {

// Turns a null name into "", because the titles build a std::string from the result, which must
// not be null.
const char* objectName(int32_t index) {
  const char* name = Code_Hooks().objectName(index);
  return name ? name : "";
}

}  // namespace

const char* EventName_Mouse(int32_t number) {
  static const char* const kNames[] = {
      "Left Button",  "Right Button",  "Middle Button",  "No Button",      "Left Pressed",    "Right Pressed",
      "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter",     "Mouse Leave"};
  // Entry i belongs to number 50 + i, so 53 is "Glob Left Pressed"; the range test below has to
  // match the table's length.
  static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
  static const char* const kDirections[] = {"Left", "Right", "Up", "Down"};
  if (number >= 0 && number <= 11) return kNames[number];
  if (number >= 50 && number <= 58) return kGlobal[number - 50];
  if (number == 60) return "Mouse Wheel Up";
  if (number == 61) return "Mouse Wheel Down";
  for (int32_t stick = 1; stick <= 2; ++stick) {
    // Each joystick owns a run of numbers from its base: four directions at base to base + 3,
    // eight buttons at base + 5 to base + 12. Nothing is named at base + 4, so 20 and 35 end as
    // "<unknown>".
    int32_t base = stick == 1 ? 16 : 31;
    if (number >= base && number < base + 4) {
      std::snprintf(gPartName, sizeof gPartName, "Joystick %d %s", stick, kDirections[number - base]);
      return gPartName;
    }
    if (number >= base + 5 && number <= base + 12) {
      // Buttons count from 1: number 21 gives 21 - 16 - 4 = 1 for joystick 1, and 43 gives 43 - 31
      // - 4 = 8 for joystick 2.
      std::snprintf(gPartName, sizeof gPartName, "Joystick %d Button %d", stick, number - base - 4);
      return gPartName;
    }
  }
  return "<unknown>";
}

const char* EventName_Other(int32_t number) {
  static const char* const kNames[] = {"Outside Room",  "Intersect Boundary", "Game Start",    "Game End",
                                       "Room Start",    "Room End",           "No More Lives", "Animation End",
                                       "End Of Path",   "No More Health"};
  if (number >= 0 && number <= 9) return kNames[number];
  // User events count from 0: 10 gives "User Defined 0" and 25 gives "User Defined 15".
  if (number >= 10 && number <= 25) return formatInto(gPartName, sizeof gPartName, "User Defined %d", number - 10);
  if (number == 30) return "Close Button";
  // Views count from 0 too: 47 gives "Outside View 7".
  if (number >= 40 && number <= 47) return formatInto(gPartName, sizeof gPartName, "Outside View %d", number - 40);
  if (number >= 50 && number <= 57) return formatInto(gPartName, sizeof gPartName, "Boundary View %d", number - 50);
  if (number == 58) return "Animation Update";
  return "<unknown>";
}

// The numbers have gaps: 64 and 65 lie inside the range but have no name.
const char* EventName_Async(int32_t number) {
  switch (number) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 66: return "IAP";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    default: return "<unknown>";
  }
}

// The empty text for other numbers lets the short title join it straight to "Step": 1 gives
// "BeginStep", 0 gives plain "Step".
const char* EventName_StepKind(int32_t number) { return number == 1 ? "Begin" : number == 2 ? "End" : ""; }

const char* EventName_Long(int32_t type, int32_t number) {
  std::string text;
  switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: return formatInto(gEventName, sizeof gEventName, "Alarm Event for alarm %d", number);
    case 3: return formatInto(gEventName, sizeof gEventName, " Step Event%d", number);
    case 4: text = std::string(" Step Event") + objectName(number); break;
    case 5: text = std::string("Keyboard Event for ") + EventName_Key(number) + " Key"; break;
    case 6: text = std::string("Mouse Event for ") + EventName_Mouse(number); break;
    case 7:
      // Type 7 holds two families split at 60: 58 gives "Other Event: Animation Update", 62 gives
      // "Async Event: HTTP".
      text = number >= 60 ? std::string("Async Event: ") + EventName_Async(number)
                          : std::string("Other Event: ") + EventName_Other(number);
      break;
    case 8: return "Draw Event";
    case 9: text = std::string("Key Press Event for ") + EventName_Key(number) + " Key"; break;
    case 10: text = std::string("Key Release Event for ") + EventName_Key(number) + " Key"; break;
    default: return "<Unknown Event>";
  }
  // The local string ends with this call, so its text is copied to the static buffer, cut to 511
  // characters. It goes through "%s" because an object name may hold a percent sign.
  std::snprintf(gEventName, sizeof gEventName, "%s", text.c_str());
  return gEventName;
}

const char* EventName_Short(int32_t type, int32_t number) {
  std::string text;
  switch (type) {
    case 0: return "Create";
    case 1: return "Destroy";
    case 2: return formatInto(gEventName, sizeof gEventName, "Alarm %d", number);
    case 3: text = std::string(EventName_StepKind(number)) + "Step"; break;
    case 4: text = objectName(number); break;
    case 5: text = EventName_Key(number); break;
    case 6: text = EventName_Mouse(number); break;
    // Same split at 60 as in the long title.
    case 7: text = number >= 60 ? EventName_Async(number) : EventName_Other(number); break;
    case 8: return "Draw";
    case 9: text = std::string("press ") + EventName_Key(number); break;
    case 10: text = std::string("release ") + EventName_Key(number); break;
    default: return "<Unknown Event>";
  }
  // Copied out for the same reasons as in the long title.
  std::snprintf(gEventName, sizeof gEventName, "%s", text.c_str());
  return gEventName;
}

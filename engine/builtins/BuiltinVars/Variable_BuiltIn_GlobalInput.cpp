// The built-in variables of input, the score display, the clock, the running event and the last error.
#include <ctime>

#include "engine/core/Base/Timing.h"
#include "engine/core/Base/UTF8.h"
#include "engine/code/Code_Error.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_State.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn_Internal.h"

namespace {

// Supplies the getters and setters of these variables and lists them by name in one table, which
// BuiltIn_InputRows hands to the registration in Variable_BuiltIn_InitGlobal. A read puts a real
// or a string in out, mostly from state held elsewhere such as the input state, the run globals,
// the event context or the clock. An assignment first checks the value as a number or as text and
// returns false, storing nothing, when it does not fit. Templates take the accessor function or
// the field as a parameter, so one body can serve several variables.
bool getMouseX(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, GR_View_DeviceMouseX(0)); }
bool getMouseY(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, GR_View_DeviceMouseY(0)); }

// A read of device 0's input state, and its write with the value rounded.
template <int32_t (*Read)(int32_t)>
bool getDevice(CInstance*, int32_t, SValue* out) {
  return BuiltIn_Real(out, Read(0));
}

template <void (*Write)(int32_t, int32_t)>
bool setDevice(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  // The value comes first and the device second; both are int32_t, so the compiler would not
  // notice a swap.
  Write(BuiltIn_Rounded(x), 0);
  return true;
}

template <int32_t (*Read)()>
bool getKey(CInstance*, int32_t, SValue* out) {
  return BuiltIn_Real(out, Read());
}

template <void (*Write)(int32_t)>
bool setKey(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Write(BuiltIn_Rounded(x));
  return true;
}

// The last character as one UTF-8 character; the character 0 gives the empty text.
bool getLastChar(CInstance*, int32_t, SValue* out) {
  // A 16-bit character takes at most 3 bytes in UTF-8, and the fourth is for the terminator:
  // 0x20AC becomes E2 82 AC and leaves cursor at text + 3.
  char text[4] = {};
  char* cursor = text;
  uint16_t c = IO_GetLastChar();
  if (c != 0) UTF8_PutChar(&cursor, c);
  *cursor = '\0';
  return BuiltIn_String(out, text);
}

// The first character of the value's text (a lead byte alone would stand for no character); a value
// without text changes nothing.
bool setLastChar(CInstance*, int32_t, const SValue* value) {
  CBuiltInText text(value);
  if (!text.valid) return false;
  const char* cursor = text.text;
  // A string value can be valid and still have a null text; the last character then stays as it is
  // and the assignment counts as done.
  if (cursor) IO_SetLastChar(UTF8_GetChar(&cursor));
  return true;
}

bool getKeyboardString(CInstance*, int32_t, SValue* out) { return BuiltIn_String(out, IO_GetString()); }

bool setKeyboardString(CInstance*, int32_t, const SValue* value) {
  CBuiltInText text(value);
  if (!text.valid) return false;
  IO_SetString(text.text);
  return true;
}

bool getCursorSprite(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().cursorSprite); }

bool setCursorSprite(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Globals_Run().cursorSprite = BuiltIn_Rounded(x);
  return true;
}

// The field is a pointer to member, so show_score, show_lives and show_health share this code.
template <bool SRunGlobals::*Field>
bool getShow(CInstance*, int32_t, SValue* out) {
  return BuiltIn_Real(out, Globals_Run().*Field ? 1.0 : 0.0);
}

template <bool SRunGlobals::*Field>
bool setShow(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Globals_Run().*Field = BuiltIn_Flag(x);
  return true;
}

// show_score also marks the caption display as set by the game.
bool setShowScore(CInstance* self, int32_t arrayIndex, const SValue* value) {
  // The flag is stored first: a refused value leaves captionSetByGame alone, while an accepted one
  // sets it, even when show_score is turned off.
  if (!setShow<&SRunGlobals::showScore>(self, arrayIndex, value)) return false;
  Globals_Run().captionSetByGame = true;
  return true;
}

template <char* SRunGlobals::*Field>
bool getCaption(CInstance*, int32_t, SValue* out) {
  return BuiltIn_String(out, Globals_Run().*Field);
}

// Goes through a writer function rather than storing the pointer in the field, because text made
// from a number is freed when this returns.
template <void (*Write)(const char*)>
bool setCaption(CInstance*, int32_t, const SValue* value) {
  CBuiltInText text(value);
  if (!text.valid) return false;
  Write(text.text);
  return true;
}

bool getFps(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Run_FramesPerSecond()); }
bool getFpsReal(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, DebugOverlay_GetFPSReal()); }
bool getCurrentTime(CInstance*, int32_t, SValue* out) {
  // Microseconds to milliseconds: 5000000 reads as 5000.
  return BuiltIn_Real(out, static_cast<double>(Timing_Microseconds() / 1000));
}

// A part of the local date and time now.
template <int (*Part)(const std::tm&)>
bool getDatePart(CInstance*, int32_t, SValue* out) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct instead of the shared one that localtime uses, and
  // returns null when the time cannot be converted; the part then reads as 0.
  if (!localtime_r(&now, &local)) return BuiltIn_Real(out, 0.0);
  return BuiltIn_Real(out, Part(local));
}

// tm_year counts from 1900, so 124 gives 2024.
int yearOf(const std::tm& t) { return t.tm_year + 1900; }
// tm_mon runs from 0 to 11, so January reads as 1.
int monthOf(const std::tm& t) { return t.tm_mon + 1; }
int dayOf(const std::tm& t) { return t.tm_mday; }
// Needs no shift: 0 is Sunday and 6 is Saturday.
int weekdayOf(const std::tm& t) { return t.tm_wday; }
int hourOf(const std::tm& t) { return t.tm_hour; }
int minuteOf(const std::tm& t) { return t.tm_min; }
// A leap second (60) reads as 59, within 0..59.
int secondOf(const std::tm& t) { return t.tm_sec > 59 ? 59 : t.tm_sec; }

template <int32_t SEventContext::*Field>
bool getEvent(CInstance*, int32_t, SValue* out) {
  return BuiltIn_Real(out, Event_Context().*Field);
}

bool getSecureMode(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, 0.0); }

bool setErrorOccurred(CInstance* self, int32_t arrayIndex, const SValue* value) {
  double x;
  // x is not used further; the check only keeps a value that is no number from reaching
  // Error_SetOccurredVariable, which gets the original value.
  return BuiltIn_Number(value, &x) && Error_SetOccurredVariable(self, arrayIndex, value);
}

bool setErrorLast(CInstance* self, int32_t arrayIndex, const SValue* value) {
  // The temporary only tests that the value is a string or a number; the original value is what is
  // passed on.
  return CBuiltInText(value).valid && Error_SetLastVariable(self, arrayIndex, value);
}

bool getApplicationSurface(CInstance*, int32_t, SValue* out) {
  int32_t id = GR_Surface_GetApplicationSurface();
  // Id 0 counts as a surface; every negative id is folded into the one constant.
  return BuiltIn_Real(out, id >= 0 ? id : APPLICATION_SURFACE_NONE);
}

// A null setter stands for a variable that has no assignment function here, and the rows are
// registered in this order. The two error getters already have the needed signature, so they stand
// here without a wrapper.
constexpr SBuiltInRow kInputRows[] = {
    {"mouse_x", getMouseX, nullptr},
    {"mouse_y", getMouseY, nullptr},
    {"mouse_button", getDevice<IO_GetMouseButton>, setDevice<IO_SetMouseButton>},
    {"mouse_lastbutton", getDevice<IO_GetMouseLastButton>, setDevice<IO_SetMouseLastButton>},
    {"keyboard_key", getKey<IO_GetKey>, setKey<IO_SetKey>},
    {"keyboard_lastkey", getKey<IO_GetLastKey>, setKey<IO_SetLastKey>},
    {"keyboard_lastchar", getLastChar, setLastChar},
    {"keyboard_string", getKeyboardString, setKeyboardString},
    {"cursor_sprite", getCursorSprite, setCursorSprite},
    {"show_score", getShow<&SRunGlobals::showScore>, setShowScore},
    {"show_lives", getShow<&SRunGlobals::showLives>, setShow<&SRunGlobals::showLives>},
    {"show_health", getShow<&SRunGlobals::showHealth>, setShow<&SRunGlobals::showHealth>},
    {"caption_score", getCaption<&SRunGlobals::captionScore>, setCaption<Globals_SetCaptionScore>},
    {"caption_lives", getCaption<&SRunGlobals::captionLives>, setCaption<Globals_SetCaptionLives>},
    {"caption_health", getCaption<&SRunGlobals::captionHealth>, setCaption<Globals_SetCaptionHealth>},
    {"fps", getFps, nullptr},
    {"fps_real", getFpsReal, nullptr},
    {"current_time", getCurrentTime, nullptr},
    {"current_year", getDatePart<yearOf>, nullptr},
    {"current_month", getDatePart<monthOf>, nullptr},
    {"current_day", getDatePart<dayOf>, nullptr},
    {"current_weekday", getDatePart<weekdayOf>, nullptr},
    {"current_hour", getDatePart<hourOf>, nullptr},
    {"current_minute", getDatePart<minuteOf>, nullptr},
    {"current_second", getDatePart<secondOf>, nullptr},
    {"event_type", getEvent<&SEventContext::type>, nullptr},
    {"event_number", getEvent<&SEventContext::number>, nullptr},
    {"event_object", getEvent<&SEventContext::objectIndex>, nullptr},
    {"event_action", getEvent<&SEventContext::actionNumber>, nullptr},
    {"secure_mode", getSecureMode, nullptr},
    {"error_occurred", Error_GetOccurredVariable, setErrorOccurred},
    {"error_last", Error_GetLastVariable, setErrorLast},
    {"application_surface", getApplicationSurface, nullptr},
};

}  // namespace

// The span refers to the static array and copies nothing, so it stays valid for the whole run.
std::span<const SBuiltInRow> BuiltIn_InputRows() { return kInputRows; }

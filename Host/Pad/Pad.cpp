/*
 * Keeps up to four SDL game controllers in numbered slots and answers reads of their buttons,
 * triggers and sticks, and opens plain joysticks by number on demand. All functions share one
 * state object, and until Pad_Init has succeeded they report nothing attached. Pad_Refresh is the
 * step that fills and empties slots, so a newly plugged pad stays invisible until it runs;
 * Pad_Poll only updates values. The slot reads then convert SDL's values to the header's ranges.
 * Joystick reads do not depend on the slots: they update SDL and open the handle themselves.
 */
#include "Host/Pad/Pad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace {

struct PadSlots {
  int started = -1;  // -1 not tried, 0 unavailable, 1 running
  SDL_GameController* pads[PAD_SLOTS] = {};
  // Instance ids parallel to pads, -1 for an empty slot. The initialisers are written out for four
  // slots; further ones would start at 0, which is a valid SDL id.
  SDL_JoystickID padIds[PAD_SLOTS] = {-1, -1, -1, -1};
  SDL_Joystick* sticks[16] = {};  // joysticks opened for reading
};

PadSlots& state() {
  static PadSlots s;
  return s;
}

bool running() { return state().started == 1; }

// A pad pulled out since the last Pad_Refresh still sits in its slot, so attachment is checked on
// each lookup as well.
SDL_GameController* padIn(int32_t slot) {
  if (!running() || slot < 0 || slot >= PAD_SLOTS) return nullptr;
  SDL_GameController* pad = state().pads[slot];
  return pad && SDL_GameControllerGetAttached(pad) ? pad : nullptr;
}

// Compares instance ids rather than device indexes, because indexes shift when devices come and
// go.
bool slotHolds(SDL_JoystickID id) {
  for (SDL_JoystickID held : state().padIds)
    if (held == id) return true;
  return false;
}

// SDL's vertical axes grow downwards, so they are negated. -32768 has no positive counterpart in
// 16 bits and becomes 32767.
int16_t flipped(Sint16 v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); }

// Negative values count as released. 32767 gives 255 and 16384 gives 127, since the division
// rounds down.
uint8_t triggerByte(Sint16 v) { return static_cast<uint8_t>(std::clamp<int>(v, 0, 32767) * 255 / 32767); }

// Shifts the signed range to start at zero: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
uint32_t axisPosition(Sint16 v) { return static_cast<uint32_t>(static_cast<int32_t>(v) + 32768); }

uint32_t hatHundredths(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 65535;
  }
}

int32_t kindOf(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_WHEEL: return PAD_KIND_WHEEL;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return PAD_KIND_ARCADE_STICK;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return PAD_KIND_FLIGHT_STICK;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return PAD_KIND_DANCE_PAD;
    case SDL_JOYSTICK_TYPE_GUITAR: return PAD_KIND_GUITAR;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return PAD_KIND_DRUM_KIT;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return PAD_KIND_ARCADE_PAD;
    default: return PAD_KIND_GAMEPAD;
  }
}

// The joystick with a number from 1, kept open once read (values of a closed joystick are not tracked);
// handles of detached joysticks are closed. Null when there is no such joystick.
SDL_Joystick* heldJoystick(int32_t joystick) {
  if (!running()) return nullptr;
  SDL_Joystick* (&held)[16] = state().sticks;
  // SDL notices a detached device during an update, so this comes before the attachment checks.
  SDL_JoystickUpdate();
  for (SDL_Joystick*& h : held) {
    if (h && !SDL_JoystickGetAttached(h)) {
      SDL_JoystickClose(h);
      h = nullptr;
    }
  }
  if (joystick < 1 || joystick > SDL_NumJoysticks()) return nullptr;
  // This lookup also finds a joystick that is open only through a pad slot. Such a handle is not
  // in the table, so it is opened again below; SDL2 then returns the same handle with one more
  // reference, and emptying the pad slot does not close it for joystick reads.
  if (SDL_Joystick* open = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(joystick - 1))) {
    for (SDL_Joystick* h : held)
      if (h == open) return open;
  }
  for (SDL_Joystick*& h : held) {
    // A failed open stores null, so the entry stays free. With all sixteen entries held by
    // attached joysticks, a further one reads as absent.
    if (!h) return h = SDL_JoystickOpen(joystick - 1);
  }
  return nullptr;
}

}  // namespace

bool Pad_Init() {
  PadSlots& s = state();
  // A failure is remembered too: the start is tried once only.
  if (s.started >= 0) return s.started == 1;
  // Lets SDL deliver input while the program has no focused window; the hint is set before the
  // subsystem starts so that it applies from the beginning.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  s.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 ? 1 : 0;
  return s.started == 1;
}

// Closes the handles but leaves started at 1, so a later Pad_Refresh can fill the slots again.
void Pad_Shutdown() {
  PadSlots& s = state();
  if (!running()) return;
  for (int32_t i = 0; i < PAD_SLOTS; ++i) {
    if (s.pads[i]) SDL_GameControllerClose(s.pads[i]);
    s.pads[i] = nullptr;
    s.padIds[i] = -1;
  }
  for (SDL_Joystick*& h : s.sticks) {
    if (h) SDL_JoystickClose(h);
    h = nullptr;
  }
}

void Pad_Refresh() {
  if (!running()) return;
  PadSlots& s = state();
  SDL_JoystickUpdate();
  for (int32_t i = 0; i < PAD_SLOTS; ++i) {
    // Detached pads go first, so their slots are free for the devices found below.
    if (s.pads[i] && !SDL_GameControllerGetAttached(s.pads[i])) {
      SDL_GameControllerClose(s.pads[i]);
      s.pads[i] = nullptr;
      s.padIds[i] = -1;
    }
  }
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (!SDL_IsGameController(device) || slotHolds(SDL_JoystickGetDeviceInstanceID(device))) continue;
    int32_t free = 0;
    while (free < PAD_SLOTS && s.pads[free]) ++free;
    if (free == PAD_SLOTS) return;
    // A failed open leaves the slot free for the next device, and this one is tried again at the
    // next refresh.
    if (SDL_GameController* pad = SDL_GameControllerOpen(device)) {
      s.pads[free] = pad;
      s.padIds[free] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    }
  }
}

void Pad_Poll() {
  if (running()) SDL_GameControllerUpdate();
}

bool Pad_GetState(int32_t slot, PadState* out) {
  SDL_GameController* pad = padIn(slot);
  if (!pad || !out) return false;
  static constexpr struct {
    SDL_GameControllerButton button;
    uint16_t bit;
  } kButtons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, PAD_START},             {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, PAD_A},                     {SDL_CONTROLLER_BUTTON_B, PAD_B},
      {SDL_CONTROLLER_BUTTON_X, PAD_X},                     {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
  };
  // Built in a local and copied at the end, so a false return leaves the caller's state untouched.
  PadState st{};
  for (const auto& b : kButtons)
    if (SDL_GameControllerGetButton(pad, b.button)) st.buttons |= b.bit;
  st.leftTrigger = triggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  st.rightTrigger = triggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  st.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  st.thumbLY = flipped(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  st.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
  st.thumbRY = flipped(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  *out = st;
  return true;
}

bool Pad_GetSubtype(int32_t slot, int32_t* subtype) {
  SDL_GameController* pad = padIn(slot);
  if (!pad || !subtype) return false;
  *subtype = kindOf(SDL_JoystickGetType(SDL_GameControllerGetJoystick(pad)));
  return true;
}

void Pad_SetVibration(int32_t slot, uint16_t left, uint16_t right) {
  // SDL2 sets no expiry for a duration of 0, so the motors keep these speeds until the next call.
  if (SDL_GameController* pad = padIn(slot)) SDL_GameControllerRumble(pad, left, right, 0);
}

int32_t Pad_JoystickCount() {
  if (!running()) return 0;
  SDL_JoystickUpdate();
  return SDL_NumJoysticks();
}

bool Pad_JoystickCaps(int32_t joystick, JoystickCaps* out) {
  SDL_Joystick* stick = heldJoystick(joystick);
  if (!stick || !out) return false;
  std::memset(out, 0, sizeof *out);
  const char* name = SDL_JoystickName(stick);
  // Copies at most 259 characters into the zeroed field, so a longer name is cut but still
  // terminated.
  std::strncpy(out->name, name ? name : "", sizeof out->name - 1);
  out->axes = SDL_JoystickNumAxes(stick);
  out->buttons = SDL_JoystickNumButtons(stick);
  out->hats = SDL_JoystickNumHats(stick);
  return true;
}

bool Pad_JoystickRead(int32_t joystick, JoystickReading* out) {
  SDL_Joystick* stick = heldJoystick(joystick);
  if (!stick || !out) return false;
  std::memset(out, 0, sizeof *out);
  int axes = std::min(SDL_JoystickNumAxes(stick), 6);
  for (int a = 0; a < axes; ++a) out->axes[a] = axisPosition(SDL_JoystickGetAxis(stick, a));
  int buttons = std::min(SDL_JoystickNumButtons(stick), 32);
  // The count is capped at 32, so the shift stays within the unsigned mask.
  for (int b = 0; b < buttons; ++b)
    if (SDL_JoystickGetButton(stick, b)) out->buttons |= 1u << b;
  out->pov = SDL_JoystickNumHats(stick) > 0 ? hatHundredths(SDL_JoystickGetHat(stick, 0)) : 65535;
  return true;
}

// Joysticks and game controllers that exist only in this process (SDL's virtual joysticks), for tests that
// drive joystick and pad input through Host/Pad. A device is attached by the constructor, detached by the
// destructor; values set on it are seen at the next poll.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

#include "Host/Pad/Pad.h"

class VirtualPad {
 public:
  // A game controller: buttons in SDL's controller order, axes left x, left y, right x, right y, left
  // trigger, right
  // trigger (a trigger's whole travel is -32768 to 32767; it starts released).
  static VirtualPad Controller() {
    VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                   "Virtual Pad");
    if (pad.ok()) {
      pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
      pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    return pad;
  }
  // A plain joystick.
  static VirtualPad Joystick(int axes, int buttons, int hats, const char* name = "Virtual Stick") {
    return VirtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats, name);
  }

  VirtualPad(SDL_JoystickType type, int axes, int buttons, int hats, const char* name) {
    Pad_Init();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device >= 0) m_stick = SDL_JoystickOpen(device);
    if (m_stick) m_id = SDL_JoystickInstanceID(m_stick);
  }
  ~VirtualPad() {
    if (!m_stick) return;
    SDL_JoystickClose(m_stick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == m_id) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
    SDL_JoystickUpdate();
  }
  VirtualPad(VirtualPad&& other) noexcept : m_stick(other.m_stick), m_id(other.m_id) { other.m_stick = nullptr; }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  VirtualPad& operator=(VirtualPad&&) = delete;

  bool ok() const { return m_stick != nullptr; }
  void axis(int index, int16_t value) { SDL_JoystickSetVirtualAxis(m_stick, index, value); }
  void button(int index, bool down) { SDL_JoystickSetVirtualButton(m_stick, index, down ? 1 : 0); }
  void hat(int index, uint8_t value) { SDL_JoystickSetVirtualHat(m_stick, index, value); }

 private:
  SDL_Joystick* m_stick = nullptr;
  SDL_JoystickID m_id = -1;
};

#include "engine/input/IO_WindowInput.h"

#include <cstdint>

#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_State.h"

namespace {

// Characters past the 16-bit range go to the input module as a UTF-16 surrogate pair.
void ioCharacter(uint32_t c) {
  if (c < 0x10000) {
    IO_OnChar(static_cast<uint16_t>(c));
    return;
  }
  c -= 0x10000;
  IO_OnChar(static_cast<uint16_t>(0xD800 + (c >> 10)));
  IO_OnChar(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
}

void ioWheelUp(uint32_t modifiers, int32_t x, int32_t y) {
  bool handled = false;
  IO_OnWheelUp(static_cast<int32_t>(modifiers), x, y, &handled);
}

void ioWheelDown(uint32_t modifiers, int32_t x, int32_t y) {
  bool handled = false;
  IO_OnWheelDown(static_cast<int32_t>(modifiers), x, y, &handled);
}

// A device change: which joysticks answer, then which pad slots are filled.
void ioDeviceChange() {
  bool present1 = false, present2 = false;
  Joystick_Detect(&present1, &present2);
  Gamepad_ScanConnections();
}

const SWindowInput kInputModule = {IO_OnKeyDown, IO_OnKeyUp,  ioCharacter,    IO_OnMouseDown, IO_OnMouseUp,
                                   ioWheelUp,    ioWheelDown, IO_OnMouseMove, ioDeviceChange};

}  // namespace

const SWindowInput* IO_WindowInput() { return &kInputModule; }

/*
 * Turns one window event into calls on the input module, chosen by the event's kind. A key event
 * first becomes one or two virtual key codes, a character one or two UTF-16 units, and a wheel
 * turn an up or down call by its sign. The only state kept here is the scan code of the last right
 * Shift press, so key events must come in order for its release to be recognised.
 */
#include "engine/input/IO_WindowInput.h"

#include <cstdint>

#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_State.h"
#include "Host/Window/Window.h"

namespace {

constexpr int32_t kVkShift = 16, kVkControl = 17, kVkMenu = 18;
constexpr int32_t kVkLShift = 160, kVkRShift = 161, kVkLControl = 162, kVkRControl = 163, kVkLMenu = 164,
                  kVkRMenu = 165;
constexpr int32_t kRightShiftScan = 0x36;

// The scan code right Shift went down with; -1 until it first does.
int32_t& rightShiftScan() {
  static int32_t scan = -1;
  return scan;
}

void onKey(const HostEvent& e, bool down) {
  int32_t codes[2];
  int32_t n = IO_WindowKeyCodes(e, down, codes);
  for (int32_t i = 0; i < n; ++i) down ? IO_OnKeyDown(codes[i], e.repeat) : IO_OnKeyUp(codes[i]);
}

// Characters past the 16-bit range go to the input state as a UTF-16 surrogate pair.
void onCharacter(uint32_t c) {
  if (c < 0x10000) {
    IO_OnChar(static_cast<uint16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
  // give 0xDE00.
  c -= 0x10000;
  IO_OnChar(static_cast<uint16_t>(0xD800 + (c >> 10)));
  IO_OnChar(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
}

void onWheel(const HostEvent& e) {
  bool handled = false;
  if (e.wheel > 0) IO_OnWheelUp(static_cast<int32_t>(e.modifiers), e.x, e.y, &handled);
  if (e.wheel < 0) IO_OnWheelDown(static_cast<int32_t>(e.modifiers), e.x, e.y, &handled);
}

// A device change: which joysticks answer, then which pad slots are filled.
void onDeviceChange() {
  bool present1 = false, present2 = false;
  Joystick_Detect(&present1, &present2);
  Gamepad_ScanConnections();
}

}  // namespace

int32_t IO_WindowKeyCodes(const HostEvent& e, bool down, int32_t codes[2]) {
  codes[0] = e.key;
  int32_t side = 0;
  switch (e.key) {
    case kVkMenu: side = e.extended ? kVkRMenu : kVkLMenu; break;
    case kVkControl: side = e.extended ? kVkRControl : kVkLControl; break;
    case kVkShift:
      if (down) {
        // Shift is told by scan code alone; the extended flag that separates the two Alt and
        // Control keys is not consulted.
        bool right = e.scanCode == kRightShiftScan;
        if (right) rightShiftScan() = e.scanCode;
        side = right ? kVkRShift : kVkLShift;
      } else {
        side = e.scanCode == rightShiftScan() ? kVkRShift : kVkLShift;
      }
      break;
    default: break;
  }
  // With one code, codes[1] stays unwritten, so callers must read no further than the returned
  // count. An extended Control gives 17, then 163.
  if (!side) return 1;
  codes[1] = side;
  return 2;
}

bool IO_OnWindowEvent(const HostEvent& e) {
  switch (e.kind) {
    case HostEventKind::KeyDown: onKey(e, true); return true;
    case HostEventKind::KeyUp: onKey(e, false); return true;
    case HostEventKind::Char: onCharacter(e.character); return true;
    case HostEventKind::MouseMove: IO_OnMouseMove(e.x, e.y); return true;
    case HostEventKind::MouseDown: IO_OnMouseDown(e.button, e.x, e.y); return true;
    case HostEventKind::MouseUp: IO_OnMouseUp(e.button, e.x, e.y); return true;
    case HostEventKind::Wheel: onWheel(e); return true;
    case HostEventKind::DeviceAdded:
    case HostEventKind::DeviceRemoved: onDeviceChange(); return true;
    default: return false;
  }
}

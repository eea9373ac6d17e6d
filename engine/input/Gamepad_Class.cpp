// The gamepads: one CGamepad per device number 0..3, filled each step from the platform's pads.
#include "engine/input/Gamepad_Class.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/Base/Console.h"
#include "engine/code/Code_Error.h"
#include "engine/core/DataView/DataView_Game.h"
#include "Host/Pad/Pad.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Keeps a list of pads, each with the button and axis values of this step and the step before, so
// that a press or release is a threshold crossing between the two. Gamepad_Init makes the pads,
// and the first query or scan starts the platform side through startPads. From then on
// Gamepad_ScanConnections decides which pads count as connected, and Gamepad_Update shifts and
// refills the values of those and sends out their vibration. Both do nothing unless polling()
// holds. The Gamepad_Map functions turn script constants into the slot and axis numbers the
// queries take.
constexpr int32_t kPadCount = 4;
// The header's gamepad option bit that lets pads be polled.
constexpr uint64_t kGamepadsAllowed = 4;

struct SGamepadList {
  int32_t count = 0;
  CGamepad** pads = nullptr;
  bool started = false;  // the platform's pads were asked for (they start on first need, not at start-up)
  bool supported = false;
  // Gamepad_Shutdown leaves this set, so a restart of the pads does not repeat the message.
  bool missingReported = false;
};

SGamepadList gList;

// Asks for at least one element, so a count of 0 or less never requests an empty or negative
// block.
float* newValues(int32_t n) { return static_cast<float*>(MEM_ALLOC(sizeof(float) * static_cast<size_t>(n > 0 ? n : 1))); }

// Resizes only the array of pointers. Shrinking does not destroy the pads that drop out, so
// Gamepad_Shutdown destroys them before it sets the count to 0. Entries gained by growing are
// unset until Gamepad_Init fills them.
void Gamepad_SetCount(int32_t n) {
  if (n <= 0) {
    MEM_FREE(gList.pads);
    gList.pads = nullptr;
    gList.count = 0;
    return;
  }
  auto** pads = static_cast<CGamepad**>(MEM_ALLOC(sizeof(CGamepad*) * static_cast<size_t>(n)));
  for (int32_t i = 0; i < n && i < gList.count; ++i) pads[i] = gList.pads[i];
  MEM_FREE(gList.pads);
  gList.pads = pads;
  gList.count = n;
}

bool allowed() { return (Loader_GamepadOptions() & kGamepadsAllowed) != 0; }
bool polling() { return gList.started && gList.supported && allowed(); }

// A failed query or an unlisted subtype leaves the pad's present description as it is.
void Gamepad_SetDescription(int32_t device) {
  int32_t subtype = 0;
  if (!Pad_GetSubtype(device, &subtype)) return;
  const char* text = nullptr;
  switch (subtype) {
    case PAD_KIND_GAMEPAD: text = "Xbox 360 Controller (XInput STANDARD GAMEPAD)"; break;
    case PAD_KIND_WHEEL: text = "Xbox 360 Controller (XInput WHEEL)"; break;
    case PAD_KIND_ARCADE_STICK: text = "Xbox 360 Controller (XInput ARCADE STICK)"; break;
    case PAD_KIND_FLIGHT_STICK: text = "Xbox 360 Controller (XInput FLIGHT STICK)"; break;
    case PAD_KIND_DANCE_PAD: text = "Xbox 360 Controller (XInput DANCE PAD)"; break;
    case PAD_KIND_GUITAR: text = "Xbox 360 Controller (XInput GUITAR)"; break;
    case PAD_KIND_DRUM_KIT: text = "Xbox 360 Controller (XInput DRUM KIT)"; break;
    default: return;
  }
  gList.pads[device]->SetDescription(text);
}

void Gamepad_ReadState(CGamepad* pad, const PadState& state) {
  float buttons[GAMEPAD_BUTTONS];
  // Bit n of the button mask becomes slot n: a mask of 0x1000 sets slot 12 to 1.0 and the others
  // to 0.
  for (int32_t slot = 0; slot < GAMEPAD_BUTTONS; ++slot) buttons[slot] = (state.buttons >> slot) & 1 ? 1.0f : 0.0f;
  // The triggers take slots 10 and 11, replacing whatever bits 10 and 11 of the mask gave. A
  // reading of 128 becomes 0.5, which just reaches the default threshold.
  buttons[10] = state.leftTrigger / 256.0f;
  buttons[11] = state.rightTrigger / 256.0f;
  // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
  float axes[GAMEPAD_AXES] = {state.thumbLX / 32768.0f, state.thumbLY / 32768.0f, state.thumbRX / 32768.0f,
                              state.thumbRY / 32768.0f};
  pad->SetValues(buttons, axes);
}

void disconnect(CGamepad* pad) {
  if (pad->IsConnected()) pad->ClearDescription();
  pad->SetConnected(false);
}

// Needs a value in 0..1, which SetVibration ensures, because a larger one would not fit 16 bits.
// The fraction is cut off: 0.5 gives 32767.
uint16_t motorSpeed(float value) { return static_cast<uint16_t>(value * 65535.0f); }

// Starts the platform's pads the first time the game needs them (a gamepad built-in, or a scan on a
// device change): a game that never looks at a pad never pays for the controller subsystem. The start
// scans as a start-up scan would, and a pad it connects reads its current state at once, with no change
// since a previous step (so a button already held does not read as just pressed).
void startPads() {
  if (gList.started) return;
  // Set before the result is known, so a failed start is not tried again until Gamepad_Shutdown
  // clears it.
  gList.started = true;
  gList.supported = Pad_Init();
  if (!polling()) return;
  Pad_Refresh();
  Pad_Poll();
  for (int32_t i = 0; i < gList.count; ++i) {
    CGamepad* pad = gList.pads[i];
    PadState state{};
    if (!Pad_GetState(i, &state)) continue;
    pad->SetConnected(true);
    Gamepad_SetDescription(i);
    Gamepad_ReadState(pad, state);
    // The second call moves the first reading into the previous values. With one call the previous
    // values would differ from a held button's 1.0 and it would read as pressed.
    Gamepad_ReadState(pad, state);
  }
}

}  // namespace

// The four arrays belong to the pad until its destructor frees them, which is why copying is
// deleted.
CGamepad::CGamepad(int32_t buttons, int32_t axes)
    : m_buttonCount(buttons),
      m_axisCount(axes),
      m_previousButtons(newValues(buttons)),
      m_buttons(newValues(buttons)),
      m_axes(newValues(axes)),
      m_previousAxes(newValues(axes)) {
  LogConsole->Output("GAMEPAD: %d axis values (last) at 0x%x\n", m_axisCount,
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_previousAxes)));
}

CGamepad::~CGamepad() {
  MEM_FREE(m_previousButtons);
  MEM_FREE(m_buttons);
  MEM_FREE(m_axes);
  MEM_FREE(m_previousAxes);
}

// Current and previous values go to zero together, so with a threshold above 0 a pad unplugged
// with a button held reports no release.
void CGamepad::ClearValues() {
  std::memset(m_previousButtons, 0, sizeof(float) * static_cast<size_t>(m_buttonCount));
  std::memset(m_buttons, 0, sizeof(float) * static_cast<size_t>(m_buttonCount));
  std::memset(m_axes, 0, sizeof(float) * static_cast<size_t>(m_axisCount));
  std::memset(m_previousAxes, 0, sizeof(float) * static_cast<size_t>(m_axisCount));
}

void CGamepad::SetConnected(bool connected) {
  m_connected = connected;
  if (!connected) ClearValues();
}

void CGamepad::SetDescription(const char* text) {
  if (!text || std::strncmp(text, m_description, GAMEPAD_DESCRIPTION_SIZE) == 0) return;
  std::strncpy(m_description, text, GAMEPAD_DESCRIPTION_SIZE);
  // strncpy writes no terminator when the text has 512 characters or more; the array has one extra
  // byte for it.
  m_description[GAMEPAD_DESCRIPTION_SIZE] = '\0';
}

void CGamepad::ClearDescription() { m_description[0] = '\0'; }

int32_t CGamepad::GetButtonCount() const { return m_connected ? m_buttonCount : 0; }
int32_t CGamepad::GetAxisCount() const { return m_connected ? m_axisCount : 0; }

// The shift must come before the new values are copied in. Each call counts as one step, so a
// second call within a step would hide a press from ButtonPressed.
void CGamepad::SetValues(const float* buttons, const float* axes) {
  std::memcpy(m_previousButtons, m_buttons, sizeof(float) * static_cast<size_t>(m_buttonCount));
  std::memcpy(m_previousAxes, m_axes, sizeof(float) * static_cast<size_t>(m_axisCount));
  std::memcpy(m_buttons, buttons, sizeof(float) * static_cast<size_t>(m_buttonCount));
  std::memcpy(m_axes, axes, sizeof(float) * static_cast<size_t>(m_axisCount));
}

// Only stores the strengths; Gamepad_Update passes them to the motors while the pad is connected.
void CGamepad::SetVibration(float left, float right) {
  // Clamped to 0..1; a NaN (which no comparison admits) is 0, so that the motors' speeds are whole numbers.
  m_vibrationLeft = !(left > 0.0f) ? 0.0f : left > 1.0f ? 1.0f : left;
  m_vibrationRight = !(right > 0.0f) ? 0.0f : right > 1.0f ? 1.0f : right;
}

float CGamepad::valueAt(int32_t index, bool previous) const {
  // Negative numbers go first because they have high bits set: -1 would otherwise pass the flag
  // test below.
  if (index < 0) return 0.0f;
  if (index & GAMEPAD_AXIS_AS_BUTTON) return AxisAsButton(index, previous ? m_previousAxes : m_axes);
  if (index >= m_buttonCount) return 0.0f;
  return previous ? m_previousButtons[index] : m_buttons[index];
}

float CGamepad::ButtonValue(int32_t index) const { return valueAt(index, false); }

bool CGamepad::ButtonCheck(int32_t index) const {
  // valueAt gives 0 for a bad index, which would count as held with a threshold of 0 or less, so
  // the range is tested here. ButtonPressed and ButtonReleased need no such test: 0 in both steps
  // is never a crossing.
  if (index < 0 || (!(index & GAMEPAD_AXIS_AS_BUTTON) && index >= m_buttonCount)) return false;
  return valueAt(index, false) >= m_threshold;
}

bool CGamepad::ButtonPressed(int32_t index) const {
  return valueAt(index, false) >= m_threshold && valueAt(index, true) < m_threshold;
}

bool CGamepad::ButtonReleased(int32_t index) const {
  return valueAt(index, false) < m_threshold && valueAt(index, true) >= m_threshold;
}

float CGamepad::AxisValue(int32_t index) const {
  if (index < 0) return 0.0f;
  if (index & GAMEPAD_BUTTON_AS_AXIS) {
    int32_t slot = index & ~GAMEPAD_BUTTON_AS_AXIS;
    // A button read as an axis skips the dead zone. Any other flag left in the index puts the slot
    // out of range and gives 0.
    return slot >= 0 && slot < m_buttonCount ? m_buttons[slot] : 0.0f;
  }
  float sign = 1.0f;
  if (index & GAMEPAD_NEGATE) {
    sign = -1.0f;
    index &= ~GAMEPAD_NEGATE;
  }
  if (index >= m_axisCount) return 0.0f;
  float v = m_axes[index];
  float d = m_deadZone;
  if (d > 0.0f) {
    // A dead zone of exactly 1 would divide by zero below, so it silences the axis.
    if (std::fabs(v) < d || d == 1.0f) {
      v = 0.0f;
    } else {
      // Stretches what lies beyond the dead zone back over 0..1, so the value rises from 0 at its
      // edge. With a zone of 0.2, 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, and -0.6 becomes -0.5.
      double stretched = (std::fabs(static_cast<double>(v)) - d) / (1.0 - d);
      v = static_cast<float>(v >= 0.0f ? stretched : -stretched);
    }
  }
  return v * sign;
}

float CGamepad::AxisAsButton(int32_t index, const float* axes) const {
  // Index 0x3001 loses 0x1000 here and 0x2000 below, leaving axis 1 in its negative direction:
  // -0.6 then reads as 0.6, and 0.6 as 0.
  index &= ~(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_IGNORED_FLAG);
  bool negative = (index & GAMEPAD_NEGATIVE_AXIS) != 0;
  index &= ~GAMEPAD_NEGATIVE_AXIS;
  if (index < 0 || index >= GAMEPAD_AXES || index >= m_axisCount) return 0.0f;
  float v = axes[index];
  if (negative) return v < -m_deadZone ? std::fabs(v) : 0.0f;
  return v > m_deadZone ? v : 0.0f;
}

void Gamepad_Init() {
  // Frees the pads of an earlier call and lets the platform side start afresh.
  Gamepad_Shutdown();
  Gamepad_SetCount(kPadCount);
  for (int32_t i = 0; i < kPadCount; ++i) {
    void* memory = MEM_ALLOC(sizeof(CGamepad));
    gList.pads[i] = new (memory) CGamepad(GAMEPAD_BUTTONS, GAMEPAD_AXES);
  }
}

void Gamepad_Shutdown() {
  for (int32_t i = 0; i < gList.count; ++i) {
    if (!gList.pads[i]) continue;
    // The pads were built in place in MEM_ALLOC memory, so the destructor is called by hand before
    // the block is freed.
    gList.pads[i]->~CGamepad();
    MEM_FREE(gList.pads[i]);
  }
  Gamepad_SetCount(0);
  Pad_Shutdown();
  gList.started = false;
  gList.supported = false;
}

void Gamepad_ScanConnections() {
  if (!gList.started) {
    // The start makes its own scan, so there is nothing left to do in this call.
    startPads();
    return;
  }
  if (!polling()) return;
  Pad_Refresh();
  for (int32_t i = 0; i < gList.count; ++i) {
    CGamepad* pad = gList.pads[i];
    PadState state{};
    if (!Pad_GetState(i, &state)) {
      disconnect(pad);
    } else if (!pad->IsConnected()) {
      // No values are read here; the next Gamepad_Update fills them.
      pad->SetConnected(true);
      Gamepad_SetDescription(i);
    }
  }
}

void Gamepad_Update() {
  if (!polling()) return;
  Pad_Poll();
  for (int32_t i = 0; i < gList.count; ++i) {
    CGamepad* pad = gList.pads[i];
    if (!pad->IsConnected()) continue;
    PadState state{};
    if (!Pad_GetState(i, &state)) {
      // A pad lost here is skipped in later steps until a scan finds it again.
      disconnect(pad);
      continue;
    }
    Gamepad_ReadState(pad, state);
    Pad_SetVibration(i, motorSpeed(pad->GetVibrationLeft()), motorSpeed(pad->GetVibrationRight()));
  }
}

bool Gamepad_IsSupported() {
  startPads();
  return gList.supported;
}

void Gamepad_ReportMissing() {
  startPads();
  if (gList.supported || gList.missingReported) return;
  gList.missingReported = true;
  Error_Show("xinput1_3.dll not found. Gamepad support disabled", false);
}

// Mask 0x1000 gives 12. A result of 0 means either bit 0 or an empty mask.
int32_t Gamepad_BitIndex(uint32_t mask) {
  mask &= 0xFFFF;
  for (int32_t bit = 0; bit < 16; ++bit)
    if (mask & (1u << bit)) return bit;
  return 0;
}

int32_t Gamepad_MapButton(int32_t button) {
  // The pad's button bit of each constant from 0x8001 (face 1) to 0x8010 (d-pad right).
  static constexpr uint16_t kBits[16] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0400, 0x0800,
                                         0x0020, 0x0010, 0x0040, 0x0080, 0x0001, 0x0002, 0x0004, 0x0008};
  if (button < 0x8000) return button;
  // 0x8001 picks 0x1000 and so slot 12; 0x8007 picks 0x0400 and so slot 10, one of the two trigger
  // slots.
  if (button >= 0x8001 && button <= 0x8010) return Gamepad_BitIndex(kBits[button - 0x8001]);
  return 0;
}

// Apply this once only: 0x8012 gives 0x8001, axis 1 negated, and mapping that again would give 0.
int32_t Gamepad_MapAxis(int32_t axis) {
  if (axis < 0x8000) return axis;
  switch (axis) {
    case 0x8011: return 0;
    case 0x8012: return GAMEPAD_NEGATE | 1;
    case 0x8013: return 2;
    case 0x8014: return GAMEPAD_NEGATE | 3;
    default: return 0;
  }
}

int32_t Gamepad_GetCount() { return gList.count; }

// The pad is returned whether or not it is connected. The pointer holds until Gamepad_Shutdown or
// the next Gamepad_Init.
CGamepad* Gamepad_Get(int32_t device) {
  startPads();
  return device >= 0 && device < gList.count ? gList.pads[device] : nullptr;
}

// Up to four gamepads, read once per step: 16 button values 0..1 and 4 axis values -1..1 per pad, for this
// step and the one before, so that presses and releases show by comparing the two against the pad's
// threshold. Pads are polled only when the game data allows it (bit 2 of the header's gamepad option word).
#pragma once
#include <cstdint>

inline constexpr int32_t GAMEPAD_BUTTONS = 16;
inline constexpr int32_t GAMEPAD_AXES = 4;
inline constexpr int32_t GAMEPAD_DESCRIPTION_SIZE = 512;

// Index flags of the pad's queries. In a button index: GAMEPAD_AXIS_AS_BUTTON reads the axis named by the rest
// as a one-directional button, GAMEPAD_NEGATIVE_AXIS (with it) its negative direction, GAMEPAD_IGNORED_FLAG
// nothing. In an axis index: GAMEPAD_BUTTON_AS_AXIS returns a button slot's value, GAMEPAD_NEGATE negates.
inline constexpr int32_t GAMEPAD_AXIS_AS_BUTTON = 0x1000;
inline constexpr int32_t GAMEPAD_BUTTON_AS_AXIS = 0x1000;
inline constexpr int32_t GAMEPAD_NEGATIVE_AXIS = 0x2000;
inline constexpr int32_t GAMEPAD_IGNORED_FLAG = 0x4000;
inline constexpr int32_t GAMEPAD_NEGATE = 0x8000;

class CGamepad {
 public:
  CGamepad(int32_t buttons, int32_t axes);
  ~CGamepad();
  CGamepad(const CGamepad&) = delete;
  CGamepad& operator=(const CGamepad&) = delete;

  void ClearValues();
  // Disconnecting zeroes the values; threshold, dead zone and vibration stay.
  void SetConnected(bool connected);
  bool IsConnected() const { return m_connected; }
  // Copies at most 512 characters when the text is present and differs; null changes nothing.
  void SetDescription(const char* text);
  // Empties the description.
  void ClearDescription();
  const char* GetDescription() const { return m_description; }
  // The counts, or 0 while not connected.
  int32_t GetButtonCount() const;
  int32_t GetAxisCount() const;
  // The current values become the previous ones and the given ones current.
  void SetValues(const float* buttons, const float* axes);
  // Each clamped to 0..1.
  void SetVibration(float left, float right);
  float GetVibrationLeft() const { return m_vibrationLeft; }
  float GetVibrationRight() const { return m_vibrationRight; }
  float GetThreshold() const { return m_threshold; }
  void SetThreshold(float threshold) { m_threshold = threshold; }
  float GetDeadZone() const { return m_deadZone; }
  void SetDeadZone(float deadZone) { m_deadZone = deadZone; }

  float ButtonValue(int32_t index) const;
  bool ButtonCheck(int32_t index) const;
  bool ButtonPressed(int32_t index) const;
  bool ButtonReleased(int32_t index) const;
  float AxisValue(int32_t index) const;
  // An axis of the given values as a button, without stretching (see GAMEPAD_AXIS_AS_BUTTON).
  float AxisAsButton(int32_t index, const float* axes) const;

 private:
  // The value of a button index now (previous false) or in the step before.
  float valueAt(int32_t index, bool previous) const;

  bool m_connected = false;
  int32_t m_buttonCount;
  int32_t m_axisCount;
  float* m_previousButtons;
  float* m_buttons;
  float* m_axes;
  float* m_previousAxes;
  float m_threshold = 0.5f;
  float m_deadZone = 0.0f;
  float m_vibrationLeft = 0.0f;
  float m_vibrationRight = 0.0f;
  char m_description[GAMEPAD_DESCRIPTION_SIZE + 1] = {};
};

// Makes the four pads (the "Gamepad.." registration step). The platform's pad support starts, with a
// first scan, when the game first needs it: a gamepad built-in (Gamepad_Get, Gamepad_IsSupported,
// Gamepad_ReportMissing) or a scan; until then a step reads no pad.
void Gamepad_Init();
// Destroys the pads (count 0).
void Gamepad_Shutdown();
// Connects pads that answer and disconnects those that do not (when pad support starts and on each device
// change).
void Gamepad_ScanConnections();
// Reads every connected pad (once per step, from IO_Update).
void Gamepad_Update();
// Whether the platform's pad support started (starting it when it was not asked for yet).
bool Gamepad_IsSupported();
// Reports once per run that pad support is missing, when it is.
void Gamepad_ReportMissing();
// A script's button constant (0x8001..0x8010) as a slot; values below 0x8000 unchanged, anything else 0.
int32_t Gamepad_MapButton(int32_t button);
// A script's axis constant (0x8011..0x8014) as an axis index; values below 0x8000 unchanged, anything else 0.
int32_t Gamepad_MapAxis(int32_t axis);
// The number of the lowest set bit of a 16-bit mask (0 when none).
int32_t Gamepad_BitIndex(uint32_t mask);
int32_t Gamepad_GetCount();
// The pad of a device number, null outside 0..count-1.
CGamepad* Gamepad_Get(int32_t device);

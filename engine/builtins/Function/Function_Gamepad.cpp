// The "Gamepad.." family: the gamepad_* built-ins over the pads of the input module.
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_Function.h"
#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Services.h"

namespace {

// The pad of the first argument (rounded), or null when there are fewer than need arguments (reported) or the
// device is outside 0..3 (silent).
CGamepad* padArg(int32_t argc, const SValue* args, int32_t need) {
  // The count is checked before args is touched. A caller that passes the highest index it reads
  // plus one as need may therefore read its other arguments as soon as it holds a non-null pad.
  if (argc < need) {
    Error_Show("Wrong number of arguments to function or script.", false);
    return nullptr;
  }
  // Rounding means a device argument of 0.7 selects pad 1. The null for a device outside the range
  // comes straight from Gamepad_Get, so callers need one test for both kinds of failure.
  return Gamepad_Get(Convert_RoundToInt32(Value_RealOrZero(&args[0])));
}

// Does not look at argc. Callers use it after padArg has returned a pad, which proves that the
// index is present.
int32_t roundedArg(const SValue* args, int32_t index) { return Convert_RoundToInt32(Value_RealOrZero(&args[index])); }

// Truth values go back to the script as the reals 1.0 and 0.0.
void setFlag(SValue& result, bool on) { Value_SetReal(&result, on ? 1.0 : 0.0); }

BUILTIN(F_GamepadIsSupported) {
  setFlag(result, Gamepad_IsSupported());
}

BUILTIN(F_GamepadGetDeviceCount) {
  Value_SetReal(&result, Gamepad_GetCount());
}

BUILTIN(F_GamepadIsConnected) {
  // With no pad, nothing is written and result keeps what it held on entry. The other getters
  // built on this pattern behave the same way.
  if (CGamepad* pad = padArg(argc, args, 1)) setFlag(result, pad->IsConnected());
}

BUILTIN(F_GamepadGetDescription) {
  CGamepad* pad = padArg(argc, args, 1);
  // Unlike the numeric getters, this one writes result on failure too, so the script gets an empty
  // string when there is no pad.
  Value_SetString(&result, pad ? pad->GetDescription() : "");
}

BUILTIN(F_GamepadGetButtonThreshold) {
  if (CGamepad* pad = padArg(argc, args, 1)) Value_SetReal(&result, pad->GetThreshold());
}

BUILTIN(F_GamepadSetButtonThreshold) {
  // Asking for two arguments guarantees that args[1] exists before it is read below.
  CGamepad* pad = padArg(argc, args, 2);
  if (!pad) return;
  double value = Value_RealOrZero(&args[1]);
  // Both ends are accepted, so 0.0 and 1.0 are valid. The test is done on the double, before
  // narrowing. A value such as 1.01, or a NaN, which fails both comparisons, is reported and the
  // pad keeps its old threshold.
  if (value >= 0.0 && value <= 1.0) pad->SetThreshold(static_cast<float>(value));
  else Error_Show("Button threshold is outside the accepted range", false);
}

BUILTIN(F_GamepadGetAxisDeadzone) {
  if (CGamepad* pad = padArg(argc, args, 1)) Value_SetReal(&result, pad->GetDeadZone());
}

BUILTIN(F_GamepadSetAxisDeadzone) {
  CGamepad* pad = padArg(argc, args, 2);
  if (!pad) return;
  double value = Value_RealOrZero(&args[1]);
  // Same closed range as the button threshold: 0.0 and 1.0 pass, while -0.1 is reported and leaves
  // the dead zone unchanged.
  if (value >= 0.0 && value <= 1.0) pad->SetDeadZone(static_cast<float>(value));
  else Error_Show("Axis dead zone is outside the accepted range", false);
}

BUILTIN(F_GamepadButtonCount) {
  if (CGamepad* pad = padArg(argc, args, 1)) Value_SetReal(&result, pad->GetButtonCount());
}

BUILTIN(F_GamepadAxisCount) {
  if (CGamepad* pad = padArg(argc, args, 1)) Value_SetReal(&result, pad->GetAxisCount());
}

// The button built-ins: report missing support, then the pad's answer for the mapped button.
template <bool (CGamepad::*Test)(int32_t) const>
BUILTIN(buttonTest) {
  // Runs before the arguments are checked, so it happens even when the call then fails for a
  // missing argument or an absent pad.
  Gamepad_ReportMissing();
  // Test is fixed at compile time, so the check, pressed and released built-ins share this body
  // and differ in the member function they name. The script's button number is rounded, then
  // mapped, before the pad sees it.
  if (CGamepad* pad = padArg(argc, args, 2)) setFlag(result, (pad->*Test)(Gamepad_MapButton(roundedArg(args, 1))));
}

BUILTIN(F_GamepadButtonValue) {
  Gamepad_ReportMissing();
  if (CGamepad* pad = padArg(argc, args, 2))
    Value_SetReal(&result, pad->ButtonValue(Gamepad_MapButton(roundedArg(args, 1))));
}

BUILTIN(F_GamepadAxisValue) {
  Gamepad_ReportMissing();
  // Axis numbers go through their own mapping, separate from the one used for buttons.
  if (CGamepad* pad = padArg(argc, args, 2))
    Value_SetReal(&result, pad->AxisValue(Gamepad_MapAxis(roundedArg(args, 1))));
}

BUILTIN(F_GamepadSetVibration) {
  Gamepad_ReportMissing();
  // Asks for three arguments because indices 1 and 2 are both read. The two values are narrowed to
  // float and handed on as given.
  if (CGamepad* pad = padArg(argc, args, 3))
    pad->SetVibration(static_cast<float>(Value_RealOrZero(&args[1])), static_cast<float>(Value_RealOrZero(&args[2])));
}

// For the handlers that use padArg, the last number equals the need they pass to it, so change
// both together. The button tests appear as three instantiations of one template.
constexpr SBuiltInEntry kGamepadFunctions[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", buttonTest<&CGamepad::ButtonCheck>, 2},
    {"gamepad_button_check_pressed", buttonTest<&CGamepad::ButtonPressed>, 2},
    {"gamepad_button_check_released", buttonTest<&CGamepad::ButtonReleased>, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
};

}  // namespace

void InitGamepadFunctions() {
  Code_Function_RegisterTable(kGamepadFunctions);
  Gamepad_Init();
}

// Gamepads driven through SDL virtual game controllers: connection, the step's values, presses and releases
// against the threshold, dead zones, the script constants and the built-ins' defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/code/Code_Function.h"
#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Services.h"
#include "support/BuiltInCaller.h"
#include "support/VirtualPad.h"

namespace {

using builtintest::Call;
using builtintest::Real;

// Tests plug in a virtual controller, move its controls, take a step and read the result through
// the script built-ins. Gamepad_Update copies the controls into each device's current values and
// keeps the previous ones, so a change shows only after a step, and a press or release is the
// difference between the two. A new pad is picked up by Gamepad_ScanConnections or when the pads
// first start, while a removed one goes at a step. The constants here are the numbers a script
// would pass. The last test drives a CGamepad directly, without a controller.
constexpr double gp_face1 = 0x8001, gp_shoulderlb = 0x8007, gp_padu = 0x800D, gp_axislh = 0x8011,
                 gp_axislv = 0x8012, gp_axisrv = 0x8014;

// Virtual pads are locals of the test bodies, so they are already unplugged when TearDown shuts
// the pads down. The shutdown also returns the pads to their unstarted state, on which the test of
// the first built-in depends.
class GamepadTest : public testing::Test {
 protected:
  void SetUp() override {
    builtintest::ResetErrors();
    InitGamepadFunctions();
  }
  void TearDown() override {
    Gamepad_Shutdown();
    Code_Function_Clear();
    builtintest::ResetErrors();
  }
  // One step of the pads.
  static void Step() { Gamepad_Update(); }
  static double Value(const char* name, double device, double which) {
    return Call(name, {Real(device), Real(which)}).real();
  }
};

TEST_F(GamepadTest, DevicesConnectOnlyThroughAScan) {
  ASSERT_TRUE(Gamepad_IsSupported());
  EXPECT_EQ(Call("gamepad_get_device_count", {}).real(), 4);
  EXPECT_EQ(Call("gamepad_is_supported", {}).real(), 1);
  // These first queries start the pads while nothing is attached, so the controller created next
  // cannot be found by the start itself.
  EXPECT_EQ(Call("gamepad_is_connected", {Real(0)}).real(), 0);
  VirtualPad pad = VirtualPad::Controller();
  ASSERT_TRUE(pad.ok());
  Step();
  EXPECT_EQ(Call("gamepad_is_connected", {Real(0)}).real(), 0) << "seen only after a device change";
  Gamepad_ScanConnections();
  EXPECT_EQ(Call("gamepad_is_connected", {Real(0)}).real(), 1);
  EXPECT_EQ(Call("gamepad_is_connected", {Real(1)}).real(), 0);
  EXPECT_EQ(Call("gamepad_get_description", {Real(0)}).text(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
  EXPECT_EQ(Call("gamepad_button_count", {Real(0)}).real(), 16);
  EXPECT_EQ(Call("gamepad_axis_count", {Real(0)}).real(), 4);
  EXPECT_EQ(Call("gamepad_button_count", {Real(1)}).real(), 0) << "a pad that is not connected has no buttons";
  {
    // The inner scope decides how long the second controller exists: its destructor unplugs it at
    // the closing brace.
    VirtualPad second = VirtualPad::Controller();
    Gamepad_ScanConnections();
    EXPECT_EQ(Call("gamepad_is_connected", {Real(1)}).real(), 1);
  }
  Step();
  EXPECT_EQ(Call("gamepad_is_connected", {Real(1)}).real(), 0) << "a pad pulled out goes at the next step";
  EXPECT_EQ(Call("gamepad_get_description", {Real(1)}).textOrMark(), "");
  // The remaining pad keeps its device number when another one leaves.
  EXPECT_EQ(Call("gamepad_is_connected", {Real(0)}).real(), 1);
}

// The pads start when the game first asks about one: a pad attached before that is connected by the first
// gamepad built-in and reads its current state, a button already held reading as held, not as just pressed.
TEST_F(GamepadTest, TheFirstBuiltInFindsAPadAttachedBeforeIt) {
  VirtualPad pad = VirtualPad::Controller();
  ASSERT_TRUE(pad.ok());
  // Pressed before any built-in has run, so the start already finds the button down.
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(Value("gamepad_button_check", 0, gp_face1), 1);
  EXPECT_EQ(Value("gamepad_button_check_pressed", 0, gp_face1), 0);
  EXPECT_EQ(Call("gamepad_is_connected", {Real(0)}).real(), 1);
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  Step();
  // A release needs a previous value that was down, so this also shows that the held state was
  // recorded at the start.
  EXPECT_EQ(Value("gamepad_button_check_released", 0, gp_face1), 1);
}

TEST_F(GamepadTest, ButtonPressHoldRelease) {
  VirtualPad pad = VirtualPad::Controller();
  Gamepad_ScanConnections();
  struct Row {
    bool down;
    double check, pressed, released;
  };
  // The rows form one sequence of press, hold, release and rest, each judged against the step
  // before it. Changing their order changes the expected values.
  for (Row r : {Row{true, 1, 1, 0}, Row{true, 1, 0, 0}, Row{false, 0, 0, 1}, Row{false, 0, 0, 0}}) {
    pad.button(SDL_CONTROLLER_BUTTON_A, r.down);
    Step();
    EXPECT_EQ(Value("gamepad_button_check", 0, gp_face1), r.check);
    EXPECT_EQ(Value("gamepad_button_check_pressed", 0, gp_face1), r.pressed);
    EXPECT_EQ(Value("gamepad_button_check_released", 0, gp_face1), r.released);
  }
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  Step();
  EXPECT_EQ(Value("gamepad_button_check", 0, gp_padu), 1);
  EXPECT_EQ(Value("gamepad_button_check", 0, 0), 1) << "slot 0 is the d-pad up";
  // This relies on the d-pad still being held: slot 0 reads 1, so a result of 1 shows where the
  // unknown constant ended up.
  EXPECT_EQ(Value("gamepad_button_check", 0, 0x8020), 1) << "unknown constants map to slot 0";
  EXPECT_EQ(Value("gamepad_button_check", 0, 100), 0) << "no such slot";
  EXPECT_EQ(Value("gamepad_button_check", 0, -1), 0);
}

TEST_F(GamepadTest, TriggersCountAgainstTheThreshold) {
  VirtualPad pad = VirtualPad::Controller();
  Gamepad_ScanConnections();
  Step();
  EXPECT_EQ(Value("gamepad_button_value", 0, gp_shoulderlb), 0) << "released";
  // A trigger's raw range runs from -32768 to 32767, so 0 is its middle. It is stored as 127/256,
  // about 0.496.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);  // half way
  Step();
  EXPECT_NEAR(Value("gamepad_button_value", 0, gp_shoulderlb), 0.5, 0.01);
  EXPECT_EQ(Value("gamepad_button_check", 0, gp_shoulderlb), 0) << "127/256 is short of the threshold";
  // No step follows, yet the next check turns to 1: the threshold is applied when a button is
  // read, not when its value is stored.
  Call("gamepad_set_button_threshold", {Real(0), Real(0.25)});
  EXPECT_EQ(Value("gamepad_button_check", 0, gp_shoulderlb), 1);
  EXPECT_EQ(Call("gamepad_get_button_threshold", {Real(0)}).real(), 0.25);
  Call("gamepad_set_button_threshold", {Real(0), Real(1.5)});
  EXPECT_EQ(builtintest::TakeError(), "Button threshold is outside the accepted range");
  EXPECT_EQ(Call("gamepad_get_button_threshold", {Real(0)}).real(), 0.25) << "the old threshold stays";
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  Step();
  // Full travel ends at 255/256, just short of 1.
  EXPECT_EQ(Value("gamepad_button_value", 0, gp_shoulderlb), 255.0 / 256.0);
  // The previous value, 127/256, is also compared with the current threshold of 0.25 and counts as
  // down, so this step is a hold. Under the initial threshold it would have been a press.
  EXPECT_EQ(Value("gamepad_button_check_pressed", 0, gp_shoulderlb), 0) << "it was down at the lower threshold";
}

TEST_F(GamepadTest, AxesDirectionsAndDeadZone) {
  VirtualPad pad = VirtualPad::Controller();
  Gamepad_ScanConnections();
  // The vertical axis is stored with its sign turned, and gp_axislv turns it back, so the two
  // readings below differ in sign.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);  // pushed down
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Step();
  EXPECT_GT(Value("gamepad_axis_value", 0, gp_axislv), 0.99) << "down reads positive through the constant";
  EXPECT_LT(Value("gamepad_axis_value", 0, 1), -0.99) << "and negative as the raw axis";
  EXPECT_EQ(Value("gamepad_axis_value", 0, gp_axislh), -1);
  EXPECT_EQ(Value("gamepad_axis_value", 0, gp_axisrv), 0);
  Call("gamepad_set_axis_deadzone", {Real(0), Real(0.2)});
  // 3277/32768 is just over 0.1 and below the dead zone of 0.2.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3277);  // 0.1
  Step();
  EXPECT_EQ(Value("gamepad_axis_value", 0, gp_axislh), 0) << "inside the dead zone";
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Step();
  EXPECT_EQ(Value("gamepad_axis_value", 0, gp_axislh), -1) << "full travel still reads -1";
  Call("gamepad_set_axis_deadzone", {Real(0), Real(0.25)});
  // 20480/32768 is 0.625. With 0.25 cut off, the remainder is scaled as (0.625 - 0.25) / (1 -
  // 0.25) = 0.5, so values rise from 0 at the edge of the zone without a jump.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 20480);  // 0.625
  Step();
  EXPECT_NEAR(Value("gamepad_axis_value", 0, gp_axislh), 0.5, 1e-6) << "the rest is stretched to the full range";
  Call("gamepad_set_axis_deadzone", {Real(0), Real(-0.1)});
  EXPECT_EQ(builtintest::TakeError(), "Axis dead zone is outside the accepted range");
  // A refused dead zone leaves the earlier one in force.
  EXPECT_EQ(Call("gamepad_get_axis_deadzone", {Real(0)}).real(), 0.25);
}

TEST_F(GamepadTest, AxesAsButtonsAndButtonsAsAxes) {
  VirtualPad pad = VirtualPad::Controller();
  Gamepad_ScanConnections();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  pad.button(SDL_CONTROLLER_BUTTON_B, true);
  Step();
  // In a button query 0x1000 marks an axis, 0x2000 selects its negative half and the low bits hold
  // the axis number. An axis at -1 therefore reads 1 on the negative half and 0 on the positive
  // one.
  EXPECT_EQ(Value("gamepad_button_value", 0, 0x1000 | 0x2000), 1) << "axis 0, negative direction";
  EXPECT_EQ(Value("gamepad_button_value", 0, 0x1000), 0) << "axis 0, positive direction";
  EXPECT_EQ(Value("gamepad_button_check_pressed", 0, 0x1000 | 0x2000 | 0x4000), 1);
  // In an axis query the same 0x1000 bit works the other way round and selects a button slot.
  EXPECT_EQ(Value("gamepad_axis_value", 0, 0x1000 | 13), 1) << "button slot 13 (B) read as an axis";
}

TEST_F(GamepadTest, VibrationAndOutOfRangeDevices) {
  // Strengths are limited to 0 to 1, so 2 becomes 1 and -1 becomes 0. They are kept even though no
  // pad is connected.
  Call("gamepad_set_vibration", {Real(0), Real(2), Real(-1)});
  CGamepad* pad = Gamepad_Get(0);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->GetVibrationLeft(), 1.0f);
  EXPECT_EQ(pad->GetVibrationRight(), 0.0f);
  {
    // A NaN strength is no vibration: the step hands the motors whole speeds, never a NaN to convert.
    VirtualPad connected = VirtualPad::Controller();
    // The pad has to be connected so that the step below really passes the strengths on to a
    // device.
    ASSERT_TRUE(connected.ok());
    Gamepad_ScanConnections();
    const double nan = std::nan("");
    // Comparisons with a NaN are false, so limiting by comparison alone could let it through; both
    // signs are tried.
    Call("gamepad_set_vibration", {Real(0), Real(nan), Real(-nan)});
    EXPECT_EQ(pad->GetVibrationLeft(), 0.0f);
    EXPECT_EQ(pad->GetVibrationRight(), 0.0f);
    Step();
  }
  // Valid devices are 0 to 3. The number is rounded, so 3.6 becomes 4 and falls outside, where
  // cutting it off would have given the valid device 3.
  for (double device : {4.0, -1.0, 3.6}) {
    EXPECT_EQ(Call("gamepad_is_connected", {Real(device)}).real(), 0);
    EXPECT_EQ(Call("gamepad_get_description", {Real(device)}).textOrMark(), "");
    EXPECT_EQ(Value("gamepad_axis_value", device, 0), 0);
  }
  EXPECT_EQ(builtintest::TakeError(), "") << "devices out of range give no message";
  Call("gamepad_button_check", {Real(0)});
  EXPECT_EQ(builtintest::TakeError(), "Wrong number of arguments to function or script.");
}

TEST(GamepadPad, ValuesAndPreviousValues) {
  CGamepad pad(GAMEPAD_BUTTONS, GAMEPAD_AXES);
  float buttons[GAMEPAD_BUTTONS] = {};
  float axes[GAMEPAD_AXES] = {0.3f, -0.6f, 0, 0};
  buttons[3] = 0.7f;
  // The previous values of a new pad are zero, so 0.7 in slot 3 counts as a press at once, even
  // while the pad is not connected.
  pad.SetValues(buttons, axes);
  EXPECT_TRUE(pad.ButtonPressed(3));
  EXPECT_EQ(pad.GetButtonCount(), 0) << "not connected";
  pad.SetConnected(true);
  EXPECT_EQ(pad.GetButtonCount(), 16);
  // With a zone of 1 no range is left to stretch over, so the result has to be 0 and not a
  // division by zero.
  pad.SetDeadZone(1.0f);
  EXPECT_EQ(pad.AxisValue(0), 0.0f) << "a dead zone of 1 cuts everything";
  pad.SetDeadZone(0.5f);
  // Axis 1 holds -0.6, and its negative half reads 0.6. The value is not stretched here;
  // stretching would give (0.6 - 0.5) / 0.5 = 0.2.
  EXPECT_EQ(pad.AxisAsButton(1 | 0x2000, axes), 0.6f);
  EXPECT_EQ(pad.AxisAsButton(0, axes), 0.0f) << "0.3 is inside the dead zone";
  // There are only four axes, so index 7 must give 0 without reading past the array.
  EXPECT_EQ(pad.AxisAsButton(7, axes), 0.0f);
  pad.SetConnected(false);
  EXPECT_EQ(pad.ButtonValue(3), 0.0f) << "disconnecting zeroes the values";
  EXPECT_EQ(pad.GetDeadZone(), 0.5f) << "and keeps the settings";
  // Script constants become slots of the value array. Numbers below 0x8000 are taken as slots
  // already and pass unchanged, as 0x7FFF shows.
  EXPECT_EQ(Gamepad_MapButton(0x8001), 12);
  EXPECT_EQ(Gamepad_MapButton(0x800A), 4);
  EXPECT_EQ(Gamepad_MapButton(0x8007), 10);
  EXPECT_EQ(Gamepad_MapButton(0x7FFF), 0x7FFF);
  // The result is axis 3 with the high bit kept, which marks the vertical axes whose sign is
  // turned on reading. The number after the last axis constant falls back to axis 0.
  EXPECT_EQ(Gamepad_MapAxis(0x8014), 0x8003);
  EXPECT_EQ(Gamepad_MapAxis(0x8015), 0);
  EXPECT_EQ(Gamepad_BitIndex(0), 0);
  // 0x8000 is 1 shifted left by 15.
  EXPECT_EQ(Gamepad_BitIndex(0x8000), 15);
}

}  // namespace

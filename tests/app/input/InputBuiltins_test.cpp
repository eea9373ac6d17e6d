// The keyboard, mouse, joystick and file-dialog built-ins, with input driven through the window procedure's
// entry points, SDL virtual joysticks and the dialog queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Interaction_Input.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/core/Files/FileAccess.h"
#include "Host/Dialogs/Dialogs.h"
#include "support/BuiltInCaller.h"
#include "support/VirtualPad.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Drives the script-facing input functions by name and checks the number or text a script would
// get back. Tests feed raw events in through the IO_On... calls or virtual joysticks, call
// IO_Update to make them the current step, then read them through Check or Call. Dialog tests
// queue the answer first, because the dialog built-in takes it during the call. Input state,
// registered functions and dialog queue are shared between tests, so the fixture resets them on
// both sides of each one.
constexpr int kLeft = 37;

// Tests that change anything beyond what TearDown resets, such as the run flag or the headless
// setting, have to put it back themselves.
class InputBuiltinsTest : public testing::Test {
 protected:
  void SetUp() override {
    IO_ResetState();
    // Takes the first snapshot after a reset, which seeds the pending copy from the current one.
    // Events sent by a test then meet an ordinary step.
    IO_Update();
    // The built-ins are looked up by name, so they have to be registered before the first Call;
    // TearDown clears the function table again.
    InitInteractionFunctions();
    // An answer left in the queue would be taken by the next dialog call, so the queue is emptied
    // before and after each test.
    Dialogs_ClearQueue();
  }
  void TearDown() override {
    Code_Function_Clear();
    Dialogs_ClearQueue();
    IO_ResetState();
  }
  // Shorthand for built-ins with one numeric argument and a numeric result. Text results and other
  // argument counts go through Call directly.
  static double Check(const char* name, double arg) { return Call(name, {Real(arg)}).real(); }
};

// Code 0 stands for "no key" and code 1 for "any key", so their readings are opposite: with
// nothing held 0 reads 1 and 1 reads 0, and holding key 65 swaps them.
TEST_F(InputBuiltinsTest, AnyKeyAndNoKey) {
  EXPECT_EQ(Check("keyboard_check", 0), 1);
  EXPECT_EQ(Check("keyboard_check", 1), 0);
  EXPECT_EQ(Check("keyboard_check_pressed", 0), 1) << "no key was pressed this step";
  IO_OnKeyDown(65, false);
  IO_Update();
  struct Case {
    const char* name;
    double code, reads;
  };
  // All rows read the same step, in which key 65 has just gone down. 65.4 still finds key 65,
  // while 256 and -1 lie outside the key codes and read 0. The pressed and released forms apply
  // code 0 to their own flags: a press happened, so pressed(0) is 0, but nothing was released, so
  // released(0) is 1.
  for (Case c : {Case{"keyboard_check", 0, 0}, Case{"keyboard_check", 1, 1}, Case{"keyboard_check", 65, 1},
                 Case{"keyboard_check", 65.4, 1}, Case{"keyboard_check", 66, 0}, Case{"keyboard_check", 256, 0},
                 Case{"keyboard_check", -1, 0}, Case{"keyboard_check_pressed", 1, 1},
                 Case{"keyboard_check_pressed", 0, 0}, Case{"keyboard_check_pressed", 65, 1},
                 Case{"keyboard_check_released", 0, 1}, Case{"keyboard_check_released", 65, 0}}) {
    EXPECT_EQ(Check(c.name, c.code), c.reads) << c.name << "(" << c.code << ")";
  }
  EXPECT_TRUE(F_KeyboardCheck_Direct(65));
  IO_OnKeyUp(65);
  IO_Update();
  EXPECT_EQ(Check("keyboard_check_released", 1), 1);
  EXPECT_EQ(Check("keyboard_check_released", 65), 1);
  EXPECT_EQ(Check("keyboard_check", 0), 1);
}

// The map works on incoming events: left arrow (37) mapped to 65 is recorded as key 65, and 37
// itself never reads as held.
TEST_F(InputBuiltinsTest, KeyMapsAndClearing) {
  Call("keyboard_set_map", {Real(kLeft), Real(65)});
  EXPECT_EQ(Check("keyboard_get_map", kLeft), 65);
  IO_OnKeyDown(kLeft, false);
  IO_Update();
  EXPECT_EQ(Check("keyboard_check", 65), 1);
  EXPECT_EQ(Check("keyboard_check", kLeft), 0);
  Call("keyboard_unset_map", {});
  EXPECT_EQ(Check("keyboard_get_map", kLeft), kLeft);
  Call("keyboard_clear", {Real(65)});
  // Read once before and once after the update, which shows that the clear reaches the pending
  // copy as well as the current one.
  EXPECT_EQ(Check("keyboard_check", 65), 0);
  IO_Update();
  EXPECT_EQ(Check("keyboard_check", 65), 0) << "not held until its next key-down";
}

// keyboard_check reads the step's snapshot, while keyboard_check_direct sees a simulated press
// before any IO_Update has run.
TEST_F(InputBuiltinsTest, KeyPressAndReleaseActOnTheProgramsOwnInput) {
  Call("keyboard_key_press", {Real(70)});
  EXPECT_EQ(Check("keyboard_check", 70), 0) << "seen from the next step";
  EXPECT_EQ(Check("keyboard_check_direct", 70), 1) << "but reported at once";
  IO_Update();
  EXPECT_EQ(Check("keyboard_check_pressed", 70), 1);
  Call("keyboard_key_release", {Real(70)});
  IO_Update();
  EXPECT_EQ(Check("keyboard_check_released", 70), 1);
  EXPECT_EQ(Check("keyboard_check_direct", 70), 0);
  // No update follows this call, so the direct check below can only be reading the state ahead of
  // the snapshot.
  IO_OnMouseDown(2, 0, 0);
  EXPECT_EQ(Check("keyboard_check_direct", 2), 1) << "code 2 is the right mouse button";
}

TEST_F(InputBuiltinsTest, NumLock) {
  for (bool on : {true, false}) {
    // The argument is a real used as a switch: 0.5 already counts as on, 0.4 as off. A plain
    // non-zero test would turn both on.
    Call("keyboard_set_numlock", {Real(on ? 0.5 : 0.4)});
    EXPECT_EQ(Call("keyboard_get_numlock", {}).real(), on ? 1 : 0);
  }
}

// Button 0 means "none" and -1 means "any". Two buttons are held so that clearing one can be told
// apart from clearing all.
TEST_F(InputBuiltinsTest, MouseButtonsWheelAndClear) {
  EXPECT_EQ(Check("mouse_check_button", 0), 1);
  EXPECT_EQ(Check("mouse_check_button", -1), 0);
  IO_OnMouseDown(1, 0, 0);
  IO_OnMouseDown(2, 0, 0);
  bool handled = false;
  IO_OnWheelDown(0, 0, 0, &handled);
  IO_Update();
  EXPECT_EQ(Check("mouse_check_button", 0), 0);
  EXPECT_EQ(Check("mouse_check_button", -1), 1);
  EXPECT_EQ(Check("mouse_check_button", 4), 0);
  EXPECT_EQ(Check("mouse_check_button_pressed", 2), 1);
  EXPECT_EQ(Call("mouse_wheel_down", {}).real(), 1);
  EXPECT_EQ(Call("mouse_wheel_up", {}).real(), 0);
  Call("mouse_clear", {Real(-2)});
  EXPECT_EQ(Check("mouse_check_button", -1), 1) << "-2 clears nothing";
  // Removes only the right button; the left one must survive for the -1.5 case below to have
  // something to clear.
  Call("mouse_clear", {Real(2)});
  EXPECT_EQ(Check("mouse_check_button", 2), 0);
  EXPECT_EQ(Check("mouse_check_button", 1), 1);
  // Rounding down would give -2, which clears nothing, so this value tells truncation from
  // rounding down.
  Call("mouse_clear", {Real(-1.5)});
  EXPECT_EQ(Check("mouse_check_button", -1), 0) << "-1.5 is -1 truncated: every button";
  EXPECT_EQ(Call("device_mouse_dbclick_enable", {Real(0)}).real(), 0);
}

TEST_F(InputBuiltinsTest, IoClearEmptiesTheStep) {
  // A held key and a typed character are both put into the step, so the clear is seen on the
  // keyboard flags and on the text.
  IO_OnKeyDown(65, false);
  IO_OnChar('z');
  IO_Update();
  Call("io_clear", {});
  EXPECT_EQ(Check("keyboard_check", 1), 0);
  EXPECT_STREQ(IO_GetString(), "");
  Call("io_handle", {});
}

TEST_F(InputBuiltinsTest, WaitsEndWithTheRun) {
  RunSettings& s = Runner_Settings();
  // The settings object is shared by the whole program, so the flag is saved here and restored
  // before the test ends.
  uint8_t saved = s.runFlag;
  IO_OnKeyDown(65, false);
  // Without a display nothing can arrive: the wait ends after one look.
  s.runFlag = 1;
  auto start = std::chrono::steady_clock::now();
  Call("keyboard_wait", {});
  Call("mouse_wait", {});
  EXPECT_EQ(IO_GetLastKey(), 0) << "the wait starts by forgetting the last key";
  // With a display, a run that has ended ends the wait too.
  Dialogs_SetHeadless(false);
  s.runFlag = 0;
  Call("keyboard_wait", {});
  Call("mouse_wait", {});
  Dialogs_SetHeadless(true);
  s.runFlag = saved;
  // One limit covers all four waits, two in each setup, and is read only after the last of them
  // has returned.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A missing joystick reads like one at rest: direction 101 is the centre, the hat is -1 and the
// position is 0.
TEST_F(InputBuiltinsTest, NoJoystick) {
  // An attached device would take number 1 and change the readings below, so the test stops here
  // instead of failing line by line.
  ASSERT_EQ(Pad_JoystickCount(), 0) << "this machine has a joystick attached";
  EXPECT_EQ(Check("joystick_exists", 1), 0);
  EXPECT_EQ(Check("joystick_direction", 1), 101);
  EXPECT_EQ(Call("joystick_name", {Real(1)}).text(), "");
  EXPECT_EQ(Check("joystick_axes", 2), 0);
  EXPECT_EQ(Check("joystick_has_pov", 1), 0);
  EXPECT_EQ(Check("joystick_pov", 1), -1);
  EXPECT_EQ(Check("joystick_xpos", 1), 0);
  EXPECT_EQ(Call("joystick_check_button", {Real(1), Real(1)}).real(), 0);
}

TEST_F(InputBuiltinsTest, JoystickReadings) {
  // The numbers are axes, buttons and hats, as the readings below confirm. Creation order matters:
  // the first pad made is joystick 1, the second joystick 2.
  VirtualPad first = VirtualPad::Joystick(2, 4, 0, "First Stick");
  VirtualPad second = VirtualPad::Joystick(6, 12, 1, "Second Stick");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(Check("joystick_exists", 1), 1);
  EXPECT_EQ(Check("joystick_exists", 7), 1) << "any number but 2 is the first joystick";
  EXPECT_EQ(Call("joystick_name", {Real(1)}).text(), "First Stick");
  EXPECT_EQ(Call("joystick_name", {Real(2)}).text(), "Second Stick");
  EXPECT_EQ(Check("joystick_axes", 2), 6);
  EXPECT_EQ(Check("joystick_buttons", 2), 12);
  EXPECT_EQ(Check("joystick_has_pov", 1), 0) << "two axes and no hat: no capability flags";
  EXPECT_EQ(Check("joystick_has_pov", 2), 1);
  // Up and left is keypad 7.
  first.axis(0, -32768);
  first.axis(1, -32768);
  // The pad counts buttons from 0 and scripts count from 1, so index 3 here is button 4 in the
  // checks below.
  first.button(3, true);
  second.axis(0, -1);  // 32767: centred
  second.axis(5, 32767);
  second.hat(0, SDL_HAT_RIGHT);
  // Directions are 96 plus the keypad digit: up-left is 96 + 7 = 103, centre is 96 + 5 = 101, and
  // down-right further below is 96 + 3 = 99.
  EXPECT_EQ(Check("joystick_direction", 1), 103);
  EXPECT_EQ(Check("joystick_direction", 1.9), 103) << "the number is truncated, not rounded to 2";
  EXPECT_EQ(Check("joystick_direction", 2), 101);
  EXPECT_EQ(Check("joystick_xpos", 1), -1);
  EXPECT_EQ(Check("joystick_xpos", 2), 0);
  EXPECT_NEAR(Check("joystick_vpos", 2), 1.0, 1e-4);
  // The missing axis has a raw value of 0, the low end of the range whose centre is 32767, so its
  // position comes out as -1 and not as centred.
  EXPECT_EQ(Check("joystick_zpos", 1), -1) << "an axis the joystick lacks reads 0";
  EXPECT_EQ(Check("joystick_pov", 2), 90);
  EXPECT_EQ(Check("joystick_pov", 1), -1) << "no hat reads centred";
  EXPECT_EQ(Call("joystick_check_button", {Real(1), Real(4)}).real(), 1);
  EXPECT_EQ(Call("joystick_check_button", {Real(1), Real(3)}).real(), 0);
  EXPECT_EQ(Call("joystick_check_button", {Real(1), Real(33)}).real(), 0);
  second.axis(0, 32767);
  second.axis(1, 32767);
  EXPECT_EQ(Check("joystick_direction", 2), 99);
}

TEST_F(InputBuiltinsTest, FileDialogs) {
  // Neither this call nor the three-argument one below has a queued answer, and both return an
  // empty text.
  EXPECT_EQ(Call("get_open_filename", {Real(1), Text("a.txt")}).text(), "") << "a number: no dialog";
  EXPECT_EQ(Call("get_open_filename", {Text("Text|*.txt"), Text("a.txt"), Text("x")}).text(), "");
  DialogAnswer picked;
  picked.text = "/elsewhere/levels/one.txt";
  Dialogs_QueueAnswer(picked);
  // Leaves a last key behind, so that the check after the dialog can show it was forgotten.
  IO_OnKeyDown(65, false);
  IO_Update();
  EXPECT_EQ(Call("get_open_filename", {Text("Text|*.txt|All|*.*"), Text("one.txt")}).text(), picked.text);
  EXPECT_EQ(Dialogs_LastShown().kind, DialogKind::OpenFile);
  EXPECT_EQ(IO_GetLastKey(), 0) << "the input is cleared after the dialog";
  DialogAnswer cancel;
  // A cancelled dialog gives the script an empty text.
  cancel.accepted = false;
  Dialogs_QueueAnswer(cancel);
  EXPECT_EQ(Call("get_save_filename", {Text("Text|*.txt"), Text("")}).text(), "");
  picked.text = "/elsewhere/save/mine";
  Dialogs_QueueAnswer(picked);
  // The first filter entry is "*.txt;*.log" and only its first pattern counts, so "mine" becomes
  // "mine.txt". The fourth argument is the caption checked below.
  EXPECT_EQ(Call("get_save_filename_ext", {Text("Text files|*.txt;*.log|All|*.*"), Text("mine"), Text("/tmp"),
                                           Text("Save it")})
                .text(),
            "/elsewhere/save/mine.txt")
      << "the first pattern's extension is added to a name without one";
  EXPECT_EQ(Dialogs_LastShown().caption, "Save it");
  LoadSave_FreeWhiteLists();
}

}  // namespace

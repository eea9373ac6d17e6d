// The platform built-ins: program priority without real-time scheduling, the clipboard with and without
// a video driver, the window title and handle, mouse devices, and the unsupported families.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/builtins/Function/Function_Platform.h"
#include "engine/input/IO_State.h"
#include "engine/core/System/Platform.h"
#include "engine/core/System/Platform_Priority.h"
#include "Host/Window/Clipboard.h"
#include "Host/Window/Window.h"
#include "app/platform/PlatformSupport.h"

namespace {

using namespace platformtest;

// Levels 1 to 3 raise the priority, -1 to -3 lower it, and 0 means normal. The rows for 4 and -4
// show that a level outside that range falls back to normal rather than clamping to the nearest
// end.
TEST(ProgramPriority, LevelsMapToClassesAndNeverToRealTime) {
  struct Case {
    int32_t level;
    ProcessClass processClass;
    ThreadPriority thread;
  };
  for (Case c : {Case{1, ProcessClass::Normal, ThreadPriority::AboveNormal},
                 Case{2, ProcessClass::High, ThreadPriority::Highest}, Case{3, ProcessClass::High, ThreadPriority::Highest},
                 Case{-1, ProcessClass::Normal, ThreadPriority::BelowNormal},
                 Case{-2, ProcessClass::Normal, ThreadPriority::Lowest}, Case{-3, ProcessClass::Idle, ThreadPriority::Idle},
                 Case{0, ProcessClass::Normal, ThreadPriority::Normal}, Case{4, ProcessClass::Normal, ThreadPriority::Normal},
                 Case{-4, ProcessClass::Normal, ThreadPriority::Normal}}) {
    SProgramPriority p = Platform_PriorityForLevel(c.level);
    EXPECT_EQ(p.processClass, c.processClass) << c.level;
    EXPECT_EQ(p.thread, c.thread) << c.level;
    // -20 to 19 is the range of nice values on Linux, so each mapped value can go to setpriority
    // unchanged.
    EXPECT_GE(p.nice, -20);
    EXPECT_LE(p.nice, 19);
  }
  EXPECT_EQ(Platform_PriorityForLevel(3).nice, Platform_PriorityForLevel(2).nice) << "real-time is capped at high";
  // A lower nice value means a larger share of the processor, so the values must fall strictly as
  // the level rises. Equal values would make two levels indistinguishable to the scheduler.
  EXPECT_LT(Platform_PriorityForLevel(2).nice, Platform_PriorityForLevel(1).nice);
  EXPECT_LT(Platform_PriorityForLevel(1).nice, Platform_PriorityForLevel(0).nice);
  EXPECT_LT(Platform_PriorityForLevel(0).nice, Platform_PriorityForLevel(-1).nice);
  EXPECT_LT(Platform_PriorityForLevel(-2).nice, Platform_PriorityForLevel(-3).nice);
}

TEST(ProgramPriority, TheBuiltInRoundsAndKeepsTimeSharing) {
  // getpriority can return -1 as a genuine nice value, so an error shows only in errno, which has
  // to be zero before the call.
  errno = 0;
  int original = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  { Call call(F_SetProgramPriority, {Real(3)}); }
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "level 3 never asks for a real-time policy";
  { Call call(F_SetProgramPriority, {Real(0.6)}); }
  // Lowering the nice value needs a privilege on Linux. Without root the call may leave the
  // priority as it was, so the exact value is checked for root alone.
  if (geteuid() == 0) {
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), Platform_PriorityForLevel(1).nice) << "0.6 rounds to 1";
  }
  { Call call(F_SetProgramPriority, {Real(-1)}); }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), Platform_PriorityForLevel(-1).nice) << "a lower priority is always allowed";
  // The priority belongs to the whole process, and later tests run in the same one.
  setpriority(PRIO_PROCESS, 0, original);
}

// No video driver runs in this process, so the clipboard is the process's own.
TEST(Clipboard, AProcessWithoutVideoKeepsItsOwnClipboard) {
  // Everything below depends on there being no window. With one, the built-ins could reach the
  // video driver's clipboard and the texts would no longer be private to the process.
  ASSERT_FALSE(Window_Exists());
  { Call call(F_ClipboardSetText, {Text("first line")}); }
  EXPECT_EQ(Call(F_ClipboardHasText, {}).real(), 1);
  EXPECT_EQ(Call(F_ClipboardGetText, {}).text(), "first line");
  {
    Call empty(F_ClipboardSetText, {Text("")});
    EXPECT_EQ(empty.real(), 0) << "real 0 after an empty text";
  }
  // Having text means that a text was set, not that it has characters. An implementation that
  // tests the length would answer 0 here.
  EXPECT_EQ(Call(F_ClipboardHasText, {}).real(), 1) << "an empty text is still text";
  EXPECT_EQ(Call(F_ClipboardGetText, {}).text(), "");
  { Call call(F_ClipboardSetText, {Real(2.5)}); }
  // The real 2.5 is stored in the runner's text form with two decimals, hence "2.50" and not
  // "2.5".
  EXPECT_EQ(Call(F_ClipboardGetText, {}).text(), "2.50") << "a number goes on as its text form";
}

// Checks of the clipboard over the video driver; the number of failures, each told on stderr.
int videoClipboardFailures() {
  // Failures are counted by hand because this runs in a forked child: a failed EXPECT would be
  // recorded in the child's copy of the test state and lost to the parent.
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "video clipboard: %s\n", what);
      ++failures;
    }
  };
  // The text is set through the host function and read through the built-ins. The "again" check
  // further down goes the opposite way, so both directions are covered.
  check(Clipboard_SetText("through the driver"), "set");
  check(Call(F_ClipboardHasText, {}).real() == 1, "has text");
  check(Call(F_ClipboardGetText, {}).text() == "through the driver", "get text");
  { Call empty(F_ClipboardSetText, {Text("")}); }
  check(Call(F_ClipboardHasText, {}).real() == 1, "the driver reports no text, but this program set one");
  check(Call(F_ClipboardGetText, {}).text().empty(), "the empty text reads back");
  { Call call(F_ClipboardSetText, {Text("again")}); }
  std::string text;
  // The text is compared once the read has reported Text. This also shows that the earlier empty
  // text leaves no state behind that hides a later one.
  check(Clipboard_GetText(&text) == ClipboardRead::Text && text == "again", "a text after the empty one");
  { Call title(F_SetApplicationTitle, {Text("New title")}); }
  check(std::string(Window_GetTitle()) == "New title", "the title");
  { Call ignored(F_SetApplicationTitle, {Real(5)}); }
  check(std::string(Window_GetTitle()) == "New title", "only a string changes the title");
  return failures;
}

// The video driver runs in a child process: its drivers keep memory to the end of the process, and the
// other tests keep a process without video.
TEST(Clipboard, TheVideoDriversClipboard) {
  // Output still buffered at the fork would exist in both processes and could be printed twice, so
  // it is flushed first.
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The code 77 keeps "no window could be made" apart from a failed check, which is 1. _exit
    // ends the child without running the remaining tests or the exit handlers copied from the
    // parent.
    if (!Window_Create(64, 48, "clip", false)) _exit(77);
    _exit(videoClipboardFailures() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code. This check turns a crash in the driver into a
  // failure before the code is compared with 77.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no video driver";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the video clipboard lines above";
}

TEST(WindowBuiltIns, HandleAndDeviceArePointers) {
  // The two integers serve just as distinct addresses, so a swapped window and device would be
  // noticed.
  int window = 0, device = 0;
  Platform_SetMainWindow(&window, &device);
  Call handle(F_WindowHandle, {});
  EXPECT_EQ(Value_Kind(&handle.value()), static_cast<uint32_t>(KIND_PTR));
  EXPECT_EQ(handle.value().value.ptr, &window);
  Call dev(F_WindowDevice, {});
  EXPECT_EQ(dev.value().value.ptr, &device);
  // The registered pointers refer to locals of this test and would dangle once it returns.
  Platform_SetMainWindow(nullptr, nullptr);
}

TEST(MouseDevices, DeviceZeroIsTheMouse) {
  IO_ResetState();
  SInputState& input = IO_InputState();
  // The state arrays count buttons from 0 and the built-ins from 1, so index 1 is button 2. That
  // is why button 2 answers 1 below and button 1 answers 0.
  input.mouseHeld[1] = 1;
  input.mousePressed[1] = 1;
  input.deviceMouseX[0] = 123;
  input.deviceMouseY[0] = -7;
  struct Case {
    BuiltInFunction fn;
    double device, button, expected;
  };
  // Button -1 asks for any button and 0 for none: with button 2 held, -1 gives 1 and 0 gives 0,
  // while "none released" gives 1. Fractions are rounded, so button 1.6 is read as 2. Device 1 has
  // no buttons down, even though device 0 does.
  for (Case c : {Case{F_DeviceMouseCheckButton, 0, 2, 1}, Case{F_DeviceMouseCheckButton, 0, 1, 0},
                 Case{F_DeviceMouseCheckButton, 0, -1, 1}, Case{F_DeviceMouseCheckButton, 0, 0, 0},
                 Case{F_DeviceMouseCheckButton, 0.4, 1.6, 1}, Case{F_DeviceMouseCheckButton, 1, 2, 0},
                 Case{F_DeviceMouseCheckButtonPressed, 0, 2, 1}, Case{F_DeviceMouseCheckButtonReleased, 0, 2, 0},
                 Case{F_DeviceMouseCheckButtonReleased, 0, 0, 1}}) {
    EXPECT_EQ(Call(c.fn, {Real(c.device), Real(c.button)}).real(), c.expected) << c.device << " " << c.button;
  }
  EXPECT_EQ(Call(F_DeviceMouseX, {Real(0)}).real(), 123);
  EXPECT_EQ(Call(F_DeviceMouseY, {Real(0)}).real(), -7);
  IO_ResetState();
}

TEST_F(ConsoleTest, UnsupportedFamiliesRegisterAndLog) {
  InitWin8Functions();
  // The count and the indices below hold because the table starts empty; the fixture clears it
  // after each test.
  ASSERT_EQ(Code_Function_Count(), 33);
  EXPECT_STREQ(Code_Function_Get(0)->name, "win8_livetile_tile_notification");
  EXPECT_EQ(Code_Function_Get(0)->argc, 4);
  EXPECT_STREQ(Code_Function_Get(23)->name, "win8_secondarytile_pin");
  EXPECT_EQ(Code_Function_Get(23)->argc, 8);
  EXPECT_STREQ(Code_Function_Get(32)->name, "win8_livetile_notification_end");
  // All the rows share one function, so a single call is enough to check the answer and the
  // message of the whole family.
  for (int32_t i = 0; i < Code_Function_Count(); ++i) EXPECT_EQ(Code_Function_Get(i)->fn, F_Win8Unsupported);
  EXPECT_EQ(Call(F_Win8Unsupported, {Real(1)}).real(), 0);
  EXPECT_EQ(console.text, "Windows8 functionality not supported\n");

  console.text.clear();
  InitPushFunctions();
  EXPECT_EQ(console.text, "InitPushFunctions...\n");
  // The Windows rows take indices 0 to 32, so the first push function lands at 33. Registration
  // appends and does not replace.
  SBuiltInFunction* push = Code_Function_Get(33);
  ASSERT_NE(push, nullptr);
  EXPECT_STREQ(push->name, "push_local_notification");
  EXPECT_EQ(push->argc, 4);
  console.text.clear();
  // The call goes through the registered pointer, which ties the name checked above to the
  // function that prints the message.
  EXPECT_EQ(Call(push->fn, {Real(0), Real(10), Text("t"), Text("m")}).real(), 0);
  EXPECT_EQ(console.text, "Push notification functionality not supported on this platform\n");
  Push_ProcessEvents();
}

}  // namespace

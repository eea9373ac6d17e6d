// The window's events as the message pump hands them out: input to the input module (modifier keys generic
// then by side, wheel turns and moves with coordinates outside the client area), the window's own events
// and its full-screen key to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Kestrun.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_WindowInput.h"
#include "Host/Window/Window.h"

namespace {

// Builds host events by hand, feeds them to the key translation or to Runner_HandleEvent, and
// reads the outcome back from the input module and the window. Checks of keys, wheel and mouse
// position come after an IO_Update, which takes in what was handled before it. The input state,
// the window and the options are global, so the tests that feed input reset it at their end.
HostEvent key(bool down, int vk, int scan = 0, bool extended = false) {
  HostEvent e;
  e.kind = down ? HostEventKind::KeyDown : HostEventKind::KeyUp;
  e.key = vk;
  e.scanCode = scan;
  e.extended = extended;
  return e;
}

// The scan code tells the two Shift keys apart: 0x36 gives 161 and 0x2A gives 160. Control and Alt
// have one scan code per pair and differ by the extended flag, so 0x38 gives 165 with it and 164
// without. An ordinary key such as 65 yields one code.
TEST(WindowInput, ModifierKeysAreReportedGenericThenBySide) {
  struct Case {
    HostEvent event;
    std::vector<std::string> want;
  } cases[] = {
      {key(true, 16, 0x36), {"down 16", "down 161"}},
      {key(false, 16, 0x36), {"up 16", "up 161"}},
      {key(false, 16, 0x2A), {"up 16", "up 160"}},
      {key(true, 16, 0x2A), {"down 16", "down 160"}},
      {key(true, 18, 0x38, true), {"down 18", "down 165"}},
      {key(true, 18, 0x38, false), {"down 18", "down 164"}},
      {key(true, 17, 0x1D, false), {"down 17", "down 162"}},
      {key(false, 17, 0x1D, true), {"up 17", "up 163"}},
      {key(true, 65), {"down 65"}},
  };
  for (const Case& c : cases) {
    bool down = c.event.kind == HostEventKind::KeyDown;
    int32_t codes[2];
    int32_t n = IO_WindowKeyCodes(c.event, down, codes);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < n; ++i) lines.push_back((down ? "down " : "up ") + std::to_string(codes[i]));
    EXPECT_EQ(lines, c.want);
  }
}

TEST(WindowInput, WheelAndMovesKeepCoordinatesOutsideTheClientArea) {
  IO_ResetState();
  IO_Update();
  // Runs its own IO_Update before reading, so a turn lasts for one call: the "U-" of the first
  // turn is followed by "-D", not "UD".
  auto wheels = [] {
    IO_Update();
    return std::string(IO_MouseWheelUp(0) ? "U" : "-") + (IO_MouseWheelDown(0) ? "D" : "-");
  };
  HostEvent e;
  e.kind = HostEventKind::Wheel;
  e.x = -5;
  e.y = -7;
  e.wheel = 0;
  EXPECT_FALSE(Runner_HandleEvent(e));
  EXPECT_EQ(wheels(), "--");
  e.wheel = 120;
  e.modifiers = HostMod::Shift | HostMod::Alt;
  Runner_HandleEvent(e);
  EXPECT_EQ(wheels(), "U-");
  // Two notches of 120 still read as a single D, since the query tells whether the wheel turned
  // and not how far.
  e.wheel = -240;
  e.modifiers = HostMod::Control | HostMod::LeftButton;
  Runner_HandleEvent(e);
  EXPECT_EQ(wheels(), "-D");
  HostEvent m;
  m.kind = HostEventKind::MouseMove;
  m.x = -3;
  // 70000 is above 65535, so a position squeezed into 16 bits on its way would fail here, as a
  // negative x would if read as unsigned.
  m.y = 70000;
  EXPECT_FALSE(Runner_HandleEvent(m));
  IO_Update();
  EXPECT_EQ(IO_GetDeviceMouseX(0), -3);
  EXPECT_EQ(IO_GetDeviceMouseY(0), 70000);
  IO_ResetState();
}

HostEvent windowEvent(HostEventKind kind) {
  HostEvent e;
  e.kind = kind;
  return e;
}

TEST(WindowInput, WindowEventsGoToTheWindowAndAltEnterToBoth) {
  EXPECT_TRUE(Runner_HandleEvent(windowEvent(HostEventKind::Quit)));
  EXPECT_TRUE(Runner_HandleEvent(windowEvent(HostEventKind::Close)));
  EXPECT_FALSE(Runner_HandleEvent(windowEvent(HostEventKind::FocusLost)));
  EXPECT_FALSE(GR_Window_HasFocus());
  EXPECT_FALSE(Runner_HandleEvent(windowEvent(HostEventKind::FocusGained)));
  EXPECT_TRUE(GR_Window_HasFocus());

  IO_ResetState();
  IO_Update();
  // The option constant is a byte offset, hence the division by 4 to index 32-bit words. The
  // reference writes to the live options, so the old value is restored after the loop.
  uint32_t& allowed = Option_Get().words[kOptFullScreenKey / 4];
  uint32_t saved = allowed;
  int savedWidth = 0, savedHeight = 0;
  GR_Window_GetSavedWindowedSize(&savedWidth, &savedHeight);
  HostEvent enter = key(true, 13);
  enter.modifiers = HostMod::Alt;
  // Just the first row switches to full screen: the option is on, Alt is held and the key is not
  // an auto-repeat. Each later row breaks one of these conditions.
  const struct {
    uint32_t allowed;
    bool repeat, alt, fullScreen;
  } rows[] = {{1, false, true, true}, {1, true, true, false}, {1, false, false, false}, {0, false, true, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.allowed << r.repeat << r.alt);
    allowed = r.allowed;
    enter.repeat = r.repeat;
    enter.modifiers = r.alt ? HostMod::Alt : 0;
    EXPECT_FALSE(Runner_HandleEvent(enter));
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(13));  // the input module has the key whatever the window does with it
    EXPECT_EQ(GR_Window_GetFullScreen(), r.fullScreen);
    // The next row must start windowed, or its expected value would depend on the row before.
    if (GR_Window_GetFullScreen()) GR_Window_SetFullScreen(false);
    GR_Window_SetResetPending(false);
  }
  allowed = saved;
  GR_Window_SetSavedWindowedSize(savedWidth, savedHeight);
  IO_ResetState();
}

}  // namespace

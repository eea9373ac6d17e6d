// Events as the window system sends them, through the host window's translation and the message pump
// into the input state: virtual-key codes with their sides, mouse buttons, and device changes that rescan
// the pads.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/Kestrun.h"
#include "engine/input/Gamepad_Class.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_WindowInput.h"
#include "Host/Window/Window.h"

namespace {

class HostWindowEvents : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window_Create(160, 120, "events", false, false, true));
    HostEvent e;
    while (Window_PollEvent(&e)) {
    }
    IO_ResetState();
    IO_Update();
  }
  void TearDown() override {
    Window_Destroy();
    IO_ResetState();
  }
  static void PushKey(bool down, SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static std::string KeyFlags(int key) {
    return std::string(IO_KeyDown(key) ? "H" : "-") + (IO_KeyPressed(key) ? "P" : "-") +
           (IO_KeyReleased(key) ? "R" : "-");
  }
  static std::string MouseFlags(int b) {
    return std::string(IO_MouseDown(b, 0) ? "H" : "-") + (IO_MousePressed(b, 0) ? "P" : "-") +
           (IO_MouseReleased(b, 0) ? "R" : "-");
  }
  // Every waiting event to its module, as the frame loop's pump does.
  static std::vector<HostEvent> Pump() {
    std::vector<HostEvent> seen;
    HostEvent e;
    while (Window_PollEvent(&e)) {
      seen.push_back(e);
      Runner_HandleEvent(e);
    }
    return seen;
  }
};

TEST_F(HostWindowEvents, KeysArriveAsVirtualKeysWithTheirSides) {
  struct Row {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    std::vector<int> held;  // virtual keys down in the input state after the press
  } rows[] = {
      {SDLK_a, SDL_SCANCODE_A, {65}},
      {SDLK_7, SDL_SCANCODE_7, {55}},
      {SDLK_F1, SDL_SCANCODE_F1, {112}},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, {37}},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, {27}},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, {32}},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, {16, 160}},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, {16, 161}},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, {17, 163}},
      {SDLK_LALT, SDL_SCANCODE_LALT, {18, 164}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(SDL_GetKeyName(r.sym));
    PushKey(true, r.sym, r.scancode);
    Pump();
    IO_Update();
    for (int key : r.held) {
      EXPECT_TRUE(IO_KeyDown(key)) << key;
      EXPECT_TRUE(IO_KeyPressed(key)) << key;
    }
    PushKey(false, r.sym, r.scancode);
    Pump();
    IO_Update();
    for (int key : r.held) EXPECT_TRUE(IO_KeyReleased(key)) << key;
    IO_Update();
  }
}

TEST_F(HostWindowEvents, MouseButtonsArriveAsLeftRightMiddle) {
  const struct {
    uint8_t sdl;
    int button;
  } rows[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}};
  for (const auto& r : rows) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = r.sdl;
    e.button.state = SDL_PRESSED;
    e.button.x = 10;
    e.button.y = 20;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<HostEvent> seen = Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].button, r.button);
    IO_Update();
    EXPECT_TRUE(IO_MousePressed(r.button, 0)) << r.button;
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    IO_Update();
    EXPECT_TRUE(IO_MouseReleased(r.button, 0)) << r.button;
    IO_Update();
  }
}

// A tap: the press and its release reach the window in one pump before a step. The step sees the press
// and the release once each, the held state as it stands (up), and the next step sees neither.
TEST_F(HostWindowEvents, ATapInOnePumpPressesAndReleasesOnce) {
  auto button = [](Uint32 type, uint8_t b) {
    SDL_Event e{};
    e.type = type;
    e.button.button = b;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 30;
    e.button.y = 40;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  const struct Row {
    const char* what;
    std::function<void(bool down)> push;
    std::function<std::string()> reads;  // held, pressed, released in this step
  } rows[] = {
      {"space", [](bool down) { PushKey(down, SDLK_SPACE, SDL_SCANCODE_SPACE); }, [] { return KeyFlags(32); }},
      {"escape", [](bool down) { PushKey(down, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }, [] { return KeyFlags(27); }},
      {"left button", [&](bool down) { button(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT); },
       [] { return MouseFlags(1); }},
      {"right button", [&](bool down) { button(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT); },
       [] { return MouseFlags(2); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.push(true);
    r.push(false);
    EXPECT_EQ(Pump().size(), 2u);
    IO_Update();
    EXPECT_EQ(r.reads(), "-PR");
    IO_Update();
    EXPECT_EQ(r.reads(), "---");
  }
}

TEST_F(HostWindowEvents, DeviceChangesRescanThePads) {
  for (Uint32 type : {SDL_CONTROLLERDEVICEADDED, SDL_JOYDEVICEREMOVED}) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Both reach the input module, whose handler rescans without a pad attached and leaves every slot empty.
  std::vector<HostEventKind> kinds;
  int deviceChanges = 0;
  HostEvent e;
  while (Window_PollEvent(&e)) {
    kinds.push_back(e.kind);
    if (IO_OnWindowEvent(e)) ++deviceChanges;
  }
  EXPECT_EQ(kinds, (std::vector<HostEventKind>{HostEventKind::DeviceAdded, HostEventKind::DeviceRemoved}));
  EXPECT_EQ(deviceChanges, 2);
  SDL_Event added{};
  added.type = SDL_JOYDEVICEADDED;
  ASSERT_EQ(SDL_PushEvent(&added), 1);
  Pump();
  for (int32_t i = 0; i < Gamepad_GetCount(); ++i) EXPECT_FALSE(Gamepad_Get(i)->IsConnected()) << i;
}

}  // namespace

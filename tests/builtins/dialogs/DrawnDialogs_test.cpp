// The dialogs the program draws itself, each in a window of its own (here on SDL's offscreen driver):
// keys, typed text and clicks on the drawn buttons answer them, the window fits the text, and a modeless
// dialog takes its events from the main window's pump.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/Dialogs/DialogWindow.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Window.h"
#include "Host/Window/Window_Internal.h"
#include "support/GoldenImage.h"

namespace {

// One thing the user does in a dialog.
struct Step {
  enum Kind { Type, Key, Click, Close } kind;
  std::string text;                              // Type: the text
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;       // Key: pressed and released
  Uint16 mod = KMOD_NONE;                        // Key: the modifiers held
  int button = 0;                                // Click: the index of the button in the request
};

Step Typed(const char* text) { return Step{Step::Type, text}; }
Step Pressed(SDL_Scancode key, Uint16 mod = KMOD_NONE) { return Step{Step::Key, "", key, mod}; }
Step Clicked(int button) { return Step{Step::Click, "", SDL_SCANCODE_UNKNOWN, KMOD_NONE, button}; }
Step Closed() { return Step{Step::Close, ""}; }

SDL_Event KeyEvent(uint32_t window, SDL_Scancode key, Uint16 mod, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = key;
  e.key.keysym.sym = SDL_GetKeyFromScancode(key);
  e.key.keysym.mod = mod;
  return e;
}

// The events of a step, as the window system sends them to the dialog's window.
std::vector<SDL_Event> EventsOf(const Step& s, uint32_t window, const std::vector<DialogRect>& buttons) {
  std::vector<SDL_Event> out;
  SDL_Event e{};
  switch (s.kind) {
    case Step::Type:
      e.type = SDL_TEXTINPUT;
      e.text.windowID = window;
      SDL_strlcpy(e.text.text, s.text.c_str(), sizeof e.text.text);
      out.push_back(e);
      break;
    case Step::Key:
      if (s.mod & KMOD_CTRL) out.push_back(KeyEvent(window, SDL_SCANCODE_LCTRL, s.mod, true));
      out.push_back(KeyEvent(window, s.key, s.mod, true));
      out.push_back(KeyEvent(window, s.key, s.mod, false));
      if (s.mod & KMOD_CTRL) out.push_back(KeyEvent(window, SDL_SCANCODE_LCTRL, KMOD_NONE, false));
      break;
    case Step::Click: {
      const DialogRect& r = buttons.at(static_cast<size_t>(s.button));
      int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
      // The pointer comes from the side, then clicks.
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = window;
      e.motion.x = x - 6;
      e.motion.y = y - 3;
      out.push_back(e);
      e.motion.x = x;
      e.motion.y = y;
      out.push_back(e);
      for (bool down : {true, false}) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.windowID = window;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = x;
        b.button.y = y;
        out.push_back(b);
      }
      break;
    }
    case Step::Close:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = window;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      out.push_back(e);
      break;
  }
  return out;
}

DialogRequest Buttons(std::vector<DialogRequest::Button> buttons, int defaultId) {
  DialogRequest s;
  s.kind = DialogKind::Error;
  s.caption = "Code Error...";
  s.text = "Something went wrong";
  s.buttons = std::move(buttons);
  s.defaultId = defaultId;
  s.canCancel = false;
  return s;
}

class DrawnDialogs : public testing::Test {
 protected:
  void SetUp() override { Dialogs_SetHeadless(false); }
  void TearDown() override { Dialogs_SetHeadless(true); }

  // Plays the steps, each followed by a few frames, and gives the answer (answered false when none).
  static DialogAnswer Play(DialogWindow& w, const std::vector<Step>& steps, bool* answered) {
    for (const Step& s : steps) {
      for (const SDL_Event& e : EventsOf(s, w.WindowId(), w.Form().ButtonRects())) {
        EXPECT_TRUE(w.Take(e));
        if (e.type == SDL_MOUSEMOTION) w.Frame();  // each move in a frame of its own, as a hand moves
      }
      for (int frame = 0; frame < 3; ++frame) w.Frame();
    }
    *answered = w.Answered();
    return w.Answer();
  }
};

TEST_F(DrawnDialogs, KeysTextAndClicksAnswer) {
  const DialogRequest input = DialogRequest_Standard(DialogKind::Input, "Game", "Enter circuit text:", "old", "");
  const DialogRequest question = DialogRequest_Standard(DialogKind::Question, "Game", "Clear all player data?", "", "");
  const DialogRequest message = DialogRequest_Standard(DialogKind::Message, "Game", "Level type unsupported!", "", "");
  const DialogRequest login = DialogRequest_Standard(DialogKind::Login, "Login", "", "ann", "");
  const DialogRequest error = Buttons({{1, "Abort"}, {0, "Ignore"}, {1063, "Copy"}}, 0);
  struct Case {
    const char* name;
    DialogRequest request;
    std::vector<Step> steps;
    bool answered;
    int button;
    bool accepted;
    std::string text, password;
  };
  const Case cases[] = {
      {"input typed over the selected default, Enter", input, {Typed("AND 1 2"), Pressed(SDL_SCANCODE_RETURN)},
       true, 1, true, "AND 1 2", ""},
      {"input default taken by OK", input, {Clicked(0)}, true, 1, true, "old", ""},
      {"input pasted with Control+V", input, {Pressed(SDL_SCANCODE_V, KMOD_LCTRL), Clicked(0)}, true, 1, true,
       "pasted#text", ""},
      {"input cancelled by Escape", input, {Typed("x"), Pressed(SDL_SCANCODE_ESCAPE)}, true, 0, false, "", ""},
      {"input cancelled by its button", input, {Clicked(1)}, true, 0, false, "", ""},
      {"question Yes by Enter", question, {Pressed(SDL_SCANCODE_RETURN)}, true, 1, true, "", ""},
      {"question No by its button", question, {Clicked(1)}, true, 0, false, "", ""},
      {"question No by closing", question, {Closed()}, true, 0, false, "", ""},
      {"message OK", message, {Clicked(0)}, true, 1, true, "", ""},
      {"message closed is acknowledged", message, {Closed()}, true, 1, true, "", ""},
      {"login: user, Tab, password, Enter", login,
       {Pressed(SDL_SCANCODE_END), Typed("e"), Pressed(SDL_SCANCODE_TAB), Typed("secret"), Pressed(SDL_SCANCODE_RETURN)},
       true, 1, true, "anne", "secret"},
      {"buttons: Escape and closing press nothing", error, {Pressed(SDL_SCANCODE_ESCAPE), Closed()}, false, 0, false,
       "", ""},
      {"buttons: clicked after a key", error, {Pressed(SDL_SCANCODE_ESCAPE), Clicked(1)}, true, 0, false, "", ""},
      {"buttons: the third clicked", error, {Clicked(2)}, true, 1063, false, "", ""},
      {"buttons: Enter presses the default", error, {Pressed(SDL_SCANCODE_RETURN)}, true, 0, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogWindow w(c.request);
    ASSERT_TRUE(w.Open());
    SDL_SetClipboardText("pasted#text");
    ASSERT_EQ(w.Form().ButtonRects().size(), c.request.buttons.size());
    bool answered = false;
    DialogAnswer a = Play(w, c.steps, &answered);
    EXPECT_EQ(answered, c.answered);
    if (!c.answered) continue;
    EXPECT_EQ(a.button, c.button);
    EXPECT_EQ(a.accepted, c.accepted);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.password, c.password);
  }
}

// The window fits its text: more lines make it taller with the buttons below the text; a long line wraps.
TEST_F(DrawnDialogs, TheWindowGrowsWithItsText) {
  auto drawn = [](const std::string& text, int* height, DialogRect* button) {
    DialogWindow w(DialogRequest_Standard(DialogKind::Message, "Game", text, "", ""));
    ASSERT_TRUE(w.Open());
    w.Frame();
    std::vector<uint8_t> rgba;
    int width = 0;
    ASSERT_TRUE(w.Picture(&rgba, &width, height));
    *button = w.Form().ButtonRects().at(0);
    EXPECT_LE(button->bottom, static_cast<float>(*height));
    EXPECT_LE(width, 520);
  };
  int one = 0, six = 0, wrapped = 0;
  DialogRect b1, b6, bw;
  drawn("Result:", &one, &b1);
  drawn("Result:\nLevel 5\nby ann\nscore 3\nsaved\nthanks", &six, &b6);
  drawn(std::string(300, 'w'), &wrapped, &bw);
  EXPECT_GE(six - one, 5 * 15);
  EXPECT_GE(b6.top - b1.top, 5 * 15);
  EXPECT_GT(wrapped, one);
}

// A modeless dialog answers from the events the main window's pump hands it; the game sees none of them.
TEST_F(DrawnDialogs, AModelessDialogTakesItsEventsFromThePump) {
  ASSERT_TRUE(Window_Create(160, 120, "game", false, false, true));
  int handle = Dialogs_OpenModeless(DialogKind::Input, "Game", "Author:", "", nullptr);
  ASSERT_GT(handle, 0);
  uint32_t id = Dialogs_ModelessWindowId(handle);
  ASSERT_NE(id, 0u);
  std::vector<uint8_t> before;
  int w = 0, h = 0;
  ASSERT_TRUE(Dialogs_ModelessPicture(handle, &before, &w, &h));
  EXPECT_EQ(Golden_Compare("dialog_input_author", before, w, h, {24, 200}), "");

  HostEvent he;
  while (Window_PollEvent(&he)) {
  }
  std::vector<SDL_Event> events = EventsOf(Typed("ann"), id, {});
  for (SDL_Event& e : EventsOf(Pressed(SDL_SCANCODE_RETURN), id, {})) events.push_back(e);
  for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
  int gameEvents = 0;
  while (Window_PollEvent(&he)) ++gameEvents;
  EXPECT_EQ(gameEvents, 0);
  DialogAnswer a;
  bool answered = false;
  for (int frame = 0; frame < 6 && !answered; ++frame) answered = Dialogs_PollModeless(handle, &a);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(a.accepted);
  EXPECT_EQ(a.text, "ann");
  EXPECT_EQ(Dialogs_ModelessWindowId(handle), 0u);  // the handle is free again
  Window_Destroy();
}

}  // namespace

namespace {

// The id SDL gives the next window it makes (ids count up).
uint32_t NextWindowId() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
  uint32_t id = SDL_GetWindowID(probe);
  SDL_DestroyWindow(probe);
  return id + 1;
}

void PushAll(const std::vector<Step>& steps, uint32_t window) {
  for (const Step& s : steps)
    for (SDL_Event& e : EventsOf(s, window, {})) ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A modal dialog takes its window's events from the queue until answered; of the other windows' events
// it gives back what the game must not lose (quitting) and drops their keys.
TEST_F(DrawnDialogs, AModalDialogAnswersFromItsOwnEvents) {
  ASSERT_TRUE(Window_StartVideo());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  uint32_t id = NextWindowId();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  PushAll({Pressed(SDL_SCANCODE_A)}, id + 100);  // a key of another window
  PushAll({Typed("AND 1 2"), Pressed(SDL_SCANCODE_RETURN)}, id);
  std::string answer;
  ASSERT_TRUE(Dialogs_Input("Game", "Paste scheme:", "", &answer));
  EXPECT_EQ(answer, "AND 1 2");
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP), 0);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Without a file chooser program the save dialog is drawn too: the path is typed into it.
TEST_F(DrawnDialogs, TheSaveDialogNeedsNoOtherProgram) {
  ASSERT_TRUE(Window_StartVideo());
  const char* path = std::getenv("PATH");
  std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  std::string wanted = testing::TempDir() + "drawn_dialog_shot.png";
  std::remove(wanted.c_str());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  uint32_t id = NextWindowId();
  PushAll({Pressed(SDL_SCANCODE_A, KMOD_LCTRL), Typed(wanted.c_str()), Pressed(SDL_SCANCODE_RETURN)}, id);
  std::string picked;
  bool ok = Dialogs_PickFile(true, {{"screenshot", "*.png"}}, "/tmp", "shot.png", "", &picked);
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(ok);
  EXPECT_EQ(picked, wanted);
  EXPECT_EQ(Dialogs_LastShown().kind, DialogKind::SaveFile);
}

}  // namespace

// What the drawn dialogs show and give back: texts of any length draw (wrapped, clipped and scrolled) in
// a window of a dialog's size, every character typed, pasted or given as a default comes back byte for
// byte, and a dialog opens over the game's window and gives it the keyboard back when it closes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/Dialogs/DialogChars.h"
#include "Host/Dialogs/DialogWindow.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Window.h"
#include "Host/Window/Window_Internal.h"
#include "support/GoldenImage.h"

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";   // U+1F600
const std::string kGamepad = "\xF0\x9F\x8E\xAE"; // U+1F3AE
const std::string kKanji = "\xE6\xBC\xA2\xE5\xAD\x97";  // U+6F22 U+5B57
const std::string kPrivate = "\xEE\x80\x81";     // U+E001

SDL_Event Text(uint32_t window, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
  return e;
}

void Key(DialogWindow& w, SDL_Scancode key, Uint16 mod = KMOD_NONE) {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w.WindowId();
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    w.Take(e);
    w.Frame();
  }
}

bool Has(const std::vector<uint8_t>& rgba, bool (*test)(const uint8_t*)) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (test(&rgba[i])) return true;
  return false;
}

class ShownDialogs : public testing::Test {
 protected:
  void SetUp() override { Dialogs_SetHeadless(false); }
  void TearDown() override { Dialogs_SetHeadless(true); }
};

// The edit's stand-ins for characters beyond ImGui's 16-bit ones give back the very bytes, and the edit
// itself holds only characters that ImGui keeps.
TEST_F(ShownDialogs, TheEditsStandInsGiveBackEveryByte) {
  const std::string texts[] = {kEmoji, "ann" + kEmoji + kKanji + kEmoji, kPrivate + "x", "bad\xFF\xC3(", "\xEF\xBF\xBC",
                               "caf\xC3\xA9", std::string(5000, 'a') + kGamepad};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    DialogChars chars;
    std::string edit = chars.ToEdit(text);
    EXPECT_EQ(chars.FromEdit(edit), text);
    for (std::string_view rest = edit; !rest.empty();) {
      DialogChar c = DialogChar_Read(rest);
      ASSERT_TRUE(c.valid);
      EXPECT_LE(c.code, 0xFFFFu);
      rest.remove_prefix(c.bytes);
    }
  }
  DialogChars chars;
  std::vector<char32_t> typed = chars.Typed("a" + kEmoji + "b");
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[1], DialogChars::kTypedKept);
  char32_t standIn = chars.Filter(typed[1]);
  ASSERT_GE(standIn, 0xE000u);
  ASSERT_LE(standIn, 0xF8FFu);
  const char encoded[] = {static_cast<char>(0xE0 | (standIn >> 12)), static_cast<char>(0x80 | ((standIn >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (standIn & 0x3F)), 0};
  EXPECT_EQ(chars.FromEdit(std::string("a") + encoded + "b"), "a" + kEmoji + "b");
  EXPECT_EQ(chars.Filter(DialogChars::kTypedKept), DialogChars::kTypedKept);  // nothing queued: as typed
  EXPECT_EQ(DialogChar_Cut("ab" + kEmoji, 5), "ab");
  EXPECT_EQ(DialogChar_Shown("a" + kEmoji + kKanji), "a\xE2\x96\xA1" + kKanji);
}

// Typed, pasted and default texts come back from the drawn input and login dialogs byte for byte.
TEST_F(ShownDialogs, EveryCharacterComesBackFromTheEdit) {
  struct Case {
    const char* name;
    DialogKind kind;
    std::string defaultText;
    bool end;                        // End pressed first: typing goes after the default
    std::vector<std::string> typed;  // "^V" pastes, "\t" moves to the next edit
    std::string text, password;
  };
  const Case cases[] = {
      {"typed over the default", DialogKind::Input, "old", false, {"Ann" + kEmoji + kKanji}, "Ann" + kEmoji + kKanji, ""},
      {"typed after a default with emoji", DialogKind::Input, kKanji + kGamepad, true, {"!", kEmoji}, kKanji + kGamepad + "!" + kEmoji, ""},
      {"an untouched default", DialogKind::Input, kGamepad + kPrivate, false, {}, kGamepad + kPrivate, ""},
      {"pasted", DialogKind::Input, "", false, {"^V"}, "x" + kEmoji + "y", ""},
      {"login user and password", DialogKind::Login, "ann", true, {kEmoji, "\t", kKanji + kGamepad}, "ann" + kEmoji, kKanji + kGamepad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogWindow w(DialogRequest_Standard(c.kind, "Game", c.kind == DialogKind::Input ? "Author:" : "", c.defaultText, ""));
    ASSERT_TRUE(w.Open());
    SDL_SetClipboardText(("x" + kEmoji + "y").c_str());
    w.Frame();
    if (c.end) Key(w, SDL_SCANCODE_END);
    for (const std::string& t : c.typed) {
      if (t == "^V") {
        Key(w, SDL_SCANCODE_V, KMOD_LCTRL);
      } else if (t == "\t") {
        Key(w, SDL_SCANCODE_TAB);
      } else {
        w.Take(Text(w.WindowId(), t));
        w.Frame();
      }
    }
    Key(w, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(w.Answered());
    EXPECT_EQ(w.Answer().text, c.text);
    EXPECT_EQ(w.Answer().password, c.password);
  }
}

// Messages and errors of any length draw in a dialog of a dialog's size and scroll; a text of two
// megabytes (an HTML error page) among them.
TEST_F(ShownDialogs, TextsOfAnyLengthDrawAndScroll) {
  std::string page;
  while (page.size() < 2 * 1024 * 1024) page += "<tr><td class=\"error\">Internal Server Error</td><td>" + kKanji + kEmoji + "</td></tr>\n";
  std::string oneLine;
  while (oneLine.size() < 100000) oneLine += "0123456789";
  std::string lines;
  for (int i = 0; i < 250000; ++i) lines += "\n";
  struct Case {
    const char* name;
    DialogRequest request;
    size_t lines;  // the lines laid out
  };
  DialogRequest error;
  error.kind = DialogKind::Error;
  error.caption = "Error";
  error.text = std::string(100000, 'E');
  error.buttons = {{1, "Abort"}, {0, "Ignore"}};
  const Case cases[] = {
      {"a publication's 2 MB reply", DialogRequest_Standard(DialogKind::Message, "Game", "Result:\n" + page, "", ""), 0},
      {"100,000 characters on one line", DialogRequest_Standard(DialogKind::Message, "Game", oneLine, "", ""), 0},
      {"20,000 wide characters", DialogRequest_Standard(DialogKind::Message, "Game", std::string(20000, 'W'), "", ""), 0},
      {"a question of 250,000 lines", DialogRequest_Standard(DialogKind::Question, "Game", lines + "Proceed?", "", ""),
       DialogText::kMaxLines},  // the last one "…"
      {"an error of 100,000 characters", error, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogWindow w(c.request);
    ASSERT_TRUE(w.Open());
    for (int notch = 0; notch < 4; ++notch) {
      SDL_Event wheel{};
      wheel.type = SDL_MOUSEWHEEL;
      wheel.wheel.windowID = w.WindowId();
      wheel.wheel.y = notch < 2 ? -40 : -4000;
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.windowID = w.WindowId();
      motion.motion.x = 100;
      motion.motion.y = 100;
      w.Take(motion);
      w.Take(wheel);
      w.Frame();
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(w.Picture(&rgba, &width, &height));
    EXPECT_LE(width, 540);
    EXPECT_LE(height, 560);
    EXPECT_TRUE(Has(rgba, [](const uint8_t* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; }));  // dark text
    ASSERT_EQ(w.Form().ButtonRects().size(), c.request.buttons.size());
    EXPECT_LE(w.Form().ButtonRects().back().bottom, static_cast<float>(height));
    if (c.lines) {
      EXPECT_EQ(w.Form().Text().LineCount(), c.lines);
    }
    if (c.request.kind == DialogKind::Message && c.request.text.size() > 2 * 1024 * 1024) {
      EXPECT_EQ(Golden_Compare("dialog_long_reply", rgba, width, height, {24, 400}), "");
    }
  }
}

// The game's own calls: the message box that shows a publication's reply and the error dialog, each
// answered by Enter in its window.
TEST_F(ShownDialogs, TheMessageBoxAndTheErrorDialogShowLongTexts) {
  ASSERT_TRUE(Window_StartVideo());
  std::string reply = "Result:#";
  while (reply.size() < 2 * 1024 * 1024) reply += "<p>Service unavailable</p>\r\n";
  for (int dialog = 0; dialog < 2; ++dialog) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    const uint32_t next = SDL_GetWindowID(probe) + 1;  // the id SDL gives the dialog's window
    SDL_DestroyWindow(probe);
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = next;
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    if (dialog == 0) {
      EXPECT_EQ(Dialogs_MessageBox(reply.c_str(), "Game"), 1);
    } else {
      EXPECT_TRUE(Dialogs_ErrorChoice(std::string(100000, 'E').c_str(), true));  // Enter: Abort
    }
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(DialogPlace, ADialogOpensCentredOverItsOwner) {
  const DialogScreenRect display{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    DialogScreenRect owner;
    int width, height, x, y;
  };
  const Case cases[] = {
      {"centred over the game", {100, 50, 800, 600}, 300, 100, 350, 300},
      {"a game near the right edge", {1500, 700, 800, 600}, 300, 100, 1620, 950},
      {"a game off the left edge", {-700, 10, 800, 600}, 300, 100, 0, 260},
      {"no game window: the display", {0, 0, 0, 0}, 300, 100, 810, 490},
      {"larger than the display", {100, 50, 800, 600}, 2000, 1200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int x = 0, y = 0;
    DialogWindow_Place(c.owner, display, c.width, c.height, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// A modeless question opens over the game's window, wherever that is, and gives it the keyboard back.
TEST_F(ShownDialogs, AModelessDialogOpensOverTheGameAndGivesBackTheKeyboard) {
  ASSERT_TRUE(Window_Create(320, 240, "game", false, false, true));
  SDL_Window* game = Window_SdlWindow();
  SDL_SetWindowPosition(game, 40, 30);
  int handle = Dialogs_OpenModeless(DialogKind::Question, "Game", "The previous circuit will be overwritten. Proceed?",
                                    nullptr, nullptr);
  ASSERT_GT(handle, 0);
  SDL_Window* dialog = SDL_GetWindowFromID(Dialogs_ModelessWindowId(handle));
  ASSERT_NE(dialog, nullptr);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(dialog, &x, &y);
  SDL_GetWindowSize(dialog, &w, &h);
  EXPECT_NEAR(x + w / 2, 40 + 160, 1);
  EXPECT_NEAR(y + h / 2, 30 + 120, 1);
  Dialogs_CloseModeless(handle);
  EXPECT_EQ(Dialogs_FocusReturnedTo(), SDL_GetWindowID(game));
  Window_Destroy();
}

}  // namespace

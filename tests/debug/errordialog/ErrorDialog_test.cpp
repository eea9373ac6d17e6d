// The error dialog's text and buttons, answered from the dialog queue, and the names of events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_EventName.h"
#include "engine/code/Code_Hooks.h"
#include "engine/debug/ErrorForm.h"
#include "engine/input/IO_Main.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Clipboard.h"
#include "support/BuiltInCaller.h"

namespace {

// The button numbers a queued answer carries. Abort and Ignore close the dialog and settle what
// ErrorForm_Show gives, 1 or 0; Copy and Clear leave it open, so a queue using them needs a
// further answer to close it.
constexpr int kAbort = 3, kIgnore = 4, kCopy = 1063, kClear = 1064;

// Sets the button alone; the other fields of the answer keep the values DialogAnswer gives them.
DialogAnswer press(int button) {
  DialogAnswer a;
  a.button = button;
  return a;
}

// Each test starts with no queued answers, since one left over would be taken by the next dialog,
// and with a known text on the clipboard, so that a Copy which wrote nothing can be told from one
// which did.
class ErrorDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    Dialogs_ClearQueue();
    Clipboard_SetText("before");
  }
  void TearDown() override {
    Dialogs_ClearQueue();
    builtintest::ResetErrors();
  }
  static std::string Clipboard() {
    std::string text;
    Clipboard_GetText(&text);
    return text;
  }
};

TEST_F(ErrorDialogTest, AnErrorThatCanBeIgnoredOffersIgnore) {
  // The answer has to be queued before the call, because ErrorForm_Show returns only once the
  // dialog is done.
  Dialogs_QueueAnswer(press(kIgnore));
  EXPECT_EQ(ErrorForm_Show("it broke", true), 0);
  DialogShown shown = Dialogs_LastShown();
  EXPECT_EQ(shown.kind, DialogKind::Error);
  EXPECT_EQ(shown.caption, "Code Error...");
  EXPECT_EQ(shown.text, "it broke");
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Abort", "Ignore", "Copy", "Clear"}));
  Dialogs_QueueAnswer(press(kAbort));
  EXPECT_EQ(ErrorForm_Show("it broke", true), 1);
  EXPECT_EQ(ErrorForm_Show("it broke", true), 0) << "without an answer an ignorable error is ignored";
}

TEST_F(ErrorDialogTest, AFatalErrorHasNoIgnoreAndOnlyAbortCloses) {
  // Four answers go to one dialog. Ignore is passed over because a fatal error has no such button,
  // Copy writes the text and keeps the dialog open, the second Ignore is passed over too, and
  // Abort closes it with 1.
  for (int b : {kIgnore, kCopy, kIgnore, kAbort}) Dialogs_QueueAnswer(press(b));
  EXPECT_EQ(ErrorForm_Show("fatal", false), 1);
  EXPECT_EQ(Dialogs_LastShown().buttons, (std::vector<std::string>{"Abort", "Copy", "Clear"}));
  EXPECT_EQ(Clipboard(), "fatal");
  // With nothing but a button that is not there, the queue runs out, and a fatal error then ends
  // as Abort does. The ignorable error of the test above gives 0 when it has no answer.
  Dialogs_QueueAnswer(press(kIgnore));
  EXPECT_EQ(ErrorForm_Show("fatal", false), 1) << "Ignore is not there to press";
}

TEST_F(ErrorDialogTest, CopyPutsTheBytesOnTheClipboardAndClearDropsThem) {
  // UTF-8 with a two-byte and a three-byte character, 9 bytes in all. The clipboard must give back
  // the same bytes, so a conversion to another encoding on the way would show.
  const char* text = "caf\xc3\xa9 \xe2\x82\xac";
  Dialogs_QueueAnswer(press(kCopy));
  Dialogs_QueueAnswer(press(kAbort));
  EXPECT_EQ(ErrorForm_Show(text, true), 1);
  EXPECT_EQ(Clipboard(), text);
  // The first half has put the text on the clipboard; the known text goes back so that the last
  // check can tell whether the second Copy wrote.
  Clipboard_SetText("before");
  // The order matters: Clear comes before Copy, so Copy finds the text already gone, and Ignore
  // then closes the dialog with 0.
  for (int b : {kClear, kCopy, kIgnore}) Dialogs_QueueAnswer(press(b));
  EXPECT_EQ(ErrorForm_Show(text, true), 0);
  EXPECT_EQ(Dialogs_LastShown().text, " ") << "the cleared dialog shows a single space";
  EXPECT_EQ(Clipboard(), "before") << "Copy after Clear leaves the clipboard as it was";
}

TEST_F(ErrorDialogTest, ErrorShowGoesThroughTheDialogAndClearsInput) {
  IO_ResetState();
  IO_Update();
  // The key goes down between two updates, so that the input state has a pressed key for the error
  // to clear.
  IO_OnKeyDown(65, false);
  IO_Update();
  Dialogs_QueueAnswer(press(kIgnore));
  Error_Show("non-fatal trouble", false);
  EXPECT_FALSE(Error_FatalShown());
  EXPECT_NE(Dialogs_LastShown().text.find("non-fatal trouble"), std::string::npos);
  EXPECT_FALSE(IO_KeyDown(65)) << "the input state is cleared after an error";
  // Drops what the first error left, so that the fatal mark checked below can come from the second
  // error alone.
  builtintest::ResetErrors();
  Dialogs_QueueAnswer(press(kAbort));
  // The argument is false here as in the first call, so the different outcome comes from the
  // button pressed and not from the caller.
  Error_Show("now fatal", false);
  EXPECT_TRUE(Error_FatalShown()) << "Abort makes the error fatal";
  IO_ResetState();
}

TEST(EventNames, LongTitles) {
  struct Case {
    int type, number;
    const char* title;
  };
  // The number is read according to the type. For type 6 the first joystick's buttons start at 21,
  // so 22 is Button 2; for type 7 the user events start at 10, so 12 is User Defined 2, while 63
  // is titled as an async event. A type outside the known ones, negative included, gives the
  // unknown title whatever its number.
  for (Case c : {Case{0, 0, "Create Event"}, Case{1, 0, "Destroy Event"}, Case{2, 3, "Alarm Event for alarm 3"},
                 Case{3, 1, " Step Event1"}, Case{5, 37, "Keyboard Event for <Left> Key"},
                 Case{5, 65, "Keyboard Event for A-key Key"}, Case{5, 113, "Keyboard Event for F2 Key"},
                 Case{6, 60, "Mouse Event for Mouse Wheel Up"}, Case{6, 22, "Mouse Event for Joystick 1 Button 2"},
                 Case{7, 63, "Async Event: Dialog"}, Case{7, 12, "Other Event: User Defined 2"},
                 Case{7, 64, "Async Event: <unknown>"}, Case{8, 0, "Draw Event"},
                 Case{9, 13, "Key Press Event for <Enter> Key"}, Case{10, 99, "Key Release Event for Keypad-3 Key"},
                 Case{11, 0, "<Unknown Event>"}, Case{-1, 0, "<Unknown Event>"}}) {
    EXPECT_STREQ(EventName_Long(c.type, c.number), c.title) << c.type << "/" << c.number;
  }
}

TEST(EventNames, ShortNames) {
  struct Case {
    int type, number;
    const char* name;
  };
  // Types 5, 9 and 10 share the key names: a held key stands bare, while a press or a release gets
  // its word in front.
  for (Case c : {Case{0, 0, "Create"}, Case{2, 11, "Alarm 11"}, Case{3, 0, "Step"}, Case{3, 1, "BeginStep"},
                 Case{3, 2, "EndStep"}, Case{5, 32, "<Space>"}, Case{6, 4, "Left Pressed"},
                 Case{7, 72, "Save-Load"}, Case{7, 58, "Animation Update"}, Case{8, 64, "Draw"},
                 Case{9, 13, "press <Enter>"}, Case{10, 48, "release 0-key"}, Case{12, 0, "<Unknown Event>"}}) {
    EXPECT_STREQ(EventName_Short(c.type, c.number), c.name) << c.type << "/" << c.number;
  }
  // For type 4 the number is an object's, and its name comes from the hook. This hook ignores the
  // index, so any number would give obj_gate, and the hooks left unset are null.
  SCodeHooks services{};
  services.objectName = [](int32_t) { return "obj_gate"; };
  Code_SetHooks(&services);
  EXPECT_STREQ(EventName_Short(4, 2), "obj_gate");
  EXPECT_STREQ(EventName_Long(4, 2), " Step Eventobj_gate");
  // Takes the hook away again, so that later tests do not get this name for an object.
  Code_SetHooks(nullptr);
}

TEST(EventNames, TheTablesAndWhatLiesBetweenThem) {
  struct Case {
    // The function to ask stands in the row itself, so one loop can go through the tables of keys,
    // mouse, other, async and step events.
    const char* (*name)(int32_t);
    int number;
    const char* text;
  };
  // The rows sit at the edges of the ranges and in the gaps. Mouse numbers 16 to 19 are the first
  // joystick's directions, 20 is a gap, and 21 to 28 are its buttons. Letters go by their
  // capital's code: 97 - 32 is 65, the A-key, while 'a' itself is 97 and so Keypad-1, one past
  // Keypad-0 at 96.
  for (Case c : {Case{EventName_Key, 0, "<no key>"}, Case{EventName_Key, 1, "<any key>"},
                 Case{EventName_Key, 55, "7-key"}, Case{EventName_Key, 96, "Keypad-0"},
                 Case{EventName_Key, 106, "Keypad *"}, Case{EventName_Key, 108, "<unknown>"},
                 Case{EventName_Key, 112, "F1"}, Case{EventName_Key, 123, "F12"}, Case{EventName_Key, 124, "<unknown>"},
                 Case{EventName_Key, 97 - 32, "A-key"}, Case{EventName_Key, 'a', "Keypad-1"},
                 Case{EventName_Key, -1, "<unknown>"}, Case{EventName_Mouse, 11, "Mouse Leave"},
                 Case{EventName_Mouse, 12, "<unknown>"}, Case{EventName_Mouse, 16, "Joystick 1 Left"},
                 Case{EventName_Mouse, 19, "Joystick 1 Down"}, Case{EventName_Mouse, 20, "<unknown>"},
                 Case{EventName_Mouse, 28, "Joystick 1 Button 8"}, Case{EventName_Mouse, 29, "<unknown>"},
                 Case{EventName_Mouse, 31, "Joystick 2 Left"}, Case{EventName_Mouse, 35, "<unknown>"},
                 Case{EventName_Mouse, 36, "Joystick 2 Button 1"}, Case{EventName_Mouse, 43, "Joystick 2 Button 8"},
                 Case{EventName_Mouse, 50, "Glob Left Button"}, Case{EventName_Mouse, 58, "Glob Middle Released"},
                 Case{EventName_Mouse, 59, "<unknown>"}, Case{EventName_Mouse, 61, "Mouse Wheel Down"},
                 Case{EventName_Other, 9, "No More Health"}, Case{EventName_Other, 25, "User Defined 15"},
                 Case{EventName_Other, 26, "<unknown>"}, Case{EventName_Other, 30, "Close Button"},
                 Case{EventName_Other, 47, "Outside View 7"}, Case{EventName_Other, 48, "<unknown>"},
                 Case{EventName_Other, 50, "Boundary View 0"}, Case{EventName_Async, 60, "Image Loaded"},
                 Case{EventName_Async, 65, "<unknown>"}, Case{EventName_Async, 66, "IAP"},
                 Case{EventName_StepKind, 0, ""}, Case{EventName_StepKind, 2, "End"}}) {
    EXPECT_STREQ(c.name(c.number), c.text) << c.number;
  }
}

}  // namespace

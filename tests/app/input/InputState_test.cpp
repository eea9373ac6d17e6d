// The input state: the window procedure's writes into the pending copy and the step's snapshot into the
// current copy, as the game sees them across steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_Services.h"
#include "engine/input/IO_State.h"

namespace {

// Checks the two-copy input state directly, without scripts or a window. The IO_On... calls write
// into a pending copy, Step turns it into the current copy, and the readers look at the current
// one. Press, release and wheel flags last for one step, while held state, the last key and typed
// text carry over. Setters differ in which copies they touch, so many tests read once before a
// Step and once after it. The last test goes through the built-in variable table instead and does
// its own reset.
constexpr int kLeft = 37;

// Because the state is global, each test starts from a reset plus one snapshot and leaves a reset
// state behind.
class InputTest : public testing::Test {
 protected:
  // The first snapshot of a run seeds the pending copy from the current one; the tests start after it.
  void SetUp() override {
    IO_ResetState();
    Step();
  }
  void TearDown() override { IO_ResetState(); }

  // One step boundary: what the window gave since the last step becomes current.
  static void Step() { IO_Update(); }

  // Packs held, pressed and released into one text in that order, so a single comparison covers
  // all three: "HP-" is a key that went down this step, "-PR" a tap that is already over.
  static std::string Flags(int key) {
    return std::string(IO_KeyDown(key) ? "H" : "-") + (IO_KeyPressed(key) ? "P" : "-") +
           (IO_KeyReleased(key) ? "R" : "-");
  }
  // The same three letters for a mouse button, read on device 0.
  static std::string MouseFlags(int button) {
    return std::string(IO_MouseDown(button, 0) ? "H" : "-") + (IO_MousePressed(button, 0) ? "P" : "-") +
           (IO_MouseReleased(button, 0) ? "R" : "-");
  }
};

TEST_F(InputTest, KeysAcrossSteps) {
  // Each row: what the window procedure delivers before a step, and how key 65 reads in that step.
  struct Row {
    const char* what;
    std::vector<int> messages;  // +code key down, -code key up, 1000 + code auto-repeat
    const char* reads;
    // The two values differ after a release: the current key drops to 0, but the last key stays
    // 65.
    int key, lastKey;
  };
  // The rows form one running sequence and each starts from the state the row before left, so
  // reordering or removing one changes what the later ones should read.
  const Row rows[] = {
      {"nothing yet", {}, "---", 0, 0},
      {"goes down", {65}, "HP-", 65, 65},
      {"still held", {}, "H--", 65, 65},
      {"auto-repeat sets no press", {1065}, "H--", 65, 65},
      {"goes up", {-65}, "--R", 0, 65},
      {"down and up between two steps: a tap", {65, -65}, "-PR", 0, 65},
      {"quiet again", {}, "---", 0, 65},
      {"two taps between two steps read as one", {65, -65, 65, -65}, "-PR", 0, 65},
      {"and are gone in the next step", {}, "---", 0, 65},
      {"up, then down again between steps", {65, -65, 65}, "HPR", 65, 65},
      {"a key-up of another key keeps keyboard_key", {-66}, "H--", 65, 65},
  };
  for (const Row& r : rows) {
    for (int m : r.messages) {
      // The repeat range has to be tested first, since 1065 is also greater than 0 and would
      // otherwise be sent as key down 1065.
      if (m >= 1000) IO_OnKeyDown(m - 1000, true);
      else if (m > 0) IO_OnKeyDown(m, false);
      else IO_OnKeyUp(-m);
    }
    Step();
    EXPECT_EQ(Flags(65), r.reads) << r.what;
    EXPECT_EQ(IO_GetKey(), r.key) << r.what;
    EXPECT_EQ(IO_GetLastKey(), r.lastKey) << r.what;
  }
}

// With two keys held, the current key is the one whose key-down came last. A repeat of 65 takes
// that place back from 66 but sets no press.
TEST_F(InputTest, RepeatKeepsKeyAndLastKeyCurrent) {
  IO_OnKeyDown(65, false);
  IO_OnKeyDown(66, false);
  Step();
  EXPECT_EQ(IO_GetKey(), 66);
  IO_OnKeyDown(65, true);
  Step();
  EXPECT_EQ(IO_GetKey(), 65);
  EXPECT_EQ(IO_GetLastKey(), 65);
  EXPECT_FALSE(IO_KeyPressed(65));
}

TEST_F(InputTest, KeyMap) {
  IO_Init();
  IO_SetKeyMap(kLeft, 65);
  IO_OnKeyDown(kLeft, false);
  Step();
  EXPECT_TRUE(IO_KeyDown(65));
  EXPECT_FALSE(IO_KeyDown(kLeft));
  EXPECT_EQ(IO_MapKey(kLeft), 65);
  EXPECT_EQ(IO_MapKey(300), 300) << "codes outside the map pass unchanged";
  EXPECT_EQ(IO_MapKey(-5), -5);
  // Releases the mapped key while its mapping is still in place.
  IO_OnKeyUp(kLeft);
  // A key mapped above 255 is silenced.
  IO_SetKeyMap(66, 300);
  IO_OnKeyDown(66, false);
  Step();
  EXPECT_FALSE(IO_KeyDown(66));
  // The silenced key leaves no trace at all: the last key is still 65 from the mapped arrow.
  EXPECT_EQ(IO_GetLastKey(), 65);
  // Drops both entries at once, the arrow's and the silenced key's.
  IO_ResetKeyMap();
  EXPECT_EQ(IO_MapKey(kLeft), kLeft);
  EXPECT_EQ(IO_MapKey(66), 66);
  IO_Shutdown();
}

// Key codes run up to 255, mouse buttons from 1 to 3 and devices from 0 to 9. Anything outside is
// dropped when written and reads as up or 0.
TEST_F(InputTest, CodesOutOfRangeAreIgnored) {
  // A byte 0xC3 widened with its sign is -61: never a key.
  for (int code : {-61, -1, 256, 100000}) {
    IO_OnKeyDown(code, false);
    IO_OnKeyUp(code);
    EXPECT_FALSE(IO_KeyDown(code));
    EXPECT_FALSE(IO_KeyPressed(code));
    EXPECT_FALSE(IO_KeyReleased(code));
  }
  IO_OnMouseDown(4, 0, 0);
  IO_OnMouseDown(0, 0, 0);
  Step();
  // Read after the Step, so a bad code that had slipped into the pending copy would show up here.
  EXPECT_EQ(IO_GetLastKey(), 0);
  EXPECT_EQ(IO_GetMouseLastButton(0), 0);
  // Writes the current copy directly, with no event or Step. Index 0 is button 1, so the following
  // reads show that only the bad device or button number makes them false.
  IO_InputState().mouseHeld[0] = 1;
  EXPECT_TRUE(IO_MouseDown(1, 0));
  EXPECT_FALSE(IO_MouseDown(1, 10));
  EXPECT_FALSE(IO_MouseDown(1, -1));
  EXPECT_FALSE(IO_MouseDown(4, 0));
  EXPECT_FALSE(IO_MouseWheelUp(10));
  EXPECT_EQ(IO_GetMouseButton(-1), 0);
  EXPECT_EQ(IO_GetDeviceMouseX(10), 0);
}

// Characters arrive as 16-bit units and the text is read back as UTF-8. Each one becomes the last
// character, even tab and return, which are not added to the text.
TEST_F(InputTest, TypedText) {
  for (char c : std::string("Hi\tthere\r")) IO_OnChar(static_cast<uint16_t>(c));
  Step();
  EXPECT_STREQ(IO_GetString(), "Hithere") << "tab and return are not added";
  EXPECT_EQ(IO_GetLastChar(), '\r');
  // Ten backspaces against the seven characters of "Hithere": the last three meet an empty text.
  for (int i = 0; i < 10; ++i) IO_OnChar(8);
  Step();
  EXPECT_STREQ(IO_GetString(), "");
  EXPECT_EQ(IO_GetLastChar(), 8) << "backspace on an empty text changes only the last character";
  IO_OnChar(0x00E9);
  IO_OnChar(0x4E2D);
  Step();
  // 0x00E9 takes two bytes and 0x4E2D three, so the text holds two characters in five bytes.
  EXPECT_STREQ(IO_GetString(), "\xc3\xa9\xe4\xb8\xad");
}

// Typing may fill the text to 1023 characters (1022 + 1). The next character starts it over,
// keeping only the one before it: "...ab" plus "c" becomes "bc".
TEST_F(InputTest, TypedTextRestartsAt1023) {
  for (int i = 0; i < 1022; ++i) IO_OnChar('a');
  IO_OnChar('b');
  Step();
  EXPECT_EQ(std::string(IO_GetString()), std::string(1022, 'a') + "b");
  IO_OnChar('c');
  Step();
  EXPECT_STREQ(IO_GetString(), "bc");
}

TEST_F(InputTest, SetStringKeeps1024CharactersAndTypingGoesOn) {
  // Setting cuts at 1024 characters, one more than typing reaches before it restarts.
  IO_SetString(std::string(2000, 'x').c_str());
  EXPECT_EQ(std::string(IO_GetString()), std::string(1024, 'x'));
  Step();
  EXPECT_EQ(std::string(IO_GetString()).size(), 1024u) << "the pending text was set too";
  // Four characters in six bytes; the typed one must land after the last whole character.
  IO_SetString("d\xc3\xa9j\xc3\xa0");
  IO_OnChar('!');
  Step();
  EXPECT_STREQ(IO_GetString(), "d\xc3\xa9j\xc3\xa0!");
  // Null is accepted and empties the text.
  IO_SetString(nullptr);
  EXPECT_STREQ(IO_GetString(), "");
}

// Shows for each setter whether its value holds for this step only, from the next step, or in
// both.
TEST_F(InputTest, SettersAgainstTheNextSnapshot) {
  IO_OnKeyDown(65, false);
  Step();
  IO_SetLastKey(70);
  EXPECT_EQ(IO_GetKey(), 65) << "the current key stays for this step";
  Step();
  // Setting the last key also drops the pending current key, so 65 reads 0 here although no key-up
  // was sent.
  EXPECT_EQ(IO_GetKey(), 0);
  EXPECT_EQ(IO_GetLastKey(), 70);

  IO_SetMouseButton(0, 0);
  IO_SetMouseButton(2, 0);
  EXPECT_EQ(IO_GetMouseButton(0), 2);
  IO_SetMouseButton(0, 0);
  EXPECT_EQ(IO_GetMouseButton(0), 2) << "0 changes nothing";
  Step();
  EXPECT_EQ(IO_GetMouseButton(0), 0) << "the setting lasts for the current step only";
  IO_SetMouseLastButton(3, 9);
  EXPECT_EQ(IO_GetMouseLastButton(9), 3);
  // A code outside the key range does not become the current key.
  IO_SetKey(300);
  EXPECT_EQ(IO_GetKey(), 0);
  IO_SetLastChar(0x00E9);
  Step();
  EXPECT_EQ(IO_GetLastChar(), 0x00E9) << "both copies";
}

TEST_F(InputTest, FirstSnapshotKeepsWhatWasSetBeforeIt) {
  // No Step follows this reset, so the Step below is the first snapshot, the one that copies
  // current into pending.
  IO_ResetState();
  IO_SetString("start");
  // Goes into the current copy alone; it survives only because that first snapshot seeds the
  // pending copy from it.
  IO_InputState().lastKey = 12;
  Step();
  EXPECT_STREQ(IO_GetString(), "start");
  EXPECT_EQ(IO_GetLastKey(), 12);
}

TEST_F(InputTest, MouseButtonsAndWheel) {
  IO_OnMouseDown(1, 5, 5);
  // Sent after the press at (5, 5), so the step reports the later position, (40, 30).
  IO_OnMouseMove(40, 30);
  bool handled = false;
  IO_OnWheelUp(0, 0, 0, &handled);
  EXPECT_TRUE(handled);
  Step();
  EXPECT_EQ(MouseFlags(1), "HP-");
  EXPECT_EQ(IO_GetMouseButton(0), 1);
  EXPECT_EQ(IO_GetMouseLastButton(0), 1);
  EXPECT_TRUE(IO_MouseWheelUp(0));
  EXPECT_FALSE(IO_MouseWheelDown(0));
  EXPECT_EQ(IO_GetDeviceMouseX(0), 40);
  EXPECT_EQ(IO_InputState().mouseY, 30);
  Step();
  EXPECT_EQ(MouseFlags(1), "H--");
  EXPECT_FALSE(IO_MouseWheelUp(0)) << "the wheel counts for one step";
  // Three events in one step for two buttons: the left is only released, while the right goes down
  // and up. Nothing is held afterwards, but the last button is the right one.
  IO_OnMouseUp(1, 0, 0);
  IO_OnMouseDown(2, 0, 0);
  IO_OnMouseUp(2, 0, 0);
  Step();
  EXPECT_EQ(MouseFlags(1), "--R");
  EXPECT_EQ(MouseFlags(2), "-PR") << "pressed and released between two steps reads pressed and released";
  EXPECT_EQ(IO_GetMouseButton(0), 0);
  EXPECT_EQ(IO_GetMouseLastButton(0), 2);
}

TEST_F(InputTest, MouseLeftOfOrAboveTheWindowIsNegative) {
  // -70000 does not fit in 16 bits, so the position must keep its full width as well as its sign.
  IO_OnMouseMove(-5, -70000);
  Step();
  EXPECT_EQ(IO_GetDeviceMouseX(0), -5);
  EXPECT_EQ(IO_GetDeviceMouseY(0), -70000);
  EXPECT_EQ(GR_View_DeviceMouseX(0), -5);
}

// -1 asks for any button and 0 for none, so the two are opposite in each column; 4 is no button
// and is false throughout.
TEST_F(InputTest, MouseChecksForScripts) {
  struct Case {
    int button;
    bool none, left, rightPressed;
  };
  // Reads with nothing held, with the left button held, and of the pressed flags after the right went down.
  for (Case c : {Case{-1, false, true, true}, Case{0, true, false, false}, Case{1, false, true, false},
                 Case{2, false, false, true}, Case{4, false, false, false}}) {
    // Each case starts over, since buttons held in the previous round would spoil the "none"
    // column.
    IO_ResetState();
    Step();
    Step();
    EXPECT_EQ(IO_CheckMouseButton(c.button, 0), c.none) << c.button;
    IO_OnMouseDown(1, 0, 0);
    Step();
    EXPECT_EQ(IO_CheckMouseButton(c.button, 0), c.left) << c.button;
    // Button 0 is left out because "no button down" is rightly true on a device without presses.
    EXPECT_FALSE(IO_CheckMouseButton(c.button, 1) && c.button != 0) << "device 1 never has a button down";
    // The left goes up as the right goes down, so only the right has a press this step: codes 2
    // and -1 read true, 1 and 0 false.
    IO_OnMouseUp(1, 0, 0);
    IO_OnMouseDown(2, 0, 0);
    Step();
    EXPECT_EQ(IO_CheckMouseButtonPressed(c.button, 0), c.rightPressed) << c.button;
  }
}

TEST_F(InputTest, ClearDuringAStep) {
  IO_OnKeyDown(65, false);
  IO_OnMouseDown(3, 0, 0);
  IO_OnChar('q');
  bool handled = false;
  IO_OnWheelDown(0, 0, 0, &handled);
  Step();
  // Acts on the current copy at once, so the reads below need no Step; the Step after them shows
  // the pending copy was emptied too.
  IO_Clear();
  EXPECT_EQ(Flags(65), "---");
  EXPECT_EQ(MouseFlags(3), "---");
  EXPECT_STREQ(IO_GetString(), "");
  EXPECT_FALSE(IO_MouseWheelDown(0));
  EXPECT_EQ(IO_GetMouseButton(0), 0);
  Step();
  EXPECT_EQ(Flags(65), "---") << "a key still held reads up until its next key-down";
  EXPECT_EQ(IO_GetKey(), 0);
  IO_OnKeyDown(65, true);
  Step();
  EXPECT_EQ(Flags(65), "H--") << "auto-repeat brings it back without a press";
}

TEST_F(InputTest, ClearKeyAndMouseButton) {
  IO_OnKeyDown(65, false);
  IO_OnMouseDown(1, 0, 0);
  Step();
  IO_ClearKey(65);
  IO_ClearMouseButton(1, 0);
  EXPECT_EQ(Flags(65), "---");
  EXPECT_EQ(MouseFlags(1), "---");
  Step();
  EXPECT_EQ(Flags(65), "---") << "cleared in the pending copy too";
  EXPECT_EQ(MouseFlags(1), "---");
  // Out-of-range numbers have nothing to clear; the calls only have to return.
  IO_ClearKey(-1);
  IO_ClearMouseButton(0, 0);
}

}  // namespace

#include "engine/core/Base/Value.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace {

// The built-in variable keyboard_lastchar takes the first character of its text, never a lone lead byte.
TEST(InputVariables, LastCharTakesAWholeCharacter) {
  // This test does not use the fixture, so it resets the state itself here and again at the end.
  IO_ResetState();
  // Fills the table that the lookup by name on the next line searches.
  Variable_BuiltIn_Init();
  const SBuiltInVariable* entry = Variable_GetBuiltIn(Variable_FindBuiltIn("keyboard_lastchar"));
  ASSERT_NE(entry, nullptr);
  struct Case {
    const char* text;
    uint16_t unit;
    const char* reads;
  };
  // Characters of one, two and three bytes: the lead byte 0xE2 with 0x82 and 0xAC makes 0x20AC.
  // Taking just the first byte would pass only the "abc" row.
  for (Case c : {Case{"abc", 'a', "a"}, Case{"\xc3\xa9t\xc3\xa9", 0x00E9, "\xc3\xa9"},
                 Case{"\xe2\x82\xac", 0x20AC, "\xe2\x82\xac"}}) {
    SValue v{};
    Value_SetString(&v, c.text);
    EXPECT_TRUE(entry->setter(nullptr, -1, &v));
    // Freed before the first read, so what is read back cannot lean on the text passed in.
    Value_Free(&v);
    EXPECT_EQ(IO_GetLastChar(), c.unit) << c.text;
    IO_Update();
    // In the first round this is the snapshot that seeds the pending copy; the later rounds go
    // through ordinary ones.
    EXPECT_EQ(IO_GetLastChar(), c.unit) << "the pending copy holds it too";
    SValue read{};
    // The getter fills a value that the test then owns and frees. Its text is read only if the
    // getter succeeded.
    ASSERT_TRUE(entry->getter(nullptr, -1, &read));
    EXPECT_STREQ(read.value.text, c.reads);
    Value_Free(&read);
  }
  Variable_ClearBuiltIns();
  IO_ResetState();
}

}  // namespace

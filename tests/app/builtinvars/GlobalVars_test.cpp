// The global variables: arguments, room changes, transitions, lives and health with their events, the
// instance list, the room's settings, layers and views with their index rule, and the run without a
// current room.
#include <string>

#include "BuiltInVarsTestSupport.h"
#include "engine/core/Base/Common.h"
#include "engine/core/Files/Variable_WorkingDirectory.h"

namespace {

using builtinvarstest::BuiltInVarTest;
using builtinvarstest::gFatal;
using builtinvarstest::Real;
using frametest::At;
using frametest::gCalls;
using frametest::Obj;
using frametest::On;
using frametest::Room;

// Checks the engine's global variables by assigning and reading them by name, then comparing the
// result with the engine state behind them. SetUp() only describes a small game; a test that needs
// a current room calls Start() itself, and the others work on the state that exists without one.
// Events run by an assignment are collected in gCalls, which TakeCodes() reads and empties so that
// the next check sees new events alone. Room changes and the removal of instances take effect when
// Frames() runs, so some tests look at the state both before and after it. Much of the checking
// concerns how a number is converted, which differs between variables.
class GlobalVarTest : public BuiltInVarTest {
 protected:
  // Object 0 "hero" with the no-more-lives (code 0) and no-more-health (code 1) events; room 0 "start"
  // (caption "Level", speed 30) with three heroes, room 1 "next" empty.
  void SetUp() override {
    BuiltInVarTest::SetUp();
    game.objects.push_back(Obj("hero", {On(ev_other, ev_no_more_lives, 0), On(ev_other, ev_no_more_health, 1)}));
    RoomDesc start = Room("start", {At(0, 0, 0), At(0, 5, 5), At(0, 9, 9)});
    start.caption = "Level";
    RoomViewDesc view;
    // The positions 64 and 12 are recognisable values: reading them back shows that view 0 or
    // layer 0 was really selected.
    view.x = 64;
    start.views.push_back(view);
    RoomBackgroundDesc layer;
    layer.x = 12;
    start.backgrounds.push_back(layer);
    game.rooms.push_back(start);
    game.rooms.push_back(Room("next", {}));
    game.header.gameId = 4242;
    game.header.debugDisabled = 0;
  }

  // The code numbers of the events run since the last clear, then clears them.
  static std::vector<int> TakeCodes() {
    // The codes must be taken before gCalls is cleared, since they describe the calls recorded
    // there.
    std::vector<int> codes = Codes();
    gCalls.clear();
    return codes;
  }
};

TEST_F(GlobalVarTest, LivesAndHealthPerformTheirEventsOnlyWhenCrossingZero) {
  ASSERT_TRUE(Start());
  gCalls.clear();
  // Gives lives a known positive value, so that the next assignment is a crossing whatever the
  // game started with.
  EXPECT_TRUE(Set("lives", 3));
  EXPECT_TRUE(Set("lives", 0));
  EXPECT_EQ(TakeCodes(), (std::vector<int>{0, 0, 0})) << "once for every instance";
  // Lives were already at 0, so going further down is no crossing and runs nothing.
  EXPECT_TRUE(Set("lives", -1));
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_TRUE(Set("lives", 2));
  // The crossing is judged on the rounded value: 0.4 is stored as 0, so going from 2 to 0.4 runs
  // the event for the three instances.
  EXPECT_TRUE(Set("lives", 0.4));
  EXPECT_EQ(Get("lives"), 0);
  EXPECT_EQ(TakeCodes().size(), 3u);
  EXPECT_TRUE(Set("lives", 1));
  // The new value need not be exactly 0; going from 1 straight to -5 crosses as well.
  EXPECT_TRUE(Set("lives", -5));
  EXPECT_EQ(TakeCodes().size(), 3u);

  EXPECT_EQ(Get("health"), 100);
  // Since health keeps its fraction, 0.0001 is still above zero and no event runs until the
  // assignment of 0 below.
  EXPECT_TRUE(Set("health", 0.0001));
  EXPECT_EQ(Get("health"), 0.0001) << "health is not rounded";
  EXPECT_TRUE(TakeCodes().empty());
  EXPECT_TRUE(Set("health", 0));
  EXPECT_EQ(TakeCodes(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(Set("health", -3));
  EXPECT_TRUE(TakeCodes().empty());
  // Halves round to the even neighbour, so 2.5 gives 2 and -0.5 gives zero.
  EXPECT_TRUE(Set("score", 2.5));
  EXPECT_EQ(Get("score"), 2);
  EXPECT_TRUE(Set("score", -0.5));
  EXPECT_EQ(Get("score"), 0);
}

TEST_F(GlobalVarTest, RoomSpeedBelowOneIsRefusedWithItsMessage) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Set("room_speed", 0.4));
  EXPECT_NE(LastError().find("Trying to set the room speed to a value <= 0."), std::string::npos) << LastError();
  EXPECT_EQ(Get("room_speed"), 30);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeNone) << "the error is not fatal";
  // The limit applies to the rounded value: 0.6 becomes 1 and is accepted, while 0.4 above became
  // 0 and was refused, leaving the speed at 30.
  EXPECT_TRUE(Set("room_speed", 0.6));
  EXPECT_EQ(Get("room_speed"), 1);
  EXPECT_FALSE(Set("room_speed", -100));
  EXPECT_EQ(Get("room_speed"), 1);
}

TEST_F(GlobalVarTest, RoomSettingsReadAndWriteTheCurrentRoom) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Get("room"), 0);
  EXPECT_EQ(Get("room_first"), 0);
  EXPECT_EQ(Get("room_last"), 1);
  EXPECT_EQ(Get("room_width"), 640);
  EXPECT_EQ(Text("room_caption"), "Level");
  EXPECT_TRUE(SetText("room_caption", "Boss"));
  EXPECT_EQ(Text("room_caption"), "Boss");
  // A string value without text is accepted and removes the caption; it is not treated as a
  // refused value.
  EXPECT_TRUE(SetText("room_caption", nullptr));
  EXPECT_EQ(Text("room_caption"), "<no text>");
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  // The flags read 1 when the rounded value is at least 1, so 0.5 (rounded to 0) and -1 both give
  // 0 while 7 gives 1. Colours are rounded to 32 bits and read back unsigned, which turns -1 into
  // 4294967295.
  const Case cases[] = {
      {"room_persistent", 0.5, 0},       {"room_persistent", 0.51, 1},      {"background_showcolor", 7, 1},
      {"background_showcolour", -1, 0}, {"background_color", 255.5, 256},  {"background_colour", -1, 4294967295.0},
      {"view_enabled", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value));
    EXPECT_EQ(Get(c.name), c.reads);
  }
  // The two spellings share one colour.
  EXPECT_TRUE(Set("background_color", 0x123456));
  EXPECT_EQ(Get("background_colour"), 0x123456);
}

TEST_F(GlobalVarTest, LayerAndViewVariablesConvertAndSelectElementZeroOutsideTheRange) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Get("background_x", nullptr, 0), 12);
  EXPECT_EQ(Get("view_xview", nullptr, -1), 64) << "no index reads view 0";
  // Index 9 lies outside the range, so the write lands in layer 0, as the next two checks confirm
  // through the room itself and through index 0.
  EXPECT_TRUE(Set("background_visible", 1, nullptr, 9));
  EXPECT_TRUE(Room_GetCurrent()->backgrounds[0].visible);
  EXPECT_EQ(Get("background_visible", nullptr, 0), 1);
  struct Case {
    const char* name;
    int32_t index;
    double value;
    double reads;
  };
  // The indices stay within 1 to 7. Flags and whole-number fields round halves to even (3.5 gives
  // 4, -2.5 gives -2, 2.5 gives 2), whereas positions, scales and speeds of layers keep their
  // fraction in single precision, hence 0.1f for 0.1. Unlike background_colour, background_blend
  // reads back signed, so -1 stays -1.
  const Case cases[] = {
      {"background_visible", 3, -3, 0},       {"background_foreground", 2, 0.6, 1},
      {"background_index", 4, 2.5, 2},        {"background_x", 1, 0.1, static_cast<double>(0.1f)},
      {"background_y", 7, -4.5, -4.5},        {"background_htiled", 5, 0.5, 0},
      {"background_vtiled", 5, 1, 1},         {"background_xscale", 6, 2, 2},
      {"background_yscale", 6, -1, -1},       {"background_hspeed", 2, 1.25, 1.25},
      {"background_vspeed", 2, -0.75, -0.75}, {"background_blend", 1, -1, -1},
      {"background_blend", 1, 0xFFFFFFFF, -2147483648.0},  // out of the 32-bit range
      {"background_alpha", 1, 0.5, 0.5},      {"view_visible", 7, 0.6, 1},
      {"view_xview", 1, 3.5, 4},              {"view_yview", 1, -2.5, -2},
      {"view_wview", 2, 320, 320},            {"view_hview", 2, 240.4, 240},
      {"view_xport", 3, 1, 1},                {"view_yport", 3, 2, 2},
      {"view_wport", 3, 3, 3},                {"view_hport", 3, 4, 4},
      {"view_angle", 4, 45.5, 45.5},          {"view_hborder", 4, 8, 8},
      {"view_vborder", 4, 9, 9},              {"view_hspeed", 5, -1, -1},
      {"view_vspeed", 5, 6, 6},               {"view_object", 6, 100001, 100001},
      {"view_surface_id", 6, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "[" << c.index << "] := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value, nullptr, c.index));
    EXPECT_EQ(Get(c.name, nullptr, c.index), c.reads);
  }
  // The loop writes and reads with the same index, so it would also pass if both went to element
  // 0. Looking into the room shows that the value reached the element asked for: 3.5 as 4 in view
  // 1, and 2.5 as 2 in layer 4.
  EXPECT_EQ(Room_GetCurrent()->views[1].x, 4);
  EXPECT_EQ(Room_GetCurrent()->backgrounds[4].index, 2);
  // A layer without an existing background has no size.
  EXPECT_EQ(Get("background_width", nullptr, 4), 0);
  EXPECT_EQ(Get("background_height", nullptr, 100), 0);
  // The current view belongs to the graphics state, not the room; the base fixture's TearDown()
  // sets it back to 0.
  GR_View_SetCurrent(3);
  EXPECT_EQ(Get("view_current"), 3);
}

TEST_F(GlobalVarTest, InstanceIdWalksTheActiveListAndGivesNooneOutsideIt) {
  ASSERT_TRUE(Start());
  std::vector<int32_t> ids = RoomIds();
  ASSERT_EQ(ids.size(), 3u);
  double count = Get("instance_count");
  EXPECT_EQ(count, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Get("instance_id", nullptr, i), ids[i]) << i;
  // With three instances the valid positions are 0 to 2, so position 3 is the first one past the
  // end. Unlike layers and views, a position outside the list does not fall back to element 0.
  EXPECT_EQ(Get("instance_id", nullptr, static_cast<int32_t>(count)), -4);
  EXPECT_EQ(Get("instance_id", nullptr, -1), -4);
  // An instance marked destroyed counts until it is removed.
  Instance_MarkDestroyed(First(0));
  EXPECT_EQ(Get("instance_count"), 3);
  // One frame carries out the removal, which brings the count from 3 down to 2.
  Frames(1);
  EXPECT_EQ(Get("instance_count"), 2);
}

TEST_F(GlobalVarTest, RoomAssignmentChangesRoomsOrEndsTheGameOnAMissingRoom) {
  ASSERT_TRUE(Start());
  // Set directly in the run state, because the transition_kind setter stores 0 whatever it is
  // given. The room assignment must clear it.
  Globals_Run().transitionKind = 7;
  // 0.6 rounds to room 1. The assignment just records the change; the room variable follows after
  // the next frame.
  EXPECT_TRUE(Set("room", 0.6));
  EXPECT_EQ(Run_GetRoomChange(), 1);
  EXPECT_EQ(Globals_Run().transitionKind, 0);
  Frames(1);
  EXPECT_EQ(Get("room"), 1);
  // The game has rooms 0 and 1. The setter still returns true for 9: the failure shows as an error
  // message and a request to quit, not as a refused value.
  EXPECT_TRUE(Set("room", 9));
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_NE(LastError().find("Unexisting room number: 9"), std::string::npos) << LastError();
}

TEST_F(GlobalVarTest, TransitionSettingsAreClampedOrLoggedAndCleared) {
  ASSERT_TRUE(Start());
  // The setter reports on standard output, so the capture has to start before the assignment and
  // be collected after it.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Set("transition_kind", 5));
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                     "SV_TransitionKind() ."),
            std::string::npos)
      << log;
  EXPECT_EQ(Get("transition_kind"), 0);
  // The number of steps is kept at 1 or more, and 12.5 below rounds to the even 12.
  EXPECT_TRUE(Set("transition_steps", 0));
  EXPECT_EQ(Get("transition_steps"), 1);
  EXPECT_TRUE(Set("transition_steps", 12.5));
  EXPECT_EQ(Get("transition_steps"), 12);
}

TEST_F(GlobalVarTest, ArgumentAccessOutsideTheGivenArgumentsIsFatalOnlyWhenRead) {
  // One argument is given, so slot 0 can be read freely while slots 1 to 15 exist but count as not
  // provided.
  Code_SetArgumentCount(1);
  Value_SetReal(&Code_Arguments()[0], 11);
  EXPECT_TRUE(Set("argument", 7, nullptr, 3));
  EXPECT_EQ(Code_Arguments()[3].value.real, 7);
  EXPECT_EQ(LastError(), "") << "writing a slot that was not given is allowed";
  EXPECT_EQ(Get("argument", nullptr, 0), 11);
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(Get("argument", nullptr, 3), 7) << "a slot within the 16 is read after the error";
  EXPECT_NE(LastError().find("illegal access of argument, argument is not provided to script"), std::string::npos)
      << LastError();
  // Reading slot 3 returned its value, but the error has also asked for the game to end.
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  // The -99 is a marker: position 16 has no slot, so the getter fails and must leave the output as
  // it was.
  SValue out = Real(-99);
  EXPECT_FALSE(Read("argument", nullptr, 16, &out));
  EXPECT_EQ(out.value.real, -99);
  // A position outside the 16 slots writes slot 0.
  EXPECT_TRUE(Set("argument", 5, nullptr, 40));
  EXPECT_EQ(Code_Arguments()[0].value.real, 5);
  // Writing slots 3 and 0 has not changed the number of arguments given.
  EXPECT_EQ(Get("argument_count"), 1);
}

// Reads leave the slots in use (`high`, `owning`) as a call placed them, so that its return releases and the
// next placement clears no more; a write counts every slot as in use.
TEST_F(GlobalVarTest, ArgumentReadsLeaveTheSlotsInUseAsTheyWere) {
  SArgumentSlots* window = Code_ArgumentsInUse();
  Code_SetArgumentCount(2);
  // Sets up by hand the state the reads must preserve: two slots in use and no owned values. The
  // argument is then stored straight into its slot, because the setter would change both fields.
  window->high = 2;
  window->owning = 0;
  Value_SetReal(&window->slots[1], 8);
  EXPECT_EQ(Get("argument", nullptr, 1), 8);
  EXPECT_EQ(Get("argument1"), 8);
  EXPECT_EQ(window->high, 2);
  EXPECT_EQ(window->owning, 0);
  // The write goes to slot 1, yet high rises from 2 to the full number of slots and owning becomes
  // nonzero.
  EXPECT_TRUE(Set("argument1", 9));
  EXPECT_EQ(window->high, kArgumentSlots);
  EXPECT_NE(window->owning, 0);
  Code_SetArgumentCount(0);
}

TEST_F(GlobalVarTest, NumberedArgumentsReadWholeValuesOrElements) {
  EXPECT_TRUE(Set("argument0", 4, nullptr, 2));  // makes an array: [0, 0, 4]
  EXPECT_EQ(Get("argument0", nullptr, 2), 4);
  SValue out{};
  // The array made above has elements 0 to 2, so element 5 makes the getter fail and sets the
  // shared index error flag.
  EXPECT_FALSE(Read("argument0", nullptr, 5, &out)) << "an element that does not exist";
  EXPECT_TRUE(ArrayIndexError.failed);
  EXPECT_TRUE(SetText("argument15", "last"));
  EXPECT_EQ(Text("argument15"), "last");
  EXPECT_TRUE(Set("argument1", 3));
  // Empties the collected messages so that the count of one below belongs to the indexed read
  // alone. That read still gives the whole value 3, because argument1 holds a plain number.
  gFatal.clear();
  EXPECT_EQ(Get("argument1", nullptr, 2), 3);
  ASSERT_EQ(gFatal.size(), 1u);
  EXPECT_EQ(gFatal[0], "trying to index variable that is not an array");
}

TEST_F(GlobalVarTest, WithoutACurrentRoomRoomVariablesReadNothingAndRefuseWrites) {
  // Start() is left out on purpose; the game is described but no room is entered.
  ASSERT_EQ(Room_GetCurrent(), nullptr);
  for (const char* name : {"room_width", "room_speed", "room_persistent", "background_colour", "background_visible",
                           "background_x", "background_width", "view_enabled", "view_xview", "instance_count"})
    EXPECT_EQ(Get(name), 0) << name;
  EXPECT_EQ(Get("instance_id", nullptr, 0), -4);
  EXPECT_EQ(Get("room"), -1);
  EXPECT_EQ(Text("room_caption"), "<no text>");
  // The value 5 would be acceptable to room_speed in a running room, so the refusals come from the
  // missing room. They are silent: no error message has been shown at the end.
  for (const char* name : {"room_speed", "room_persistent", "background_color", "background_visible", "background_x",
                           "view_enabled", "view_xview", "view_angle"})
    EXPECT_FALSE(Set(name, 5)) << name;
  EXPECT_FALSE(SetText("room_caption", "nowhere"));
  EXPECT_EQ(LastError(), "");
}

TEST_F(GlobalVarTest, StringVariablesConvertNumbersAndRefuseOtherKinds) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Set("room_caption", 12));
  EXPECT_EQ(Text("room_caption"), "12");
  // A number with a fraction is turned into text with two decimals, 2.5 as 2.50, while the whole
  // number 12 above has none.
  EXPECT_TRUE(Set("caption_lives", 2.5));
  EXPECT_EQ(Text("caption_lives"), "2.50");
  EXPECT_TRUE(Set("keyboard_string", 7));
  EXPECT_EQ(Text("keyboard_string"), "7");
  EXPECT_TRUE(Set("error_last", 3));
  EXPECT_EQ(Text("error_last"), "3");
  SValue array{};
  // Writing element 0 turns the empty value into an array, one of the two kinds that string
  // variables refuse.
  SValue one = Real(1);
  Value_WriteElement(&array, &one, 0);
  SValue nothing{};
  Value_SetUndefined(&nothing);
  for (const char* name : {"room_caption", "caption_score", "keyboard_string", "keyboard_lastchar", "error_last"}) {
    EXPECT_FALSE(Set(name, array)) << name;
    EXPECT_FALSE(Set(name, nothing)) << name;
  }
  Value_Free(&array);
  // The refused assignments have left the earlier texts in place.
  EXPECT_EQ(Text("room_caption"), "12");
  EXPECT_EQ(Text("error_last"), "3");
  // Real variables refuse text, whatever it spells.
  for (const char* name : {"score", "lives", "health", "room", "room_speed", "error_occurred", "cursor_sprite",
                           "background_visible", "view_xview", "show_score", "keyboard_key"})
    EXPECT_FALSE(SetText(name, "1")) << name;
  EXPECT_EQ(Get("score"), 0);
  EXPECT_EQ(Get("room"), 0);
  // The refused text for room has not requested a room change either.
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeNone);
}

TEST_F(GlobalVarTest, InputVariables) {
  // One character is kept, the first of the text.
  EXPECT_TRUE(SetText("keyboard_lastchar", "abc"));
  EXPECT_EQ(IO_GetLastChar(), 'a');
  EXPECT_EQ(Text("keyboard_lastchar"), "a");
  EXPECT_TRUE(SetText("keyboard_lastchar", nullptr));
  EXPECT_EQ(IO_GetLastChar(), 'a') << "a value without text changes nothing";
  IO_SetLastChar(0);
  EXPECT_EQ(Text("keyboard_lastchar"), "");
  // The accented letter is two bytes in UTF-8, and both must come back unchanged.
  EXPECT_TRUE(SetText("keyboard_string", "h\xc3\xa9llo"));
  EXPECT_EQ(Text("keyboard_string"), "h\xc3\xa9llo");
  // The typed text is limited to 1024 bytes, so 76 of these 1100 are dropped.
  EXPECT_TRUE(SetText("keyboard_string", std::string(1100, 'k').c_str()));
  EXPECT_EQ(Text("keyboard_string").size(), 1024u);
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  // Buttons are stored only when 1..3, keys only below 256.
  const Case cases[] = {{"mouse_button", 2.4, 2},     {"mouse_button", 5, 2},       {"mouse_lastbutton", 3, 3},
                        {"mouse_lastbutton", 0, 3},   {"keyboard_key", 65, 65},     {"keyboard_key", 300, 65},
                        {"keyboard_lastkey", 300, 300}, {"cursor_sprite", 2.5, 2}};
  // The cases depend on their order: a refused number leaves the value stored by the row before,
  // so button 5 still reads 2 and key 300 still reads 65. The setter returns true even then.
  // keyboard_lastkey has no such limit and stores 300.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value));
    EXPECT_EQ(Get(c.name), c.reads);
  }
  IO_InputState().deviceMouseX[0] = 17;
  IO_InputState().deviceMouseY[0] = -3;
  EXPECT_EQ(Get("mouse_x"), 17);
  EXPECT_EQ(Get("mouse_y"), -3);
}

TEST_F(GlobalVarTest, ScoreDisplayEventsErrorsAndTheGame) {
  ASSERT_TRUE(Start());
  Globals_Run().captionSetByGame = false;
  // 0.5 rounds to 0, and show_lives leaves captionSetByGame alone. Assigning show_score below sets
  // that flag, even though the value assigned is 0.
  EXPECT_TRUE(Set("show_lives", 0.5));
  EXPECT_FALSE(Globals_Run().captionSetByGame);
  EXPECT_EQ(Get("show_lives"), 0);
  EXPECT_TRUE(Set("show_score", 0));
  EXPECT_TRUE(Globals_Run().captionSetByGame);
  EXPECT_EQ(Get("show_score"), 0);
  EXPECT_EQ(Text("caption_health"), "Health: ");
  EXPECT_TRUE(SetText("caption_score", "Points: "));
  EXPECT_EQ(std::string(Globals_GetCaptionScore()), "Points: ");

  Event_Context() = SEventContext{4, 7, 11, 0};
  EXPECT_EQ(Get("event_object"), 4);
  EXPECT_EQ(Get("event_type"), 7);
  EXPECT_EQ(Get("event_number"), 11);
  EXPECT_EQ(Get("event_action"), 0);
  Event_SetRelative(true);
  EXPECT_EQ(Get("argument_relative"), 1);

  // The limit here is 0.5 itself: 0.5 reads 1 and 0.49 reads 0, whereas show_lives took 0.5 as 0.
  EXPECT_TRUE(Set("error_occurred", 0.5));
  EXPECT_EQ(Get("error_occurred"), 1);
  EXPECT_TRUE(Set("error_occurred", 0.49));
  EXPECT_EQ(Get("error_occurred"), 0);
  EXPECT_TRUE(SetText("error_last", "boom"));
  EXPECT_EQ(Text("error_last"), "boom");
  EXPECT_TRUE(SetText("error_last", nullptr));
  EXPECT_EQ(Text("error_last"), "<no text>");

  EXPECT_EQ(Get("game_id"), 4242);
  // The variable is the opposite of debugDisabled, which SetUp() left at 0.
  EXPECT_EQ(Get("debug_mode"), 1);
  EXPECT_EQ(Text("game_guid"), "<no text>");
  EXPECT_EQ(Get("secure_mode"), 0);
  EXPECT_EQ(Get("webgl_enabled"), 1);
  EXPECT_EQ(Get("application_surface"), -17899859);
  EXPECT_EQ(Get("async_load"), -1);
  EXPECT_EQ(Get("iap_data"), -1);
  GR_Display_SetAA(2 | 4 | 8);
  EXPECT_EQ(Get("display_aa"), 14);
  // The frame time is in microseconds: 1000000 / 20000 gives 50 frames a second. The comparison is
  // made in single precision to allow for rounding.
  DebugOverlay_RecordFrameTime(20000);
  EXPECT_FLOAT_EQ(static_cast<float>(Get("fps_real")), 50.0f);
  EXPECT_EQ(Get("fps"), Run_FramesPerSecond());
  EXPECT_EQ(Get("delta_time"), static_cast<double>(Run_DeltaTime()));
}

TEST_F(GlobalVarTest, ClockAndFoldersDescribeThisMachine) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm fields count years from 1900 and months from 0, hence the two corrections.
  EXPECT_EQ(Get("current_year"), local.tm_year + 1900);
  EXPECT_EQ(Get("current_month"), local.tm_mon + 1);
  double weekday = Get("current_weekday");
  EXPECT_TRUE(weekday >= 0 && weekday <= 6);
  double day = Get("current_day");
  EXPECT_TRUE(day >= 1 && day <= 31);
  // The clock moves on between the calls, so the second is checked against its range and not
  // against local.
  double second = Get("current_second");
  EXPECT_TRUE(second >= 0 && second <= 59);
  double ms = Get("current_time");
  EXPECT_EQ(ms, std::floor(ms));
  EXPECT_GE(ms, 0);
  std::string program = Text("program_directory");
  ASSERT_FALSE(program.empty());
  // The program folder comes without a closing slash, unlike working_directory, which keeps its
  // separator.
  EXPECT_NE(program.back(), '/');
  std::string temp = Text("temp_directory");
  EXPECT_NE(temp, "<not a string>");
}

TEST_F(GlobalVarTest, WorkingDirectoryIsTheGameFilesFolderTakenOnce) {
  char* saved = Runner_Settings().gameFileName;
  EXPECT_EQ(Text("working_directory"), "<no text>");
  struct Case {
    const char* path;
    const char* folder;
  };
  // The folder runs up to and including the last slash; a backslash counts when the path has no
  // slash. So a/b\c.win gives a/, although a backslash comes later.
  for (Case c : {Case{"/games/demo/data.win", "/games/demo/"}, Case{"C:\\games\\data.win", "C:\\games\\"},
                 Case{"a/b\\c.win", "a/"}, Case{"data.win", ""}, Case{"/data.win", ""}}) {
    Runner_Settings().gameFileName = String_Duplicate(c.path);
    // The folder is taken once and then kept, so the previous one must be freed before each case
    // or the call below would do nothing.
    Variable_FreeWorkingDirectory();
    testing::internal::CaptureStdout();
    Variable_SetWorkingDirectory();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Text("working_directory"), c.folder) << c.path;
    if (*c.folder) {
      std::string hashes(73, '#');
      EXPECT_EQ(log, hashes + "\n####!!!!$$$$$$ pwd - " + c.folder + "\n" + hashes + "\n");
    }
    MEM_FREE(Runner_Settings().gameFileName);
  }
  // Once set, a later call changes nothing.
  Runner_Settings().gameFileName = String_Duplicate("/other/x.win");
  // The name now has the folder /other/, but the text kept is still that of the last case.
  Variable_SetWorkingDirectory();
  EXPECT_EQ(Text("working_directory"), "");
  MEM_FREE(Runner_Settings().gameFileName);
  // The original pointer goes back after the test's own copy is freed, so later code does not meet
  // a released name.
  Runner_Settings().gameFileName = saved;
  Variable_FreeWorkingDirectory();
  EXPECT_EQ(Text("working_directory"), "<no text>");
}

}  // namespace

// The action built-ins on a running world: motion masks, random placement over an empty range, alarms,
// time lines, the counters and their no-more events, the tests and comparisons, instances made with
// their motion before the create event, the particle slots (including slot numbers outside 0 to 15),
// sprites, captions, messages, questions and web pages.
#include <cmath>

#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_Action.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Globals/Run_Globals.h"
#include "Host/Dialogs/Dialogs.h"
#include "app/gamefns/GameTestSupport.h"

namespace {

using gametest::GameFnTest;
using gametest::kBox;
using gametest::kDot;
using gametest::Real;
using gametest::Text;

// Equals the position SetUp's push_back gives the object, so it holds only while the base fixture
// registers exactly four objects before it.
constexpr int32_t kWatcher = 4;  // other events 6 and 9 (codes 5 and 6); create event code 7

class ActionTest : public GameFnTest {
 protected:
  // The base fixture runs first because the watcher is appended to the object list it leaves
  // behind. The append also has to come before Begin, which starts the world from that data.
  void SetUp() override {
    GameFnTest::SetUp();
    game.objects.push_back(frametest::Obj(
        "watcher", {frametest::On(ev_other, 6, 5), frametest::On(ev_other, 9, 6), frametest::On(ev_create, 0, 7)}));
  }
  // The relative flag and the queue of dialog answers live outside the fixture, and several tests
  // end with the flag still set. Without this reset, the next test's absolute coordinates and
  // counters would be taken as offsets.
  void TearDown() override {
    Event_SetRelative(false);
    Dialogs_ClearQueue();
    GameFnTest::TearDown();
  }
  // Tests that alter the game data do so before calling this. The action built-ins are registered
  // only when action_move does not resolve yet, so a later test in the same process does not
  // register them again.
  bool Begin() {
    if (!StartWorld()) return false;
    int32_t id = -1;
    if (!Code_Function_Resolve("action_move", &id)) InitActionFunctions();
    return true;
  }
  static double Act(const char* name, CInstance* self, std::vector<SValue> args) {
    return Call(name, self, nullptr, std::move(args));
  }
  // Tallies the whole call log, so results accumulate within a test: an unchanged count after an
  // action means that it fired no new event.
  static int Count(int code) {
    int n = 0;
    for (const frametest::Call& c : frametest::gCalls) n += c.code == code;
    return n;
  }
  // The message of the last run-time error without its frame.
  static std::string Message() {
    std::string shown = TakeError();
    size_t begin = shown.find("\n\n\n");
    // Text without the three-newline marker, including the empty string when no error is pending,
    // comes back whole. That is what lets a test compare with "" to show that nothing was raised.
    if (begin == std::string::npos) return shown;
    begin += 3;
    // If no "\n#" follows, find gives npos and the length becomes huge, which substr cuts off at
    // the end of the text.
    return shown.substr(begin, shown.find("\n#", begin) - begin);
  }
};

TEST_F(ActionTest, MoveMasks) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 100, 100);
  struct Case {
    const char* mask;
    float direction;
    float speed;
  };
  // The mask has one character per direction, laid out like a numeric keypad from key 1 to key 9.
  // Index 4 (key 5) stops, index 7 (key 8) is up at 90, index 1 (key 2) is down at 270 and index 5
  // (key 6) is right at 0.
  const Case cases[] = {{"000010000", 0, 0}, {"000000010", 90, 3}, {"010000000", 270, 3}, {"000001000", 0, 3}};
  for (const Case& c : cases) {
    // Direction 45 and speed 1 match none of the expected results, so a mask that did nothing
    // could not pass.
    a->SetDirection(45);
    a->SetSpeed(1);
    Act("action_move", a, {Text(c.mask), Real(3)});
    EXPECT_FLOAT_EQ(a->direction, c.direction) << c.mask;
    EXPECT_FLOAT_EQ(a->speed, c.speed) << c.mask;
  }
  // A mask with no direction chosen leaves the motion alone, and so does one of eight characters,
  // which also raises an error. Speed is therefore still 2 when the relative call adds 5 to reach
  // 7.
  a->SetSpeed(2);
  Act("action_move", a, {Text("000000000"), Real(5)});
  EXPECT_FLOAT_EQ(a->speed, 2);
  Act("action_move", a, {Text("00001000"), Real(5)});
  EXPECT_EQ(Message(), "Wrong argument to action_move().");
  EXPECT_FLOAT_EQ(a->speed, 2);
  Event_SetRelative(true);
  Act("action_move", a, {Text("000000010"), Real(5)});
  EXPECT_FLOAT_EQ(a->speed, 7);
}

TEST_F(ActionTest, MoveRandomInARoomNoWiderThanTheBox) {
  RoomDesc narrow = frametest::Room("narrow", {});
  narrow.width = 15;
  narrow.height = 15;
  game.rooms.push_back(narrow);
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kBox, 0, 0);
  // A fixed seed keeps the run repeatable. With no room to spare, x must come out as 0 both
  // without a snap and with a snap of 8.
  Random_SetSeed(7);
  Act("action_move_random", a, {Real(0), Real(0)});
  EXPECT_EQ(a->x, 0.0f);
  EXPECT_EQ(a->y, 0.0f);
  Act("action_move_random", a, {Real(8), Real(8)});
  EXPECT_EQ(a->x, 0.0f);
}

TEST_F(ActionTest, RelativePositionsAlarmsAndTimeLines) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 10, 20);
  Act("action_move_to", a, {Real(5), Real(6)});
  EXPECT_EQ(a->x, 5.0f);
  Event_SetRelative(true);
  Act("action_move_to", a, {Real(5), Real(6)});
  EXPECT_EQ(a->x, 10.0f);
  EXPECT_EQ(a->y, 12.0f);
  // An idle alarm holds -1. A relative set must count from zero there and give 5, not 4, while the
  // running alarm below goes from 10 to 15.
  a->SetAlarm(0, -1);
  Act("action_set_alarm", a, {Real(5), Real(0)});
  EXPECT_EQ(a->GetAlarm(0), 5);
  a->SetAlarm(1, 10);
  Act("action_set_alarm", a, {Real(5), Real(1)});
  EXPECT_EQ(a->GetAlarm(1), 15);
  Event_SetRelative(false);

  // The third argument is 0 to start at once and 1 to hold the time line. The fourth turns looping
  // on, and the 0.5 in the next call is not enough to do so.
  Act("action_timeline_set", a, {Real(0), Real(3), Real(1), Real(1)});
  EXPECT_FALSE(a->timeline_running);
  EXPECT_TRUE(a->timeline_loop);
  EXPECT_EQ(a->Track().timeline_position, 3.0f);
  Act("action_timeline_set", a, {Real(0), Real(0), Real(0), Real(0.5)});
  EXPECT_TRUE(a->timeline_running);
  EXPECT_FALSE(a->timeline_loop);
  Act("action_timeline_stop", a, {});
  EXPECT_FALSE(a->timeline_running);
  EXPECT_EQ(a->Track().timeline_position, 0.0f);
}

TEST_F(ActionTest, CountersAndTheirNoMoreEvents) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kWatcher, 0, 0);
  Make(kWatcher, 50, 0);
  // The event belongs to the step from above zero to zero or below. Going from 1 to 0 fires it on
  // both watchers; setting 0 again crosses nothing, so the count stays at 2.
  Globals_Run().lives = 1;
  Event_SetRelative(true);
  Act("action_set_life", a, {Real(-1)});
  EXPECT_EQ(Globals_Run().lives, 0);
  EXPECT_EQ(Count(5), 2);  // once for every instance
  Event_SetRelative(false);
  Act("action_set_life", a, {Real(0)});
  EXPECT_EQ(Count(5), 2);
  // Health is first raised above zero so that the second call makes the crossing. It keeps its
  // fraction and its sign, whereas the score below drops the half of 10.5.
  Act("action_set_health", a, {Real(0.5)});
  Act("action_set_health", a, {Real(-0.25)});
  EXPECT_EQ(Count(6), 2);
  EXPECT_EQ(Globals_Run().health, -0.25);

  Act("action_set_score", a, {Real(10.5)});
  EXPECT_EQ(Globals_Run().score, 10);
  Event_SetRelative(true);
  Act("action_set_score", a, {Real(5)});
  EXPECT_EQ(Globals_Run().score, 15);
  // Comparison codes: 0 is equal, 1 is less than, 2 is greater than, with the counter on the left.
  // A score of 15 is below 20, so code 1 holds and code 2 does not.
  EXPECT_EQ(Act("action_if_score", a, {Real(15), Real(0)}), 1);
  EXPECT_EQ(Act("action_if_score", a, {Real(20), Real(1)}), 1);
  EXPECT_EQ(Act("action_if_score", a, {Real(20), Real(2)}), 0);
  EXPECT_EQ(Act("action_if_health", a, {Real(0), Real(1)}), 1);

  // Arguments come in pairs of show flag and caption for score, lives and health. A flag of 0.4
  // counts as off, and the number 3 given as the health caption yields an empty string.
  Act("action_set_caption", a, {Real(1), Text("Score: "), Real(0.4), Text("Lives: "), Real(1), Real(3)});
  EXPECT_TRUE(Globals_Run().showScore);
  EXPECT_FALSE(Globals_Run().showLives);
  EXPECT_TRUE(Globals_Run().showHealth);
  EXPECT_STREQ(Globals_GetCaptionScore(), "Score: ");
  EXPECT_STREQ(Globals_GetCaptionHealth(), "");
  EXPECT_TRUE(Globals_Run().captionSetByGame);
}

TEST_F(ActionTest, TestsAndComparisons) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 32.0004f, 0);
  // A number and a string never compare as equal, even when they look alike: the result is 0 and
  // an error is raised.
  EXPECT_EQ(Act("action_if_variable", a, {Real(3), Text("3"), Real(0)}), 0);
  EXPECT_EQ(Message(), "Cannot compare arguments.");
  // Code 3 accepts equal operands. Strings are ordered by their characters, not their length, so
  // "ab" comes before "b".
  EXPECT_EQ(Act("action_if_variable", a, {Real(2), Real(2), Real(3)}), 1);
  EXPECT_EQ(Act("action_if_variable", a, {Text("ab"), Text("b"), Real(1)}), 1);
  EXPECT_EQ(Act("action_if_variable", a, {Text("b"), Text("ab"), Real(4)}), 1);
  EXPECT_EQ(Act("action_if_variable", a, {Real(1), Real(2), Real(0)}), 0);
  // One side or fewer, fractions and negatives included, always wins, so no seed is needed.
  for (double sides : {1.0, 0.5, -3.0}) EXPECT_EQ(Act("action_if_dice", a, {Real(sides)}), 1) << sides;
  // Alignment allows a small tolerance: 32.0004 counts as a multiple of 16, but 32.01 does not.
  EXPECT_EQ(Act("action_if_aligned", a, {Real(16), Real(0)}), 1);
  a->SetPosition(32.01f, 0);
  EXPECT_EQ(Act("action_if_aligned", a, {Real(16), Real(0)}), 0);
  EXPECT_EQ(Act("action_if", a, {Real(0.25)}), 0.25);
  Make(kBox, 0, 0);
  CInstance* b = Make(kBox, 100, 100);
  EXPECT_EQ(Act("action_if_number", a, {Real(kBox), Real(2), Real(0)}), 1);
  EXPECT_EQ(Act("action_if_number", a, {Real(kBox), Real(3), Real(1)}), 1);
  EXPECT_EQ(Act("action_if_number", a, {Real(kBox), Real(3), Real(2)}), 0);
  // The test places b at 4,4, on top of the box at 0,0. The last argument chooses between all
  // instances (1) and solid ones only (0).
  EXPECT_EQ(Act("action_if_empty", b, {Real(4), Real(4), Real(1)}), 0);
  EXPECT_EQ(Act("action_if_collision", b, {Real(4), Real(4), Real(1)}), 1);
  EXPECT_EQ(Act("action_if_empty", b, {Real(4), Real(4), Real(0)}), 1);  // boxes are not solid
  EXPECT_EQ(Act("action_if_object", b, {Real(kBox), Real(4), Real(4)}), 1);
  Event_SetRelative(true);
  // Offsets count from b at 100,100, so -96 lands on 4,4 over the other box. An offset of 4 gives
  // 104,104, where only b itself is near, and an instance does not meet itself.
  EXPECT_EQ(Act("action_if_object", b, {Real(kBox), Real(-96), Real(-96)}), 1);
  EXPECT_EQ(Act("action_if_object", b, {Real(kBox), Real(4), Real(4)}), 0);
}

TEST_F(ActionTest, InstancesTakeTheirMotionBeforeTheCreateEvent) {
  ASSERT_TRUE(Begin());
  float seenSpeed = -1, seenDirection = -1;
  // The hook runs inside the create event and records the motion at that moment; reading it after
  // the call would not show which came first. It refers to locals, so it must not fire once this
  // test has returned.
  frametest::gActions[7] = [&](CInstance* self) {
    seenSpeed = self->speed;
    seenDirection = self->direction;
  };
  CInstance* a = Make(kDot, 100, 100);
  Event_SetRelative(true);
  Act("action_create_object_motion", a, {Real(kWatcher), Real(5), Real(5), Real(4), Real(90)});
  EXPECT_FLOAT_EQ(seenSpeed, 4);
  EXPECT_FLOAT_EQ(seenDirection, 90);
  CInstance* made = First(kWatcher);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->x, 105.0f);
  EXPECT_TRUE(made->created);
  Act("action_create_object", a, {Real(99), Real(0), Real(0)});
  EXPECT_EQ(Message(), "Creating instance for non-existing object: 99");
  // None of the four candidates exists, so whichever is drawn creates nothing, and unlike
  // action_create_object this raises no error.
  Act("action_create_object_random", a, {Real(98), Real(99), Real(-1), Real(97), Real(0), Real(0)});
  EXPECT_EQ(Message(), "");

  // Killing only marks the instance, which is why the pointer can be used for a second kill and
  // read afterwards.
  Act("action_kill_object", made, {});
  Act("action_kill_object", made, {});
  EXPECT_TRUE(made->destroyed);
}

TEST_F(ActionTest, SpritesAndTheirTransforms) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 0, 0);
  // The last argument mirrors by negating scales: 3 flips both axes, 2 flips only the vertical
  // one.
  Act("action_sprite_transform", a, {Real(2), Real(3), Real(45), Real(3)});
  EXPECT_EQ(a->image_xscale, -2.0f);
  EXPECT_EQ(a->image_yscale, -3.0f);
  EXPECT_EQ(a->image_angle, 45.0f);
  Act("action_sprite_transform", a, {Real(2), Real(3), Real(0), Real(2)});
  EXPECT_EQ(a->image_xscale, 2.0f);
  EXPECT_EQ(a->image_yscale, -3.0f);
  Act("action_sprite_color", a, {Real(255), Real(0.5)});
  EXPECT_EQ(a->image_blend, 255u);
  EXPECT_EQ(a->image_alpha, 0.5f);
  Act("action_sprite_set", a, {Real(1), Real(2), Real(0.25)});
  EXPECT_EQ(a->sprite_index, 1);
  EXPECT_EQ(a->image_index, 2.0f);
  EXPECT_EQ(a->image_speed, 0.25f);
  Act("action_set_sprite", a, {Real(0), Real(1.5)});
  EXPECT_EQ(a->sprite_index, 0);
  EXPECT_EQ(a->image_xscale, 1.5f);
  Act("action_draw_sprite", a, {Real(42), Real(0), Real(0), Real(-1)});
  EXPECT_EQ(Message(), "Trying to draw a non-existing sprite.");
}

TEST_F(ActionTest, ParticleSlotsStayInsideTheirTables) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 0, 0);
  Act("action_partemit_burst", a, {Real(3), Real(0), Real(10)});
  EXPECT_EQ(Message(), "The particle emitter must first be created.");
  // One below the table, one past its end and one far beyond it. Stream runs last in the loop, so
  // the message checked is the one for using an emitter that was never created.
  for (double slot : {-1.0, 16.0, 1000000.0}) {
    Act("action_partemit_create", a, {Real(slot), Real(0), Real(0), Real(10), Real(0), Real(10)});
    Act("action_parttype_create", a, {Real(slot), Real(0), Real(-1), Real(1), Real(2), Real(0)});
    Act("action_parttype_life", a, {Real(slot), Real(10), Real(20)});
    Act("action_partemit_destroy", a, {Real(slot)});
    Act("action_partemit_stream", a, {Real(slot), Real(slot), Real(10)});
    EXPECT_EQ(Message(), "The particle emitter must first be created.") << slot;
  }
  // Every valid slot must still read -1, which shows that the out-of-range calls were not
  // redirected into a real entry.
  for (int32_t slot = 0; slot < kActionParticleSlots; ++slot) {
    EXPECT_EQ(Action_ParticleType(slot), -1);
    EXPECT_EQ(Action_ParticleEmitter(slot), -1);
  }
  EXPECT_EQ(Action_ParticleType(16), -1);
}

TEST_F(ActionTest, MessagesQuestionsAndWebPages) {
  ASSERT_TRUE(Begin());
  CInstance* a = Make(kDot, 0, 0);
  EXPECT_EQ(Act("action_message", a, {Real(3)}), 1);
  EXPECT_EQ(Dialogs_LastShown().text, "3.000000e+00");
  Act("action_message", a, {Text("a#b")});
  EXPECT_EQ(Dialogs_LastShown().text.find('#'), std::string::npos);
  // A default answer counts as yes. The first question uses up the only one queued, so the second
  // finds the queue empty and returns 0.
  DialogAnswer yes;
  Dialogs_QueueAnswer(yes);
  EXPECT_EQ(Act("action_if_question", a, {Text("Go on?")}), 1);
  EXPECT_EQ(Dialogs_LastShown().caption, "");
  EXPECT_EQ(Act("action_if_question", a, {Text("Again?")}), 0);
  Act("action_webpage", a, {Text("/bin/sh")});
  EXPECT_EQ(Message(), "Failed to open the webpage.");
  Act("action_show_video", a, {Text("intro.avi"), Real(1), Real(0)});
  EXPECT_TRUE(Action_VideoFullScreen());
  Act("action_end_game", a, {});
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeEndGame);
  // Ending the game only leaves a room change request, which is withdrawn here so that it does not
  // outlive the test.
  Run_SetRoomChange(kRoomChangeNone);
}

}  // namespace

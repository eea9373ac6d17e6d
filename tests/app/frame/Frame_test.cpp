// The order of the events of game start, of a frame and of game end; the creation serial within passes;
// destruction at the safe point; animation; deferred changes between phases; the motion and physics
// steps; and the recursion limit ending the run.
#include "engine/code/Code_Error.h"
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::At;
using frametest::FrameTest;
using frametest::gCalls;
using frametest::gActions;
using frametest::Obj;
using frametest::On;
using frametest::Room;

TEST_F(FrameTest, EventsOfStartFrameAndEndComeInTheirOrder) {
  game.objects.push_back(Obj("actor", {On(ev_create, 0, 0), On(ev_other, ev_game_start, 1),
                                       On(ev_other, ev_room_start, 2), On(ev_step, ev_step_begin, 3),
                                       On(ev_alarm, 0, 4), On(ev_step, ev_step_normal, 5),
                                       On(ev_step, ev_step_end, 6), On(ev_other, ev_room_end, 7),
                                       On(ev_other, ev_game_end, 8), On(ev_other, ev_animation_end, 9),
                                       On(ev_keyboard, 0, 10), On(ev_keypress, 0, 11), On(ev_other, ev_outside, 12)}));
  game.rooms.push_back(Room("r0", {At(0, -100, -100, 13)}, 14));
  gActions[0] = [](CInstance* self) { self->SetAlarm(0, 1); };
  ASSERT_TRUE(Start());
  // Create event, instance creation code, game start, room creation code, room start.
  EXPECT_EQ(Codes(), (std::vector<int>{0, 13, 1, 14, 2}));
  gCalls.clear();
  Frames(1);
  // Animation end (no sprite: every frame), begin step, the alarm, no-key keyboard and key press, step,
  // outside room (once per exit), end step.
  EXPECT_EQ(Codes(), (std::vector<int>{9, 3, 4, 10, 11, 5, 12, 6}));
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(Codes(), (std::vector<int>{9, 3, 10, 11, 5, 6}));
  gCalls.clear();
  EndGame();
  m_started = false;
  EXPECT_EQ(Codes(), (std::vector<int>{7, 8}));
  EXPECT_EQ(Room_GetCurrent(), nullptr);
  EXPECT_EQ(Run_RoomObjectCount(), 0);
}

TEST_F(FrameTest, TimeLineMomentsRunBetweenBeginStepAndAlarms) {
  game.objects.push_back(Obj("actor", {On(ev_create, 0, 0), On(ev_step, ev_step_begin, 1), On(ev_alarm, 0, 2)}));
  TimelineDesc line;
  line.name = "tl";
  MomentDesc moment;
  moment.code.index = 3;
  line.moments.push_back(moment);
  game.timelines.push_back(line);
  game.rooms.push_back(Room("r0", {At(0)}));
  gActions[0] = [](CInstance* self) {
    self->SetAlarm(0, 1);
    self->EditTrack().timeline_index = 0;
    self->timeline_running = true;
  };
  ASSERT_TRUE(Start());
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(Codes(), (std::vector<int>{1, 3, 2}));
}

TEST_F(FrameTest, AnInstanceCreatedInAPassMissesThatPassOnly) {
  game.objects.push_back(Obj("maker", {On(ev_step, ev_step_normal, 0)}));
  game.objects.push_back(Obj("made", {On(ev_create, 0, 1), On(ev_step, ev_step_normal, 2), On(ev_step, ev_step_end, 3)}));
  game.rooms.push_back(Room("r0", {At(0)}));
  int made = 0;
  gActions[0] = [&made](CInstance*) {
    if (made++ == 0) Command_InstanceCreate(5, 5, 1);
  };
  ASSERT_TRUE(Start());
  gCalls.clear();
  Frames(1);
  // The new instance's create event runs at once; it gets the end step but not the step it was made in.
  EXPECT_EQ(Codes(), (std::vector<int>{0, 1, 3}));
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(Codes(), (std::vector<int>{0, 2, 3}));
}

TEST_F(FrameTest, DestroyedInstancesMissLaterEventsAndLeaveBeforeDrawing) {
  game.objects.push_back(Obj("killer", {On(ev_step, ev_step_normal, 0)}));
  game.objects.push_back(Obj("victim", {On(ev_destroy, 0, 1), On(ev_step, ev_step_normal, 2), On(ev_step, ev_step_end, 3)}));
  game.rooms.push_back(Room("r0", {At(0), At(1), At(1)}));
  ASSERT_TRUE(Start());
  std::vector<int32_t> ids = RoomIds();
  ASSERT_EQ(ids.size(), 3u);
  gActions[0] = [&](CInstance*) {
    CInstance* victim = Instance_Get(ids[1]);
    Command_InstanceDestroy(victim);
    Command_InstanceDestroy(victim);
  };
  gCalls.clear();
  Frames(1);
  // The destroy event runs once; the destroyed instance gets neither its step nor its end step.
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{0, ids[0]}, {1, ids[1]}, {2, ids[2]}, {3, ids[2]}}));
  EXPECT_EQ(RoomIds(), (std::vector<int32_t>{ids[0], ids[2]}));
  EXPECT_EQ(Instance_Get(ids[1]), nullptr);
}

TEST_F(FrameTest, AnimationWrapsInBothDirectionsWithItsEvent) {
  game.objects.push_back(Obj("forward", {On(ev_create, 0, 0), On(ev_other, ev_animation_end, 1)}));
  game.objects.push_back(Obj("backward", {On(ev_create, 0, 2), On(ev_other, ev_animation_end, 3)}));
  game.objects.push_back(Obj("plain", {On(ev_create, 0, 4), On(ev_other, ev_animation_end, 5)}));
  game.rooms.push_back(Room("r0", {At(0), At(1), At(2)}));
  gActions[0] = [](CInstance* self) {
    self->SetSpriteIndex(1);
    self->image_index = 3.5f;
  };
  gActions[2] = [](CInstance* self) {
    self->SetSpriteIndex(1);
    self->image_index = 0.5f;
    self->image_speed = -1.0f;
  };
  gActions[4] = [](CInstance* self) { self->image_speed = 0.0f; };
  ASSERT_TRUE(Start());
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(Codes(), (std::vector<int>{1, 3, 5}));
  EXPECT_FLOAT_EQ(First(0)->image_index, 0.5f);
  EXPECT_FLOAT_EQ(First(1)->image_index, 3.5f);
  EXPECT_FLOAT_EQ(First(2)->image_index, 0.0f);
  gCalls.clear();
  Frames(1);
  // Inside the frame range there is no event; without a sprite there is one every frame.
  EXPECT_EQ(Codes(), (std::vector<int>{5}));
  EXPECT_FLOAT_EQ(First(0)->image_index, 1.5f);
}

TEST_F(FrameTest, ObjectAndDepthChangesApplyBetweenPhases) {
  ObjectDesc shallow = Obj("shallow", {On(ev_step, ev_step_begin, 0), On(ev_step, ev_step_normal, 1)});
  ObjectDesc deep = Obj("deep", {On(ev_step, ev_step_normal, 2)});
  deep.depth = -10;
  ObjectDesc other = Obj("other", {});
  other.depth = -5;
  game.objects = {shallow, deep, other};
  game.rooms.push_back(Room("r0", {At(0), At(2)}));
  ASSERT_TRUE(Start());
  std::vector<int32_t> ids = RoomIds();
  ASSERT_EQ(ids.size(), 2u);
  int32_t changing = First(0)->id;
  gActions[0] = [](CInstance* self) {
    Command_InstanceChange(self, 1, false);
    // Until the deferred step the instance counts for both objects.
    EXPECT_EQ(Command_InstanceNumber(0), 1);
    EXPECT_EQ(Command_InstanceNumber(1), 1);
  };
  gCalls.clear();
  Frames(1);
  // After the begin step the instance is listed under its new object and sorted by its new depth.
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{0, changing}, {2, changing}}));
  EXPECT_EQ(RoomIds(), (std::vector<int32_t>{changing, First(2)->id}));
  EXPECT_EQ(ObjectIds(Object_Get(1)), (std::vector<int32_t>{changing}));
  EXPECT_TRUE(ObjectIds(Object_Get(0)).empty());
  EXPECT_EQ(Run_ObjectChangeCount(), 0);
  EXPECT_EQ(Run_DepthChangeCount(), 0);
}

TEST_F(FrameTest, MotionMovesEveryInstanceAndAPhysicsWorldReplacesCollisions) {
  for (bool physics : {false, true}) {
    SCOPED_TRACE(physics);
    game = GameDescription{};
    game.codeMode = CodeMode::Index;
    game.objects.push_back(Obj("mover", {On(ev_create, 0, 0), On(ev_collision, 0, 1)}));
    RoomDesc room = Room("r0", {At(0, 10, 10), At(0, 12, 12)});
    room.usesPhysics = physics;
    game.rooms.push_back(room);
    gActions[0] = [](CInstance* self) {
      self->SetSpriteIndex(0);
      self->SetHSpeed(3.0f);
    };
    ASSERT_TRUE(Start());
    gCalls.clear();
    Frames(1);
    int collisions = 0;
    for (int code : Codes()) collisions += code == 1;
    if (physics) {
      // The world's step moves bodies; the plain motion step and the collision events do not run.
      EXPECT_EQ(collisions, 0);
      EXPECT_FLOAT_EQ(First(0)->x, 10.0f);
    } else {
      // Two instances of one object meet in both orders, each getting its event.
      EXPECT_EQ(collisions, 4);
      EXPECT_FLOAT_EQ(First(0)->x, 13.0f);
      EXPECT_FLOAT_EQ(First(0)->xprevious, 10.0f);
    }
    EndGame();
    m_started = false;
    ObjectLists_Free();
    Loader_FreeResources();
  }
}

TEST_F(FrameTest, ARoomChangeSkipsTheRestOfTheFrame) {
  game.objects.push_back(Obj("actor", {On(ev_step, ev_step_normal, 0), On(ev_step, ev_step_end, 1),
                                       On(ev_other, ev_room_end, 2), On(ev_other, ev_room_start, 3)}));
  game.rooms.push_back(Room("r0", {At(0)}));
  game.rooms.push_back(Room("r1", {At(0)}));
  gActions[0] = [](CInstance*) {
    if (Room_GetCurrentIndex() == 0) Command_RoomGoto(1);
  };
  ASSERT_TRUE(Start());
  gCalls.clear();
  int64_t frames = Globals_Run().frameNumber;
  Frames(1);
  // No end step; the old room's end and the new room's start come after the frame.
  EXPECT_EQ(Codes(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(Globals_Run().frameNumber, frames);
  EXPECT_EQ(Room_GetCurrentIndex(), 1);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeNone);
}

TEST_F(FrameTest, NestingDeeperThanTheLimitEndsTheRun) {
  game.objects.push_back(Obj("recursive", {On(ev_step, ev_step_normal, 0), On(ev_other, ev_user0, 1)}));
  game.rooms.push_back(Room("r0", {At(0)}));
  int depth = 0;
  gActions[0] = [](CInstance* self) { PerformEventInstance(self, self, ev_other, ev_user0); };
  gActions[1] = [&depth](CInstance* self) {
    ++depth;
    PerformEventInstance(self, self, ev_other, ev_user0);
  };
  ASSERT_TRUE(Start());
  Frames(2);
  EXPECT_EQ(depth, EVENT_NESTING_LIMIT - 1);
  EXPECT_EQ(Runner_Settings().runFlag, 0);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find(EVENT_RECURSION_MESSAGE), std::string::npos);
}

}  // namespace

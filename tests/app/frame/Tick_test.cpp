// The tick's wait arithmetic on a fake clock, the room speed rule, the frame counters and the room-change
// codes that end the run.
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::FakeClock;
using frametest::FrameTest;
using frametest::gActions;
using frametest::On;

class TickTest : public FrameTest {
 protected:
  // One room of the given speed whose single instance runs code 0 in its step event.
  void OneRoom(int32_t speed) {
    game.objects.push_back(frametest::Obj("ticker", {On(ev_step, ev_step_normal, 0)}));
    RoomDesc room = frametest::Room("r0", {frametest::At(0)});
    room.speed = speed;
    game.rooms.push_back(room);
  }
};

TEST_F(TickTest, WaitKeepsTheScheduleAndALateFrameDoesNotCatchUp) {
  OneRoom(60);
  ASSERT_TRUE(Start());
  Run_EnterMainLoop();
  int64_t start = Run_TargetTime();
  ASSERT_EQ(start, FakeClock::now);

  // Each step event takes the time the test gives it.
  int64_t frameCost = 5000;
  gActions[0] = [&](CInstance*) { FakeClock::now += frameCost; };
  Run_Tick();  // the first tick waits a whole period from the start
  Run_Tick();  // its frame took 5 ms: the wait is what is left of the period
  frameCost = 40000;
  Run_Tick();  // this frame starts on time but takes 40 ms
  frameCost = 0;
  Run_Tick();  // late: no wait at all
  Run_Tick();  // the schedule restarted from the late frame's start
  EXPECT_EQ(FakeClock::sleeps, (std::vector<int64_t>{16666, 11666, 11666, 0, 16666}));
  // The targets are the starts of the frames: period after period, then reset by the late frame.
  EXPECT_EQ(Run_TargetTime(), start + 16666 + 16666 + 16666 + 40000 + 16666);
}

TEST_F(TickTest, RoomSpeedZeroBecomesOneAndStaysInTheRoom) {
  OneRoom(0);
  ASSERT_TRUE(Start());
  Run_EnterMainLoop();
  EXPECT_EQ(Run_Tick(), 1);
  EXPECT_EQ(FakeClock::sleeps, (std::vector<int64_t>{1000000}));
  EXPECT_EQ(Room_GetCurrent()->room_speed, 1);
}

TEST_F(TickTest, WithoutARoomTheSpeedIsSixtyAndABackwardClockPullsTheTarget) {
  EXPECT_EQ(Globals_RoomSpeed(), 60);
  OneRoom(60);
  ASSERT_TRUE(Start());
  Run_EnterMainLoop();
  // A clock that went backwards pulls the target back with it.
  FakeClock::now -= 5000000;
  Run_Tick();
  EXPECT_EQ(FakeClock::sleeps.back(), 16666);
}

TEST_F(TickTest, FramesAreCountedPerWholeSecond) {
  OneRoom(30);
  ASSERT_TRUE(Start());
  FakeClock::now = 5000000;
  Run_EnterMainLoop();
  for (int i = 0; i < 31; ++i) Run_Tick();
  // 30 frames fall into the second that began at 5 s; the 31st target lies past 6 s.
  EXPECT_EQ(Run_FramesPerSecond(), 30);
  EXPECT_EQ(Globals_Run().frameNumber, 31);
}

TEST_F(TickTest, EndAndQuitCodesClearTheRunFlag) {
  for (int32_t code : {kRoomChangeEndGame, kRoomChangeQuit}) {
    SCOPED_TRACE(code);
    gActions[0] = [code](CInstance*) { Run_SetRoomChange(code); };
    if (!m_started) {
      OneRoom(60);
      ASSERT_TRUE(Start());
    }
    Runner_Settings().runFlag = 1;
    Run_SetRoomChange(kRoomChangeNone);
    Frames(3);
    EXPECT_EQ(Runner_Settings().runFlag, 0);
    EXPECT_EQ(Run_GetRoomChange(), code);
    Run_SetRoomChange(kRoomChangeNone);
  }
}

// A game that ended before the tick (game_end in a create event) ends without sleeping out a period for a
// frame that is never shown; a restart or a room change still gets its paced frame.
TEST_F(TickTest, AGameEndedBeforeTheTickEndsWithoutWaiting) {
  struct Case {
    int32_t code;
    std::vector<int64_t> sleeps;
    int32_t runFlag;
  };
  const Case cases[] = {
      {kRoomChangeEndGame, {}, 0},
      {kRoomChangeQuit, {}, 0},
      {kRoomChangeRestart, {1000000}, 1},
      {0, {1000000}, 1},
  };
  OneRoom(1);
  ASSERT_TRUE(Start());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    Runner_Settings().runFlag = 1;
    Run_EnterMainLoop();
    FakeClock::sleeps.clear();
    Run_SetRoomChange(k.code);
    Run_Tick();
    EXPECT_EQ(FakeClock::sleeps, k.sleeps);
    EXPECT_EQ(Runner_Settings().runFlag, k.runFlag);
    Run_SetRoomChange(kRoomChangeNone);
  }
  // A debugger holding the game keeps the loop paced, whatever code waits.
  Runner_Settings().runFlag = 1;
  Run_EnterMainLoop();
  FakeClock::sleeps.clear();
  Run_SetPaused(true);
  Run_SetRoomChange(kRoomChangeEndGame);
  Run_Tick();
  EXPECT_EQ(FakeClock::sleeps, (std::vector<int64_t>{1000000}));
  Run_SetPaused(false);
  Run_SetRoomChange(kRoomChangeNone);
}

TEST_F(TickTest, DeltaTimeIsTheTimeBetweenFrameStarts) {
  OneRoom(50);
  ASSERT_TRUE(Start());
  Run_EnterMainLoop();
  Run_Tick();
  Run_Tick();
  EXPECT_EQ(Run_DeltaTime(), 20000);
}

}  // namespace

// Room and game built-ins of the "Game.." family: the room order, room changes, ending and restarting,
// the kind checks of saving and loading, transitions and sleep.
#include "engine/core/Buffer/Buffer.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/run/GameSave/GameSave.h"
#include "app/gamefns/GameTestSupport.h"

namespace {

using gametest::GameFnTest;
using gametest::gSleeps;
using gametest::Real;
using gametest::Text;

// Rooms 0, 1 and 2 in playing order 2, 0, 1.
class GameRoomsTest : public GameFnTest {
 protected:
  // The rooms go in before StartWorld, which adds a single empty room of its own only when the
  // list is still empty.
  void SetUp() override {
    GameFnTest::SetUp();
    for (const char* name : {"r0", "r1", "r2"}) game.rooms.push_back(frametest::Room(name, {}));
    game.roomOrder = {2, 0, 1};
    ASSERT_TRUE(StartWorld());
  }
  // A test that stops at a failed assertion can leave a load queued or buffers allocated, so both
  // are dropped here and not only in the test bodies.
  void TearDown() override {
    GameSave_ClearQueuedLoad();
    Buffer_FreeAll();
    GameFnTest::TearDown();
  }
};

TEST_F(GameRoomsTest, RoomPreviousAndNextFollowThePlayingOrder) {
  ASSERT_EQ(Room_GetCurrentIndex(), 2);
  struct Case {
    double room, previous, next;
  };
  // Room 0 stands second in the order 2, 0, 1, so its neighbours are 2 and 1. A fractional 0.5
  // answers as room 0 does; 3 and -1 are not in the order and give -1 both ways.
  const Case cases[] = {{2, -1, 0}, {0, 2, 1}, {1, 0, -1}, {0.5, 2, 1}, {3, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call("room_previous", {Real(c.room)}), c.previous) << c.room;
    EXPECT_EQ(Call("room_next", {Real(c.room)}), c.next) << c.room;
  }
}

// No frame runs between the calls, so each one only replaces the pending code and the current room
// stays 2. That is why room_restart gives 2 even after room_goto asked for 1.
TEST_F(GameRoomsTest, RoomChangesAndTheGameEndSetTheRoomChangeCode) {
  Call("room_goto_next", {});
  EXPECT_EQ(Run_GetRoomChange(), 0);
  Call("room_goto", {Real(1.4)});
  EXPECT_EQ(Run_GetRoomChange(), 1);
  Call("room_restart", {});
  EXPECT_EQ(Run_GetRoomChange(), 2);
  Call("game_restart", {});
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeRestart);
  Call("game_end", {});
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeEndGame);
  Run_SetRoomChange(kRoomChangeNone);
  // Room 2 is first in the playing order, so nothing precedes it.
  Call("room_goto_previous", {});
  EXPECT_NE(TakeError().find("Moving to previous room before the first room."), std::string::npos);
}

// The calls return -1 whether they act or not, so the buffer position and the load queue show what
// really happened.
TEST_F(GameRoomsTest, SaveAndLoadActOnlyOnTheirOneArgumentOfTheRightKind) {
  int32_t buffer = Buffer_Create(64, BUFFER_GROW, 1);
  EXPECT_EQ(Call("game_save_buffer", {Text("0")}), -1);
  EXPECT_EQ(Buffer_Get(buffer)->position, 0);
  EXPECT_EQ(Call("game_save_buffer", {Real(buffer)}), -1);
  EXPECT_GT(Buffer_Get(buffer)->position, 0);
  EXPECT_EQ(Call("game_load_buffer", {Text("0")}), -1);
  EXPECT_FALSE(GameSave_IsLoadQueued());
  EXPECT_EQ(Call("game_load_buffer", {Real(buffer)}), -1);
  EXPECT_TRUE(GameSave_IsLoadQueued());
  GameSave_ClearQueuedLoad();
  EXPECT_EQ(Call("game_load", {Real(0)}), -1);
  EXPECT_EQ(Call("game_save", {Real(0)}), -1);
  // A missing file queues nothing and raises no error either.
  EXPECT_EQ(Call("game_load", {Text("no such saved game")}), -1);
  EXPECT_FALSE(GameSave_IsLoadQueued());
  EXPECT_EQ(TakeError(), "");
}

TEST_F(GameRoomsTest, TransitionsAreDefinedByNameOnly) {
  EXPECT_EQ(Call("transition_exists", {Real(21)}), 1);
  EXPECT_EQ(Call("transition_exists", {Real(22)}), 0);
  // The name must resolve to a known function; place_snapped is one the fixture has registered.
  EXPECT_EQ(Call("transition_define", {Real(30), Text("place_snapped")}), 1);
  EXPECT_EQ(Transition_GetName(30), std::string("place_snapped"));
  EXPECT_EQ(Call("transition_define", {Real(31), Text("no_such_function")}), 0);
  EXPECT_EQ(Call("transition_define", {Real(32), Real(0)}), 0) << "a number is not a name";
  EXPECT_EQ(Transition_GetFunction(32), -1);
}

TEST_F(GameRoomsTest, SleepAsksForTheMillisecondsInMicroseconds) {
  Call("sleep", {Real(5000)});
  Call("sleep", {Real(2.5)});
  Call("sleep", {Real(0.0015)});
  Call("sleep", {Text("100")});
  // Milliseconds times 1000: 0.0015 gives 1.5, which is rounded to 2 rather than cut to 1, and
  // text counts as 0.
  EXPECT_EQ(gSleeps, (std::vector<int64_t>{5000000, 2500, 2, 0}));
  // The real wait: nothing to wait for returns at once.
  Game_SetSleepRoutine(nullptr);
  Call("sleep", {Real(-20)});
  Call("sleep", {Real(0)});
}

}  // namespace

// Entering and leaving rooms: persistent instances carried across, persistent rooms kept with their
// instances, game restart, and a room change asked for during the create events.
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::At;
using frametest::FrameTest;
using frametest::gActions;
using frametest::gCalls;
using frametest::Obj;
using frametest::On;
using frametest::Room;

class RoomFlowTest : public FrameTest {
 protected:
  // Object 0 persistent, object 1 not; both record create (0 / 2), room start (1 / 3) and game start (4).
  void TwoObjects() {
    ObjectDesc keeper = Obj("keeper", {On(ev_create, 0, 0), On(ev_other, ev_room_start, 1),
                                       On(ev_other, ev_game_start, 4), On(ev_other, ev_game_end, 5)});
    keeper.persistent = true;
    game.objects.push_back(keeper);
    game.objects.push_back(Obj("local", {On(ev_create, 0, 2), On(ev_other, ev_room_start, 3)}));
  }
  static int Count(int code) {
    int n = 0;
    for (int c : Codes()) n += c == code;
    return n;
  }
  void Goto(int32_t room) {
    Command_RoomGoto(room);
    Frames(1);
    ASSERT_EQ(Room_GetCurrentIndex(), room);
  }
};

TEST_F(RoomFlowTest, APersistentInstanceTravelsAndExistsOnceWhenItReturns) {
  TwoObjects();
  InstanceDesc keeper = At(0, 8, 8);
  keeper.id = 100010;
  game.rooms.push_back(Room("r0", {keeper, At(1)}));
  game.rooms.push_back(Room("r1", {At(1)}));
  ASSERT_TRUE(Start());
  CInstance* k = Instance_Get(100010);
  ASSERT_NE(k, nullptr);
  k->SetPosition(50.0f, 60.0f);
  k->SetAlarm(3, 7);
  gCalls.clear();

  Goto(1);
  // The keeper arrives without a create event and takes part in the room start.
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Count(2), 1);
  EXPECT_EQ(RoomIds().size(), 2u);
  k = Instance_Get(100010);
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ(k->x, 50.0f);
  EXPECT_EQ(k->GetAlarm(3), 7);
  EXPECT_EQ(ObjectIds(Object_Get(0)), (std::vector<int32_t>{100010}));

  gCalls.clear();
  Goto(0);
  // Back in its first room (built anew): one keeper with its state, no second create event; the room's
  // other instance is created again.
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Count(2), 1);
  int keepers = 0;
  for (int32_t id : RoomIds()) keepers += id == 100010;
  EXPECT_EQ(keepers, 1);
  EXPECT_EQ(RoomIds().size(), 2u);
  k = Instance_Get(100010);
  EXPECT_FLOAT_EQ(k->x, 50.0f);
  EXPECT_FALSE(k->carriedOver);
  EXPECT_EQ(ObjectIds(Object_Get(0)), (std::vector<int32_t>{100010}));
}

TEST_F(RoomFlowTest, APersistentRoomKeepsItsInstancesAndRunsNoCreationCodeAgain) {
  TwoObjects();
  RoomDesc kept = Room("r0", {At(1, 4, 4, 6)}, 7);
  kept.persistent = true;
  game.rooms.push_back(kept);
  game.rooms.push_back(Room("r1", {}));
  ASSERT_TRUE(Start());
  ASSERT_EQ(RoomIds().size(), 1u);
  int32_t id = RoomIds()[0];
  Instance_Get(id)->SetPosition(77.0f, 4.0f);
  CRoom* keptRoom = Room_GetCurrent();

  Goto(1);
  // While away the instance is neither findable by id nor listed under its object.
  EXPECT_EQ(Instance_Get(id), nullptr);
  EXPECT_TRUE(ObjectIds(Object_Get(1)).empty());
  EXPECT_EQ(Run_GetRoomObject(0), keptRoom);

  gCalls.clear();
  Goto(0);
  EXPECT_EQ(Room_GetCurrent(), keptRoom);
  ASSERT_NE(Instance_Get(id), nullptr);
  EXPECT_FLOAT_EQ(Instance_Get(id)->x, 77.0f);
  EXPECT_EQ(ObjectIds(Object_Get(1)), (std::vector<int32_t>{id}));
  // Only the room start: no create event, no instance or room creation code.
  EXPECT_EQ(Codes(), (std::vector<int>{3}));
}

TEST_F(RoomFlowTest, DeactivatedInstancesOfAPersistentRoomAreOnlyFoundWhileItIsCurrent) {
  TwoObjects();
  RoomDesc kept = Room("r0", {At(1), At(1)});
  kept.persistent = true;
  game.rooms.push_back(kept);
  game.rooms.push_back(Room("r1", {}));
  ASSERT_TRUE(Start());
  std::vector<int32_t> ids = RoomIds();
  ASSERT_EQ(ids.size(), 2u);
  CInstance* sleeper = Instance_Get(ids[1]);
  Instance_SetDeactivated(sleeper, true);
  Run_DeferActivation(sleeper);
  Run_ProcessDeferred();
  EXPECT_EQ(InactiveIds(Room_GetCurrent()), (std::vector<int32_t>{ids[1]}));
  EXPECT_EQ(Run_ActivationCount(), 0);

  Goto(1);
  EXPECT_EQ(Instance_Get(ids[0]), nullptr);
  EXPECT_EQ(Instance_Get(ids[1]), nullptr);
  Goto(0);
  EXPECT_EQ(Instance_Get(ids[1]), sleeper);
  EXPECT_EQ(RoomIds(), (std::vector<int32_t>{ids[0]}));
}

TEST_F(RoomFlowTest, AFatalErrorInARoomEndEventStillEndsTheGame) {
  game.objects.push_back(Obj("ender", {On(ev_other, ev_room_end, 0), On(ev_other, ev_room_start, 1)}));
  game.rooms.push_back(Room("r0", {At(0)}));
  game.rooms.push_back(Room("r1", {At(0)}));
  gActions[0] = [](CInstance*) { Run_SetRoomChange(kRoomChangeQuit); };
  ASSERT_TRUE(Start());
  gCalls.clear();
  Command_RoomGoto(1);
  Frames(1);
  // The next room is not entered and the run ends.
  EXPECT_EQ(Codes(), (std::vector<int>{0}));
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_EQ(Room_GetCurrent(), nullptr);
  Frames(1);
  EXPECT_EQ(Runner_Settings().runFlag, 0);
}

TEST_F(RoomFlowTest, GameRestartDropsCarriedInstancesAndStartsFresh) {
  TwoObjects();
  InstanceDesc keeper = At(0, 8, 8);
  keeper.id = 100010;
  game.rooms.push_back(Room("r0", {At(1)}));
  game.rooms.push_back(Room("r1", {keeper}));
  game.roomOrder = {0, 1};
  ASSERT_TRUE(Start());
  Goto(1);
  Instance_Get(100010)->SetPosition(99.0f, 99.0f);
  gCalls.clear();
  Command_GameRestart();
  Frames(1);
  // The game end event, then a fresh first room: the keeper of the last room is gone.
  EXPECT_EQ(Codes(), (std::vector<int>{5, 2, 3}));
  EXPECT_EQ(Room_GetCurrentIndex(), 0);
  EXPECT_EQ(Instance_Get(100010), nullptr);
  EXPECT_EQ(Run_CarriedCount(), 0);
  EXPECT_EQ(RoomIds().size(), 1u);
}

TEST_F(RoomFlowTest, ARoomChangeInACreateEventStopsTheOtherCreateEvents) {
  TwoObjects();
  game.rooms.push_back(Room("r0", {At(1), At(1), At(0)}));
  game.rooms.push_back(Room("r1", {}));
  int locals = 0;
  gActions[2] = [&locals](CInstance*) {
    if (locals++ == 0) Command_RoomGoto(1);
  };
  ASSERT_TRUE(Start());
  // The first local instance's create event asks for r1: the second gets none, the persistent keeper
  // still gets its own, and neither game start nor room start runs.
  EXPECT_EQ(Codes(), (std::vector<int>{2, 0}));
  EXPECT_EQ(Run_GetRoomChange(), 1);
  gCalls.clear();
  Frames(1);
  EXPECT_EQ(Room_GetCurrentIndex(), 1);
  // The keeper came along and gets r1's room start.
  EXPECT_EQ(Codes(), (std::vector<int>{1}));
}

// Each create event of a new room goes to the instance its id finds when its turn comes: a repeated id
// finds the first instance made with it, and an instance deleted by an earlier create event gets none.
TEST_F(RoomFlowTest, CreateEventsGoToWhatEachIdFindsWhenItsTurnComes) {
  TwoObjects();
  std::vector<InstanceDesc> placed = {At(1), At(1), At(1), At(1), At(1)};
  const int32_t ids[] = {100030, 100030, 100031, 100032, 100033};
  for (size_t k = 0; k < placed.size(); ++k) placed[k].id = ids[k];
  game.rooms.push_back(Room("r0", placed));
  int locals = 0;
  gActions[2] = [&locals](CInstance*) {
    if (locals++ == 1) Room_GetCurrent()->DeleteInstance(Instance_Get(100032));
  };
  ASSERT_TRUE(Start());
  // Create events by the record's ids, then the room start of the instances left.
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{2, 100030},
                                                              {2, 100030},
                                                              {2, 100031},
                                                              {2, 100033},
                                                              {3, 100030},
                                                              {3, 100030},
                                                              {3, 100031},
                                                              {3, 100033}}));
  EXPECT_EQ(RoomIds(), (std::vector<int32_t>{100030, 100030, 100031, 100033}));
}

TEST_F(RoomFlowTest, LeavingAndEnteringKeepTheRoomObjectsAndTheCurrentRoomConsistent) {
  TwoObjects();
  game.rooms.push_back(Room("r0", {At(1)}));
  game.rooms.push_back(Room("r1", {At(1)}));
  ASSERT_TRUE(Start());
  EXPECT_EQ(Run_RoomObjectCount(), 2);
  EXPECT_NE(Run_GetRoomObject(0), nullptr);
  Goto(1);
  // A room that is not persistent is deleted when it is left.
  EXPECT_EQ(Run_GetRoomObject(0), nullptr);
  EXPECT_EQ(Run_GetRoomObject(1), Room_GetCurrent());
  Run_LeaveRoom(false);
  EXPECT_EQ(Room_GetCurrent(), nullptr);
  EXPECT_EQ(Globals_RoomSpeed(), 60);
  // Entering a room index past the table builds an empty room there.
  Run_EnterRoom(5, false);
  EXPECT_EQ(Run_RoomObjectCount(), 6);
  EXPECT_TRUE(RoomIds().empty());
}

}  // namespace

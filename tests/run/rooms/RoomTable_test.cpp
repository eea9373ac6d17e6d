/*
 * The room table is tested here along with the room order, the id counters and the compiling of
 * room code. Most tests load small games of named rooms and then query or change the table by
 * index; the order tests load plain arrays of indices and need no rooms. Duplicating and assigning
 * act on resources, so instances appear only when CreateFromResource enters a room. Room_Prepare
 * runs after the load and compiles the room's creation code before that of its instances, one room
 * after another.
 */
#include "engine/code/Code_ErrorEntry.h"
#include "run/rooms/RoomTestSupport.h"

namespace {

using roomtest::RoomTest;

RoomDesc namedRoom(const char* name) {
  RoomDesc room;
  room.name = name;
  return room;
}

TEST_F(RoomTest, TableByIndexAndName) {
  GameDescription game;
  // The empty slot keeps its index, so rm_e is room 4 and the count is 5.
  game.rooms = {namedRoom("rm_a"), namedRoom("rm_b"), namedRoom("rm_c"), std::nullopt, namedRoom("rm_e")};
  ASSERT_TRUE(LoadRooms(Write(game)));
  EXPECT_EQ(Room_Count(), 5);
  EXPECT_FALSE(Room_Exists(3));
  EXPECT_EQ(Room_Get(3), nullptr);
  EXPECT_STREQ(Room_GetName(3), "<undefined>");
  EXPECT_STREQ(Room_GetName(4), "rm_e");
  // The values are one below the range, the count itself and one far beyond. A name query answers
  // with a text even then, so its result can be used as a string without a null check.
  for (int32_t bad : {-1, 5, 1 << 30}) {
    EXPECT_FALSE(Room_Exists(bad));
    EXPECT_EQ(Room_Get(bad), nullptr);
    EXPECT_STREQ(Room_GetName(bad), "<undefined>");
  }
  EXPECT_EQ(Room_Find("rm_b"), 1);
  // Names are compared with regard to case; an empty or null name finds nothing.
  EXPECT_EQ(Room_Find("RM_B"), -1);
  EXPECT_EQ(Room_Find(""), -1);
  EXPECT_EQ(Room_Find(nullptr), -1);

  // room_add names the room after its index, counting the empty slots.
  EXPECT_EQ(Room_Add(), 5);
  EXPECT_STREQ(Room_GetName(5), "__newroom5");
  EXPECT_EQ(Room_Find("__newroom5"), 5);
  Room_Init();
  EXPECT_EQ(Room_Count(), 0);
}

TEST_F(RoomTest, AddAfterManyRooms) {
  for (int i = 0; i < 73; ++i) Room_Add();
  EXPECT_EQ(Room_Add(), 73);
  // The name is read through the table and from the room itself, and both must still agree after
  // many additions.
  EXPECT_STREQ(Room_GetName(73), "__newroom73");
  EXPECT_STREQ(Room_Get(73)->name, "__newroom73");
}

TEST_F(RoomTest, RoomOrderQueries) {
  const int32_t order[] = {2, 0, 5};
  RoomOrder_Load(order, 3);
  EXPECT_EQ(RoomOrder_Count(), 3);
  EXPECT_EQ(Room_First(), 2);
  EXPECT_EQ(Room_Last(), 5);
  // In the order 2, 0, 5 the middle room has 2 before it and 5 after it. The first room's previous
  // is the next-to-last entry and the last room's next is the second one; both are 0 here.
  struct Case {
    int32_t room, previous, next;
  } cases[] = {{0, 2, 5}, {2, 0, 0}, {5, 0, 0}, {9, 0, 0}};
  // A room not in the order gives the next-to-last entry as previous and the second as next.
  for (const Case& c : cases) {
    EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
  }
  // A room listed twice: previous follows its first place, next its last.
  const int32_t twice[] = {1, 4, 2, 4, 3};
  RoomOrder_Load(twice, 5);
  // In 1, 4, 2, 4, 3 the first 4 follows 1 and the last 4 is followed by 3. One search for both
  // answers would give 2 for one of them.
  EXPECT_EQ(Room_Previous(4), 1);
  EXPECT_EQ(Room_Next(4), 3);

  const int32_t one[] = {7};
  RoomOrder_Load(one, 1);
  // With a single entry there is no second and no next-to-last one, so both queries give -1.
  EXPECT_EQ(Room_Next(7), -1);
  EXPECT_EQ(Room_Previous(7), -1);
  EXPECT_EQ(Room_First(), 7);
  EXPECT_EQ(Room_Last(), 7);

  // An empty order is never indexed.
  RoomOrder_Load(nullptr, 0);
  EXPECT_EQ(Room_First(), -1);
  EXPECT_EQ(Room_Last(), -1);
  EXPECT_EQ(Room_Next(0), -1);
  EXPECT_EQ(Room_Previous(0), -1);
}

TEST_F(RoomTest, HeaderOrderAndCountersComeFromTheFile) {
  GameDescription game;
  game.header.formatVersion = 13;
  game.objects = {roomtest::NamedObject("obj")};
  game.rooms = {namedRoom("rm_a"), namedRoom("rm_b")};
  InstanceDesc inst;
  inst.id = 100040;
  game.rooms[1]->instances = {inst};
  game.roomOrder = {1, 0};
  ASSERT_TRUE(LoadRooms(Write(game)));
  // The loader only holds the order and the last id; the test hands them to the room functions
  // itself.
  RoomOrder_Load(Loader_RoomOrder(), Loader_RoomOrderCount());
  EXPECT_EQ(Room_First(), 1);
  EXPECT_EQ(Room_Next(1), 0);
  Room_SetLastInstanceId(Loader_LastInstanceId());
  // The next id is the last one plus one. The fixture had set 100000, so 100041 can only come from
  // the file's 100040.
  EXPECT_EQ(Room_NextInstanceId(), 100041);
}

TEST_F(RoomTest, DuplicateAndAssign) {
  GameDescription game;
  game.objects = {roomtest::NamedObject("obj")};
  game.rooms = {namedRoom("rm_a"), namedRoom("rm_b")};
  InstanceDesc inst;
  inst.id = 100001;
  game.rooms[0]->instances = {inst};
  game.rooms[0]->caption = "A";
  game.rooms[0]->width = 123;
  ASSERT_TRUE(LoadRooms(Write(game)));

  // A bad source adds no room: the valid copy below still gets index 2.
  EXPECT_EQ(Room_Duplicate(-1), -1);
  EXPECT_EQ(Room_Duplicate(9), -1);
  int32_t copy = Room_Duplicate(0);
  ASSERT_EQ(copy, 2);
  EXPECT_STREQ(Room_GetName(2), "__newroom2");
  EXPECT_STREQ(Room_Get(2)->room_caption, "A");
  EXPECT_EQ(Room_Get(2)->room_width, 123);
  // The copy has the source's record but no live instances, so the id hash stays empty.
  EXPECT_EQ(Room_Get(2)->activeCount, 0);
  EXPECT_EQ(Instance_Hash()->GetCount(), 0);

  // Both the target and the source must exist. Assigning a room to itself succeeds.
  EXPECT_FALSE(Room_Assign(1, 7));
  EXPECT_FALSE(Room_Assign(7, 1));
  EXPECT_TRUE(Room_Assign(0, 0));
  ASSERT_TRUE(Room_Assign(1, 0));
  CRoom* assigned = Room_Get(1);
  // The target keeps its own name and takes the other values from the source.
  EXPECT_STREQ(Room_GetName(1), "rm_b");
  EXPECT_EQ(assigned->room_width, 123);
  EXPECT_EQ(assigned->activeCount, 0);
  EXPECT_EQ(Instance_Hash()->GetCount(), 0);
  // Entering the assigned room makes the source's instance once.
  CRoom current;
  current.CreateFromResource(assigned, true);
  EXPECT_EQ(ActiveIds(&current), std::vector<int32_t>{100001});
  EXPECT_EQ(Instance_Hash()->GetCount(), 1);
}

// Each text makes one instance entry, even an empty one, so code positions run on through both
// rooms. Two texts for the first room and one for the second give positions 0, 1 and 2.
GameDescription codeGame(const char* roomCode, std::vector<const char*> instanceCodes0,
                         std::vector<const char*> instanceCodes1) {
  GameDescription game;
  game.objects = {roomtest::NamedObject("obj")};
  game.rooms = {namedRoom("rm_one"), namedRoom("rm_two")};
  game.rooms[0]->creationCode.text = roomCode;
  for (const char* text : instanceCodes0) {
    InstanceDesc inst;
    inst.creationCode.text = text;
    game.rooms[0]->instances.push_back(inst);
  }
  for (const char* text : instanceCodes1) {
    InstanceDesc inst;
    inst.creationCode.text = text;
    game.rooms[1]->instances.push_back(inst);
  }
  return game;
}

// Until the compiler is complete, a text of white space compiles and any token fails.
constexpr const char* kGood = " ";
constexpr const char* kBad = "a = ;";

TEST_F(RoomTest, PrepareCompilesRoomAndInstanceCode) {
  ASSERT_TRUE(LoadRooms(Write(codeGame(kGood, {"", kGood}, {kGood}))));
  EXPECT_TRUE(Room_Prepare());
  ASSERT_NE(Room_Get(0)->creationCode, nullptr);
  EXPECT_TRUE(Room_Get(0)->creationCode->compiled);
  EXPECT_STREQ(Room_Get(0)->creationCode->name, "Room.rm_one");
  // Every entry is compiled, the first code-list position included.
  const CRoomRecord* record = Room_Get(0)->record;
  EXPECT_EQ(record->instances[0].creationCode, 0);
  // This entry's text is empty, yet it is compiled like the others.
  EXPECT_TRUE(Code_GetByIndex(0)->compiled);
  EXPECT_STREQ(Code_GetByIndex(1)->name, "Instance.rm_one.1");
  // The number in the name is the entry's place within its room, not its code position: position 2
  // is entry 0 of rm_two.
  EXPECT_STREQ(Code_GetByIndex(2)->name, "Instance.rm_two.0");
  EXPECT_EQ(Error_LastShown(), nullptr);
}

TEST_F(RoomTest, PrepareFailures) {
  // A failing room creation code ends the step at once.
  ASSERT_TRUE(LoadRooms(Write(codeGame(kBad, {kGood}, {kGood}))));
  EXPECT_FALSE(Room_Prepare());
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_EQ(std::string(Error_LastShown()).rfind("COMPILATION ERROR in room script\n", 0), 0u) << Error_LastShown();
  // Not even the good instance code of the same room is reached.
  EXPECT_FALSE(Code_GetByIndex(0)->compiled);
  EXPECT_FALSE(Error_FatalShown());
  // The codes and the shown error are cleared so that the second half cannot pass on what the
  // first one left.
  Code_FreeList();
  Error_ResetState();

  // A failing instance code skips the rest of its room; the next room is still compiled, and a later
  // success does not turn the failure into success.
  ASSERT_TRUE(LoadRooms(Write(codeGame("", {kBad, kGood}, {kGood}))));
  EXPECT_FALSE(Room_Prepare());
  // Position 0 fails, position 1 is good but skipped, and position 2 belongs to the next room.
  EXPECT_FALSE(Code_GetByIndex(0)->compiled);
  EXPECT_FALSE(Code_GetByIndex(1)->compiled);
  EXPECT_TRUE(Code_GetByIndex(2)->compiled);
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find("COMPILATION ERROR in room script"), std::string::npos);
}

TEST_F(RoomTest, PrepareHasNothingToDoForCodeIndices) {
  GameDescription game = codeGame("", {}, {});
  game.codeMode = CodeMode::Index;
  game.rooms[0]->creationCode = CodeDesc{"", 0};
  // This table is local to the test body and gone before TearDown runs, which is why the rooms are
  // freed at the end of the body.
  codetest::NativeTable native(1);
  // Set before the load, so that code index 0 has an entry to bind to.
  Code_SetCompiledTable(native.entries.data(), 1);
  ASSERT_TRUE(LoadRooms(Write(game)));
  EXPECT_STREQ(Room_Get(0)->creationCodeText, "");
  ASSERT_NE(Room_Get(0)->creationCode, nullptr);
  EXPECT_EQ(Room_Get(0)->creationCode->codeIndex, 0);
  // The second room was given no code index and so has no code object.
  EXPECT_EQ(Room_Get(1)->creationCode, nullptr);
  EXPECT_TRUE(Room_Prepare());
  Room_Free();  // the codes go before the table they were bound to
}

}  // namespace

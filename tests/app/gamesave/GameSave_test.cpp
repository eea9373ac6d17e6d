// Saved games: a world of rooms, instances, variables and virtual keys saved and loaded back whole;
// truncated and damaged saves refused with the running world untouched; the load queue and its
// warnings; failed writes reported; saves inside aligned and wrapping buffers.
//
// The fixture: the frame tests' running game, a game folder and a save area in a private folder,
// captured DebugConsole lines, the saved-game handler in the frame, and a world of three rooms (a
// persistent room 0, room 1 and room 2) to save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "app/frame/FrameTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"

namespace {

// Where the record after the run globals, the rooms record and the virtual-key record begin.
struct RecordOffsets {
  size_t variables;
  size_t rooms;
  size_t keys;
};

class GameSaveTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    folders.Enter();
    m_oldConsole = DebugConsole;
    DebugConsole = &console;
    Run_SetQueuedLoadHandler(GameSave_ProcessQueuedLoad);
  }

  void TearDown() override {
    Run_SetQueuedLoadHandler(nullptr);
    GameSave_ClearQueuedLoad();
    Buffer_FreeAll();
    IO_FreeVirtualKeys();
    LoadSave_FreeWhiteLists();
    DebugConsole = m_oldConsole;
    folders.Leave();
    FrameTest::TearDown();
  }

  // Objects 0 and 1 with sprites; the persistent room 0 with two instances, room 1 with one, room 2
  // with three and a tile. The game starts in room 0 and passes room 1 into room 2.
  void BuildWorld() {
    ObjectDesc alpha = frametest::Obj("alpha", {});
    alpha.sprite = 0;
    ObjectDesc beta = frametest::Obj("beta", {});
    beta.sprite = 1;
    beta.depth = -5;
    game.objects = {alpha, beta};
    RoomDesc kept = frametest::Room("kept", {frametest::At(0, 10, 10), frametest::At(1, 20, 20)});
    kept.persistent = true;
    RoomDesc passing = frametest::Room("passing", {frametest::At(1, 5, 5)});
    RoomDesc here = frametest::Room("here", {frametest::At(0, 1, 2), frametest::At(0, 3, 4), frametest::At(1, 7, 8)});
    here.caption = "Here";
    TileDesc tile;
    tile.x = 32;
    tile.width = tile.height = 16;
    here.tiles = {tile};
    game.rooms = {kept, passing, here};
    ASSERT_TRUE(Start());
    Goto(1);
    Goto(2);
    console.text.clear();
  }

  // Gives the world state that the load must bring back: run globals, a global variable holding an
  // array, an instance variable, a moved and a deactivated instance, a new tile and virtual keys.
  void SetState() {
    SRunGlobals& g = Globals_Run();
    g.score = 1234;
    g.lives = 3;
    g.health = 42.25;
    g.showLives = true;
    g.captionSetByGame = true;
    Globals_SetCaptionScore("Points: ");
    g.cursorSprite = 1;
    g.transitionKind = 7;
    g.frameNumber = 99;
    SetGlobal("saved_global", 1, "second");
    SetGlobal("saved_global", 0, 2.5);
    CRoom* room = Room_GetCurrent();
    CInstance* first = room->activeFirst;
    SetInstanceVariable(first, "hp", 17.0);
    first->SetPosition(300.0f, 200.0f);
    first->SetAlarm(2, 40);
    CInstance* last = room->activeLast;
    Instance_SetDeactivated(last, true);
    room->ApplyActivations();
    STile extra{};
    extra.x = 64.0f;
    extra.width = extra.height = 8;
    extra.depth = 10.0f;
    extra.xscale = extra.yscale = 1.0f;
    extra.alpha = 1.0f;
    extra.visible = true;
    room->AddTile(extra);
    IO_MakeVirtualKeys();
    SVirtualKey* key = IO_GetVirtualKey(3);
    key->flags = VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN;
    key->x = 10;
    key->y = 20;
    key->width = 30;
    key->height = 40;
    key->right = 40;
    key->bottom = 60;
    key->keyCode = 'A';
  }

  void Goto(int32_t room) {
    Command_RoomGoto(room);
    Frames(1);
    ASSERT_EQ(Room_GetCurrentIndex(), room);
  }

  static void SetGlobal(const char* name, int32_t index, double value) {
    SValue v{};
    Value_SetReal(&v, value);
    Variable_WriteGlobal(Code_Variable_LookupOrAdd(name), index, &v);
  }
  static void SetGlobal(const char* name, int32_t index, const char* text) {
    SValue v{};
    Value_SetString(&v, text);
    Variable_WriteGlobal(Code_Variable_LookupOrAdd(name), index, &v);
    Value_Free(&v);
  }
  // Element index of a global as text ("" for a missing element).
  static std::string GlobalText(const char* name, int32_t index) {
    SValue v{};
    Variable_ReadGlobal(Code_Variable_LookupOrAdd(name), index, &v);
    char* text = Value_ToText(&v);
    std::string out = text ? text : "";
    MEM_FREE(text);
    Value_Free(&v);
    return out;
  }
  static void SetInstanceVariable(CInstance* instance, const char* name, double value) {
    SValue v{};
    Value_SetReal(&v, value);
    instance->VariableList()->Write(Code_Variable_LookupOrAdd(name), -1, &v);
  }
  static double InstanceVariable(CInstance* instance, const char* name) {
    SValue v{};
    instance->VariableList()->Read(Code_Variable_LookupOrAdd(name), -1, &v);
    double x = Value_Kind(&v) == KIND_REAL ? v.value.real : -1.0;
    Value_Free(&v);
    return x;
  }

  // The bytes of a save of the running world, through game_save_buffer.
  static std::vector<uint8_t> SaveBytes() {
    int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
    EXPECT_TRUE(GameSave_SaveBuffer(index));
    IBuffer* b = Buffer_Get(index);
    std::vector<uint8_t> bytes(b->data, b->data + b->position);
    Buffer_Delete(index);
    return bytes;
  }
  // Queues the bytes through game_load_buffer (the buffer is deleted at once) and applies the load.
  static bool LoadBytes(const std::vector<uint8_t>& bytes) {
    int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    if (!bytes.empty()) std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
    EXPECT_TRUE(GameSave_QueueLoad(index));
    Buffer_Delete(index);
    return GameSave_ProcessQueuedLoad();
  }
  static RecordOffsets Offsets() {
    Buffer_Standard b(1024, BUFFER_GROW, 1);
    RecordOffsets o{};
    GameSave_WriteGlobals(&b);
    o.variables = static_cast<size_t>(b.position);
    Variable_SaveGlobals(&b);
    o.rooms = static_cast<size_t>(b.position);
    GameSave_WriteRooms(&b);
    o.keys = static_cast<size_t>(b.position);
    return o;
  }
  static int32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  static void Set32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }
  // The ids that an object's own list holds, in order.
  static std::vector<int32_t> ListedIds(int32_t object) { return ObjectIds(Object_Get(object)); }
  static int32_t HashCount() { return Instance_Hash()->GetCount(); }

  CaptureConsole console;
  SaveAreaFolders folders;
  const std::string& gameFolder = folders.game;
  const std::string& saveFolder = folders.save;

 private:
  tagIConsole* m_oldConsole = nullptr;
};


TEST_F(GameSaveTest, ALoadBringsBackRoomsInstancesVariablesAndKeys) {
  BuildWorld();
  SetState();
  std::vector<uint8_t> saved = SaveBytes();
  CRoom* here = Room_GetCurrent();
  std::vector<int32_t> activeIds = ActiveIds(here);
  std::vector<int32_t> inactiveIds = InactiveIds(here);
  ASSERT_EQ(activeIds.size(), 2u);
  ASSERT_EQ(inactiveIds.size(), 1u);
  std::vector<int32_t> keptIds = ActiveIds(Run_GetRoomObject(0));
  int32_t lastInstanceId = Room_GetLastInstanceId();

  // Change everything: back in the persistent room, room 2 is dropped; new values everywhere.
  Goto(0);
  Globals_Run().score = 1;
  Globals_SetCaptionScore("changed");
  SetGlobal("saved_global", 0, 9.0);
  IO_GetVirtualKey(3)->flags = 0;
  Command_InstanceCreate(5.0f, 5.0f, 1);
  ASSERT_EQ(Run_GetRoomObject(2), nullptr);

  ASSERT_TRUE(LoadBytes(saved));
  EXPECT_EQ(console.text.find("WARNING"), std::string::npos) << console.text;
  const SRunGlobals& g = Globals_Run();
  EXPECT_EQ(g.score, 1234);
  EXPECT_EQ(g.lives, 3);
  EXPECT_DOUBLE_EQ(g.health, 42.25);
  EXPECT_TRUE(g.showLives);
  EXPECT_TRUE(g.captionSetByGame);
  EXPECT_STREQ(Globals_GetCaptionScore(), "Points: ");
  EXPECT_STREQ(Globals_GetCaptionHealth(), "Health: ");
  EXPECT_EQ(g.cursorSprite, 1);
  EXPECT_EQ(g.transitionKind, 7);
  EXPECT_EQ(g.frameNumber, 99);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeNone);
  EXPECT_EQ(GlobalText("saved_global", 0), "2.50");
  EXPECT_EQ(GlobalText("saved_global", 1), "second");
  EXPECT_EQ(Room_GetLastInstanceId(), lastInstanceId);

  // Rooms 0 and 2 come back; room 2 is current with its instances, tiles and caption.
  ASSERT_EQ(Run_RoomObjectCount(), 3);
  EXPECT_NE(Run_GetRoomObject(0), nullptr);
  EXPECT_EQ(Run_GetRoomObject(1), nullptr);
  CRoom* room = Room_GetCurrent();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Room_GetCurrentIndex(), 2);
  EXPECT_EQ(room, Run_GetRoomObject(2));
  EXPECT_STREQ(room->room_caption, "Here");
  EXPECT_EQ(room->tileCount, 2);
  EXPECT_EQ(ActiveIds(room), activeIds);
  EXPECT_EQ(InactiveIds(room), inactiveIds);
  EXPECT_EQ(ActiveIds(Run_GetRoomObject(0)), keptIds);
  CInstance* first = room->activeFirst;
  EXPECT_FLOAT_EQ(first->x, 300.0f);
  EXPECT_EQ(first->GetAlarm(2), 40);
  EXPECT_DOUBLE_EQ(InstanceVariable(first, "hp"), 17.0);
  EXPECT_TRUE(room->inactiveFirst->deactivated);

  // Only the current room's instances are registered: all of them in the id hash, the live active
  // ones in their objects' lists.
  EXPECT_EQ(HashCount(), 3);
  for (int32_t id : activeIds) EXPECT_NE(Instance_Get(id), nullptr) << id;
  EXPECT_NE(Instance_Get(inactiveIds[0]), nullptr);
  for (int32_t id : keptIds) EXPECT_EQ(Instance_Get(id), nullptr) << id;
  std::vector<int32_t> listed = ListedIds(0);
  std::vector<int32_t> listedBeta = ListedIds(1);
  listed.insert(listed.end(), listedBeta.begin(), listedBeta.end());
  std::sort(listed.begin(), listed.end());
  std::vector<int32_t> sortedActive = activeIds;
  std::sort(sortedActive.begin(), sortedActive.end());
  EXPECT_EQ(listed, sortedActive);

  const SVirtualKey* key = IO_GetVirtualKey(3);
  EXPECT_EQ(key->flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
  EXPECT_EQ(key->bottom, 60);
  EXPECT_EQ(key->keyCode, 'A');
  EXPECT_EQ(key->index, 3);

  // Saving the loaded world gives the same bytes.
  EXPECT_EQ(SaveBytes(), saved);
  // The world goes on: leaving for the persistent room and coming back works from the loaded state.
  Goto(0);
  EXPECT_EQ(ActiveIds(Room_GetCurrent()), keptIds);
}

TEST_F(GameSaveTest, TheRoomsRecordHoldsOnlyTheRoomsBuiltSoFar) {
  BuildWorld();
  std::vector<uint8_t> saved = SaveBytes();
  RecordOffsets o = Offsets();
  Buffer_Standard kept(64, BUFFER_GROW, 1);
  Run_GetRoomObject(0)->Save(&kept);
  size_t slot1 = o.rooms + 16 + static_cast<size_t>(kept.position);
  EXPECT_EQ(Get32(saved, o.rooms), 3);
  EXPECT_EQ(Get32(saved, o.rooms + 12), 1);
  EXPECT_EQ(Get32(saved, slot1), 0);
  EXPECT_EQ(Get32(saved, slot1 + 4), 1);
  EXPECT_EQ(Get32(saved, 0), GAMESAVE_MARKER);
  EXPECT_EQ(Get32(saved, 8), 2);
  EXPECT_EQ(Get32(saved, o.keys), IO_VIRTUAL_KEY_MARKER);
}

TEST_F(GameSaveTest, TheFrameAppliesAQueuedLoadFirstAndRefusesASecondRequest) {
  BuildWorld();
  Globals_Run().score = 1;
  ASSERT_TRUE(GameSave_Save("one.sav"));
  EXPECT_TRUE(std::filesystem::exists(saveFolder + "/one.sav"));
  Globals_Run().score = 2;
  ASSERT_TRUE(GameSave_Save("two.sav"));
  Goto(1);
  Globals_Run().score = 3;

  ASSERT_TRUE(GameSave_Load("one.sav"));
  EXPECT_FALSE(GameSave_Load("two.sav"));
  EXPECT_FALSE(GameSave_QueueLoad(Buffer_Create(16, BUFFER_GROW, 1)));
  EXPECT_EQ(console.text,
            "WARNING: Load game being ignored due to load game already queued\n"
            "WARNING: Load game being ignored due to load game already queued\n");
  // Nothing changes until the next frame, which loads the first file before anything else.
  EXPECT_EQ(Globals_Run().score, 3);
  EXPECT_TRUE(GameSave_IsLoadQueued());
  Frames(1);
  EXPECT_FALSE(GameSave_IsLoadQueued());
  EXPECT_EQ(Globals_Run().score, 1);
  EXPECT_EQ(Room_GetCurrentIndex(), 2);
  EXPECT_EQ(Room_GetCurrent()->activeCount, 3);

  // A file in the game folder is found when the save area has none.
  std::filesystem::copy_file(saveFolder + "/two.sav", gameFolder + "/bundled.sav");
  ASSERT_TRUE(GameSave_Load("bundled.sav"));
  Frames(1);
  EXPECT_EQ(Globals_Run().score, 2);
}

TEST_F(GameSaveTest, RequestsThatCannotBeQueuedAreLoggedAndChangeNothing) {
  BuildWorld();
  int32_t deleted = Buffer_Create(16, BUFFER_GROW, 1);
  Buffer_Delete(deleted);
  EXPECT_FALSE(GameSave_QueueLoad(deleted));
  EXPECT_FALSE(GameSave_Load("missing.sav"));
  EXPECT_EQ(console.text, "WARNING: No buffer available for " + std::to_string(deleted) +
                              "\nWARNING: Game load failed,  not found\n");
  EXPECT_FALSE(GameSave_IsLoadQueued());
  EXPECT_FALSE(GameSave_ProcessQueuedLoad());
  EXPECT_FALSE(GameSave_SaveBuffer(deleted));
  EXPECT_FALSE(GameSave_Save(nullptr));
  EXPECT_FALSE(GameSave_Load(nullptr));
}

TEST_F(GameSaveTest, ATruncatedSaveLeavesTheRunningWorldUntouched) {
  BuildWorld();
  SetState();
  std::vector<uint8_t> saved = SaveBytes();
  RecordOffsets o = Offsets();
  // The running world differs from the save, so a partial load would show.
  Goto(0);
  Globals_Run().score = 5;
  SetGlobal("saved_global", 0, 1.0);
  IO_GetVirtualKey(3)->flags = 0;
  std::vector<uint8_t> before = SaveBytes();
  CRoom* room = Room_GetCurrent();
  std::vector<int32_t> ids = ActiveIds(room);
  std::vector<CInstance*> instances;
  for (int32_t id : ids) instances.push_back(Instance_Get(id));
  std::vector<int32_t> listed = ListedIds(0);

  std::vector<size_t> cuts = {0, 3, 4, 8, o.variables - 1, o.variables, o.variables + 5, o.rooms, o.rooms + 13,
                              o.keys - 1, o.keys, o.keys + 8, saved.size() - 1};
  for (size_t n = 0; n < saved.size(); n += saved.size() / 61 + 1) cuts.push_back(n);
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    console.text.clear();
    EXPECT_FALSE(LoadBytes(std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<ptrdiff_t>(cut))));
    // A buffer that ends inside the marker is no saved game and is refused silently.
    EXPECT_EQ(console.text.empty(), cut < 4) << console.text;
    EXPECT_EQ(Room_GetCurrent(), room);
    EXPECT_EQ(Room_GetCurrentIndex(), 0);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Instance_Get(ids[i]), instances[i]);
    EXPECT_EQ(ListedIds(0), listed);
    ASSERT_EQ(SaveBytes(), before);
  }
  EXPECT_TRUE(LoadBytes(saved));
  EXPECT_EQ(Room_GetCurrentIndex(), 2);
}

struct Damage {
  const char* what;
  int record;  // 0 globals, 1 variables, 2 rooms, 3 keys
  size_t offset;
  int32_t value;
  bool warned;
};

TEST_F(GameSaveTest, DamagedSavesAreRefusedWithTheWorldUntouched) {
  BuildWorld();
  SetState();
  std::vector<uint8_t> saved = SaveBytes();
  RecordOffsets o = Offsets();
  Goto(0);
  std::vector<uint8_t> before = SaveBytes();
  CRoom* room = Room_GetCurrent();

  const Damage cases[] = {
      {"a first value of 850", 0, 0, 850, false},
      {"a current room that was not saved", 0, 8, 1, true},
      {"a current room past the saved slots", 0, 8, 3, true},
      {"no current room", 0, 8, -1, true},
      {"a room change to no room", 0, 12, 50, true},
      {"an unknown room change code", 0, 12, -7, true},
      {"more global variables than bytes", 1, 0, 0x10000000, true},
      {"a negative variable count", 1, 0, -1, true},
      {"more room slots than bytes", 2, 0, 0x7FFFFFFF, true},
      {"a negative room slot count", 2, 0, -2, true},
      {"a presence flag of 2", 2, 12, 2, true},
      {"a wrong virtual-key marker", 3, 0, 850, true},
      {"more virtual keys than bytes", 3, 4, 1000, true},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t starts[] = {0, o.variables, o.rooms, o.keys};
    std::vector<uint8_t> damaged = saved;
    Set32(damaged, starts[c.record] + c.offset, c.value);
    console.text.clear();
    EXPECT_FALSE(LoadBytes(damaged));
    EXPECT_EQ(console.text.find("WARNING: Game load failed, the saved game is damaged") != std::string::npos, c.warned)
        << console.text;
    EXPECT_EQ(Room_GetCurrent(), room);
    ASSERT_EQ(SaveBytes(), before);
  }
  EXPECT_EQ(GameSave_LastMarker(), GAMESAVE_MARKER);
  // A room change to a room of the game is kept and acted on after the load.
  std::vector<uint8_t> moving = saved;
  Set32(moving, 12, 1);
  ASSERT_TRUE(LoadBytes(moving));
  EXPECT_EQ(Run_GetRoomChange(), 1);
  Frames(1);
  EXPECT_EQ(Room_GetCurrentIndex(), 1);
}

// A save through a link that leads out of the save area is refused and writes nothing there.
TEST_F(GameSaveTest, ASaveThroughALinkOutOfTheSaveAreaIsRefused) {
  BuildWorld();
  std::string outside = folders.root + "/outside";
  std::filesystem::remove_all(outside);
  std::filesystem::create_directories(outside);
  WriteFileText(outside + "/slot.sav", "keep");
  std::filesystem::create_directory_symlink(outside, folders.save + "/linked");
  std::filesystem::create_symlink(outside + "/slot.sav", folders.save + "/slot.sav");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GameSave_Save("linked/new.sav"));
  EXPECT_FALSE(GameSave_Save("slot.sav"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(outside + "/new.sav"));
  EXPECT_EQ(ReadFileText(outside + "/slot.sav"), "keep");
}

TEST_F(GameSaveTest, FailedWritesAreReportedAndLeaveTheBufferAlone) {
  BuildWorld();
  std::vector<uint8_t> saved = SaveBytes();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GameSave_Save("no/such/folder/slot.sav"));
  if (std::filesystem::exists("/dev/full")) {
    // A device that takes no bytes: the file opens but the write comes up short.
    LoadSave_AddWriteWhiteList("/dev/full");
    EXPECT_FALSE(GameSave_Save("/dev/full"));
  }
  testing::internal::GetCapturedStderr();
  EXPECT_NE(console.text.find("WARNING: Game save failed, no/such/folder/slot.sav could not be written\n"),
            std::string::npos)
      << console.text;

  // A fixed buffer too small for the save gets nothing written.
  int32_t small = Buffer_Create(static_cast<int32_t>(saved.size()) - 1, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(small);
  b->position = 0;
  console.text.clear();
  EXPECT_FALSE(GameSave_SaveBuffer(small));
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + b->size), std::vector<uint8_t>(b->size, 0));
  EXPECT_EQ(console.text,
            "WARNING: Game save failed, buffer " + std::to_string(small) + " cannot hold the saved game\n");
  // A fast buffer takes single bytes only.
  EXPECT_FALSE(GameSave_SaveBuffer(Buffer_Create(1 << 16, BUFFER_FAST, 1)));
  // One that fits exactly is written whole.
  int32_t exact = Buffer_Create(static_cast<int32_t>(saved.size()), BUFFER_FIXED, 1);
  ASSERT_TRUE(GameSave_SaveBuffer(exact));
  IBuffer* e = Buffer_Get(exact);
  EXPECT_EQ(std::vector<uint8_t>(e->data, e->data + e->size), saved);
}

TEST_F(GameSaveTest, SavesInsideAlignedAndWrappingBuffersLoadFromWhereTheyBegin) {
  BuildWorld();
  SetState();
  Globals_Run().score = 77;
  // An aligned grow buffer, the save starting after one byte: strings leave values padded.
  int32_t aligned = Buffer_Create(8, BUFFER_GROW, 8);
  IBuffer* a = Buffer_Get(aligned);
  double one = 1.0;
  ASSERT_EQ(a->Write(BUFFER_U8, &one), BUFFER_OK);
  ASSERT_TRUE(GameSave_SaveBuffer(aligned));
  // A wrap buffer whose save runs over its end.
  std::vector<uint8_t> plain = SaveBytes();
  int32_t wrapping = Buffer_Create(static_cast<int32_t>(plain.size()) + 40, BUFFER_WRAP, 1);
  IBuffer* w = Buffer_Get(wrapping);
  int32_t wrapStart = w->size - 25;
  w->Seek(0, wrapStart);
  ASSERT_TRUE(GameSave_SaveBuffer(wrapping));
  EXPECT_LT(w->position, wrapStart);

  for (int32_t index : {aligned, wrapping}) {
    SCOPED_TRACE(index);
    Goto(0);
    Globals_Run().score = 0;
    IBuffer* b = Buffer_Get(index);
    b->Seek(0, index == aligned ? 1 : wrapStart);
    ASSERT_TRUE(GameSave_QueueLoad(index));
    Frames(1);
    EXPECT_EQ(Globals_Run().score, 77);
    EXPECT_EQ(Room_GetCurrentIndex(), 2);
    EXPECT_EQ(GlobalText("saved_global", 1), "second");
    EXPECT_EQ(IO_GetVirtualKey(3)->keyCode, 'A');
  }
}

TEST_F(GameSaveTest, TheRecordReadersApplyOnlyWholeRecords) {
  BuildWorld();
  Globals_Run().score = 8;
  Buffer_Standard globals(64, BUFFER_GROW, 1);
  ASSERT_TRUE(GameSave_WriteGlobals(&globals));
  Buffer_Standard rooms(64, BUFFER_GROW, 1);
  ASSERT_TRUE(GameSave_WriteRooms(&rooms));
  int32_t globalsEnd = globals.position;
  int32_t roomsEnd = rooms.position;
  Goto(0);
  Globals_Run().score = 9;
  std::vector<uint8_t> before = SaveBytes();

  // Cut short: nothing changes.
  globals.Resize(globalsEnd - 1);
  globals.position = 0;
  EXPECT_FALSE(GameSave_ReadGlobals(&globals));
  rooms.Resize(roomsEnd - 1);
  rooms.position = 0;
  EXPECT_FALSE(GameSave_ReadRooms(&rooms));
  EXPECT_EQ(SaveBytes(), before);

  // Whole: the globals, then the rooms with the room index the globals gave.
  globals.Resize(globalsEnd);
  globals.position = 0;
  ASSERT_TRUE(GameSave_ReadGlobals(&globals));
  EXPECT_EQ(globals.position, globalsEnd);
  EXPECT_EQ(Globals_Run().score, 8);
  EXPECT_EQ(Room_GetCurrentIndex(), 0);
  rooms.Resize(roomsEnd);
  rooms.position = 0;
  ASSERT_TRUE(GameSave_ReadRooms(&rooms));
  EXPECT_EQ(Room_GetCurrentIndex(), 2);
  EXPECT_EQ(HashCount(), 3);
}

TEST_F(GameSaveTest, TheVirtualKeyRecordRefusesDamageAndCountsPastTheTable) {
  IO_MakeVirtualKeys();
  IO_GetVirtualKey(0)->flags = VIRTUAL_KEY_IN_USE;
  IO_GetVirtualKey(0)->x = 5;
  // A record of `count` keys, each with flags 1, a wrong index and every field its position.
  auto record = [](int count) {
    auto b = std::make_unique<Buffer_Standard>(64, BUFFER_GROW, 1);
    double values[] = {851, static_cast<double>(count)};
    for (double v : values) b->Write(BUFFER_S32, &v);
    for (int i = 0; i < count; ++i) {
      double flags = 1, index = 999, field = i;
      b->Write(BUFFER_S16, &flags);
      b->Write(BUFFER_S16, &index);
      for (int f = 0; f < 10; ++f) b->Write(BUFFER_S32, &field);
    }
    return b;
  };
  // Cut short, or more keys than the table holds: refused, the table as it was.
  auto shortRecord = record(128);
  int32_t end = shortRecord->position;
  shortRecord->Resize(end - 1);
  shortRecord->position = 0;
  EXPECT_FALSE(IO_LoadVirtualKeys(shortRecord.get()));
  auto tooMany = record(129);
  tooMany->position = 0;
  EXPECT_FALSE(IO_LoadVirtualKeys(tooMany.get()));
  EXPECT_EQ(IO_GetVirtualKey(0)->x, 5);
  EXPECT_EQ(IO_GetVirtualKey(1)->flags, 0);
  // Whole: every record is taken, each keeping its own index.
  auto whole = record(128);
  whole->position = 0;
  EXPECT_TRUE(IO_LoadVirtualKeys(whole.get()));
  EXPECT_EQ(whole->position, end);
  EXPECT_EQ(IO_VirtualKeyCount(), IO_VIRTUAL_KEY_MAX);
  EXPECT_EQ(IO_GetVirtualKey(0)->x, 0);
  EXPECT_EQ(IO_GetVirtualKey(127)->button, 127);
  EXPECT_EQ(IO_GetVirtualKey(127)->index, 127);
  EXPECT_EQ(IO_GetVirtualKey(128), nullptr);
}

}  // namespace

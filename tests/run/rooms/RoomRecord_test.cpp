/*
 * Room records are tested here from description to live room. richGame describes a game with one
 * room, which the tests write to data file bytes and load, changing either the description before
 * writing or single words of the bytes afterwards. Loading fills a room resource that keeps
 * instances and tiles as plain entries in its record; CreateFromResource on another CRoom then
 * makes live ones from them. The last test builds a record by calls instead of from a file. Rooms,
 * codes and instances live in global tables, so counts and ids depend on the state the fixture
 * sets up before each test.
 */
#include <cmath>

#include "run/rooms/RoomTestSupport.h"

namespace {

using roomtest::RoomTest;

// Two objects and one room that uses most of what a ROOM record can say.
GameDescription richGame(uint8_t formatVersion) {
  GameDescription game;
  game.header.formatVersion = formatVersion;
  game.objects = {roomtest::NamedObject("obj_a"), roomtest::NamedObject("obj_b")};
  // obj_a keeps its default depth, so this value makes the active list order differ from the
  // record order once the room is entered.
  game.objects[1]->depth = -5;
  RoomDesc room;
  room.name = "rm_main";
  room.caption = "Main";
  room.width = 800;
  room.height = 600;
  room.speed = 45;
  room.persistent = true;
  room.colour = 0x123456;
  room.showColour = false;
  room.creationCode.text = "global.made = 1";
  room.enableViews = true;
  room.clearViewBackground = true;
  room.clearDisplay = true;
  room.usesPhysics = true;
  // The fractions show how the conversion to whole numbers goes: -1.5 must give -1, where rounding
  // down would give -2, and 9.8 must give 9, where rounding to nearest would give 10.
  room.gravityX = -1.5f;
  room.gravityY = 9.8f;
  room.pixelsToMetres = 0.05f;
  RoomBackgroundDesc bg;
  bg.visible = true;
  bg.foreground = true;
  bg.background = 7;
  bg.x = 10;
  bg.y = -20;
  bg.tileHorizontally = false;
  bg.hspeed = 2;
  bg.vspeed = -3;
  bg.stretch = true;  // background 7 does not exist: the scales stay 1
  // The default entry comes first so that bg lands in layer 1, which shows that an entry's place
  // in the list decides its layer.
  room.backgrounds = {RoomBackgroundDesc{}, bg};
  RoomViewDesc view;
  view.visible = true;
  view.x = 1, view.y = 2, view.width = 300, view.height = 200;
  view.portX = 3, view.portY = 4, view.portWidth = 600, view.portHeight = 400;
  view.hborder = 5, view.vborder = 6, view.hspeed = 7, view.vspeed = 8, view.object = 1;
  room.views = {view};
  InstanceDesc first;
  first.x = 10, first.y = 20, first.object = 0, first.id = 100001;
  first.creationCode.text = "x = 2";
  first.colour = 0xFF0000;
  // A whole number of 255ths, so the alpha comes back unchanged after being stored as one byte of
  // the entry's colour word.
  first.alpha = 128.0f / 255.0f;
  first.xScale = 2.0f;
  first.yScale = -1.0f;
  first.rotation = 45.0f;
  InstanceDesc skipped;
  // An entry without an object stays in the record but makes no instance. It stands between the
  // two real ones so that a skipped entry which shifted the later positions would be noticed.
  skipped.object = -1, skipped.id = 100002;
  InstanceDesc second;
  second.x = 30, second.y = 40, second.object = 1, second.id = 100003;
  room.instances = {first, skipped, second};
  TileDesc tile;
  tile.x = 5, tile.y = 6, tile.background = 2, tile.left = 16, tile.top = 32, tile.width = 16, tile.height = 8;
  // Alpha 0 has to arrive as 0 and not be taken for a value left out; the tile still counts as
  // visible.
  tile.depth = -100, tile.id = 10000001, tile.xScale = 2, tile.yScale = 3, tile.colour = 0x00FF00, tile.alpha = 0.0f;
  room.tiles = {tile};
  game.rooms = {room};
  return game;
}

TEST_F(RoomTest, RecordFillsTheResource) {
  ASSERT_TRUE(LoadRooms(Write(richGame(13))));
  CRoom* r = Room_Get(0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "rm_main");
  EXPECT_STREQ(r->room_caption, "Main");
  EXPECT_EQ(r->room_width, 800);
  EXPECT_EQ(r->room_height, 600);
  EXPECT_EQ(r->room_speed, 45);
  EXPECT_TRUE(r->room_persistent);
  EXPECT_EQ(r->background_colour, 0x123456);
  EXPECT_FALSE(r->background_showcolour);
  EXPECT_STREQ(r->creationCodeText, "global.made = 1");
  ASSERT_NE(r->creationCode, nullptr);
  EXPECT_STREQ(r->creationCode->source, "global.made = 1");
  // Flags 3: views on, the window cleared before the views, and the display cleared.
  EXPECT_TRUE(r->view_enabled);
  EXPECT_TRUE(r->clearViewsWithWindowColour);
  EXPECT_TRUE(r->clearDisplay);
  // Gravity is truncated toward zero to whole numbers.
  EXPECT_TRUE(r->usesPhysics);
  EXPECT_EQ(r->gravityX, -1);
  EXPECT_EQ(r->gravityY, 9);
  EXPECT_FLOAT_EQ(r->pixelsToMetres, 0.05f);
  // The resource gets a physics world of its own at load, before any room is entered.
  EXPECT_NE(r->physicsWorld, nullptr);

  const SRoomBackground& unused = r->backgrounds[0];
  EXPECT_FALSE(unused.visible);
  // Index -1 marks a layer without a background.
  EXPECT_EQ(unused.index, -1);
  EXPECT_TRUE(unused.tileHorizontally);
  const SRoomBackground& bg = r->backgrounds[1];
  EXPECT_TRUE(bg.visible);
  EXPECT_TRUE(bg.foreground);
  EXPECT_EQ(bg.index, 7);
  EXPECT_EQ(bg.x, 10.0f);
  EXPECT_EQ(bg.y, -20.0f);
  EXPECT_FALSE(bg.tileHorizontally);
  // richGame turns off only horizontal tiling, so this one keeps its default; a mix-up of the two
  // would show here.
  EXPECT_TRUE(bg.tileVertically);
  EXPECT_EQ(bg.hspeed, 2.0f);
  EXPECT_EQ(bg.vspeed, -3.0f);
  EXPECT_EQ(bg.xscale, 1.0f);
  EXPECT_EQ(bg.yscale, 1.0f);
  // The description gives no blend or alpha, so white and fully opaque are the values a loaded
  // layer starts with.
  EXPECT_EQ(bg.blend, 0xFFFFFF);
  EXPECT_EQ(bg.alpha, 1.0f);

  const SRoomView& v = r->views[0];
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.width, 300);
  EXPECT_EQ(v.height, 200);
  EXPECT_EQ(v.portX, 3);
  EXPECT_EQ(v.portY, 4);
  EXPECT_EQ(v.portWidth, 600);
  EXPECT_EQ(v.portHeight, 400);
  EXPECT_EQ(v.angle, 0.0f);
  EXPECT_EQ(v.hborder, 5);
  EXPECT_EQ(v.vborder, 6);
  EXPECT_EQ(v.hspeed, 7);
  EXPECT_EQ(v.vspeed, 8);
  EXPECT_EQ(v.object, 1);
  EXPECT_EQ(v.surface, -1);
  // Only one view was described; the other slots keep their defaults, among them a width of 640.
  EXPECT_EQ(r->views[1].width, 640);

  // The resource holds the entries in its record, not as instances or tiles of its own.
  ASSERT_NE(r->record, nullptr);
  // The count includes the entry with object -1, which is dropped only when the room is entered.
  EXPECT_EQ(r->record->instanceCount, 3);
  EXPECT_EQ(r->record->tileCount, 1);
  EXPECT_EQ(r->activeCount, 0);
  EXPECT_EQ(r->tileCount, 0);
  // Each entry refers to its own code-list position; the first one is position 0.
  EXPECT_EQ(r->record->instances[0].creationCode, 0);
  // The middle entry takes position 1 although it has no object, so the third entry is at 2. The
  // room's own creation code takes no position ahead of them.
  EXPECT_EQ(r->record->instances[2].creationCode, 2);
  EXPECT_STREQ(Code_GetByIndex(0)->source, "x = 2");
}

TEST_F(RoomTest, FlagsWordAndOlderFormats) {
  // Read down the cases, the three flags give different patterns: false true false, false false
  // true, and true false true. Swapping any two of them therefore fails at least one case.
  struct Case {
    bool views, clearViews, clearDisplay;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, true}};
  for (const Case& c : cases) {
    GameDescription game = richGame(13);
    game.rooms[0]->enableViews = c.views;
    game.rooms[0]->clearViewBackground = c.clearViews;
    game.rooms[0]->clearDisplay = c.clearDisplay;
    ASSERT_TRUE(LoadRooms(Write(game)));
    EXPECT_EQ(Room_Get(0)->view_enabled, c.views);
    EXPECT_EQ(Room_Get(0)->clearViewsWithWindowColour, c.clearViews);
    EXPECT_EQ(Room_Get(0)->clearDisplay, c.clearDisplay);
  }
  // Before format version 6 the record has no physics words.
  ASSERT_TRUE(LoadRooms(Write(richGame(5))));
  // The description still asks for physics, but the older record cannot carry it, so the resource
  // has neither the flag nor a world.
  EXPECT_FALSE(Room_Get(0)->usesPhysics);
  EXPECT_EQ(Room_Get(0)->physicsWorld, nullptr);
  // The right count shows that the lists are still found when the physics words are absent.
  EXPECT_EQ(Room_Get(0)->record->instanceCount, 3);
}

TEST_F(RoomTest, StretchScalesFollowTheSizes) {
  // The scale is the first size divided by the second: 640 / 256 is 2.5 and 480 / 128 is 3.75. A
  // second size of zero or below gives 1 instead of a division.
  EXPECT_FLOAT_EQ(Room_StretchScale(640, 256), 2.5f);
  EXPECT_FLOAT_EQ(Room_StretchScale(480, 128), 3.75f);
  EXPECT_FLOAT_EQ(Room_StretchScale(480, 0), 1.0f);
  EXPECT_FLOAT_EQ(Room_StretchScale(480, -4), 1.0f);
}

TEST_F(RoomTest, EnteringBuildsInstancesAndTilesFromTheRecord) {
  ASSERT_TRUE(LoadRooms(Write(richGame(13))));
  CRoom current;
  current.CreateFromResource(Room_Get(0), true);
  EXPECT_STREQ(current.room_caption, "Main");
  // The creation code and the record are shared with the resource by pointer, while the physics
  // world is a separate one for the entered room.
  EXPECT_EQ(current.creationCode, Room_Get(0)->creationCode);
  EXPECT_NE(current.physicsWorld, nullptr);
  EXPECT_NE(current.physicsWorld, Room_Get(0)->physicsWorld);
  EXPECT_EQ(current.record, Room_Get(0)->record);

  // The entry with object -1 is skipped; obj_b's depth -5 puts its instance first.
  EXPECT_EQ(ActiveIds(&current), (std::vector<int32_t>{100003, 100001}));
  ASSERT_EQ(current.newInstanceCount, 2);
  // The list of new ids keeps the record order, 100001 before 100003, although depth reverses the
  // two in the active list.
  EXPECT_EQ(current.newInstanceIds[0], 100001);
  EXPECT_EQ(current.newInstanceIds[1], 100003);
  CInstance* a = Instance_Get(100001);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Instance_Get(100002), nullptr);
  EXPECT_EQ(a->x, 10.0f);
  EXPECT_EQ(a->y, 20.0f);
  EXPECT_EQ(a->image_blend, 0xFF0000u);
  EXPECT_FLOAT_EQ(a->image_alpha, 128.0f / 255.0f);
  EXPECT_EQ(a->image_xscale, 2.0f);
  EXPECT_EQ(a->image_yscale, -1.0f);
  EXPECT_EQ(a->image_angle, 45.0f);
  // Code position 0 is a real code; an entry without one has -1, so a test for zero would lose
  // this instance's code.
  ASSERT_NE(a->CreationCode(), nullptr);
  EXPECT_STREQ(a->CreationCode()->source, "x = 2");
  // A live instance is reachable in three ways: the room's active list, the id hash and its
  // object's own list. Clearing a room has to take it out of all three.
  EXPECT_EQ(ObjectIds(Object_Get(0)), std::vector<int32_t>{100001});
  EXPECT_EQ(ObjectIds(Object_Get(1)), std::vector<int32_t>{100003});

  ASSERT_EQ(current.tileCount, 1);
  const STile& t = current.tiles[0];
  EXPECT_EQ(t.x, 5.0f);
  EXPECT_EQ(t.y, 6.0f);
  EXPECT_EQ(t.background, 2);
  EXPECT_EQ(t.left, 16);
  EXPECT_EQ(t.top, 32);
  EXPECT_EQ(t.width, 16);
  EXPECT_EQ(t.height, 8);
  EXPECT_EQ(t.depth, -100.0f);
  EXPECT_EQ(t.id, 10000001);
  EXPECT_EQ(t.xscale, 2.0f);
  EXPECT_EQ(t.yscale, 3.0f);
  EXPECT_EQ(t.blend, 0x00FF00);
  EXPECT_EQ(t.alpha, 0.0f);
  EXPECT_TRUE(t.visible);

  // A second room built from the current one copies its instances; the record's are not built again.
  CRoom copy;
  copy.CreateFromResource(&current, false);
  EXPECT_EQ(ActiveIds(&copy), (std::vector<int32_t>{100003, 100001}));
  EXPECT_EQ(copy.newInstanceCount, 0);
  EXPECT_EQ(copy.tileCount, 1);
  // The hash and the object lists serve both rooms, so they are looked at only after both have
  // been cleared.
  copy.Clear();
  current.Clear();
  EXPECT_EQ(Instance_Hash()->GetCount(), 0);
  EXPECT_TRUE(ObjectIds(Object_Get(0)).empty());
}

TEST_F(RoomTest, MoreThanEightBackgroundsOrViewsAreClamped) {
  std::vector<uint8_t> bytes = Write(richGame(13));
  uint32_t at = RoomRecordAt(bytes, 0);
  // Nine entries claimed in each list, the ninth naming a real entry (its offset word takes the place of
  // the first word after the list): only 8 layers and 8 views exist to take them.
  for (size_t list : {offsetof(DataFileRecords::Room, backgroundsOffset), offsetof(DataFileRecords::Room, viewsOffset)}) {
    // The count is the word at l and the entry offsets follow from l + 4, so the ninth offset is
    // at l + 36. It receives the second entry's offset, read from l + 8.
    uint32_t l = Get32(bytes, at + list);
    Set32(bytes, l, 9);
    Set32(bytes, l + 4 + 4 * 8, Get32(bytes, l + 8));
  }
  ASSERT_TRUE(LoadRooms(bytes)) << Loader_View().Error();
  const CRoom* r = Room_Get(0);
  EXPECT_EQ(r->backgrounds[1].index, 7);
  // Values outside the two arrays are checked as well, because an entry stored past slot 7 would
  // overwrite whatever lies behind.
  EXPECT_TRUE(r->view_enabled);
  const SRoomView& v = r->views[0];
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.width, 300);
  EXPECT_EQ(v.portWidth, 600);
  EXPECT_STREQ(r->creationCodeText, "global.made = 1");
  EXPECT_EQ(r->usesPhysics, true);
  EXPECT_EQ(r->record->instanceCount, 3);
}

TEST_F(RoomTest, DamagedRecordsAreRefused) {
  // Each case spoils one word of a good file. The load has to fail, the reader has to report an
  // error, and no room may be left in the table.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>& bytes, uint32_t record);
  } cases[] = {
      {"record past the end", [](std::vector<uint8_t>& b, uint32_t) {
         // The record starts inside the file, 20 bytes before its end, but does not fit, so
         // checking the start alone is not enough.
         Set32(b, ChunkAt(b, "ROOM") + 4, static_cast<uint32_t>(b.size() - 20));
       }},
      {"room count past the chunk", [](std::vector<uint8_t>& b, uint32_t) { Set32(b, ChunkAt(b, "ROOM"), 1000000); }},
      {"instance count past the file", [](std::vector<uint8_t>& b, uint32_t r) {
         // Times four bytes per offset this count is exactly 2^32, which wraps to 0 in 32 bits; a
         // size check done that way would accept it.
         Set32(b, Get32(b, r + offsetof(DataFileRecords::Room, instancesOffset)), 0x40000000u);
       }},
      {"instance entry outside", [](std::vector<uint8_t>& b, uint32_t r) {
         Set32(b, Get32(b, r + offsetof(DataFileRecords::Room, instancesOffset)) + 4, static_cast<uint32_t>(b.size() - 8));
       }},
      {"tile list outside", [](std::vector<uint8_t>& b, uint32_t r) {
         Set32(b, r + offsetof(DataFileRecords::Room, tilesOffset), static_cast<uint32_t>(b.size() + 4));
       }},
      {"view entry outside", [](std::vector<uint8_t>& b, uint32_t r) {
         // Sixteen more bytes wrap this offset to 0 in 32 bits, so its end must be compared
         // without overflow.
         Set32(b, Get32(b, r + offsetof(DataFileRecords::Room, viewsOffset)) + 8, 0xFFFFFFF0u);
       }},
      {"caption without terminator", [](std::vector<uint8_t>& b, uint32_t r) {
         Set32(b, r + offsetof(DataFileRecords::Room, captionText), static_cast<uint32_t>(b.size() + 1));
       }},
  };
  for (const Case& c : cases) {
    // The bytes are written anew for each case, so damage does not add up.
    std::vector<uint8_t> bytes = Write(richGame(13));
    c.damage(bytes, RoomRecordAt(bytes, 0));
    EXPECT_FALSE(LoadRooms(bytes)) << c.what;
    EXPECT_FALSE(Loader_View().Ok()) << c.what;
    EXPECT_EQ(Room_Count(), 0) << c.what;
    // Codes left from the refused load are dropped so that the next case begins with an empty
    // list.
    Code_FreeList();
  }
}

TEST_F(RoomTest, RecordsMadeAtRunTime) {
  int32_t index = Room_Add();
  CRoom* added = Room_Get(index);
  EXPECT_EQ(added->room_speed, 30);
  EXPECT_EQ(added->record->instanceCount, 0);
  Object_Add();
  // The id is one above the 100000 set by the fixture, and the tile's id follows 10000000 in the
  // same way. Positions lose their fraction toward zero: 12.9 becomes 12 and -3.7 becomes -3.
  EXPECT_EQ(added->AddInstanceToRecord(12.9f, -3.7f, 0), 100001);
  EXPECT_EQ(added->AddTileToRecord(3, 1, 2, 16, 16, 8.5f, 9.5f, 50.0f, 1.0f, 1.0f, 0xFFFFFFFFu), 10000001);
  const RoomInstanceEntry& e = added->record->instances[0];
  EXPECT_EQ(e.x, 12);
  EXPECT_EQ(e.y, -3);
  EXPECT_EQ(e.creationCode, -1);
  EXPECT_EQ(e.colour, 0xFFFFFFFFu);

  // A duplicate shares the record until one of them adds to it; the other then keeps what it had.
  int32_t copyIndex = Room_Duplicate(index);
  // The pointer added is used after another room has joined the table, so growing the table must
  // not move existing rooms.
  EXPECT_EQ(Room_Get(copyIndex)->record, added->record);
  Room_Get(copyIndex)->AddInstanceToRecord(1, 1, 0);
  EXPECT_NE(Room_Get(copyIndex)->record, added->record);
  EXPECT_EQ(added->record->instanceCount, 1);
  EXPECT_EQ(Room_Get(copyIndex)->record->instanceCount, 2);

  // The added instance runs no creation code, and its colour word gives alpha 1 and white.
  CRoom current;
  current.CreateFromResource(added, true);
  CInstance* made = Instance_Get(100001);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->CreationCode(), nullptr);
  EXPECT_EQ(made->image_alpha, 1.0f);
  EXPECT_EQ(made->image_blend, 0xFFFFFFu);
  ASSERT_EQ(current.tileCount, 1);
  // Tile positions are cut to whole numbers too, 8.5 to 8.
  EXPECT_EQ(current.tiles[0].x, 8.0f);
  EXPECT_EQ(current.tiles[0].depth, 50.0f);
}

}  // namespace

// OBJT records by format version, ROOM records with their lists, PATH and TMLN.
#include <gtest/gtest.h>

#include "tools/datawriter/DataFileTestReader.h"

namespace {

ObjectDesc physicsObject() {
  // The values differ from those of a new object, for example sprite 3 instead of -1 and visible
  // false instead of true, so a field the writer skipped would show up as its default.
  ObjectDesc o;
  o.name = "obj_box";
  o.sprite = 3;
  o.visible = false;
  o.solid = true;
  o.depth = -20;
  o.persistent = true;
  o.parent = 1;
  o.mask = 4;
  o.physics.uses = true;
  o.physics.sensor = true;
  o.physics.shape = 2;
  o.physics.density = 0.75f;
  o.physics.restitution = 0.25f;
  o.physics.group = -3;
  o.physics.linearDamping = 0.5f;
  o.physics.angularDamping = 0.125f;
  o.physics.friction = 0.625f;
  o.physics.awake = false;
  o.physics.kinematic = true;
  // Two points of two floats take 16 bytes, which moves the event table from +80 to +96 in the
  // newest record.
  o.physics.points = {{{1.5f, 2.5f}}, {{-3.0f, 4.0f}}};
  // The types are mixed and type 2 has number 8 before number 1. The writer has to group by type
  // yet keep the given order inside a type. The last event has empty code, which must still be
  // written as an event.
  o.events = {{2, 8, {"a8", -1}}, {0, 0, {"c", -1}}, {2, 1, {"a1", -1}}, {3, 0, {"", -1}}};
  return o;
}

// The event table that starts at `at`: per type, the (number, code text) of each entry in order.
std::vector<std::vector<std::pair<int32_t, std::string>>> eventTable(const DataFileTestReader& f, uint32_t at) {
  std::vector<std::vector<std::pair<int32_t, std::string>>> types;
  // The table is a list of 12 lists, one for each event type, and a type without events still has
  // its own empty list.
  std::vector<uint32_t> lists = f.List(at);
  EXPECT_EQ(lists.size(), 12u);
  for (uint32_t list : lists) {
    types.emplace_back();
    for (uint32_t entry : f.List(list)) {
      EXPECT_EQ(f.U32(entry + 4), 1u) << "one action per event";
      // An entry holds the event number, the action count and the offset of the action, whose code
      // string is at +60. OptionalString turns both an offset of 0 and an empty text into "", so a
      // test that must tell them apart has to read the raw word.
      types.back().push_back({f.I32(entry), f.OptionalString(f.Offset(entry + 8) + 60)});
    }
  }
  return types;
}

TEST(DataFileObjects, RecordOfFormat13WithPhysicsPointsAndEvents) {
  GameDescription g;
  // The three slots cover a full object, an empty slot and an object with nothing but defaults.
  g.objects = {physicsObject(), std::nullopt, ObjectDesc{}};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> objs = f.ChunkList("OBJT");
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[1], 0u) << "an empty slot keeps its index";
  uint32_t o = objs[0];
  EXPECT_EQ(f.String(o), "obj_box");
  // Pairs of offset and expected value. The 2 at +64 is the number of physics points, which sets
  // how far the event table lies behind +80.
  const std::pair<uint32_t, int32_t> ints[] = {{4, 3},   {8, 0},  {12, 1}, {16, -20}, {20, 1}, {24, 1}, {28, 4},
                                               {32, 1},  {36, 1}, {40, 2}, {52, -3},  {64, 2}, {72, 0}, {76, 1}};
  for (auto [at, v] : ints) EXPECT_EQ(f.I32(o + at), v) << "OBJT +" << at;
  const std::pair<uint32_t, float> floats[] = {{44, 0.75f}, {48, 0.25f}, {56, 0.5f}, {60, 0.125f}, {68, 0.625f},
                                               {80, 1.5f},  {84, 2.5f},  {88, -3.0f}, {92, 4.0f}};
  for (auto [at, v] : floats) EXPECT_EQ(f.F32(o + at), v) << "OBJT +" << at;
  auto events = eventTable(f, o + 96);
  EXPECT_EQ(events[0], (std::vector<std::pair<int32_t, std::string>>{{0, "c"}}));
  EXPECT_EQ(events[2], (std::vector<std::pair<int32_t, std::string>>{{8, "a8"}, {1, "a1"}})) << "order as given";
  EXPECT_TRUE(events[1].empty() && events[11].empty());
  // Empty code is the text "", not the offset 0 of no text.
  uint32_t emptyEntry = f.List(f.List(o + 96)[3])[0];
  EXPECT_NE(f.U32(f.Offset(emptyEntry + 8) + 60), 0u);
  EXPECT_EQ(events[3], (std::vector<std::pair<int32_t, std::string>>{{0, ""}}));

  uint32_t plain = objs[2];
  EXPECT_EQ(f.I32(plain + 4), -1) << "no sprite";
  EXPECT_EQ(f.I32(plain + 8), 1) << "visible";
  // A missing parent is -100, unlike a missing sprite or mask, which is -1.
  EXPECT_EQ(f.I32(plain + 24), -100) << "no parent";
  EXPECT_EQ(f.I32(plain + 28), -1) << "mask of the sprite";
  EXPECT_EQ(f.F32(plain + 68), 0.2f);
  EXPECT_EQ(f.I32(plain + 72), 1) << "awake";
}

TEST(DataFileObjects, OlderFormatsDropTheirMissingWords) {
  const struct {
    uint8_t version;
    uint32_t pointsAt;  // 0: no physics fields, the event table at +32
  } cases[] = {{5, 0}, {6, 68}, {8, 68}, {9, 80}};
  // The fixed part grows with the format: 32 bytes in 5, 68 in 6 and 8, where points directly
  // follow their count at +64, and 80 from 9 on, once friction, awake and kinematic stand between
  // the count and the points.
  for (const auto& c : cases) {
    GameDescription g;
    g.header.formatVersion = c.version;
    g.objects = {physicsObject()};
    DataFileTestReader f = WriteAndRead(g);
    uint32_t o = f.ChunkList("OBJT")[0];
    // Two points add 16 bytes, so the table is at +84 for formats 6 and 8 and at +96 for format 9.
    uint32_t table = c.pointsAt == 0 ? 32 : c.pointsAt + 16;
    if (c.pointsAt != 0) {
      EXPECT_EQ(f.U32(o + 64), 2u) << "format " << int(c.version);
      EXPECT_EQ(f.F32(o + c.pointsAt), 1.5f) << "format " << int(c.version);
      // Twelve bytes on is the y of the second point, so this also proves the 8-byte step between
      // points.
      EXPECT_EQ(f.F32(o + c.pointsAt + 12), 4.0f) << "format " << int(c.version);
    }
    auto events = eventTable(f, o + table);
    // Finding both type 2 events shows that the table starts where the format says; a record one
    // word too long or short would break the lists.
    EXPECT_EQ(events[2].size(), 2u) << "format " << int(c.version);
  }
}

RoomDesc fullRoom() {
  RoomDesc r;
  r.name = "rm_full";
  r.caption = "Full";
  r.width = 800;
  r.height = 600;
  r.speed = 60;
  r.persistent = true;
  r.colour = 0x102030;
  r.showColour = false;
  r.enableViews = true;
  r.clearViewBackground = true;
  // Together with the two lines above this makes the flag word at +36 equal 7. A new room gives 0
  // there, so the display flag is stored the other way round: it is set when the display is not
  // cleared.
  r.clearDisplay = false;
  r.usesPhysics = true;
  r.gravityX = 0.0f;
  r.gravityY = 9.8f;
  r.pixelsToMetres = 0.05f;
  RoomBackgroundDesc b;
  b.visible = true;
  b.foreground = true;
  b.background = 2;
  b.x = -5;
  b.y = 7;
  b.tileHorizontally = false;
  b.hspeed = 3;
  b.vspeed = -1;
  b.stretch = true;
  // The default entry comes first so that the filled one is tested in slot 1, and an error in the
  // step between records can't hide.
  r.backgrounds = {RoomBackgroundDesc{}, b};
  RoomViewDesc v;
  v.visible = true;
  v.x = 10;
  v.y = 20;
  v.width = 300;
  v.height = 200;
  v.portX = 1;
  v.portY = 2;
  v.portWidth = 600;
  v.portHeight = 400;
  v.hborder = 64;
  v.vborder = 48;
  v.hspeed = 4;
  v.vspeed = 5;
  v.object = 6;
  r.views = {v};
  InstanceDesc i;
  i.x = 12;
  i.y = -34;
  i.object = 5;
  i.xScale = 2.0f;
  i.yScale = -1.0f;
  i.colour = 0xFF0000;
  // Chosen so that the alpha becomes exactly 128, or 0x80, in the top byte of the colour word:
  // 0x80FF0000.
  i.alpha = 128.0f / 255.0f;
  i.rotation = 90.0f;
  r.instances = {i, InstanceDesc{}};
  // Only the second instance has an id. The first must get 100201, which works only if ids are
  // collected from the whole list before any is handed out.
  r.instances[1].id = 100200;
  TileDesc t;
  t.x = 16;
  t.y = 32;
  t.background = 2;
  t.left = 8;
  t.top = 4;
  t.width = 16;
  t.height = 8;
  t.depth = -5;
  t.xScale = 0.5f;
  t.yScale = 3.0f;
  t.colour = 0x00FF00;
  // An alpha of 0 has to be written as 0, giving the colour word 0x0000FF00, and not be taken for
  // a missing value.
  t.alpha = 0.0f;
  r.tiles = {t};
  return r;
}

TEST(DataFileRooms, RecordListsInstancesAndTiles) {
  GameDescription g;
  g.rooms = {fullRoom()};
  DataFileTestReader f = WriteAndRead(g);
  uint32_t r = f.ChunkList("ROOM")[0];
  EXPECT_EQ(f.String(r), "rm_full");
  EXPECT_EQ(f.String(r + 4), "Full");
  const std::pair<uint32_t, uint32_t> words[] = {{8, 800}, {12, 600},       {16, 60}, {20, 1}, {24, 0x102030},
                                                 {28, 0},  {32, 0},         {36, 7},  {56, 1}, {60, 0}};
  for (auto [at, v] : words) EXPECT_EQ(f.U32(r + at), v) << "ROOM +" << at;
  EXPECT_EQ(f.F32(r + 76), 0.0f);
  EXPECT_EQ(f.F32(r + 80), 9.8f);
  EXPECT_EQ(f.F32(r + 84), 0.05f);

  std::vector<uint32_t> bgs = f.List(f.Offset(r + 40));
  // One or two given entries are filled up to 8 with defaults, for backgrounds and views alike, so
  // slots 7 and 5 below hold default words.
  ASSERT_EQ(bgs.size(), 8u);
  // Word 2 is the background index, -1 for none, and words 5 and 6 are the two tiling flags, which
  // are on unless switched off.
  const int32_t defaults[] = {0, 0, -1, 0, 0, 1, 1, 0, 0, 0};
  const int32_t given[] = {1, 1, 2, -5, 7, 0, 1, 3, -1, 1};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(f.I32(bgs[0] + 4 * k), defaults[k]) << "background 0 word " << k;
    EXPECT_EQ(f.I32(bgs[1] + 4 * k), given[k]) << "background 1 word " << k;
    EXPECT_EQ(f.I32(bgs[7] + 4 * k), defaults[k]) << "background 7 word " << k;
  }
  std::vector<uint32_t> views = f.List(f.Offset(r + 44));
  ASSERT_EQ(views.size(), 8u);
  const int32_t view0[] = {1, 10, 20, 300, 200, 1, 2, 600, 400, 64, 48, 4, 5, 6};
  const int32_t viewDefault[] = {0, 0, 0, 640, 480, 0, 0, 640, 480, 32, 32, -1, -1, -1};
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(f.I32(views[0] + 4 * k), view0[k]) << "view 0 word " << k;
    EXPECT_EQ(f.I32(views[5] + 4 * k), viewDefault[k]) << "view 5 word " << k;
  }
  std::vector<uint32_t> insts = f.List(f.Offset(r + 48));
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(f.I32(insts[0]), 12);
  EXPECT_EQ(f.I32(insts[0] + 4), -34);
  EXPECT_EQ(f.I32(insts[0] + 8), 5);
  EXPECT_EQ(f.I32(insts[0] + 12), 100201) << "ids continue after the highest given one";
  EXPECT_EQ(f.F32(insts[0] + 20), 2.0f);
  EXPECT_EQ(f.F32(insts[0] + 24), -1.0f);
  EXPECT_EQ(f.U32(insts[0] + 28), 0x80FF0000u);
  EXPECT_EQ(f.F32(insts[0] + 32), 90.0f);
  EXPECT_EQ(f.I32(insts[1] + 12), 100200);
  EXPECT_EQ(f.U32(insts[1] + 28), 0xFFFFFFFFu);
  std::vector<uint32_t> tiles = f.List(f.Offset(r + 52));
  ASSERT_EQ(tiles.size(), 1u);
  // In order: x, y, background, left, top, width, height, depth and id. The tile has no id, so it
  // gets the first automatic one, 10000001.
  const int32_t tile[] = {16, 32, 2, 8, 4, 16, 8, -5, 10000001};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(f.I32(tiles[0] + 4 * k), tile[k]) << "tile word " << k;
  EXPECT_EQ(f.F32(tiles[0] + 36), 0.5f);
  EXPECT_EQ(f.F32(tiles[0] + 40), 3.0f);
  EXPECT_EQ(f.U32(tiles[0] + 44), 0x0000FF00u);
  // The header gives no last id, so the highest one handed out is written: 100201, not the given
  // 100200.
  EXPECT_EQ(f.I32(f.Chunk("GEN8").payload + 12), 100201);
}

TEST(DataFileRooms, DefaultsAndFormat5Record) {
  GameDescription g;
  g.rooms = {RoomDesc{}};
  g.rooms[0]->name = "rm";
  DataFileTestReader f = WriteAndRead(g);
  uint32_t r = f.ChunkList("ROOM")[0];
  EXPECT_EQ(f.I32(r + 8), 640);
  EXPECT_EQ(f.I32(r + 16), 30);
  EXPECT_EQ(f.U32(r + 24), 0xC0C0C0u);
  EXPECT_EQ(f.U32(r + 28), 1u);
  EXPECT_EQ(f.U32(r + 36), 0u) << "no views, display cleared";
  // An empty list still has an offset that resolves, and it leads to a count of 0; the offset
  // itself is never 0.
  EXPECT_EQ(f.U32(f.Offset(r + 48)), 0u) << "an empty instance list";
  EXPECT_EQ(f.U32(f.Offset(r + 52)), 0u) << "an empty tile list";
  EXPECT_EQ(f.Offset(r + 40), r + 88) << "the background list follows the record";

  g.header.formatVersion = 5;
  f = WriteAndRead(g);
  // The record offset must be read again, since the new file has a different layout.
  r = f.ChunkList("ROOM")[0];
  // The record is 56 bytes long here and 88 above; the physics words from +56 on are the part that
  // format 5 lacks.
  EXPECT_EQ(f.Offset(r + 40), r + 56) << "before format 6 the record ends at +56";
}

TEST(DataFilePaths, RecordAndPoints) {
  GameDescription g;
  PathDesc p;
  p.name = "pth";
  p.kind = 1;
  p.closed = false;
  p.precision = 6;
  p.points = {{1, 2, 100}, {3.5f, -4, 50}};
  g.paths = {std::nullopt, p};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> paths = f.ChunkList("PATH");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], 0u);
  uint32_t at = paths[1];
  EXPECT_EQ(f.String(at), "pth");
  EXPECT_EQ(f.U32(at + 4), 1u);
  EXPECT_EQ(f.U32(at + 8), 0u);
  EXPECT_EQ(f.U32(at + 12), 6u);
  EXPECT_EQ(f.U32(at + 16), 2u);
  const float pts[] = {1, 2, 100, 3.5f, -4, 50};
  // Points start at +20 and take three floats each, x, y and speed, so the second one begins at
  // +32.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.F32(at + 20 + 4 * k), pts[k]);

  g.paths = {PathDesc{}};
  f = WriteAndRead(g);
  at = f.ChunkList("PATH")[0];
  EXPECT_EQ(f.U32(at + 8), 1u) << "closed, as a new path is";
  EXPECT_EQ(f.U32(at + 12), 4u);
  EXPECT_EQ(f.U32(at + 16), 0u);
}

TEST(DataFileTimelines, MomentsSortedByTimeEqualTimesInGivenOrder) {
  GameDescription g;
  TimelineDesc t;
  t.name = "tl";
  // Two moments share time 20. The empty one is given first and must stay ahead of "fourth", which
  // an unstable sort would not guarantee.
  t.moments = {{20, {"", -1}}, {10, {"second", -1}}, {0, {"first", -1}}, {20, {"fourth", -1}}};
  g.timelines = {t, std::nullopt};
  DataFileTestReader f = WriteAndRead(g);
  std::vector<uint32_t> tls = f.ChunkList("TMLN");
  ASSERT_EQ(tls.size(), 2u);
  EXPECT_EQ(tls[1], 0u);
  uint32_t at = tls[0];
  EXPECT_EQ(f.String(at), "tl");
  ASSERT_EQ(f.U32(at + 4), 4u);
  const char* texts[] = {"first", "second", "", "fourth"};
  const int32_t times[] = {0, 10, 20, 20};
  for (int k = 0; k < 4; ++k) {
    // From +8 on each moment takes 8 bytes: its time, then the offset of its actions.
    EXPECT_EQ(f.I32(at + 8 + 8 * k), times[k]);
    uint32_t actions = f.Offset(at + 12 + 8 * k);
    EXPECT_EQ(f.U32(actions), 1u);
    // The action list is a count followed by offsets, and the code string is at +60 of the action,
    // as it is for object events.
    EXPECT_EQ(f.OptionalString(f.Offset(actions + 4) + 60), texts[k]);
  }
}

}  // namespace

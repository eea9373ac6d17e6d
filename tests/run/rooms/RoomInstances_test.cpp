/*
 * Checks what a room keeps: its instances in an active and an inactive list, its scrolling
 * backgrounds, its tiles, and the record it saves and loads. Instances are also reachable through
 * the id hash and their object's list, so tests that move or remove them compare these views with
 * the room's lists. Marking an instance destroyed or deactivated just sets a flag; the lists
 * change when DestroyMarkedInstances or ApplyActivations runs. The expected ids assume that
 * instance and tile numbering starts afresh for each test.
 */
#include <algorithm>

#include "engine/core/Buffer/Buffer.h"
#include "run/rooms/RoomTestSupport.h"

namespace {

using roomtest::RoomTest;

// Objects 0..n-1 with the given depths.
void makeObjects(std::initializer_list<int32_t> depths) {
  // Objects are numbered in the order of the list, so the position of a depth is the object's
  // index.
  for (int32_t depth : depths) Object_Get(Object_Add())->depth = depth;
}

// Collects the records passed to the hook. The pointers are just compared by address, never
// followed, as their instances may be gone by then. Being global, the list must be cleared before
// each use.
std::vector<CInstance*> gForgotten;
void rememberForgotten(CInstance* instance) { gForgotten.push_back(instance); }

TEST_F(RoomTest, ActiveListKeepsDepthOrder) {
  makeObjects({10, -5, 10, 0});
  CRoom room;
  std::vector<int32_t> ids;
  for (int32_t object : {0, 1, 2, 3, 0}) ids.push_back(room.CreateInstance(1.0f, 2.0f, object)->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002, 100003, 100004, 100005}));
  // Ascending depth; equal depths keep the order they arrived in.
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{100002, 100004, 100001, 100003, 100005}));
  EXPECT_EQ(room.activeCount, 5);
  // The depth by which the instance was placed is kept apart from its current depth.
  EXPECT_EQ(Instance_Get(100003)->sortedDepth, 10.0f);
  EXPECT_EQ(ObjectIds(Object_Get(0)), (std::vector<int32_t>{100001, 100005}));

  // A depth change re-sorts the instance through the current room.
  Room_SetCurrent(0, &room);
  CInstance* moved = Instance_Get(100005);
  moved->SetDepth(-10.0f);
  Room_ResortInstance(moved);
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{100005, 100002, 100004, 100001, 100003}));

  std::vector<int32_t> walked;
  Room_ForEachActiveInstance(
      [](CInstance* instance, void* context) {
        static_cast<std::vector<int32_t>*>(context)->push_back(instance->id);
        // Returning false ends the walk, but after the instance has been visited: 100004 is
        // recorded and the two behind it are not.
        return instance->id != 100004;
      },
      &walked);
  EXPECT_EQ(walked, (std::vector<int32_t>{100005, 100002, 100004}));

  room.DeleteInstance(Instance_Get(100002));
  EXPECT_EQ(Instance_Get(100002), nullptr);
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{100005, 100004, 100001, 100003}));
  EXPECT_EQ(room.activeCount, 4);
  // The room is a local object, so the current-room pointer is cleared before it goes out of
  // scope.
  Room_SetCurrent(-1, nullptr);
}

TEST_F(RoomTest, DestroyedInstancesLeaveAtTheSafePoint) {
  makeObjects({0});
  SRoomHooks hooks{rememberForgotten, nullptr};  // no deferred lists: every record is handed over
  Room_SetHooks(&hooks);
  gForgotten.clear();
  CRoom room;
  for (int i = 0; i < 4; ++i) room.CreateInstance(0, 0, 0);
  Instance_MarkDestroyed(Instance_Get(100001));
  Instance_MarkDestroyed(Instance_Get(100004));
  // The pointer is taken now because the lookup by id finds nothing once the pass has run.
  CInstance* last = Instance_Get(100004);
  room.DestroyMarkedInstances();
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{100002, 100003}));
  // The tail itself was removed, so the last link has to step back to 100003.
  EXPECT_EQ(room.activeLast->id, 100003);
  EXPECT_EQ(Instance_Get(100001), nullptr);
  EXPECT_EQ(ObjectIds(Object_Get(0)), (std::vector<int32_t>{100002, 100003}));
  ASSERT_EQ(gForgotten.size(), 2u);
  EXPECT_EQ(gForgotten[1], last);
}

bool gDeferredHeld = false;
// The hooks are plain function pointers without a context, so the answer comes from a global that
// the test switches.
bool deferredHeld() { return gDeferredHeld; }

// Marked records in runs at the head, in the middle, at the tail and over the whole list leave both
// links, the count, the object's list and the id hash right; each is handed to the frame's lists, in
// list order, only while those hold something.
TEST_F(RoomTest, MarkedRunsLeaveTheListWhole) {
  makeObjects({0});
  SRoomHooks hooks{rememberForgotten, deferredHeld};
  Room_SetHooks(&hooks);
  // Positions among six instances: none, a run at the head, in the middle, at the tail, runs at
  // both ends with kept ones between, two single ones, and the whole list.
  const std::vector<std::vector<int>> cases = {{}, {0, 1}, {2, 3}, {4, 5}, {0, 2, 3, 5}, {1, 4}, {0, 1, 2, 3, 4, 5}};
  for (bool held : {true, false}) {
    for (const std::vector<int>& marked : cases) {
      SCOPED_TRACE(::testing::Message() << "held " << held << ", marks " << marked.size());
      gDeferredHeld = held;
      gForgotten.clear();
      CRoom room;
      std::vector<CInstance*> made;
      for (int i = 0; i < 6; ++i) made.push_back(room.CreateInstance(0, 0, 0));
      std::vector<int32_t> kept, gone;
      std::vector<CInstance*> forgotten;
      for (int i = 0; i < 6; ++i) {
        bool mark = std::find(marked.begin(), marked.end(), i) != marked.end();
        if (mark) Instance_MarkDestroyed(made[i]), gone.push_back(made[i]->id), forgotten.push_back(made[i]);
        else kept.push_back(made[i]->id);
      }
      // Taken after creation, which may change the list too, so the difference below belongs to
      // the destroy pass: one change for each record removed.
      uint64_t changes = room.listChanges;
      room.DestroyMarkedInstances();
      EXPECT_EQ(ActiveIds(&room), kept);
      std::vector<int32_t> back;
      // Follows the links backwards from the tail and inserts at the front, which gives list order
      // again; a broken previous link would show here and not in the forward walk.
      for (const CInstance* i = room.activeLast; i; i = i->prev) back.insert(back.begin(), i->id);
      EXPECT_EQ(back, kept);
      EXPECT_EQ(room.activeCount, static_cast<int32_t>(kept.size()));
      EXPECT_EQ(room.listChanges, changes + gone.size());
      EXPECT_EQ(ObjectIds(Object_Get(0)), kept);
      for (int32_t id : gone) EXPECT_EQ(Instance_Get(id), nullptr);
      // When the deferred lists report that they hold nothing, the hook must not be called at all.
      EXPECT_EQ(gForgotten, held ? forgotten : std::vector<CInstance*>{});
      // Object 0 is shared by all rounds, and its list is compared with the ids of one round, so
      // the survivors have to leave it.
      room.DeleteAllInstances();
    }
  }
  // The hooks structure lives on this function's stack, so it is detached before the function
  // returns.
  Room_SetHooks(nullptr);
}

TEST_F(RoomTest, ActivationMovesBetweenTheLists) {
  makeObjects({0, 5});
  CRoom room;
  CInstance* a = room.CreateInstance(0, 0, 0);
  CInstance* b = room.CreateInstance(0, 0, 1);
  CInstance* c = room.CreateInstance(0, 0, 0);
  // Deactivated and activated again within one step: nothing moves.
  Instance_SetDeactivated(c, true);
  Instance_SetDeactivated(c, false);
  Instance_SetDeactivated(a, true);
  Instance_SetDeactivated(b, true);
  // Compares flags with list membership: c ended as it began and stays put, while a and b move
  // across in order.
  room.ApplyActivations();
  EXPECT_EQ(ActiveIds(&room), std::vector<int32_t>{c->id});
  EXPECT_EQ(InactiveIds(&room), (std::vector<int32_t>{a->id, b->id}));
  EXPECT_EQ(room.inactiveCount, 2);
  EXPECT_EQ(ObjectIds(Object_Get(0)), std::vector<int32_t>{c->id});
  // A deactivated instance also leaves its object's list, so walks by object pass it over.
  EXPECT_TRUE(ObjectIds(Object_Get(1)).empty());
  EXPECT_EQ(Instance_Get(a->id), a);  // the id hash keeps deactivated instances

  // Reactivated, b goes back by depth (after c) and rejoins its object.
  Instance_SetDeactivated(b, false);
  room.ApplyActivations();
  // The depths are 0 for c and 5 for b, so b belongs last.
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{c->id, b->id}));
  EXPECT_EQ(InactiveIds(&room), std::vector<int32_t>{a->id});
  EXPECT_EQ(ObjectIds(Object_Get(1)), std::vector<int32_t>{b->id});

  // Deleting a deactivated instance takes it out of the inactive list, even when its flag already
  // changed back before the activations were applied.
  Instance_SetDeactivated(a, false);
  // At this moment the flag says active while the record still hangs in the inactive list, so the
  // flag alone cannot tell which list to unlink from.
  room.DeleteInstance(a);
  EXPECT_TRUE(InactiveIds(&room).empty());
  EXPECT_EQ(room.inactiveFirst, nullptr);
  EXPECT_EQ(room.inactiveLast, nullptr);
  EXPECT_EQ(ActiveIds(&room), (std::vector<int32_t>{c->id, b->id}));
}

TEST_F(RoomTest, BackgroundsScrollVisibleOrNot) {
  CRoom room;
  room.backgrounds[0].hspeed = 1.5f;
  room.backgrounds[0].vspeed = -2.0f;
  room.backgrounds[7].visible = true;
  room.backgrounds[7].hspeed = 3.0f;
  // Each call adds the speed once: 1.5 twice gives 3, and -2 twice gives -4.
  room.ScrollBackgrounds();
  room.ScrollBackgrounds();
  EXPECT_EQ(room.backgrounds[0].x, 3.0f);
  EXPECT_EQ(room.backgrounds[0].y, -4.0f);
  EXPECT_EQ(room.backgrounds[7].x, 6.0f);
}

// Builds a visible, unscaled tile whose remaining fields are zero; the id is left out because
// AddTile assigns it.
STile tileAt(float x, float y, float depth, int32_t width = 16, int32_t height = 16) {
  STile t{};
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = height;
  t.depth = depth;
  t.xscale = 1.0f;
  t.yscale = 1.0f;
  t.visible = true;
  return t;
}

TEST_F(RoomTest, TileQueriesAndEdges) {
  CRoom room;
  EXPECT_EQ(room.AddTile(tileAt(0, 0, 0)), 0);
  EXPECT_EQ(room.AddTile(tileAt(100, 100, -10)), 1);
  EXPECT_EQ(room.tiles[0].id, 10000001);
  EXPECT_EQ(room.tiles[1].id, 10000002);
  // Room is reserved in advance, so the capacity exceeds the two tiles in use.
  EXPECT_EQ(room.tileCapacity, 10);

  // Foreground means a depth below 0 and background 0 or above. The left and top edges belong to a
  // tile, the right and bottom ones do not.
  struct Case {
    float x, y;
    bool foreground;
    int32_t found;
  } cases[] = {
      {0, 0, false, 0},     {15.9f, 15.9f, false, 0}, {16, 5, false, -1},  // the right edge is outside
      {5, 5, true, -1},                                                      // depth 0 is background only
      {100, 100, true, 1},  {100, 100, false, -1},    {99, 100, true, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(room.FindTileAt(c.x, c.y, c.foreground), c.found) << c.x << "," << c.y;
  EXPECT_EQ(room.FindTile(10000002), 1);
  // The index of the last hit is remembered; the next lookup, for a different id, must still find
  // the right tile.
  EXPECT_EQ(room.lastFoundTile, 1);
  EXPECT_EQ(room.FindTile(10000001), 0);
  EXPECT_EQ(room.FindTile(42), -1);

  // Deleting at the right edge removes the tile, and depth 0 counts as foreground too.
  room.DeleteTilesAt(16, 16, true);
  // The tile covers 0 to 16, so (16, 16) lies on its far corner: FindTileAt misses there, while
  // deletion includes it.
  EXPECT_EQ(room.tileCount, 1);
  EXPECT_EQ(room.tiles[0].id, 10000002);
  // Indices outside the array are ignored and leave the count as it was.
  room.DeleteTile(5);
  room.DeleteTile(-1);
  EXPECT_EQ(room.tileCount, 1);
  room.DeleteTile(0);
  EXPECT_EQ(room.tileCount, 0);
  // Removing the last tile also releases the array, so the pointer is null and the capacity 0.
  EXPECT_EQ(room.tiles, nullptr);
  EXPECT_EQ(room.tileCapacity, 0);
}

TEST_F(RoomTest, TileLayers) {
  CRoom room;
  room.AddTile(tileAt(0, 0, 5));
  room.AddTile(tileAt(10, 0, 10));
  room.AddTile(tileAt(4, 0, 10));
  room.AddTile(tileAt(0, 0, 0));
  // Stable sort, deepest first: 10, 10, 5, 0 with the two depth-10 tiles in their old order.
  room.SortTiles();
  std::vector<int32_t> order;
  for (int32_t i = 0; i < room.tileCount; ++i) order.push_back(room.tiles[i].id);
  EXPECT_EQ(order, (std::vector<int32_t>{10000002, 10000003, 10000001, 10000004}));

  // Among the layer's tiles containing the point, the nearest centre: the second depth-10 tile spans
  // 4..20 (centre 12), the first 10..26 (centre 18).
  EXPECT_EQ(room.FindTileInLayer(10, 12, 8), 1);
  EXPECT_EQ(room.FindTileInLayer(10, 20, 8), 0);
  // Both spans are half open, so 26 is already outside the first tile, as 20 was outside the
  // second.
  EXPECT_EQ(room.FindTileInLayer(10, 26, 8), -1);
  EXPECT_EQ(room.FindTileInLayer(7, 12, 8), -1);

  room.HideTileLayer(10);
  EXPECT_FALSE(room.tiles[0].visible);
  EXPECT_FALSE(room.tiles[1].visible);
  EXPECT_TRUE(room.tiles[2].visible);
  room.ShowTileLayer(10);
  EXPECT_TRUE(room.tiles[1].visible);
  room.ShiftTileLayer(10, 2, -3);
  EXPECT_EQ(room.tiles[0].x, 12.0f);
  EXPECT_EQ(room.tiles[1].y, -3.0f);
  EXPECT_EQ(room.tiles[2].x, 0.0f);
  room.SetTileLayerDepth(5, 20);
  // The changed tile keeps its index: setting a layer's depth does not sort again, so the array is
  // out of depth order until SortTiles runs.
  EXPECT_EQ(room.tiles[2].depth, 20.0f);
  room.DeleteTileLayerAt(10, 24, 0);  // only the depth-10 tile that contains (24, 0)
  // After the shift by 2 the depth-10 tiles span 12 to 28 and 6 to 22, so 24 falls in the first
  // one alone.
  EXPECT_EQ(room.tileCount, 3);
  room.DeleteTileLayer(10);
  ASSERT_EQ(room.tileCount, 2);
  room.DeleteTileLayer(20);
  room.DeleteTileLayer(0);
  EXPECT_EQ(room.tiles, nullptr);
}

TEST_F(RoomTest, SavedRecordRoundTrip) {
  makeObjects({0, 3});
  CRoom room;
  room.SetCaption("Saved");
  room.room_width = 321;
  room.room_persistent = true;
  room.background_colour = static_cast<int32_t>(0xFF102030u);
  room.SetCreationCodeText("a = 1");
  room.backgrounds[2].visible = true;
  room.backgrounds[2].x = 1.5f;
  room.backgrounds[2].blend = 0x00FF00;
  room.view_enabled = true;
  room.views[3].portWidth = 77;
  room.views[3].angle = 12.5f;
  room.views[3].surface = 4;
  STile tile = tileAt(3, 4, -2);
  tile.alpha = 0.5f;
  room.AddTile(tile);
  room.AddTile(tileAt(5, 6, 7));
  CInstance* a = room.CreateInstance(10, 20, 1);
  // One instance is saved active and one inactive, with different objects, so a mix-up of lists or
  // objects on load would show.
  CInstance* b = room.CreateInstance(30, 40, 0);
  Instance_SetDeactivated(b, true);
  room.ApplyActivations();

  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  room.Save(&buffer);
  // The ids are copied out first because Clear removes the instances they are read from.
  int32_t ida = a->id, idb = b->id;
  room.Clear();
  // With the hash empty, instances found later can only come from the load.
  ASSERT_EQ(Instance_Hash()->GetCount(), 0);

  // Loaded tiles bring their own ids, so the counter that numbers new tiles must not move.
  int32_t lastTile = Room_GetLastTileId();
  // Saving leaves the position at the end of the data, and loading reads from the current
  // position.
  buffer.Seek(0, 0);
  CRoom loaded;
  ASSERT_TRUE(loaded.Load(&buffer, true));
  EXPECT_STREQ(loaded.room_caption, "Saved");
  EXPECT_EQ(loaded.room_width, 321);
  EXPECT_TRUE(loaded.room_persistent);
  // Compared as unsigned because the top bit is set, which makes the stored signed value negative.
  EXPECT_EQ(static_cast<uint32_t>(loaded.background_colour), 0xFF102030u);
  EXPECT_STREQ(loaded.creationCodeText, "a = 1");
  EXPECT_TRUE(loaded.backgrounds[2].visible);
  EXPECT_EQ(loaded.backgrounds[2].x, 1.5f);
  EXPECT_EQ(loaded.backgrounds[2].blend, 0x00FF00);
  EXPECT_TRUE(loaded.view_enabled);
  EXPECT_EQ(loaded.views[3].portWidth, 77);
  EXPECT_EQ(loaded.views[3].angle, 12.5f);
  EXPECT_EQ(loaded.views[3].surface, 4);
  ASSERT_EQ(loaded.tileCount, 2);
  EXPECT_EQ(loaded.tiles[0].id, 10000001);
  EXPECT_EQ(loaded.tiles[1].id, 10000002);
  EXPECT_EQ(loaded.tiles[0].alpha, 0.5f);
  EXPECT_EQ(loaded.tiles[0].depth, -2.0f);
  EXPECT_EQ(Room_GetLastTileId(), lastTile);
  EXPECT_EQ(ActiveIds(&loaded), std::vector<int32_t>{ida});
  EXPECT_EQ(InactiveIds(&loaded), std::vector<int32_t>{idb});
  // A deactivated instance is loaded into the hash but not into its object's list, the same state
  // as before saving.
  EXPECT_NE(Instance_Get(idb), nullptr);
  EXPECT_EQ(Instance_Get(ida)->x, 10.0f);
  EXPECT_EQ(ObjectIds(Object_Get(1)), std::vector<int32_t>{ida});
  EXPECT_TRUE(ObjectIds(Object_Get(0)).empty());
}

TEST_F(RoomTest, DamagedSavedRecordsStop) {
  CRoom room;
  room.AddTile(tileAt(1, 1, 1));
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  room.Save(&buffer);
  int32_t whole = buffer.usedSize;

  // Cut short anywhere: false, never a read past the end.
  for (int32_t cut : {0, 5, whole / 2, whole - 6}) {
    // A buffer of at least one byte is made even for the empty cut; lowering size afterwards sets
    // the limit that reads must respect.
    Buffer_Standard part(cut > 0 ? cut : 1, BUFFER_FIXED, 1);
    std::memcpy(part.data, buffer.data, static_cast<size_t>(cut));
    part.size = cut;
    CRoom loaded;
    EXPECT_FALSE(loaded.Load(&part, true)) << cut;
  }
  // A tile count far beyond what the buffer holds is refused before anything is added.
  int32_t countAt = whole - 4 - 4 - 56 - 4;
  // The position above is counted back from the end, so it depends on the room holding exactly one
  // tile and on what the saved layout puts after the count.
  int32_t huge = 0x7FFFFFFF;
  std::memcpy(buffer.data + countAt, &huge, 4);
  // The overwrite goes straight to memory and does not move the position, which still stands at
  // the end from saving.
  buffer.Seek(0, 0);
  CRoom loaded;
  EXPECT_FALSE(loaded.Load(&buffer, true));
  EXPECT_EQ(loaded.tileCount, 0);
}

TEST_F(RoomTest, SavingARoomWithPhysicsIsAFatalError) {
  CRoom room;
  room.usesPhysics = true;
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  room.Save(&buffer);
  // Stops the test on null, since building a string from a null pointer below would be undefined.
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find("ERROR: game_save unavailable for rooms using physics"),
            std::string::npos);
  // The fatal error asks for the quit through the pending room change, so Save still returns here.
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_GT(buffer.usedSize, 0);  // written all the same
}

}  // namespace

// The per-type queries and changes of paths, objects, time lines, rooms and scripts.
#include <cmath>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "app/resources/ResourceTestSupport.h"

namespace {

using namespace resourcetest;

TEST_F(ResourceTest, PathQueries) {
  // Path 0 of the loaded game is a straight line from (0, 0) to (100, 0), with speed 100 at its
  // start and 50 at its end; the numbers below follow from that.
  EXPECT_EQ(RealOf("path_get_length", {Real(0)}), 100);
  EXPECT_EQ(RealOf("path_get_kind", {Real(0)}), 0);
  EXPECT_EQ(RealOf("path_get_closed", {Real(0)}), 0);
  EXPECT_EQ(RealOf("path_get_precision", {Real(0)}), 4);
  EXPECT_EQ(RealOf("path_get_number", {Real(0)}), 2);
  EXPECT_EQ(RealOf("path_get_point_x", {Real(0), Real(1)}), 100);
  EXPECT_EQ(RealOf("path_get_point_y", {Real(0), Real(1)}), 0);
  EXPECT_EQ(RealOf("path_get_point_speed", {Real(0), Real(1)}), 50);
  EXPECT_EQ(RealOf("path_get_point_x", {Real(0), Real(0.6)}), 100) << "the point index is rounded";
  // The position is a fraction of the path's length: 0.25 * 100 = 25.
  EXPECT_EQ(RealOf("path_get_x", {Real(0), Real(0.25)}), 25);
  EXPECT_EQ(RealOf("path_get_y", {Real(0), Real(0.25)}), 0);
  // Speed is interpolated between the points: halfway from 100 to 50 is 75.
  EXPECT_EQ(RealOf("path_get_speed", {Real(0), Real(0.5)}), 75);
  for (const char* q : {"path_get_length", "path_get_kind", "path_get_closed", "path_get_precision", "path_get_number"})
    EXPECT_EQ(RealOf(q, {Real(5)}), -1) << q;
  for (const char* q : {"path_get_point_x", "path_get_x", "path_get_speed"})
    EXPECT_EQ(RealOf(q, {Real(5), Real(0)}), -1) << q;
}

TEST_F(ResourceTest, PathChanges) {
  Call("path_set_kind", {Real(0), Real(1)});
  Call("path_set_closed", {Real(0), Real(0.5)});
  Call("path_set_precision", {Real(0), Real(6)});
  EXPECT_EQ(RealOf("path_get_kind", {Real(0)}), 1);
  EXPECT_EQ(RealOf("path_get_closed", {Real(0)}), 1) << "closed is a flag true at 0.5";
  EXPECT_EQ(RealOf("path_get_precision", {Real(0)}), 6);
  // Back to kind 0, so the point changes below work on the kind the path was loaded with.
  Call("path_set_kind", {Real(0), Real(0)});

  // The path has points (0, 0) and (100, 0); this adds (100, 50) at the end.
  Call("path_add_point", {Real(0), Real(100), Real(50), Real(100)});
  // Inserting at index 0 moves the others up, so the change at index 1 on the next line hits the
  // original first point. The path is then (-10, 0), (0, 5), (100, 0), (100, 50).
  Call("path_insert_point", {Real(0), Real(0), Real(-10), Real(0), Real(100)});
  Call("path_change_point", {Real(0), Real(1), Real(0), Real(5), Real(20)});
  EXPECT_EQ(RealOf("path_get_number", {Real(0)}), 4);
  EXPECT_EQ(RealOf("path_get_point_x", {Real(0), Real(0)}), -10);
  EXPECT_EQ(RealOf("path_get_point_y", {Real(0), Real(1)}), 5);
  EXPECT_EQ(RealOf("path_get_point_speed", {Real(0), Real(1)}), 20);
  Call("path_delete_point", {Real(0), Real(0)});
  EXPECT_EQ(RealOf("path_get_point_y", {Real(0), Real(0)}), 5);

  // After the delete the points are (0, 5), (100, 0), (100, 50); the shift makes them (10, 6),
  // (110, 1), (110, 51).
  Call("path_shift", {Real(0), Real(10), Real(1)});
  EXPECT_EQ(RealOf("path_get_point_x", {Real(0), Real(1)}), 110);
  // The former last point comes first, with y = 50 + 1 = 51.
  Call("path_reverse", {Real(0)});
  EXPECT_EQ(RealOf("path_get_point_y", {Real(0), Real(0)}), 51);
  // Source and destination are the same path, so the append must stop after the three points it
  // started with: 3 + 3 = 6.
  Call("path_append", {Real(0), Real(0)});
  EXPECT_EQ(RealOf("path_get_number", {Real(0)}), 6) << "a path appended to itself";
  Call("path_clear_points", {Real(0)});
  EXPECT_EQ(RealOf("path_get_number", {Real(0)}), 0);

  // The first argument is the path that grows and the second the one copied from; each has its own
  // message when missing.
  Call("path_append", {Real(4), Real(0)});
  EXPECT_TRUE(Reports(TakeError(), "Appending to non-existing path."));
  Call("path_append", {Real(0), Real(4)});
  EXPECT_TRUE(Reports(TakeError(), "Appending a non-existing path."));
  Call("path_rotate", {Real(4), Real(90)});
  EXPECT_EQ(TakeError(), "") << "a missing path makes a change do nothing";
}

TEST_F(ResourceTest, ObjectQueriesAndChanges) {
  EXPECT_EQ(RealOf("object_get_depth", {Real(0)}), 5);
  EXPECT_EQ(RealOf("object_get_solid", {Real(0)}), 1);
  EXPECT_EQ(RealOf("object_get_sprite", {Real(1)}), 3);
  EXPECT_EQ(RealOf("object_get_mask", {Real(1)}), 4);
  EXPECT_EQ(RealOf("object_get_parent", {Real(1)}), 0);
  EXPECT_EQ(RealOf("object_get_parent", {Real(0)}), OBJECT_NO_PARENT) << "as the data file wrote it";
  EXPECT_EQ(RealOf("object_get_visible", {Real(2)}), 1);
  EXPECT_EQ(RealOf("object_get_persistent", {Real(2)}), 0);
  EXPECT_EQ(RealOf("object_get_physics", {Real(2)}), 0);
  EXPECT_EQ(RealOf("object_get_depth", {Real(9)}), -1);

  // Truncation goes towards zero; rounding down would give -8.
  Call("object_set_depth", {Real(2), Real(-7.9)});
  EXPECT_EQ(RealOf("object_get_depth", {Real(2)}), -7) << "the depth is truncated";
  // Unlike the depth, a sprite index is rounded: 2.5 becomes 2, where rounding halves up would
  // give 3.
  Call("object_set_sprite", {Real(2), Real(2.5)});
  EXPECT_EQ(RealOf("object_get_sprite", {Real(2)}), 2) << "an index rounds halves to even";
  Call("object_set_mask", {Real(2), Real(6)});
  EXPECT_EQ(RealOf("object_get_mask", {Real(2)}), 6);
  // Flags are true from 0.5 on, so 0.5 sets solid while 0.49 clears visible, which was 1 before.
  Call("object_set_solid", {Real(2), Real(0.5)});
  Call("object_set_visible", {Real(2), Real(0.49)});
  Call("object_set_persistent", {Real(2), Real(1)});
  EXPECT_EQ(RealOf("object_get_solid", {Real(2)}), 1);
  EXPECT_EQ(RealOf("object_get_visible", {Real(2)}), 0);
  EXPECT_EQ(RealOf("object_get_persistent", {Real(2)}), 1);
}

TEST_F(ResourceTest, ParentsAndAncestors) {
  // The object comes first and the possible ancestor second; object 1 has object 0 as its parent.
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(1), Real(0)}), 1);
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(1), Real(1)}), 0) << "an object is not its own ancestor";
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(0), Real(1)}), 0);
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(8), Real(0)}), -1);
  int32_t fresh = static_cast<int32_t>(RealOf("object_add", {}));
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(fresh), Real(-1)}), 1) << "no parent is parent -1";

  // Object 1 already descends from object 0, so this link would close a loop and a walk up the
  // parents would not end.
  Call("object_set_parent", {Real(0), Real(1)});
  EXPECT_TRUE(Reports(TakeError(), "Creating a cycle in the parent relation."));
  // An object as its own parent is the shortest possible cycle.
  Call("object_set_parent", {Real(0), Real(0)});
  EXPECT_TRUE(Reports(TakeError(), "Creating a cycle in the parent relation."));
  Call("object_set_parent", {Real(2), Real(40)});
  EXPECT_TRUE(Reports(TakeError(), "Setting a non-existing parent."));
  EXPECT_EQ(RealOf("object_get_parent", {Real(0)}), OBJECT_NO_PARENT) << "refusals change nothing";

  // Rounding would turn 1.9 into 2, the object itself, and report a cycle; truncation gives 1 and
  // no error.
  Call("object_set_parent", {Real(2), Real(1.9)});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(RealOf("object_get_parent", {Real(2)}), 1) << "the parent is truncated";
  EXPECT_EQ(RealOf("object_is_ancestor", {Real(2), Real(0)}), 1) << "a grandparent";
  // A negative parent other than -1 is stored as -1, which means no parent; the value that came
  // from the data file is OBJECT_NO_PARENT instead.
  Call("object_set_parent", {Real(2), Real(-3)});
  EXPECT_EQ(RealOf("object_get_parent", {Real(2)}), -1);
  Call("object_set_parent", {Real(9), Real(0)});
  EXPECT_EQ(TakeError(), "") << "a missing object does nothing";
}

TEST_F(ResourceTest, TimeLineMoments) {
  EXPECT_EQ(RealOf("timeline_size", {Real(0)}), 2);
  EXPECT_EQ(RealOf("timeline_max_moment", {Real(0)}), 30);
  // The time line starts with moments at 10 and 30. Adding 20 and 40 makes four, and the call for
  // 10 changes the moment already there, so the count stays at 4.
  Call("timeline_moment_add_script", {Real(0), Real(20), Real(1)});
  Call("timeline_moment_add_script", {Real(0), Real(40), Real(0)});
  Call("timeline_moment_add_script", {Real(0), Real(10), Real(1)});
  CTimeLine* t = TimeLine_Get(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetMomentCount(), 4);
  EXPECT_EQ(t->GetMomentTime(1), 20) << "inserted in time order";
  // The action holds the script index times two plus one, so script 1 is stored as 3.
  EXPECT_EQ(t->GetMomentEvent(1), TimeLineAction{1 * 2 + 1});
  EXPECT_EQ(t->GetMomentEvent(0), TimeLineAction{1 * 2 + 1}) << "an existing moment calls the script instead";
  EXPECT_EQ(RealOf("timeline_max_moment", {Real(0)}), 40);

  Call("timeline_moment_clear", {Real(0), Real(20)});
  // There is no moment at 21, so only the clear at 20 counts: 4 - 1 = 3.
  Call("timeline_moment_clear", {Real(0), Real(21)});
  EXPECT_EQ(RealOf("timeline_size", {Real(0)}), 3);
  Call("timeline_clear", {Real(0)});
  EXPECT_EQ(RealOf("timeline_size", {Real(0)}), 0);
  EXPECT_EQ(RealOf("timeline_max_moment", {Real(0)}), 0) << "an empty time line";
  EXPECT_EQ(RealOf("timeline_size", {Real(5)}), 0) << "no default: the result stays as given";
}

TEST_F(ResourceTest, EventClearKeepsTheObject) {
  Call("object_event_clear", {Real(0), Real(0), Real(0)});
  Call("object_event_clear", {Real(9), Real(0), Real(0)});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(RealOf("object_exists", {Real(0)}), 1);
}

TEST_F(ResourceTest, RoomChanges) {
  Call("room_set_width", {Real(0), Real(800.4)});
  Call("room_set_height", {Real(0), Real(600)});
  Call("room_set_caption", {Real(0), Text("Renamed")});
  Call("room_set_persistent", {Real(0), Real(0.5)});
  Call("room_set_code", {Real(0), Text("x = 1;")});
  // The third argument is the show flag; 0 stores the colour but turns its drawing off.
  Call("room_set_background_colour", {Real(0), Real(0x123456), Real(0)});
  Call("room_set_view_enabled", {Real(0), Real(1)});
  CRoom* room = Room_Get(0);
  EXPECT_EQ(room->room_width, 800);
  EXPECT_EQ(room->room_height, 600);
  EXPECT_STREQ(room->room_caption, "Renamed");
  EXPECT_TRUE(room->room_persistent);
  EXPECT_STREQ(room->creationCodeText, "x = 1;");
  EXPECT_EQ(room->background_colour, 0x123456);
  EXPECT_FALSE(room->background_showcolour);
  EXPECT_TRUE(room->view_enabled);
  // A string value whose text pointer is null, as distinct from a string of length zero.
  SValue none{};
  Value_SetStringOwned(&none, nullptr);
  Call("room_set_caption", {Real(0), none});
  EXPECT_EQ(room->room_caption, nullptr) << "a string without text clears the caption";

  // The call has no arguments for blend and xscale. Both get unusual values first, to show that
  // the scale is reset to 1 while the blend survives.
  room->backgrounds[2].blend = 0x00FF00;
  room->backgrounds[2].xscale = 3;
  // After room and background index come visible, foreground, image index, x, y, the two tiling
  // flags, the two speeds and alpha. The 0.5 is a tiling flag and counts as true.
  Call("room_set_background", {Real(0), Real(2), Real(1), Real(0), Real(4), Real(10), Real(20), Real(0.5), Real(0),
                               Real(1.5), Real(-2), Real(0.25)});
  const SRoomBackground& b = room->backgrounds[2];
  EXPECT_TRUE(b.visible);
  EXPECT_FALSE(b.foreground);
  EXPECT_EQ(b.index, 4);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 20);
  EXPECT_TRUE(b.tileHorizontally);
  EXPECT_FALSE(b.tileVertically);
  EXPECT_EQ(b.hspeed, 1.5f);
  EXPECT_EQ(b.vspeed, -2.0f);
  EXPECT_EQ(b.alpha, 0.25f);
  EXPECT_EQ(b.xscale, 1.0f);
  EXPECT_EQ(b.blend, 0x00FF00) << "the blend colour is kept";

  // room, view index, visible, then xview ... object as 10, 20, ..., 130.
  auto viewArgs = [](double index) {
    std::vector<SValue> view = {Real(0), Real(index), Real(1)};
    // Three leading values plus these 13 make the 16 arguments of room_set_view. Each differs, so
    // two swapped fields would show: the eighth, portHeight, must be 80 and the twelfth, vspeed,
    // 120.
    for (int v = 1; v <= 13; ++v) view.push_back(Real(v * 10));
    return view;
  };
  room->views[7].angle = 45;
  Call("room_set_view", viewArgs(7));
  const SRoomView& v = room->views[7];
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.x, 10);
  EXPECT_EQ(v.portHeight, 80);
  EXPECT_EQ(v.vspeed, 120);
  EXPECT_EQ(v.object, 130);
  EXPECT_EQ(v.angle, 45.0f) << "the view angle is kept";
  // The argument list carries 10 for x, so a view index forced into range at 7 would overwrite
  // this 3.
  room->views[7].x = 3;
  Call("room_set_view", viewArgs(8));
  Call("room_set_view", viewArgs(-1));
  EXPECT_EQ(room->views[7].x, 3) << "an index outside 0 to 7 does nothing";

  // A missing room is passed over without a report.
  Call("room_set_width", {Real(40), Real(1)});
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ResourceTest, RoomInstancesAndTiles) {
  // Ids continue from the last one given out, so the results are compared with this value and not
  // with fixed numbers.
  int32_t before = Room_GetLastInstanceId();
  // The position is rounded, 10.6 to 11, and the last argument is the object index.
  EXPECT_EQ(RealOf("room_instance_add", {Real(1), Real(10.6), Real(20), Real(2)}), before + 1);
  EXPECT_EQ(RealOf("room_instance_add", {Real(1), Real(0), Real(0), Real(0)}), before + 2);
  // The added instances are kept in the room's record, so they can be checked without starting the
  // room.
  const CRoomRecord* record = Room_Get(1)->record;
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->instanceCount, 2);
  EXPECT_EQ(record->instances[0].x, 11);
  EXPECT_EQ(record->instances[0].object, 2);
  EXPECT_EQ(record->instances[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(record->instances[0].creationCode, -1);
  EXPECT_EQ(RealOf("room_instance_add", {Real(9), Real(0), Real(0), Real(0)}), -1);
  Call("room_instance_clear", {Real(1)});
  EXPECT_EQ(Room_Get(1)->record->instanceCount, 2) << "room_instance_clear leaves the instances";

  // The tile is added directly, because the background table is empty and room_tile_add_ext
  // refuses a tile without a background, as the last call shows.
  STile tile{};
  Room_Get(1)->AddTile(tile);
  EXPECT_EQ(Room_Get(1)->tileCount, 1);
  Call("room_tile_clear", {Real(1)});
  EXPECT_EQ(Room_Get(1)->tileCount, 0);
  EXPECT_EQ(RealOf("room_tile_add_ext", {Real(1), Real(0), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0),
                                         Real(10), Real(1), Real(1), Real(1)}),
            0);
  EXPECT_TRUE(Reports(TakeError(), "Background does not exist."));
}

TEST_F(ResourceTest, ScriptExecutePassesAtMostFifteenArguments) {
  // A count that fits neither call below, so it can be seen that script_execute puts the old value
  // back.
  Code_SetArgumentCount(3);
  std::vector<SValue> args = {Real(0)};
  // Script 0 is offered the 19 values 1 to 19. Passing all of them would give 190; the first 15
  // give 15 * 16 / 2 = 120.
  for (int i = 1; i < 20; ++i) args.push_back(Real(i));
  Call call("script_execute", args);
  EXPECT_EQ(call.real(), 120) << "1 + 2 + ... + 15";
  ASSERT_EQ(gScriptSeen.size(), 1u);
  EXPECT_EQ(gScriptSeen[0].argc, 15);
  EXPECT_EQ(gScriptSeen[0].globalCount, 15) << "the argument count is set for the call";
  EXPECT_EQ(Code_GetArgumentCount(), 3) << "and restored afterwards";

  EXPECT_EQ(RealOf("script_execute", {Real(1), Real(4), Real(5)}), 9);
  EXPECT_EQ(gScriptSeen.back().globalCount, 2);
  EXPECT_EQ(TakeError(), "");

  // No arguments at all, an index past the last script, and a string that looks like a valid index
  // are all refused alike.
  for (std::vector<SValue> bad : {std::vector<SValue>{}, std::vector<SValue>{Real(7)}, std::vector<SValue>{Text("0")}}) {
    Call refused("script_execute", bad);
    EXPECT_EQ(refused.real(), 0);
    EXPECT_TRUE(Reports(TakeError(), "Trying to execute non-existing script."));
  }
  // Still the two calls from above: a refused call must not reach any script.
  EXPECT_EQ(gScriptSeen.size(), 2u);

  // A real index is rounded to the nearest script, halves to even: 0 and 1 exist, 2 does not.
  struct Rounded {
    double index;
    bool runs;
  };
  // 0.5 and -0.4 become 0 and 1.4 becomes 1, which exist. 1.5 and 2.5 both become 2, and -0.6
  // becomes -1, which do not.
  for (Rounded r : {Rounded{0.5, true}, Rounded{1.4, true}, Rounded{-0.4, true}, Rounded{1.5, false},
                    Rounded{2.5, false}, Rounded{-0.6, false}}) {
    Call run("script_execute", {Real(r.index), Real(4), Real(5)});
    // Scripts 0 and 1 both add up their arguments, so a call that runs gives 4 + 5 = 9 whichever
    // of them was chosen.
    EXPECT_EQ(run.real(), r.runs ? 9 : 0) << r.index;
    EXPECT_EQ(Reports(TakeError(), "Trying to execute non-existing script."), !r.runs) << r.index;
  }
  // The two earlier calls plus the three rows that run.
  EXPECT_EQ(gScriptSeen.size(), 5u);
}

TEST_F(ResourceTest, MarkingTheUsersOfASprite) {
  CRoom room;
  CInstance* active = room.CreateInstance(0, 0, 2);
  CInstance* inactive = room.CreateInstance(0, 0, 2);
  CInstance* other = room.CreateInstance(0, 0, 2);
  for (CInstance* i : {active, inactive, other}) {
    i->SetSpriteIndex(i == other ? 5 : 4);
    // Cleared after the sprite is set, so a flag found true later can only come from the marking.
    i->bboxDirty = false;
  }
  Instance_SetDeactivated(inactive, true);
  // Deactivation takes effect here, when the instance moves to the room's inactive list; without
  // this step the test would not cover that list.
  room.ApplyActivations();
  ASSERT_EQ(room.inactiveFirst, inactive);
  // Sprite_MarkInstancesDirty is given no room, so the test makes its own room the current one.
  Room_SetCurrent(0, &room);
  Sprite_MarkInstancesDirty(4);
  // The room is a local variable, so the current-room pointer must be dropped before the test
  // ends.
  Room_SetCurrent(-1, nullptr);
  EXPECT_TRUE(active->bboxDirty);
  EXPECT_TRUE(inactive->bboxDirty) << "deactivated instances too";
  EXPECT_FALSE(other->bboxDirty);
}

}  // namespace

namespace {

// A game whose code is source text: its scripts keep their text.
class ScriptTexts : public roomtest::RoomTest {
 protected:
  void SetUp() override {
    resourcetest::SaveBase();
    RoomTest::SetUp();
    GameDescription game;
    game.scripts = {ScriptDesc{"scr_text", {"return 5;", -1}}};
    ASSERT_TRUE(LoadGame(game));
    // The registrations are emptied first, so the table holds only the resource family.
    Code_Function_Clear();
    InitResourceFunctions();
  }
  void TearDown() override {
    // The function table is cleared before the base class takes down the loaded game, the reverse
    // of the set-up.
    Code_Function_Clear();
    RoomTest::TearDown();
  }
};

TEST_F(ScriptTexts, ScriptGetTextGivesTheSource) {
  // The text comes back exactly as the game description gave it; a missing script gives "<no
  // text>" instead.
  EXPECT_EQ(resourcetest::TextOf("script_get_text", {resourcetest::Real(0)}), "return 5;");
  EXPECT_EQ(resourcetest::TextOf("script_get_name", {resourcetest::Real(0)}), "scr_text");
}

}  // namespace

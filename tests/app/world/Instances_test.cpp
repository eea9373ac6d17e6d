// World commands on instances: create, destroy, change, counting, searches, collision queries and
// placement.
#include "engine/code/Code_Error.h"
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::At;
using frametest::FrameTest;
using frametest::gActions;
using frametest::gCalls;
using frametest::Obj;
using frametest::On;
using frametest::Room;

// SetUp only describes the game; each test calls Start() itself before it makes instances. The
// numbers in the event lists are codes: they index gActions and come back in gCalls, which is how
// a test tells which event ran.
class InstanceCommandTest : public FrameTest {
 protected:
  // Object 0 "box" (sprite 0 set in its create event, code 0; destroy 1), object 1 "wall" (solid,
  // sprite 0; create 2, destroy 3), object 2 a child of box with no events; an empty room.
  void SetUp() override {
    FrameTest::SetUp();
    game.objects.push_back(Obj("box", {On(ev_create, 0, 0), On(ev_destroy, 0, 1)}));
    ObjectDesc wall = Obj("wall", {On(ev_create, 0, 2), On(ev_destroy, 0, 3)});
    wall.solid = true;
    game.objects.push_back(wall);
    ObjectDesc child = Obj("child", {});
    child.parent = 0;
    game.objects.push_back(child);
    game.rooms.push_back(Room("r0", {}));
    gActions[0] = gActions[2] = [](CInstance* self) { self->SetSpriteIndex(0); };
  }
  // Gives an empty text when no error has been shown, so a search in it fails the expectation
  // instead of building a string from a null pointer.
  static std::string LastError() { return Error_LastShown() ? Error_LastShown() : ""; }
};

TEST_F(InstanceCommandTest, CreateRunsTheCreateEventAndRefusesMissingObjects) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(10, 20, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->created);
  EXPECT_EQ(a->sprite_index, 0);
  EXPECT_EQ(Instance_Get(a->id), a);
  EXPECT_EQ(gCalls.size(), 1u);
  // There are only objects 0 to 2. The refusal gives null and an error message, but requests no
  // room change.
  EXPECT_EQ(Command_InstanceCreate(0, 0, 42), nullptr);
  EXPECT_NE(LastError().find("Creating instance for non-existing object: 42"), std::string::npos);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeNone);
}

TEST_F(InstanceCommandTest, DestroyRunsItsEventOnceAndTheInstanceLeavesAtTheSafePoint) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  // The id is copied now so that the lookup after Frames(1) does not have to read through a, which
  // has left the room by then.
  int32_t id = a->id;
  gCalls.clear();
  Command_InstanceDestroy(a);
  // The second call finds the instance already destroyed and must not run the event again, hence
  // one recorded call. From here on it no longer counts for its object, yet its id still finds it
  // until the frame's safe point.
  Command_InstanceDestroy(a);
  EXPECT_EQ(gCalls.size(), 1u);
  EXPECT_TRUE(a->destroyed);
  EXPECT_EQ(Command_InstanceNumber(0), 0);
  EXPECT_EQ(Instance_Get(id), a);
  Frames(1);
  EXPECT_EQ(Instance_Get(id), nullptr);
}

TEST_F(InstanceCommandTest, ChangeRunsTheEventsWhenAskedAndCountsForBothObjectsUntilApplied) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  gCalls.clear();
  Command_InstanceChange(a, 0, true);  // into its own object: nothing
  EXPECT_TRUE(gCalls.empty());
  Command_InstanceChange(a, 1, true);
  // The old object's destroy event, then the new object's create event; the destroy flag stays clear.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].code, 1);
  EXPECT_EQ(gCalls[1].code, 2);
  EXPECT_FALSE(a->destroyEventDone);
  EXPECT_EQ(a->object_index, 1);
  // The object index switches at once, but the instance joins the new object's count before it
  // leaves the old one's. One instance is thus counted under both 0 and 1 until
  // Run_ProcessDeferred applies the change.
  EXPECT_EQ(Command_InstanceNumber(0), 1);
  EXPECT_EQ(Command_InstanceNumber(1), 1);
  Run_ProcessDeferred();
  EXPECT_EQ(Command_InstanceNumber(0), 0);
  EXPECT_EQ(Command_InstanceNumber(1), 1);
  gCalls.clear();
  Command_InstanceChange(a, 0, false);
  EXPECT_TRUE(gCalls.empty());
  // Refused with a message; the instance keeps object 0 from the change just before.
  Command_InstanceChange(a, 9, false);
  EXPECT_NE(LastError().find("Asking to change into non-existing object: 9"), std::string::npos);
  EXPECT_EQ(a->object_index, 0);
}

// A changed instance destroyed before the change is applied leaves both lists the change put it in when
// the room sweeps it; the other changed instance's change still applies.
TEST_F(InstanceCommandTest, ASweptInstanceLeavesTheDeferredListsItWaitsIn) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  CInstance* b = Command_InstanceCreate(0, 0, 0);
  CInstance* c = Command_InstanceCreate(0, 0, 0);
  Command_InstanceChange(a, 1, false);
  Command_InstanceChange(b, 1, false);
  Command_InstanceDestroy(b);
  Command_InstanceDestroy(c);
  // Only a and b wait in the lists, once in each; c was destroyed without a change and never
  // entered them. The sweep removes b's entries and leaves a's, so both counts fall from 2 to 1.
  // An entry left behind would make Run_ProcessDeferred work on an instance that is gone.
  ASSERT_EQ(Run_ObjectChangeCount(), 2);
  ASSERT_EQ(Run_DepthChangeCount(), 2);
  Room_GetCurrent()->DestroyMarkedInstances();
  EXPECT_EQ(Run_ObjectChangeCount(), 1);
  EXPECT_EQ(Run_DepthChangeCount(), 1);
  Run_ProcessDeferred();
  EXPECT_EQ(Command_InstanceNumber(0), 0);
  EXPECT_EQ(Command_InstanceNumber(1), 1);
}

TEST_F(InstanceCommandTest, NumberCountsByTarget) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  Command_InstanceCreate(0, 0, 1);
  CInstance* c = Command_InstanceCreate(0, 0, 2);
  Instance_SetDeactivated(Command_InstanceCreate(0, 0, 1), true);
  struct Case {
    int32_t target;
    int32_t count;
  };
  // The child counts for its parent; deactivated and unknown targets do not count.
  for (Case k : {Case{COMMAND_TARGET_ALL, 3}, Case{0, 2}, Case{1, 1}, Case{2, 1}, Case{a->id, 1},
                 Case{999999, 0}, Case{-1, 0}, Case{-2, 0}, Case{7, 0}}) {
    SCOPED_TRACE(k.target);
    EXPECT_EQ(Command_InstanceNumber(k.target), k.count);
  }
  // Marking is enough to drop c from the counts: object 0 goes from 2 to 1, and c's own id from 1
  // to 0.
  Instance_MarkDestroyed(c);
  EXPECT_EQ(Command_InstanceNumber(0), 1);
  EXPECT_EQ(Command_InstanceNumber(c->id), 0);
}

TEST_F(InstanceCommandTest, NearestAndFurthestIgnoreFarInstancesAndIds) {
  ASSERT_TRUE(Start());
  CInstance* near1 = Command_InstanceCreate(3, 4, 0);
  CInstance* near2 = Command_InstanceCreate(-3, -4, 1);  // as near as near1: the first wins
  // The distance is the root of 6000² + 8000², exactly 10,000. The nearest search leaves out an
  // instance that far away, while the furthest search still returns it.
  CInstance* far = Command_InstanceCreate(6000, 8000, 0);  // exactly 10,000 pixels away
  EXPECT_EQ(Command_InstanceNearest(0, 0, COMMAND_TARGET_ALL), near1);
  EXPECT_EQ(Command_InstanceNearest(0, 0, 1), near2);
  EXPECT_EQ(Command_InstanceFurthest(0, 0, COMMAND_TARGET_ALL), far);
  EXPECT_EQ(Command_InstanceNearest(6000, 7999, 0), far);
  Instance_MarkDestroyed(near1);
  // Of object 0 only far remains, at the limit itself, so nothing is near enough.
  EXPECT_EQ(Command_InstanceNearest(0, 0, 0), nullptr);
  // These two searches take an object or all as target; an instance id finds nothing, even though
  // far is alive.
  EXPECT_EQ(Command_InstanceNearest(0, 0, far->id), nullptr);
  EXPECT_EQ(Command_InstanceFurthest(0, 0, far->id), nullptr);
}

TEST_F(InstanceCommandTest, PositionQueriesDestroyAndChangeByPoint) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  CInstance* b = Command_InstanceCreate(8, 8, 1);
  // Sprite 0 is 16 x 16, so a covers 0 to 16 and b 8 to 24 on both axes. The point 10,10 lies in
  // both and the first made wins; 20,20 lies only in b, and 30,30 in neither.
  EXPECT_EQ(Command_InstancePosition(10, 10, COMMAND_TARGET_ALL), a);
  EXPECT_EQ(Command_InstancePosition(10, 10, 1), b);
  EXPECT_TRUE(Command_PositionMeeting(20, 20, COMMAND_TARGET_ALL));
  EXPECT_FALSE(Command_PositionMeeting(30, 30, COMMAND_TARGET_ALL));
  // The point 2,2 touches a alone, so b is object 1 simply because it was made that way.
  Command_PositionChange(2, 2, 1, false);
  EXPECT_EQ(a->object_index, 1);
  EXPECT_EQ(b->object_index, 1);
  gCalls.clear();
  Command_PositionDestroy(20, 20);
  // b is still in the room but already destroyed, so its destroy event does not run a second time.
  Command_PositionDestroy(20, 20);
  EXPECT_EQ(gCalls.size(), 1u);
  EXPECT_TRUE(b->destroyed);
  EXPECT_FALSE(a->destroyed);
}

TEST_F(InstanceCommandTest, CollisionQueriesSkipSelfWhenAsked) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  CInstance* b = Command_InstanceCreate(10, 0, 1);
  // a covers 0 to 16 across and b 10 to 26, so x = 12 is inside both. Without the last flag a
  // finds itself first; with it the answer is b.
  EXPECT_EQ(Command_CollisionPoint(a, 12, 5, COMMAND_TARGET_ALL, true, false), a);
  EXPECT_EQ(Command_CollisionPoint(a, 12, 5, COMMAND_TARGET_ALL, true, true), b);
  // The only instance the target allows is the one left out, so the result is null.
  EXPECT_EQ(Command_CollisionPoint(a, 5, 5, a->id, false, true), nullptr);
  EXPECT_EQ(Command_CollisionRectangle(a, 20, 0, 30, 10, COMMAND_TARGET_ALL, false, true), b);
  // A null self is accepted here, since nothing has to be left out.
  EXPECT_EQ(Command_CollisionEllipse(nullptr, 100, 100, 120, 120, COMMAND_TARGET_ALL, false, false), nullptr);
  // The line crosses both boxes; asked by b with itself left out, it gives a.
  EXPECT_EQ(Command_CollisionLine(b, -5, 5, 40, 5, COMMAND_TARGET_ALL, false, true), a);
}

TEST_F(InstanceCommandTest, PlacementTestsPutTheInstanceBack) {
  ASSERT_TRUE(Start());
  CInstance* self = Command_InstanceCreate(0, 0, 0);
  CInstance* box = Command_InstanceCreate(40, 0, 0);
  CInstance* wall = Command_InstanceCreate(80, 0, 1);
  // Free ignores the non-solid box; empty does not.
  EXPECT_TRUE(Command_PlaceFree(self, 40, 0));
  EXPECT_FALSE(Command_PlaceEmpty(self, 40, 0));
  EXPECT_FALSE(Command_PlaceFree(self, 80, 0));
  // At 20,20 self covers 20 to 36 down, below the other two, which end at 16.
  EXPECT_TRUE(Command_PlaceEmpty(self, 20, 20));
  EXPECT_EQ(Command_InstancePlace(self, 41, 0, COMMAND_TARGET_ALL), box);
  EXPECT_EQ(Command_InstancePlace(self, 75, 0, 1), wall);
  // At x = 30 self covers 30 to 46: it overlaps the box at 40 but does not reach the wall at 80.
  EXPECT_TRUE(Command_PlaceMeeting(self, box->id, 30, 0));
  EXPECT_FALSE(Command_PlaceMeeting(self, 1, 30, 0));
  // Each test above tries self at another place, so finding it at 0,0 shows that every one put it
  // back.
  EXPECT_FLOAT_EQ(self->x, 0.0f);
  EXPECT_FLOAT_EQ(self->y, 0.0f);
}

TEST_F(InstanceCommandTest, SetSpriteRefusesMissingSprites) {
  ASSERT_TRUE(Start());
  CInstance* a = Command_InstanceCreate(0, 0, 0);
  Command_SetSprite(a, 1);
  EXPECT_EQ(a->sprite_index, 1);
  // Sprite 5 does not exist: the call reports an error and leaves sprite 1 from the call before.
  Command_SetSprite(a, 5);
  EXPECT_EQ(a->sprite_index, 1);
  EXPECT_NE(LastError().find("Setting instance to non-existing sprite: 5"), std::string::npos);
}

}  // namespace

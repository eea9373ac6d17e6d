// Performing events: handlers through the parent chain, the event globals, nesting, pending room
// changes, the per-event object lists and the whole-room pass.
#include "engine/code/Code_Error.h"
#include "run/events/EventTestSupport.h"

namespace {

using namespace eventtest;

TEST_F(EventTest, ChildInheritsStepAndListsKeepObjectOrder) {
  game.objects = {Obj("parent", {On(ev_step, ev_step_normal, 1)}), Obj("child", {On(ev_step, ev_step_end, 3)}, 0),
                  Obj("other", {On(ev_step, ev_step_normal, 2)})};
  ASSERT_TRUE(Start());
  int32_t count = 0;
  const int32_t* list = ObjectLists_Get(ev_step, ev_step_normal, &count);
  ASSERT_EQ(std::vector<int32_t>(list, list + count), (std::vector<int32_t>{0, 1, 2}));

  CInstance* c1 = Make(1);
  CInstance* p1 = Make(0);
  CInstance* o1 = Make(2);
  CInstance* c2 = Make(1);
  Dispatch_Step(ev_step_normal);
  ASSERT_EQ(gCalls.size(), 4u);
  // Objects in ascending index, each object's instances oldest first.
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{1, p1->id}, {1, c1->id}, {1, c2->id}, {2, o1->id}}));
  // The inherited handler runs with event_object naming the parent.
  EXPECT_EQ(gCalls[1].object, 0);
  EXPECT_EQ(gCalls[1].type, ev_step);
  EXPECT_EQ(gCalls[1].number, ev_step_normal);
  EXPECT_EQ(gCalls[1].other, c1->id);
  EXPECT_EQ(gCalls[3].object, 2);
  // The globals are given back after each event.
  EXPECT_EQ(Event_Context().objectIndex, 0);
  EXPECT_EQ(Event_Context().type, 0);
  EXPECT_EQ(Event_NestingDepth(), 0);

  int32_t owner = -5;
  EXPECT_NE(FindEventHandler(1, ev_step, ev_step_normal, &owner), nullptr);
  EXPECT_EQ(owner, 0);
  EXPECT_NE(FindEventHandler(1, ev_step, ev_step_end, &owner), nullptr);
  EXPECT_EQ(owner, 1);
  EXPECT_EQ(FindEventHandler(0, ev_step, ev_step_end, nullptr), nullptr);
  EXPECT_EQ(FindEventHandler(7, ev_step, ev_step_normal, nullptr), nullptr);
  EXPECT_EQ(PerformEvent(c1, c1, 1, ev_step, ev_step_begin), 0) << "no handler anywhere: nothing happens";
  EXPECT_EQ(PerformEventInstance(nullptr, nullptr, ev_step, ev_step_normal), 0);

  // Performed one after another, as instance_create performs one object's Create event: the handler
  // found first is kept for the next, each run naming its owner, and another event number, object or
  // instance leaves nothing of it behind.
  gCalls.clear();
  EXPECT_EQ(PerformEvent(c1, c1, 1, ev_step, ev_step_normal), 1);
  EXPECT_EQ(PerformEvent(c2, o1, 1, ev_step, ev_step_normal), 1);
  EXPECT_EQ(PerformEvent(c2, c2, 1, ev_step, ev_step_end), 1);
  EXPECT_EQ(PerformEvent(p1, p1, 0, ev_step, ev_step_end), 0);
  EXPECT_EQ(PerformEvent(p1, p1, 0, ev_step, ev_step_end), 0);
  EXPECT_EQ(PerformEvent(o1, o1, 2, ev_step, ev_step_normal), 1);
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(Codes(), (std::vector<int>{1, 1, 3, 2}));
  const int32_t owners[] = {0, 0, 1, 2}, others[] = {c1->id, o1->id, c2->id, o1->id};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(gCalls[k].object, owners[k]) << k;
    EXPECT_EQ(gCalls[k].other, others[k]) << k;
  }
  EXPECT_EQ(Event_NestingDepth(), 0);
}

TEST_F(EventTest, ListsCoverTheBuiltRangesOnly) {
  game.objects = {Obj("a", {On(ev_keyboard, 128, 1), On(ev_keyboard, 129, 2), On(ev_alarm, 12, 3),
                            On(ev_draw, ev_gui, 4), On(11, 0, 5), On(ev_other, ev_user0 + 2, 6)})};
  ASSERT_TRUE(Start());
  struct Case {
    int32_t type, number, count;
  };
  for (Case c : {Case{ev_keyboard, 128, 1}, Case{ev_keyboard, 129, 0}, Case{ev_alarm, 12, 1}, Case{ev_draw, ev_gui, 0},
                 Case{11, 0, 0}, Case{ev_other, 12, 1}, Case{ev_keyboard, 999, 0}, Case{-1, 0, 0}}) {
    int32_t count = -1;
    ObjectLists_Get(c.type, c.number, &count);
    EXPECT_EQ(count, c.count) << c.type << "," << c.number;
  }
  // Rebuilding replaces the lists; freeing twice is harmless.
  ObjectLists_Build();
  ObjectLists_Free();
  ObjectLists_Free();
  int32_t count = -1;
  EXPECT_EQ(ObjectLists_Get(ev_keyboard, 128, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(EventTest, ParentCycleCannotHangTheWalks) {
  game.objects = {Obj("a", {On(ev_collision, 2, 1)}), Obj("b", {}), Obj("c", {})};
  ASSERT_TRUE(Start());
  // The loader refuses a cycle; one made behind the table's back still ends every walk.
  Object_Get(1)->SetParent(2);
  Object_Get(2)->SetParent(1);
  Object_Get(0)->SetParent(1);
  EXPECT_EQ(FindEventHandler(1, ev_step, ev_step_normal, nullptr), nullptr);
  EXPECT_EQ(FindEventHandler(0, ev_collision, 7, nullptr), nullptr);
  int32_t owner = -1;
  EXPECT_NE(FindEventHandler(0, ev_collision, 1, &owner), nullptr) << "1's ancestor 2 is handled";
  EXPECT_EQ(owner, 0);
  ObjectLists_Build();
  int32_t pairs = 0;
  ObjectLists_Pairs(&pairs);
  EXPECT_EQ(pairs, 3) << "0 with 0, 1 and 2: each has 2 in its chain";
  Object_Get(0)->SetParent(-1);
  Object_Get(1)->SetParent(-1);
  Object_Get(2)->SetParent(-1);
}

TEST_F(EventTest, NestingDeeperThan32IsFatal) {
  game.objects = {Obj("recurse", {On(ev_other, ev_user0, 5)})};
  ASSERT_TRUE(Start());
  CInstance* a = Make(0);
  int depthSeen = 0;
  gHooks[5] = [&](CInstance* self, CInstance*) {
    depthSeen = std::max(depthSeen, Event_NestingDepth());
    PerformEventInstance(self, self, ev_other, ev_user0);
  };
  Event_Context() = SEventContext{9, 8, 7, 0};
  EXPECT_EQ(PerformEventInstance(a, a, ev_other, ev_user0), 1);
  // 32 nested events ran; the 33rd was refused with the fatal error.
  EXPECT_EQ(gCalls.size(), 32u);
  EXPECT_EQ(depthSeen, 32);
  EXPECT_EQ(Event_NestingDepth(), 0);
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_TRUE(Error_FatalShown());
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find(EVENT_RECURSION_MESSAGE), std::string::npos);
  EXPECT_EQ(Event_Context().objectIndex, 9);
  EXPECT_EQ(Event_Context().type, 8);
  EXPECT_EQ(Event_Context().number, 7);
}

TEST_F(EventTest, PendingRoomChangeRunsOnlyPersistentCreate) {
  ObjectDesc keeper = Obj("keeper", {On(ev_create, 0, 1), On(ev_step, 0, 2)});
  keeper.persistent = true;
  game.objects = {keeper, Obj("plain", {On(ev_create, 0, 3)})};
  ASSERT_TRUE(Start());
  CInstance* k = Make(0);
  CInstance* p = Make(1);
  Run_SetRoomChange(2);
  EXPECT_EQ(PerformEventInstance(k, k, ev_step, 0), 0);
  EXPECT_EQ(PerformEventInstance(p, p, ev_create, 0), 0);
  EXPECT_EQ(PerformEventInstance(k, k, ev_create, 0), 1);
  PerformEventAll(ev_create, 0);
  Dispatch_Step(0);
  EXPECT_EQ(Codes(), (std::vector<int>{1}));
}

TEST_F(EventTest, PerformEventAllWalksDepthOrder) {
  ObjectDesc deep = Obj("deep", {On(ev_other, ev_user0, 6)});
  deep.depth = 10;
  ObjectDesc shallow = Obj("shallow", {On(ev_other, ev_user0, 7)});
  shallow.depth = -5;
  game.objects = {deep, shallow};
  ASSERT_TRUE(Start());
  CInstance* a = Make(0);
  CInstance* b = Make(1);
  CInstance* c = Make(0);
  CInstance* d = Make(0);
  Instance_MarkDestroyed(d);
  // An instance created by the pass is after the walk's position and is reached too.
  gHooks[7] = [&](CInstance*, CInstance*) { Make(0); };
  PerformEventAll(ev_other, ev_user0);
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[0].self, b->id);
  EXPECT_EQ(gCalls[1].self, a->id);
  EXPECT_EQ(gCalls[2].self, c->id);
  EXPECT_EQ(gCalls[3].code, 6);
  EXPECT_GT(gCalls[3].self, d->id);
}

TEST_F(EventTest, InstancesCreatedDuringAPassWaitForTheNext) {
  game.objects = {Obj("spawner", {On(ev_step, 0, 1)})};
  ASSERT_TRUE(Start());
  Make(0);
  gHooks[1] = [&](CInstance*, CInstance*) {
    if (gCalls.size() == 1) Make(0);
  };
  Dispatch_Step(0);
  EXPECT_EQ(gCalls.size(), 1u);
  Dispatch_Step(0);
  EXPECT_EQ(gCalls.size(), 3u);
}

}  // namespace

// Events performed from scripts: event_perform, event_user, event_perform_object and event_inherited,
// called from inside running events through the built-in table.
#include "builtins/eventfns/MiscTestSupport.h"
#include "run/events/EventTestSupport.h"
#include "engine/world/Object/Object.h"

namespace {

using eventtest::gCalls;
using eventtest::gHooks;
using eventtest::Obj;
using eventtest::On;
using misctest::Call;
using misctest::Real;

class EventFunctionTest : public eventtest::EventTest {
 protected:
  // The built-in table is shared by the whole process, so it is emptied before the misc functions
  // are registered and again in TearDown. The dialog handler is replaced so that a reported error
  // doesn't stop the run with a dialog.
  void SetUp() override {
    EventTest::SetUp();
    Code_Function_Clear();
    InitMiscFunctions();
    Error_SetDialogHandler(misctest::ignoreErrorDialog);
  }
  void TearDown() override {
    Code_Function_Clear();
    EventTest::TearDown();
  }
};

TEST_F(EventFunctionTest, PerformAndUserEventsRunOnSelfWithRoundedNumbers) {
  // The last number of each On is the code that gCalls records when that handler runs, which is
  // how the cases below tell the handlers apart.
  game.objects = {Obj("a", {On(ev_other, 12, 1), On(ev_other, 13, 2), On(ev_other, 10, 3), On(ev_step, 0, 4)})};
  ASSERT_TRUE(Start());
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  struct Case {
    const char* name;
    std::vector<double> args;
    int code;
  };
  // Numbers round to the nearest, with halves going to the even one: event_user 2.5 becomes 2 and
  // runs other-event 12, code 1, where rounding up would run 13, code 2. Likewise 10.5 becomes 10,
  // and 3.4 with 0.5 becomes step event 0.
  for (const Case& c : {Case{"event_user", {3}, 2}, Case{"event_user", {2.5}, 1}, Case{"event_user", {0.4}, 3},
                        Case{"event_perform", {7, 10.5}, 3}, Case{"event_perform", {3.4, 0.5}, 4}}) {
    gCalls.clear();
    std::vector<SValue> args;
    for (double x : c.args) args.push_back(Real(x));
    Call(c.name, args, a, b);
    ASSERT_EQ(gCalls.size(), 1u) << c.name << " " << c.args[0];
    EXPECT_EQ(gCalls[0].code, c.code) << c.name << " " << c.args[0];
    EXPECT_EQ(gCalls[0].self, a->id);
    EXPECT_EQ(gCalls[0].other, b->id);
  }
  // event_user 3 is the other-event 13.
  gCalls.clear();
  Call("event_user", {Real(3)}, a, a);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].type, ev_other);
  EXPECT_EQ(gCalls[0].number, 13);
  // No handler, no self or an absurd user number: nothing runs.
  gCalls.clear();
  Call("event_user", {Real(9)}, a, a);
  Call("event_user", {Real(3)}, nullptr, nullptr);
  // User events are offset by 10, and adding that to the largest 32-bit number would overflow; the
  // call must simply run nothing.
  Call("event_user", {Real(2147483647.0)}, a, a);
  Call("event_perform", {Real(7), Real(13)}, nullptr, a);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(EventFunctionTest, PerformObjectRunsAnotherObjectsEventOnSelf) {
  game.objects = {Obj("a", {}), Obj("b", {On(ev_other, 10, 5)})};
  ASSERT_TRUE(Start());
  CInstance* a = Make(0);
  CInstance* b = Make(1);
  Call("event_perform_object", {Real(1), Real(7), Real(10)}, a, b);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].code, 5);
  EXPECT_EQ(gCalls[0].self, a->id);
  EXPECT_EQ(gCalls[0].other, b->id);
  EXPECT_EQ(gCalls[0].object, 1) << "the event globals name the object whose event runs";
  gCalls.clear();
  // Object 0 exists but has no such handler, and object 7 doesn't exist; both run nothing.
  Call("event_perform_object", {Real(0), Real(7), Real(10)}, a, b);
  Call("event_perform_object", {Real(7), Real(7), Real(10)}, a, b);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(EventFunctionTest, InheritedRunsTheParentsEventUpTheChain) {
  // grand <- mid <- leaf and leaf6; orphan has no parent.
  game.objects = {Obj("grand", {On(ev_other, 10, 1), On(ev_other, 11, 6)}), Obj("mid", {On(ev_other, 11, 2)}, 0),
                  Obj("leaf", {On(ev_other, 10, 3), On(ev_other, 11, 4)}, 1), Obj("orphan", {On(ev_other, 10, 5), On(ev_other, 11, 7)}),
                  Obj("pad4", {}), Obj("pad5", {}), Obj("leaf6", {On(ev_other, 11, 8)}, 1)};
  ASSERT_TRUE(Start());
  std::vector<int32_t> contextAfter;
  // Runs inside a handler: it calls event_inherited and, once that returns, notes which object the
  // event context names. Inner levels return first, so their entries come first.
  auto inherit = [&](CInstance* self, CInstance* other) {
    Call("event_inherited", {}, self, other);
    contextAfter.push_back(Event_Context().objectIndex);
  };
  // Codes 1, 6 and 7 get no hook, so a chain ends when it reaches them. Code 5 does get one, to
  // try inheriting from an object without a parent.
  for (int code : {2, 3, 4, 5, 8}) gHooks[code] = inherit;
  CInstance* leaf = Make(2);
  CInstance* other = Make(3);

  PerformEventInstance(leaf, other, ev_other, 10);
  EXPECT_EQ(eventtest::EventTest::Codes(), (std::vector<int>{3, 1})) << "mid has no user event 0: grand's runs";
  EXPECT_EQ(gCalls[1].self, leaf->id);
  EXPECT_EQ(gCalls[1].other, other->id);
  EXPECT_EQ(gCalls[1].object, 0);
  EXPECT_EQ(gCalls[1].type, ev_other);
  EXPECT_EQ(gCalls[1].number, 10);
  EXPECT_EQ(contextAfter, (std::vector<int32_t>{2})) << "the running event's context is given back";

  // Instances of different objects mixed, as a walk over a parent meets them: each level of each finds
  // its own handlers however the runs before it went.
  CInstance* leaf2 = Make(2);
  CInstance* leaf6 = Make(6);
  // The order repeats and alternates the objects on purpose: mid's handler is reached from both
  // leaf and leaf6, and a parent remembered from an earlier run would show as wrong codes.
  for (CInstance* self : {leaf, leaf2, other, leaf6, leaf, other, leaf6, leaf6}) {
    gCalls.clear();
    contextAfter.clear();
    PerformEventInstance(self, other, ev_other, 11);
    if (self == other) {
      EXPECT_EQ(eventtest::EventTest::Codes(), (std::vector<int>{7}));
      continue;
    }
    int first = self == leaf6 ? 8 : 4;
    EXPECT_EQ(eventtest::EventTest::Codes(), (std::vector<int>{first, 2, 6}))
        << "each level inherits from its own parent";
    // Mid's handler, object 1, gets its context back first, then the handler of the instance's own
    // object, 2 or 6.
    EXPECT_EQ(contextAfter, (std::vector<int32_t>{1, self->object_index}));
    EXPECT_EQ(gCalls[2].self, self->id);
  }

  // A parent changed between runs is the one inherited from at the next: leaf under grand, under orphan,
  // under none, and back under mid.
  struct Reparent {
    int32_t parent;
    std::vector<int> codes;
  };
  // Code 4 is leaf's own handler and runs each time; what follows depends on the parent. The last
  // case puts leaf back under mid and must give the full chain 4, 2, 6 again.
  for (const Reparent& r : {Reparent{0, {4, 6}}, Reparent{3, {4, 7}}, Reparent{-1, {4}}, Reparent{1, {4, 2, 6}}}) {
    ASSERT_EQ(Object_SetParent(2, r.parent), 0);
    gCalls.clear();
    PerformEventInstance(leaf, other, ev_other, 11);
    EXPECT_EQ(eventtest::EventTest::Codes(), r.codes) << "leaf under " << r.parent;
  }

  gCalls.clear();
  PerformEventInstance(other, other, ev_other, 10);
  EXPECT_EQ(eventtest::EventTest::Codes(), (std::vector<int>{5})) << "no parent: nothing more";
  gCalls.clear();
  // Called outside an event and without a self, it does nothing.
  Call("event_inherited", {}, nullptr, nullptr);
  EXPECT_TRUE(gCalls.empty());
}

}  // namespace

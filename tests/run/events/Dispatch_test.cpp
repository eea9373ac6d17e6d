// The per-step dispatchers: alarms, keyboard, mouse, joystick, outside and boundary, collisions and
// the asynchronous events.
#include "run/events/EventTestSupport.h"
#include "support/VirtualPad.h"

#include <array>
#include <unordered_map>

#include "engine/run/FrameLoop/Run_World.h"

namespace {

using namespace eventtest;

// A step event that takes the inherited handler away (the parent deleted or unset) between two
// instances of one object: the second runs nothing, the object of the third instance's own still runs.
class HandlerTakenAwayTest : public EventTest, public testing::WithParamInterface<bool> {};

// Both variants expect one outcome: the first kid runs the inherited code 5, the second kid runs
// nothing, and own still runs its code 6.
TEST_P(HandlerTakenAwayTest, StepHandlerTakenAwayMidWalkIsNotRunAgain) {
  const bool deleteParent = GetParam();
  // Indices follow list order: base is 0, kid 1 and own 2. The last argument of On is the code
  // index recorded for a call, and the third argument of Obj is the parent's index, so kid has no
  // step handler but the one it inherits from base.
  game.objects = {Obj("base", {On(ev_step, 0, 5)}), Obj("kid", {}, 0), Obj("own", {On(ev_step, 0, 6)})};
  ASSERT_TRUE(Start());
  CInstance* first = Make(1);
  Make(1);
  CInstance* own = Make(2);
  // The call is recorded before the hook runs, so the first kid's call is in the list although its
  // handler is gone by the time the hook returns.
  gHooks[5] = [&](CInstance*, CInstance*) {
    if (deleteParent)
      Object_Delete(0);
    else
      Object_SetParent(1, -1);
  };
  Dispatch_Step(ev_step_normal);
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{5, first->id}, {6, own->id}}));
}

// The same for instance_create, which runs one object's Create event again and again: once the inherited
// handler is gone, the next instance of the object runs nothing.
TEST_P(HandlerTakenAwayTest, CreateHandlerTakenAwayIsNotRunForTheNextInstance) {
  const bool deleteParent = GetParam();
  game.objects = {Obj("base", {On(ev_create, 0, 5)}), Obj("kid", {}, 0), Obj("own", {On(ev_create, 0, 6)})};
  ASSERT_TRUE(Start());
  // The hook fires inside the first Command_InstanceCreate, so the handler disappears while that
  // object's Create event is still being run.
  gHooks[5] = [&](CInstance*, CInstance*) {
    if (deleteParent)
      Object_Delete(0);
    else
      Object_SetParent(1, -1);
  };
  CInstance* first = Command_InstanceCreate(0, 0, 1);
  CInstance* second = Command_InstanceCreate(0, 0, 1);
  CInstance* own = Command_InstanceCreate(0, 0, 2);
  ASSERT_TRUE(first && second && own);
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{5, first->id}, {6, own->id}}));
}
// False unsets the kid's parent and true deletes the parent object.
INSTANTIATE_TEST_SUITE_P(DeletedOrUnset, HandlerTakenAwayTest, testing::Bool());

TEST_F(EventTest, AlarmsCountDownOnlyWithAHandler) {
  game.objects = {Obj("timer", {On(ev_alarm, 0, 8), On(ev_alarm, 11, 9)}), Obj("idle", {})};
  ASSERT_TRUE(Start());
  CInstance* t = Make(0);
  CInstance* idle = Make(1);
  // Traced by pass: alarm 0 goes 3, 2, 1, 0 and fires in pass 3, where the hook sets it to 2, so
  // it fires again in pass 5. Alarm 11 goes from 1 to 0 and fires in pass 1.
  t->SetAlarm(0, 3);
  t->SetAlarm(11, 1);
  idle->SetAlarm(0, 1);
  // Alarm 0 set again by its own event: it fires two passes later.
  int fires = 0;
  gHooks[8] = [&](CInstance* self, CInstance*) {
    if (++fires == 1) self->SetAlarm(0, 2);
  };
  std::vector<std::vector<int>> perPass;
  for (int pass = 0; pass < 6; ++pass) {
    // Cleared before each pass so that perPass keeps the passes without a call as empty lists.
    gCalls.clear();
    Dispatch_Alarms();
    perPass.push_back(Codes());
  }
  EXPECT_EQ(perPass, (std::vector<std::vector<int>>{{9}, {}, {8}, {}, {8}, {}}));
  EXPECT_EQ(t->GetAlarm(0), -1) << "an alarm that fired reads 0, then -1 a pass later";
  EXPECT_EQ(t->GetAlarm(11), -1);
  EXPECT_EQ(idle->GetAlarm(0), 1) << "no handler: the alarm does not count";
}

TEST_F(EventTest, AlarmsWaitWhileARoomChangeIsPending) {
  game.objects = {Obj("timer", {On(ev_alarm, 0, 8)})};
  ASSERT_TRUE(Start());
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  a->SetAlarm(0, 1);
  b->SetAlarm(0, 1);
  // The first instance's alarm event asks for the room change, so the request arrives in the
  // middle of the walk, before the second instance's alarm has been counted down.
  gHooks[8] = [](CInstance*, CInstance*) { Run_SetRoomChange(1); };
  Dispatch_Alarms();
  EXPECT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(b->GetAlarm(0), 1) << "not lowered into a lost event";
}

TEST_F(EventTest, KeyboardEvents) {
  // Number 0 stands for no key and 1 for any key. 200 and 5 have handlers of their own, codes 19
  // and 20, which no case below expects to run.
  game.objects = {Obj("keys", {On(ev_keyboard, 0, 10), On(ev_keypress, 0, 11), On(ev_keyrelease, 0, 12),
                               On(ev_keyboard, 1, 13), On(ev_keypress, 1, 14), On(ev_keyrelease, 1, 15),
                               On(ev_keyboard, 65, 16), On(ev_keypress, 65, 17), On(ev_keyrelease, 65, 18),
                               On(ev_keyboard, 200, 19), On(ev_keyboard, 5, 20)})};
  ASSERT_TRUE(Start());
  Make(0);
  struct Case {
    const char* what;
    int key;
    bool held, pressed, released;
    std::vector<int> codes;
  };
  // Events of the key itself come first, then one of the no-key and any-key pair for held, for
  // pressed and for released. A held 65 gives 16, then 13 (any held), 11 (none pressed) and 12
  // (none released). Key 200 gets no event of its own but still counts as any key; key 5 does not
  // count even for that.
  for (const Case& c : {Case{"nothing", 0, false, false, false, {10, 11, 12}},
                        Case{"held", 65, true, false, false, {16, 13, 11, 12}},
                        Case{"pressed", 65, true, true, false, {16, 17, 13, 14, 12}},
                        Case{"released", 65, false, false, true, {18, 10, 11, 15}},
                        Case{"above 128", 200, true, true, false, {13, 14, 12}},
                        Case{"below 8", 5, true, false, false, {10, 11, 12}}}) {
    IO_ResetState();
    IO_InputState().keysHeld[c.key] = c.held;
    IO_InputState().keysPressed[c.key] = c.pressed;
    IO_InputState().keysReleased[c.key] = c.released;
    gCalls.clear();
    Dispatch_Keyboard();
    EXPECT_EQ(Codes(), c.codes) << c.what;
  }
}

TEST_F(EventTest, MouseEvents) {
  // Numbers from 50 to 56 are the global forms, which do not need the mouse to be over the
  // instance. Codes 32 and 33 are in no expected list because the cases never turn the wheel down
  // or touch another button.
  ObjectDesc target = Obj("target", {On(ev_mouse, 0, 20), On(ev_mouse, 50, 21), On(ev_mouse, 3, 22),
                                     On(ev_mouse, 4, 23), On(ev_mouse, 12, 24), On(ev_mouse, 53, 25),
                                     On(ev_mouse, 7, 26), On(ev_mouse, 13, 27), On(ev_mouse, 56, 28),
                                     On(ev_mouse, 10, 29), On(ev_mouse, 11, 30), On(ev_mouse, 60, 31),
                                     On(ev_mouse, 61, 32), On(ev_mouse, 1, 33)});
  // The sprite gives the instance the box that the mouse position is tested against.
  target.sprite = 0;
  game.objects = {target};
  ASSERT_TRUE(Start());
  Make(0, 100, 100);  // box 100..115
  struct Case {
    const char* what;
    int32_t x, y;
    bool held, pressed, released, wheel;
    std::vector<int> codes;
  };
  // The order of the cases matters: entering (code 29) and leaving (code 30) depend on where the
  // mouse was in the case before. In the last case the held button is away from the box, so just
  // the global event, code 21, runs.
  for (const Case& c : {Case{"away, nothing held", 0, 0, false, false, false, false, {}},
                        Case{"onto it, left pressed", 105, 105, true, true, false, false, {20, 21, 23, 24, 25, 29}},
                        Case{"released with the wheel", 105, 105, false, false, true, true, {22, 26, 27, 28, 31}},
                        Case{"away again", 0, 0, false, false, false, false, {30}},
                        Case{"held away", 0, 0, true, false, false, false, {21}}}) {
    // This clears the buttons, wheel and position but not what the dispatcher remembers about the
    // mouse being over the instance, which the leave event needs.
    IO_ResetState();
    IO_InputState().mouseHeld[0] = c.held;
    IO_InputState().mousePressed[0] = c.pressed;
    IO_InputState().mouseReleased[0] = c.released;
    IO_InputState().wheelUp[0] = c.wheel;
    IO_InputState().deviceMouseX[0] = c.x;
    IO_InputState().deviceMouseY[0] = c.y;
    gCalls.clear();
    Dispatch_Mouse();
    EXPECT_EQ(Codes(), c.codes) << c.what;
  }
  // The button held in the last case is still set and the mouse is now put over the box with a
  // press, so a visible window would have several events to run here.
  Events_SetWindowVisible(false);
  IO_InputState().deviceMouseX[0] = 105;
  IO_InputState().deviceMouseY[0] = 105;
  IO_InputState().mousePressed[0] = 1;
  gCalls.clear();
  Dispatch_Mouse();
  EXPECT_TRUE(gCalls.empty()) << "a hidden window gets no mouse events";
}

TEST_F(EventTest, JoystickEvents) {
  std::vector<EventDesc> events;
  // Events 16 to 19 get codes 33 to 36 for left, right, up and down; events 21 to 28 get codes 37
  // to 44 for the first joystick's eight buttons.
  for (int n = 16; n <= 19; ++n) events.push_back(On(ev_mouse, n, 33 + n - 16));
  for (int n = 21; n <= 28; ++n) events.push_back(On(ev_mouse, n, 37 + n - 21));
  // The second joystick's numbers lie 15 above the first's, so 36 is its first button (21 + 15).
  events.push_back(On(ev_mouse, 36, 45));
  game.objects = {Obj("pad", events)};
  ASSERT_TRUE(Start());
  Make(0);
  // Neither joystick answers: nothing, and detection is not repeated.
  Dispatch_Joystick();
  // The pad is plugged in after the first dispatch has already looked for joysticks, so the next
  // dispatch must still not see it.
  VirtualPad first = VirtualPad::Joystick(2, 8, 0);
  ASSERT_TRUE(first.ok());
  // Axis positions read 0..65535: the value + 32768.
  first.axis(0, -1);
  // A value of -1 reads as 32767, the middle of the range, so neither axis gives a direction.
  first.axis(1, -1);
  // Buttons count from 0 here: index 2 is button 3, event 21 + 2 = 23, code 37 + 2 = 39.
  first.button(2, true);
  Dispatch_Joystick();
  EXPECT_TRUE(gCalls.empty());

  // Forgetting the earlier detection makes the next dispatch look again and find the pad.
  Events_ResetInputState();
  Dispatch_Joystick();
  EXPECT_EQ(Codes(), (std::vector<int>{39})) << "button 3 alone gives event 23";
  gCalls.clear();
  // The reading 1000 on axis 0 is left (event 16, code 33) and 60000 on axis 1 is down (event 19,
  // code 36).
  first.axis(0, 1000 - 32768);
  first.axis(1, 60000 - 32768);
  first.button(2, false);
  Dispatch_Joystick();
  EXPECT_EQ(Codes(), (std::vector<int>{33, 36})) << "left and down";
  gCalls.clear();
  VirtualPad second = VirtualPad::Joystick(2, 8, 0);
  ASSERT_TRUE(second.ok());
  // 44001 is enough for right (code 34) and 19999 for up (code 35). Button index 7 gives event 28,
  // code 44.
  first.axis(0, 44001 - 32768);
  first.axis(1, 19999 - 32768);
  first.button(7, true);
  second.axis(0, -1);
  second.axis(1, -1);
  second.button(0, true);
  // The second pad was added after the last detection, so without this reset its button would give
  // no event.
  Events_ResetInputState();
  Dispatch_Joystick();
  EXPECT_EQ(Codes(), (std::vector<int>{34, 35, 44, 45}));
}

TEST_F(EventTest, OutsideRoomOnceBoundaryEveryStep) {
  ObjectDesc box = Obj("box", {On(ev_other, ev_outside, 45), On(ev_other, ev_boundary, 46),
                               On(ev_other, ev_outside_view0 + 1, 47), On(ev_other, ev_boundary_view0 + 1, 48)});
  box.sprite = 0;
  game.objects = {box, Obj("dot", {On(ev_other, ev_outside, 49), On(ev_other, ev_boundary, 50)})};
  ASSERT_TRUE(Start());
  CInstance* i = Make(0, -8, 100);  // box -8..7: straddles the left edge
  struct Step {
    float x;
    std::vector<int> codes;
  };
  // The box covers x to x + 15 in a room 640 wide. At -20 it ends at -5, wholly outside, so the
  // outside event runs on the first step there and not on the second; coming back to 100 arms it
  // again for 700. At 625 the right edge is 640, which still counts as inside, and at 626 it is
  // 641, which crosses the boundary.
  for (const Step& s : {Step{-8, {46}}, Step{-8, {46}}, Step{-20, {45, 46}}, Step{-20, {46}}, Step{100, {}},
                        Step{700, {45, 46}}, Step{624, {}}, Step{625, {}}, Step{626, {46}}}) {
    i->SetPosition(s.x, 100);
    gCalls.clear();
    Dispatch_OutsideBoundary();
    EXPECT_EQ(Codes(), s.codes) << s.x;
  }

  // Views 1 (0..100 x 0..100) on: outside it, then overlapping its edge.
  m_room->view_enabled = true;
  m_room->views[1].visible = true;
  m_room->views[1].width = 100;
  m_room->views[1].height = 100;
  // The box lies at 200..215, beyond the view, so both view events run. The room events stay
  // silent because it is inside the room.
  i->SetPosition(200, 200);
  gCalls.clear();
  Dispatch_OutsideBoundary();
  EXPECT_EQ(Codes(), (std::vector<int>{47, 48}));
  // The box covers 95..110 and overlaps the view's right edge, which is the boundary event without
  // the outside one.
  i->SetPosition(95, 50);
  gCalls.clear();
  Dispatch_OutsideBoundary();
  EXPECT_EQ(Codes(), (std::vector<int>{48}));
  // Now 84..99, fully within the view.
  i->SetPosition(84, 50);
  gCalls.clear();
  Dispatch_OutsideBoundary();
  EXPECT_TRUE(gCalls.empty());
  // Views go off again because the box, next placed at 100..115, reaches beyond view 1 and would
  // add its events to the dot's.
  m_room->view_enabled = false;

  // Without a sprite the position is a point; the room's bounds count as inside.
  i->SetPosition(100, 100);
  CInstance* dot = Make(1, 640, 480);
  gCalls.clear();
  Dispatch_OutsideBoundary();
  EXPECT_TRUE(gCalls.empty());
  // Half a pixel past the right bound is already outside. The list was empty before this dispatch,
  // so it needs no clearing.
  dot->SetPosition(640.5f, 0);
  Dispatch_OutsideBoundary();
  EXPECT_EQ(Codes(), (std::vector<int>{49, 50}));
}

TEST_F(EventTest, CollisionWithAChildOfTheHandledObject) {
  // The handler names object 0, the parent. The pair list must also hold (2, 1), since the child
  // stands in for its parent in collisions.
  ObjectDesc a = Obj("a", {On(ev_collision, 0, 3)});
  a.sprite = 0;
  ObjectDesc child = Obj("child", {}, 0);
  child.sprite = 0;
  ObjectDesc parent = Obj("parent", {});
  parent.sprite = 0;
  game.objects = {parent, child, a};
  ASSERT_TRUE(Start());
  int32_t count = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pairs[0].indexA, 2);
  EXPECT_EQ(pairs[0].indexB, 0);
  EXPECT_EQ(pairs[1].indexB, 1);

  // The boxes 0..15 and 8..23 overlap. The parent's own instance is far off, so the single call
  // has to come from the child.
  CInstance* ai = Make(2, 0, 0);
  CInstance* ci = Make(1, 8, 8);
  Make(0, 300, 300);
  Dispatch_Collisions();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].self, ai->id);
  EXPECT_EQ(gCalls[0].other, ci->id);
  EXPECT_EQ(gCalls[0].object, 2);
  EXPECT_EQ(gCalls[0].type, ev_collision);
  EXPECT_EQ(gCalls[0].number, 1) << "the event number is the other's object";
}

// The object is paired with itself, so the walk meets a and b twice: with a as the outer instance
// it runs a then b, with b as the outer it runs b then a. The third instance touches neither.
TEST_F(EventTest, CollisionWithItselfHappensTwicePerInstance) {
  ObjectDesc self = Obj("self", {On(ev_collision, 0, 4)});
  self.sprite = 0;
  game.objects = {self};
  ASSERT_TRUE(Start());
  int32_t count = 0;
  ObjectLists_Pairs(&count);
  EXPECT_EQ(count, 1);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(0, 4, 4);
  Make(0, 100, 100);
  Dispatch_Collisions();
  EXPECT_EQ(CodeSelf(), (std::vector<std::pair<int, int32_t>>{{4, a->id}, {4, b->id}, {4, b->id}, {4, a->id}}));
}

// a and b handle each other, yet give one pair, (0, 1), led by the object met first. c handles a
// without being handled back, which still gives a pair, (2, 0), with the handling object first.
TEST_F(EventTest, PairsAreUnorderedAndListedOnce) {
  ObjectDesc a = Obj("a", {On(ev_collision, 1, 1)});
  ObjectDesc b = Obj("b", {On(ev_collision, 0, 2)});
  game.objects = {a, b, Obj("c", {On(ev_collision, 0, 3)})};
  ASSERT_TRUE(Start());
  int32_t count = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pairs[0].indexA, 0);
  EXPECT_EQ(pairs[0].indexB, 1);
  EXPECT_EQ(pairs[1].indexA, 2);
  EXPECT_EQ(pairs[1].indexB, 0);
}

TEST_F(EventTest, SolidCollisionStepsBackAndRetriesTheMove) {
  ObjectDesc mover = Obj("mover", {On(ev_collision, 1, 5)});
  mover.sprite = 0;
  ObjectDesc wall = Obj("wall", {});
  wall.sprite = 0;
  wall.solid = true;
  game.objects = {mover, wall};
  ASSERT_TRUE(Start());
  CInstance* m = Make(0, 0, 0);
  CInstance* w = Make(1, 8, 0);
  // The step back puts both instances at their previous positions, so these must be set: -20 takes
  // the mover clear of the wall, and 8 keeps the wall where it stands.
  m->xprevious = -20;
  w->xprevious = 8;
  float seenX = 0;
  gHooks[5] = [&](CInstance* self, CInstance*) { seenX = self->x; };
  // The retried move (hspeed 10 from -20) stays clear of the wall.
  m->SetHSpeed(10);
  Dispatch_Collisions();
  EXPECT_EQ(seenX, -20.0f) << "the event sees the instance back where it was";
  EXPECT_EQ(m->x, -10.0f);
  EXPECT_EQ(w->x, 8.0f);

  // A retried move that meets the wall again goes back once more.
  m->SetPosition(0, 0);
  m->xprevious = -20;
  // From -20 this reaches 4, box 4..19, which overlaps the wall again, so the mover ends at -20.
  m->SetHSpeed(24);
  Dispatch_Collisions();
  EXPECT_EQ(m->x, -20.0f);
}

TEST_F(EventTest, AsyncEventsOnlyForTheirNumbers) {
  game.objects = {Obj("net", {On(ev_other, 62, 6), On(ev_other, 65, 7), On(ev_other, 72, 8)})};
  ASSERT_TRUE(Start());
  Make(0);
  // 65 has a handler but is not a number this dispatcher accepts, so code 7 must not run. 73, 59
  // and 300 have no handler and must pass without a call.
  for (int32_t n : {62, 65, 72, 73, 59, 300}) Dispatch_AsyncEvent(n);
  EXPECT_EQ(Codes(), (std::vector<int>{6, 8}));
}

}  // namespace

namespace {

using namespace eventtest;

TEST_F(EventTest, ListsRebuiltByAnEventDoNotPullTheWalkOutFromUnderIt) {
  game.objects = {Obj("first", {On(ev_step, 0, 8)}), Obj("second", {On(ev_step, 0, 9)})};
  ASSERT_TRUE(Start());
  Make(0);
  Make(1);
  // The first object's step rebuilds every per-event list (as object_set_parent does); the walk goes on
  // over the new list and still reaches the second object.
  gHooks[8] = [](CInstance*, CInstance*) { ObjectLists_Build(); };
  gCalls.clear();
  Dispatch_Step(0);
  // Exactly one call per object also shows that the walk does not start over on the rebuilt list
  // and run the first object twice.
  EXPECT_EQ(Codes(), (std::vector<int>{8, 9}));
}


// The collision walk as the definition gives it: every instance of the first object against every
// instance of the second, both in list order, with the step back and retried move of a solid pair.
void walkEveryPair() {
  // An instance created after the serial was taken has a higher one and is passed over, so ships
  // made by the events do not join the walk that made them.
  auto visitable = [](const CInstance* i, uint64_t serial) {
    return !i->destroyed && !i->deactivated && i->creationSerial <= serial;
  };
  auto stepBack = [](CInstance* a, CInstance* b) {
    for (CInstance* i : {a, b}) {
      i->SetPosition(i->xprevious, i->yprevious);
      // The path position goes back along with x and y, so the UpdatePath of the retried move
      // repeats the path step instead of adding a second one.
      i->SetPathPosition(i->Track().path_positionprevious);
    }
  };
  int32_t count = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  for (int32_t p = 0; p < count; ++p) {
    SCollisionPair pair = pairs[p];
    // Taken afresh for each pair: an instance created during one pair's events is left out of that
    // walk but can take part in the next pair's.
    uint64_t serial = Instance_TakeSerial();
    SLinkedList<CInstance>::Iterator outer(&Object_Get(pair.indexA)->instances);
    for (CInstance* s = outer.First(); s; s = outer.Next()) {
      SLinkedList<CInstance>::Iterator inner(&Object_Get(pair.indexB)->instances);
      for (CInstance* t = inner.First(); t; t = inner.Next()) {
        // Checked inside the inner loop because an event may destroy s; the remaining partners of
        // s are then dropped.
        if (!visitable(s, serial)) break;
        if (s == t || !visitable(t, serial) || !s->CollisionInstance(t, true)) continue;
        if (s->solid || t->solid) stepBack(s, t);
        PerformEvent(s, t, pair.indexA, ev_collision, t->object_index);
        PerformEvent(t, s, pair.indexB, ev_collision, s->object_index);
        // Solidity is read again after the events, which may have changed it, so the retried move
        // need not follow the step back's decision.
        if (!(s->solid || t->solid)) continue;
        for (CInstance* i : {s, t}) {
          i->UpdatePath();
          i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
        if (s->CollisionInstance(t, true)) stepBack(s, t);
      }
    }
  }
}

// Rocks (a plain 16 x 16 box) and ships (a precise sprite centred on its origin), scaled, mirrored and
// rotated, some solid and moving, crowded so that most meet several others. The events move either
// instance, turn one, destroy the other and create new ships on top of the rock; the dispatcher must meet
// the same pairs in the same order, and leave the same world, as the walk of every pair.
TEST_F(EventTest, CollisionEventsMeetThePairsOfTheWalkOfEveryPairInItsOrder) {
  // The handlers give two pairs, rock with rock and rock with ship. Ships do not collide among
  // themselves.
  ObjectDesc rock = Obj("rock", {On(ev_collision, 0, 3), On(ev_collision, 1, 1)});
  rock.sprite = 0;
  ObjectDesc ship = Obj("ship", {On(ev_collision, 0, 2)});
  ship.sprite = 1;
  game.objects = {rock, ship};
  SInstanceSpriteHooks services = Instance_SpriteHooks();
  services.info = [](int32_t index, SSpriteCollisionInfo* out) {
    if (index < 0 || index > 1) return false;
    *out = index == 0 ? SSpriteCollisionInfo{1, 0, 0, 0, 0, 15, 15, false, false}
                      : SSpriteCollisionInfo{1, 8, 8, 0, 0, 15, 15, true, false};
    return true;
  };
  services.precise = [](int32_t, const SSpritePlacement& a, const SInstanceBox&, int32_t, const SSpritePlacement& b,
                        const SInstanceBox&) { return ((a.x + a.y + b.x + b.y) & 3) != 0; };
  Instance_SetSpriteHooks(&services);
  ASSERT_TRUE(Start());

  // Numbers the instances in order of creation, so that the two runs can be compared without
  // relying on their ids.
  std::unordered_map<const CInstance*, int> ordinal;
  auto made = [&](CInstance* i) {
    ordinal.emplace(i, static_cast<int>(ordinal.size()));
    return i;
  };
  // The three hooks share this counter, so one call missing, added or out of order changes what
  // the later events do and shows in the outcome.
  int calls = 0;
  gHooks[1] = [&](CInstance* self, CInstance* other) {
    int k = calls++;
    // The conditions overlap on purpose of the remainders: call 11 moves self by 31, destroys
    // other and turns self by 45 degrees, while call 0 just moves other.
    if (k % 4 == 0) other->SetPosition(other->x + 23, other->y - 9);
    if (k % 5 == 1) self->SetPosition(self->x + 31, self->y);
    if (k % 9 == 2) Command_InstanceDestroy(other);
    if (k % 13 == 3) made(Make(1, self->x, self->y));
    if (k % 6 == 5) self->SetImageAngle(self->image_angle + 45);
  };
  gHooks[2] = [&](CInstance* self, CInstance*) {
    if (calls++ % 7 == 0) self->SetPosition(self->x - 17, self->y + 12);
  };
  gHooks[3] = [&](CInstance*, CInstance* other) {
    if (calls++ % 5 == 0) other->SetPosition(other->x, other->y + 19);
  };
  auto scene = [&] {
    // The ordinals, the counter and the seed all start over, so both runs get the same scene.
    ordinal.clear();
    calls = 0;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int n = 0; n < 180; ++n) {
      CInstance* i = made(Make(n % 3 == 2 ? 1 : 0, static_cast<float>(next(400)), static_cast<float>(next(400))));
      // When n % 8 is 1 the instance is mirrored and 2.5 times as wide; when it is 5 the scale is
      // 0.5, 1.5 or 2.5.
      if (n % 4 == 1) i->SetImageXScale(n % 8 == 1 ? -2.5f : 0.5f + static_cast<float>(next(3)));
      if (n % 5 == 2) i->SetImageAngle(static_cast<float>(next(360)));
      if (n % 10 == 5) {
        i->SetSolid(true);
        // A solid instance made at x 100 steps back to 95 and its retried move takes it to 98, so
        // solid contacts leave a visible trace in the world.
        i->xprevious = i->x - 5;
        i->SetHSpeed(3);
      }
    }
  };
  struct Outcome {
    std::vector<std::array<int, 3>> calls;
    std::vector<std::array<float, 4>> world;  // x, y, angle, destroyed by ordinal
  };
  auto outcome = [&] {
    Outcome o;
    for (const Call& c : gCalls) {
      auto byId = [&](int32_t id) {
        for (const auto& [i, n] : ordinal)
          if (i->id == id) return n;
        return -1;
      };
      o.calls.push_back({c.code, byId(c.self), byId(c.other)});
    }
    o.world.resize(ordinal.size());
    for (const auto& [i, n] : ordinal) o.world[static_cast<size_t>(n)] = {i->x, i->y, i->image_angle, i->destroyed ? 1.0f : 0.0f};
    return o;
  };

  scene();
  Dispatch_Collisions();
  // Taken before the instances are removed, because it reads them through the pointers kept in
  // ordinal, destroyed ones included.
  Outcome dispatched = outcome();
  // The first run's instances must go before the second scene is built, or they would collide with
  // the new ones.
  for (const auto& [i, n] : ordinal) Instance_MarkDestroyed(const_cast<CInstance*>(i));
  m_room->DestroyMarkedInstances();
  gCalls.clear();
  scene();
  walkEveryPair();
  Outcome walked = outcome();
  // Two empty or nearly empty runs would also be equal, so the comparison counts only if many
  // events ran.
  EXPECT_GT(walked.calls.size(), 200u) << "a crowded scene";
  EXPECT_EQ(dispatched.calls, walked.calls);
  EXPECT_EQ(dispatched.world, walked.world);
}

}  // namespace

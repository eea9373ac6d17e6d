// The tutorial controller (tutcnt) of the three lesson rooms: it points arrows at the board object the
// player must use next, waits in its Step until the player has done it, dismisses those arrows and shows
// the next ones, and ends when the run starts. A level completed before has no lesson. The controller
// only reads the board's objects; it never changes them.
//
// level_to_load is the lesson's step: 0 not started or over, 1 to 11 waiting for that step's action.
// Lesson 1: 1 view switch, 2 first sensor output, 3 right-move input, 4 run button.
// Lesson 2: 1, 2, 3, 5 second sensor output, 6 jet input, 4.
// Lesson 3: 1, 2, 3 (left-move input), 7 NOT tool, 8 a NOT gate placed, 9 second sensor output,
//           10 NOT input, 11 NOT output, 6 jet input, 4.
#include "Game/Circuit/Circuit.h"
#include "Game/Menus/Tutorial_Internal.h"

SValue* ksc_Script_Set_VXY(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

using namespace menus;
using gm::Get;
using gm::GetOf;
using gm::Set;

namespace {

const gm::BuiltIn instance_destroy{"instance_destroy"};
const gm::Var vroom{"room"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};

constexpr int32_t r_ep1_1 = 4;
constexpr int32_t r_ep1_2 = 5;
constexpr int32_t r_ep1_4 = 7;

Val lesson(CInstance* self) { return Get(self, V::M); }
bool lesson3(CInstance* self) { return gm::Eq(lesson(self), 3); }

void goTo(CInstance* self, double step, int alarm, double steps) {
  Set(self, V::level_to_load, step);
  gm::Set(self, valarm, steps, alarm);
}

// A variable of the instance a read id names. An id that is itself undefined (read from an object with
// no live instance) names nothing: the read stays undefined instead of reaching object 0.
Val of(const Val& target, V slot) { return target.IsUndefined() ? Val() : GetOf(target, slot); }
Val of(const Val& target, const gm::Var& var) { return target.IsUndefined() ? Val() : GetOf(target, var); }

void arrow(CInstance* self, CInstance* other, const Val& x, const Val& y, double angle) {
  gm::CallScript(ksc_Script_crtTutArrow, self, other, {x, y, angle});
}

// An arrow at an instance's position plus an offset. A target that names no live instance (the board
// lacks the object) gets no arrow: its position would be undefined.
void arrowAt(CInstance* self, CInstance* other, const Val& target, double dx, double dy, double angle) {
  Val x = of(target, vx), y = of(target, vy);
  if (x.IsUndefined() || y.IsUndefined()) return;
  arrow(self, other, x + Val(dx), y + Val(dy), angle);
}

Val sensorPin(int32_t k) { return GetOf(obj::timer, V::p, k); }
Val wiredFrom(const Val& pin) { return of(pin, V::o); }
Val pickedPin() { return GetOf(obj::adrw, V::INP); }
// The input of the control box the first wire goes to: left-move in lesson 3, right-move otherwise.
Val firstBoxInput(CInstance* self) { return GetOf(lesson3(self) ? obj::cleft : obj::cright, V::p1); }

// The test of each step; true when the player has done what the step asks.
bool done(CInstance* self, CInstance* other, int32_t step) {
  switch (step) {
    case 1: return !gm::Truth(gm::CallScript(ksc_Script_Vlevel, self, other));
    case 2: return gm::Eq(pickedPin(), sensorPin(0));
    case 3: return gm::Eq(wiredFrom(sensorPin(0)), firstBoxInput(self));
    case 4: return gm::Ge(GetOf(obj::timer, V::time), 0);
    case 5: case 9: return gm::Eq(pickedPin(), sensorPin(1));
    case 6: {
      Val from = lesson3(self) ? GetOf(obj::notgate, V::out) : sensorPin(1);
      return gm::Eq(wiredFrom(from), GetOf(obj::cjet, V::p1));
    }
    case 7: return gm::Eq(GetOf(obj::nord, V::T), 2);
    case 8: return exists(self, other, obj::notgate);
    case 10: return gm::Eq(wiredFrom(sensorPin(1)), GetOf(obj::notgate, V::p1));
    case 11: return gm::Eq(pickedPin(), GetOf(obj::notgate, V::out));
    default: return false;
  }
}

// Moves on from a finished step: the next step and the alarm that shows its arrows.
void advance(CInstance* self, int32_t step) {
  switch (step) {
    case 1: goTo(self, 2, 1, 9); break;
    case 2: goTo(self, 3, 2, 1); break;
    case 3:
      if (gm::Eq(lesson(self), 1)) goTo(self, 4, 3, 5);
      else if (gm::Eq(lesson(self), 2)) goTo(self, 5, 4, 2);
      else goTo(self, 7, 6, 2);
      break;
    case 4: Set(self, V::level_to_load, 0); break;
    case 5: goTo(self, 6, 5, 1); break;
    case 6: goTo(self, 4, 3, 5); break;
    case 7: goTo(self, 8, 7, 2); break;
    case 8: goTo(self, 9, 4, 2); break;
    case 9: goTo(self, 10, 8, 4); break;
    case 10: goTo(self, 11, 9, 2); break;
    case 11: goTo(self, 6, 5, 1); break;
    default: break;
  }
}

}  // namespace

void ksc_Object_tutcnt_Create_0(CInstance* self, CInstance* other) {
  Val room = gm::Get(self, vroom);
  Set(self, V::M, 0);
  if (gm::Eq(room, r_ep1_1)) Set(self, V::M, 1);
  if (gm::Eq(room, r_ep1_2)) Set(self, V::M, 2);
  if (gm::Eq(room, r_ep1_4)) Set(self, V::M, 3);
  if (!gm::Truth(lesson(self))) {
    instance_destroy(self, other);
    return;
  }
  gm::Set(self, valarm, 4, 0);
  Set(self, V::level_to_load, 0);
}

// The lesson starts four steps into the level, with two arrows at the view switch above the board.
void ksc_Object_tutcnt_Alarm_0(CInstance* self, CInstance* other) {
  if (gm::Truth(gm::Global(G::already))) return;
  Set(self, V::level_to_load, 1);
  gm::CallScript(ksc_Script_Set_VXY, self, other, {2});
  Val vx0 = Get(self, V::_vx), vy0 = Get(self, V::_vy);
  arrow(self, other, vx0 + Val(85), vy0 - Val(14), 270);
  arrow(self, other, vx0 + Val(155), vy0 - Val(14), 270);
}

void ksc_Object_tutcnt_Alarm_1(CInstance* self, CInstance* other) { arrowAt(self, other, sensorPin(0), 15, 0, 180); }

void ksc_Object_tutcnt_Alarm_2(CInstance* self, CInstance* other) {
  arrowAt(self, other, firstBoxInput(self), -11, -9, -30);
}

void ksc_Object_tutcnt_Alarm_3(CInstance* self, CInstance* other) {
  arrowAt(self, other, obj::Go, -31, 0, 0);
  arrowAt(self, other, obj::Go, 11, 26, 135);
  arrowAt(self, other, obj::Go, 11, -26, 233);
}

void ksc_Object_tutcnt_Alarm_4(CInstance* self, CInstance* other) { arrowAt(self, other, sensorPin(1), 15, 0, 180); }

void ksc_Object_tutcnt_Alarm_5(CInstance* self, CInstance* other) {
  arrowAt(self, other, GetOf(obj::cjet, V::p1), -11, -9, -30);
}

// Below the third tool of the bar (the NOT gate).
void ksc_Object_tutcnt_Alarm_6(CInstance* self, CInstance* other) {
  if (!exists(self, other, obj::nord)) return;
  Val x = GetOf(obj::nord, vx) + GetOf(obj::nord, V::ofx) + Val(2) * GetOf(obj::nord, V::oww);
  Val y = GetOf(obj::nord, vy) + GetOf(obj::nord, V::ofy) + Val(35);
  arrow(self, other, x, y, 90);
}

// The spot of the board where the gate should go.
void ksc_Object_tutcnt_Alarm_7(CInstance* self, CInstance* other) {
  arrow(self, other, gm::Get(self, vview_xview, 2) + Val(300), gm::Get(self, vview_yview, 2) + Val(100), 270);
}

void ksc_Object_tutcnt_Alarm_8(CInstance* self, CInstance* other) {
  if (exists(self, other, obj::notgate)) arrowAt(self, other, GetOf(obj::notgate, V::p1), -11, -9, -30);
}

void ksc_Object_tutcnt_Alarm_9(CInstance* self, CInstance* other) {
  if (exists(self, other, obj::notgate)) arrowAt(self, other, GetOf(obj::notgate, V::out), 11, -9, 210);
}

void ksc_Object_tutcnt_Step_0(CInstance* self, CInstance* other) {
  Val step = Get(self, V::level_to_load);
  if (step.IsString() || step.Real() < 1 || step.Real() > 11 || step.Real() != step.Int()) return;
  if (!done(self, other, step.Int())) return;
  gm::CallScript(ksc_Script_removeTutA, self, other);
  advance(self, step.Int());
}

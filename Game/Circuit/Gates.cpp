// The logic gates and the splitter: each creates and places its pins, computes its output in every end
// step (one frame per gate), follows the mouse while dragged and drops onto the 8-pixel grid. Also the
// placement helpers that sensors and control boxes share (Snap, _sg, Set2, Set1, SetO2, OWNERS).
#include <cmath>
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

using ScriptFn = SValue* (*)(CInstance*, CInstance*, SValue*, int, SValue**);

Val x(CInstance* self) { return gm::Get(self, vx); }
Val y(CInstance* self) { return gm::Get(self, vy); }

void movePin(const Val& pin, const Val& px, const Val& py) {
  gm::SetOf(pin, vx, px);
  gm::SetOf(pin, vy, py);
}

bool meetsGate(CInstance* self, CInstance* other) {
  return Truth(place_meeting(self, other, {x(self), y(self), obj::GATE_P}));
}

// A gate's Create: its pins in the order given, snapped, placed, marked, owned; then every pin of the
// room checks its wire, since the new gate may now lie on one.
enum class Kind { TwoInput, Not, Splitter };
void createGate(CInstance* self, CInstance* other, Kind kind) {
  auto pin = [&] { return instance_create(self, other, {x(self), y(self), obj::inp}); };
  if (kind == Kind::Splitter) {
    Set(self, V::out, pin());
    Set(self, V::p1, pin());
    Set(self, V::p2, pin());
  } else {
    Set(self, V::p1, pin());
    if (kind == Kind::TwoInput) Set(self, V::p2, pin());
    else Set(self, V::p2, kNoone);
    Set(self, V::out, pin());
  }
  gm::CallScript(ksc_Script_Snap, self, other);
  ScriptFn place = kind == Kind::TwoInput ? ksc_Script_Set2 : kind == Kind::Not ? ksc_Script_Set1 : ksc_Script_SetO2;
  gm::CallScript(place, self, other);
  Val me = idOf(self);
  if (kind == Kind::Splitter) {
    SetOf(Get(self, V::p1), V::w, me);
    SetOf(Get(self, V::p2), V::w, me);
    SetOf(Get(self, V::out), V::flag, 1);
  } else {
    SetOf(Get(self, V::out), V::w, me);
    SetOf(Get(self, V::p1), V::flag, 1);
    if (kind == Kind::TwoInput) SetOf(Get(self, V::p2), V::flag, 1);
  }
  gm::CallScript(ksc_Script_OWNERS, self, other);
  userEvent(obj::inp, 1, self, other);
  Set(self, V::T, 0);
}

// Whether every pin of the gate stands on a cell of the routing grid (76 x 36 cells of 8 pixels, a
// position's cell taken as the router takes it, truncating toward zero).
bool pinsOnGrid(CInstance* self) {
  for (V slot : {V::p1, V::p2, V::out}) {
    Val pin = Get(self, slot);
    if (!Truth(pin)) continue;
    Val col = gm::Div(GetOf(pin, vx), 8), row = gm::Div(GetOf(pin, vy), 8);
    if (gm::Lt(col, 0) || gm::Ge(col, 76) || gm::Lt(row, 0) || gm::Ge(row, 36)) return false;
  }
  return true;
}

bool high(const Val& pin) { return Truth(GetOf(pin, V::s)); }

// The drag of a held gate, in its Step: it follows the mouse, notes whether it meets another gate, and
// goes back where the drag began when the mouse leaves the board view.
void drag(CInstance* self, CInstance* other, ScriptFn place) {
  if (!Truth(Get(self, V::T))) return;
  gm::Set(self, vx, gm::CallScript(ksc_Script_mousex, self, other));
  gm::Set(self, vy, gm::CallScript(ksc_Script_mousey, self, other));
  Set(self, V::T, meetsGate(self, other) ? 2 : 1);
  if (!Truth(gm::CallScript(ksc_Script_MouseView, self, other, {2}))) {
    gm::Set(self, vx, gm::Get(self, vxstart));
    gm::Set(self, vy, gm::Get(self, vystart));
    Set(self, V::T, 0);
  }
  gm::CallScript(place, self, other);
}

}  // namespace

SValue* ksc_Script_Snap(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  gm::Set(self, vx, std::floor(x(self).Real() * 0.125) * 8 + 4);
  gm::Set(self, vy, std::floor(y(self).Real() * 0.125) * 8 + 4);
  return result;
}

SValue* ksc_Script__sg(CInstance*, CInstance*, SValue* result, int, SValue** args) {
  int64_t v = Convert_RealToInt64(gm::Argument(args, 0).Real());
  return ret(result, Val(static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(v) & ~uint64_t{7}))));
}

SValue* ksc_Script_Set2(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  Val gx = x(self), gy = y(self);
  movePin(Get(self, V::p1), gx - Val(31), gy - Val(20) + Val(5));
  movePin(Get(self, V::p2), gx - Val(31), gy + Val(20) - Val(3));
  movePin(Get(self, V::out), gx + Val(33), gy + Val(1));
  return result;
}

SValue* ksc_Script_Set1(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  Val gx = x(self), gy = y(self);
  movePin(Get(self, V::p1), gx - Val(32), gy + Val(1));
  movePin(Get(self, V::out), gx + Val(32), gy + Val(1));
  return result;
}

SValue* ksc_Script_SetO2(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  Val gx = x(self), gy = y(self);
  movePin(Get(self, V::p2), gx + Val(17), gy - Val(20) + Val(5));
  movePin(Get(self, V::p1), gx + Val(17), gy + Val(20) - Val(3));
  movePin(Get(self, V::out), gx - Val(15), gy + Val(1));
  return result;
}

SValue* ksc_Script_OWNERS(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  Val me = idOf(self);
  for (V pin : {V::p1, V::p2, V::out})
    if (Truth(Get(self, pin))) SetOf(Get(self, pin), V::OWNER, me);
  if (meetsGate(self, other)) {
    // A diagonal step of 8 pixels leaves each other gate behind within 20 steps (the largest gate is 70
    // pixels tall), so that many steps per gate always free it; a position that is not finite, or too
    // large for a step of 8 to change, ends the push at once.
    double steps = instance_number(self, other, {obj::GATE_P}).Real() * 20;
    for (double k = 0; k < steps && meetsGate(self, other); ++k) {
      double fromX = x(self).Real(), fromY = y(self).Real();
      gm::Set(self, vx, x(self) + Val(8));
      gm::Set(self, vy, y(self) + Val(8));
      double toX = x(self).Real(), toY = y(self).Real();
      if (!std::isfinite(toX) || !std::isfinite(toY) || (toX == fromX && toY == fromY)) break;
    }
    gm::CallScript(ksc_Script_Snap, self, other);
    event_user(self, other, {15});
  }
  return result;
}

void ksc_Object_andgate_Create_0(CInstance* self, CInstance* other) { createGate(self, other, Kind::TwoInput); }
void ksc_Object_orgate_Create_0(CInstance* self, CInstance* other) { createGate(self, other, Kind::TwoInput); }
void ksc_Object_xorgate_Create_0(CInstance* self, CInstance* other) { createGate(self, other, Kind::TwoInput); }
void ksc_Object_notgate_Create_0(CInstance* self, CInstance* other) { createGate(self, other, Kind::Not); }
void ksc_Object_dubler_Create_0(CInstance* self, CInstance* other) { createGate(self, other, Kind::Splitter); }

void ksc_Object_andgate_Step_2(CInstance* self, CInstance*) {
  SetOf(Get(self, V::out), V::s, high(Get(self, V::p1)) && high(Get(self, V::p2)) ? 1 : 0);
}

void ksc_Object_orgate_Step_2(CInstance* self, CInstance*) {
  SetOf(Get(self, V::out), V::s, high(Get(self, V::p1)) || high(Get(self, V::p2)) ? 1 : 0);
}

void ksc_Object_xorgate_Step_2(CInstance* self, CInstance*) {
  SetOf(Get(self, V::out), V::s, high(Get(self, V::p1)) != high(Get(self, V::p2)) ? 1 : 0);
}

void ksc_Object_notgate_Step_2(CInstance* self, CInstance*) {
  SetOf(Get(self, V::out), V::s, high(Get(self, V::p1)) ? 0 : 1);
}

void ksc_Object_dubler_Step_2(CInstance* self, CInstance*) {
  SetOf(Get(self, V::p1), V::s, GetOf(Get(self, V::out), V::s));
  SetOf(Get(self, V::p2), V::s, GetOf(Get(self, V::out), V::s));
}

void ksc_Object_GATE_P_Step_0(CInstance* self, CInstance* other) { drag(self, other, ksc_Script_Set2); }
void ksc_Object_notgate_Step_0(CInstance* self, CInstance* other) { drag(self, other, ksc_Script_Set1); }
void ksc_Object_dubler_Step_0(CInstance* self, CInstance* other) { drag(self, other, ksc_Script_SetO2); }

void ksc_Object_GATE_P_Other_25(CInstance* self, CInstance* other) { gm::CallScript(ksc_Script_Set2, self, other); }
void ksc_Object_notgate_Other_25(CInstance* self, CInstance* other) { gm::CallScript(ksc_Script_Set1, self, other); }
void ksc_Object_dubler_Other_25(CInstance* self, CInstance* other) { gm::CallScript(ksc_Script_SetO2, self, other); }

// The drop, on a global release of the left button, while no run goes on: back to the drag's start
// when it lands on another gate, then snapped, pins placed, and every wire examined again.
void ksc_Object_GATE_P_Mouse_56(CInstance* self, CInstance* other) {
  if (!Truth(Get(self, V::T)) || gm::Gt(GetOf(obj::timer, V::time), 0)) return;
  if (meetsGate(self, other)) {
    gm::Set(self, vx, gm::Get(self, vxstart));
    gm::Set(self, vy, gm::Get(self, vystart));
  }
  gm::CallScript(ksc_Script_Snap, self, other);
  event_user(self, other, {15});
  // A drop that would put a pin off the routing grid (at the board's edge) is refused like a drop onto
  // another gate: the gate goes back to where the drag began.
  if (!pinsOnGrid(self)) {
    gm::Set(self, vx, gm::Get(self, vxstart));
    gm::Set(self, vy, gm::Get(self, vystart));
    gm::CallScript(ksc_Script_Snap, self, other);
    event_user(self, other, {15});
  }
  gm::Set(self, vxstart, x(self));
  gm::Set(self, vystart, y(self));
  userEvent(obj::inp, 1, self, other);
  Set(self, V::T, 0);
}

void ksc_Object_GATE_P_Mouse_6(CInstance* self, CInstance* other) {
  show_message(self, other, {Val("id:") + Val(idOf(self).Text())});
}

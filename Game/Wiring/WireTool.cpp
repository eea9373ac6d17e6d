// The wire tool (object adrw): owner of the board's routing grid; its global left press is the whole
// editing gesture for wires (pick an output pin, finish on an unfed input pin, pick a wired output pin
// again to cut its wire) and grabs a gate for dragging; during a run a press on the board opens the stop
// pop-up instead. Its Draw draws every wire in the colour of its signal and the pending pin's frame.
#include "Game/Circuit/Circuit_Internal.h"
#include "Game/Wiring/Wiring.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

constexpr double kRemoveTool = obj::deleter;
const gm::BuiltIn instance_nearest{"instance_nearest"};
const gm::BuiltIn point_distance{"point_distance"};
const gm::Var vview_current{"view_current"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vid{"id"};

Val mouseX(CInstance* self, CInstance* other) { return gm::CallScript(ksc_Script_mousex, self, other); }
Val mouseY(CInstance* self, CInstance* other) { return gm::CallScript(ksc_Script_mousey, self, other); }

// Step 1: a press while a run goes may open the stop pop-up, and always drops the pending pin.
void pressDuringRun(CInstance* self, CInstance* other) {
  if (Truth(gm::CallScript(ksc_Script_MouseView, self, other, {2})) && !exists(self, other, obj::gsStop) &&
      !Truth(gm::CallScript(ksc_Script_Vlevel, self, other)) &&
      (!exists(self, other, obj::timer_btn) ||
       gm::Ge(mouseX(self, other), gm::Get(self, vview_xview, 2) + Val(100)))) {
    instance_create(self, other, {mouseX(self, other), mouseY(self, other), obj::gsStop});
  }
  if (Truth(Get(self, V::INP))) SetOf(Get(self, V::INP), V::T, kNoone);
  Set(self, V::INP, kNoone);
}

// Step 3: the nearest gate and pin to the press, with their distances (fallbacks when there is none).
void measure(CInstance* self, CInstance* other) {
  Val mx = mouseX(self, other), my = mouseY(self, other);
  Set(self, V::gp, instance_nearest(self, other, {mx, my, obj::GATE_P}));
  Val gp = Get(self, V::gp);
  Set(self, V::g_dis,
      Truth(gp) ? point_distance(self, other, {mx, my, GetOf(gp, vx), GetOf(gp, vy)}) : Val(10000));
  Set(self, V::p, instance_nearest(self, other, {mx, my, obj::inp}));
  Val p = Get(self, V::p);
  Set(self, V::_dis, Truth(p) ? point_distance(self, other, {mx, my, GetOf(p, vx), GetOf(p, vy)}) : Val(1000));
}

// Step 5: the gate is grabbed; every wire into or out of it is hidden until its pins are routed again.
void grabGate(CInstance* self, CInstance* other) {
  if (gm::Ge(GetOf(obj::nord, V::T), 0)) SetOf(obj::nord, V::T, -1);
  Val gp = Get(self, V::gp);
  SetOf(gp, V::T, 1);
  gm::SetOf(gp, vxstart, GetOf(gp, vx));
  gm::SetOf(gp, vystart, GetOf(gp, vy));
  const V pins[] = {V::p1, V::p2, V::out};
  for (V slot : pins) {
    Val pin = GetOf(gp, slot);
    if (exists(self, other, pin) && Truth(GetOf(pin, V::w))) SetOf(GetOf(pin, V::w), V::C, 0);
  }
  for (V slot : {V::out, V::p1, V::p2}) {
    Val pin = GetOf(gp, slot);
    if (exists(self, other, pin)) SetOf(pin, V::C, 0);
  }
}

// Step 6: the pending pin's wire ends on the pressed pin when that is an unfed input pin within reach
// and a route exists.
void finishWire(CInstance* self, CInstance* other) {
  Val from = Get(self, V::INP), to = Get(self, V::p);
  if (gm::Gt(to, 0) && exists(self, other, to) && !Truth(GetOf(to, V::w)) &&
      gm::Ne(GetOf(to, vid), GetOf(from, vid)) && gm::Lt(Get(self, V::_dis), Get(self, V::RAD))) {
    Val old = GetOf(from, V::path);
    SetOf(from, V::path, gm::CallScript(ksc_Script_TestA, self, other, {from, to}));
    // The pin's earlier route (of a wire since cut) is its alone; it is not kept past its replacement.
    if (gm::Ne(old, GetOf(from, V::path))) freeList(old, self, other);
    if (gm::Ne(GetOf(from, V::path), -1)) {
      SetOf(from, V::o, to);
      SetOf(to, V::w, GetOf(from, V::T));
      userEvent(from, 0, self, other);
    }
  }
  SetOf(from, V::T, kNoone);
}

// Step 8: an output pin within reach becomes the pending pin; a wire it already had is cut.
void startWire(CInstance* self, CInstance* other) {
  Val p = Get(self, V::p);
  if (!Truth(p) || !gm::Le(Get(self, V::_dis), Get(self, V::RAD)) || gm::Eq(GetOf(p, V::flag), 1)) return;
  Set(self, V::INP, p);
  Val pin = Get(self, V::INP);
  SetOf(pin, V::T, GetOf(pin, vid));
  if (Truth(GetOf(pin, V::o))) {
    gm::CallScript(ksc_Script_removepe, self, other, {pin, 1});
    Val fed = GetOf(pin, V::o);
    SetOf(fed, V::w, kNoone);
    SetOf(fed, V::s, 0);
  }
  SetOf(pin, V::o, kNoone);
}

// One pin's share of a drawing pass: the pending pin's pulsing frame, then its wire.
void drawPin(CInstance* self, CInstance* other, double wireColour) {
  Val x = gm::Get(self, vx), y = gm::Get(self, vy), k = Get(self, V::k);
  if (Truth(Get(self, V::T))) {
    draw_set_color(self, other, {c_white});
    draw_rectangle(self, other, {x - Val(8) + k, y - Val(8) + k, x + Val(8) - k, y + Val(8) - k, 1});
    draw_rectangle(self, other, {x - Val(9) + k, y - Val(9) + k, x + Val(7) - k, y + Val(7) - k, 1});
  }
  Val o = Get(self, V::o);
  if (!exists(self, other, o) || !gm::Gt(o, 0)) return;
  draw_set_color(self, other, {wireColour});
  for (int32_t i = 0; gm::Lt(i, Get(self, V::C)); ++i) {
    draw_line_width(self, other,
                    {Get(self, V::cx, i), Get(self, V::cy, i), Get(self, V::cx, i + 1), Get(self, V::cy, i + 1), 3});
  }
}

}  // namespace

void ksc_Object_adrw_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::RAD, 42);
  Set(self, V::INP, kNoone);
  Set(self, V::p, kNoone);
  Set(self, V::_dis, 0);
  Set(self, V::gp, kNoone);
  Set(self, V::g_dis, 0);
  Set(self, V::gw, 50);
  Set(self, V::gh, 55);
  Set(self, V::gc, 8);
  gm::CallScript(ksc_Script_init_square, self, other);
}

// The global left press: the wire gesture, the gate grab, or the stop pop-up during a run.
void ksc_Object_adrw_Mouse_53(CInstance* self, CInstance* other) {
  if (gm::Gt(GetOf(obj::timer, V::time), 0)) {
    pressDuringRun(self, other);
    return;
  }
  if (Truth(gm::CallScript(ksc_Script_Vlevel, self, other))) return;
  if (exists(self, other, obj::timer_btn) && gm::Lt(mouseX(self, other), gm::Get(self, vview_xview, 2) + Val(55))) return;
  measure(self, other);
  Val tool(kNoone);
  Val picked = GetOf(obj::nord, V::T);
  if (gm::Ge(picked, 0)) tool = GetOf(obj::nord, V::o, picked.Int());
  Val gdis = Get(self, V::g_dis);
  if (gm::Lt(gdis, Get(self, V::_dis)) && gm::Lt(gdis, Get(self, V::RAD)) && !Truth(Get(self, V::INP)) &&
      gm::Ne(tool, kRemoveTool)) {
    grabGate(self, other);
    return;
  }
  Val pending = Get(self, V::INP);
  if (gm::Gt(pending, 0) && exists(self, other, pending)) finishWire(self, other);
  Set(self, V::INP, kNoone);
  startWire(self, other);
}

// The wires, only in the board's view: dark ones first, lit ones over them.
void ksc_Object_adrw_Draw_0(CInstance* self, CInstance* other) {
  if (!gm::Eq(gm::Get(self, vview_current), 2)) return;
  gm::With(obj::inp, self, other, [&] {
    if (!Truth(Get(self, V::s))) drawPin(self, other, c_teal);
  });
  gm::With(obj::inp, self, other, [&] {
    if (Truth(Get(self, V::s))) drawPin(self, other, c_aqua);
  });
}

// The robot's control boxes (object controllers and its five children): each owns one input pin and hands
// its signal to the robot; the jet box also shows robot A's fuel.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

Val x(CInstance* self) { return gm::Get(self, vx); }
Val y(CInstance* self) { return gm::Get(self, vy); }

// A new input pin at (px, py) for a box.
Val inputPin(CInstance* self, CInstance* other, const Val& px, const Val& py) {
  Val pin = instance_create(self, other, {px, py, obj::inp});
  SetOf(pin, V::flag, 1);
  return pin;
}

void signalColour(CInstance* self, CInstance* other, const Val& pin) {
  draw_set_color(self, other, {Truth(GetOf(pin, V::s)) ? c_aqua : c_teal});
}

}  // namespace

void ksc_Object_controllers_Create_0(CInstance* self, CInstance* other) {
  gm::Set(self, vimage_speed, 0);
  Set(self, V::s, 0);
  gm::Set(self, vx, gm::CallScript(ksc_Script__sg, self, other, {x(self)}));
  gm::Set(self, vy, gm::CallScript(ksc_Script__sg, self, other, {y(self)}) + Val(4));
  Set(self, V::p1, inputPin(self, other, x(self) - Val(11), y(self) + Val(16)));
}

void ksc_Object_controllers_Step_2(CInstance* self, CInstance*) { Set(self, V::s, GetOf(Get(self, V::p1), V::s)); }

void ksc_Object_controllers_Draw_0(CInstance* self, CInstance* other) {
  signalColour(self, other, Get(self, V::p1));
  draw_line_width(self, other, {x(self) - Val(15), y(self) + Val(15), x(self), y(self) + Val(15), 3});
  draw_sprite(self, other, {gm::Get(self, vsprite_index), Get(self, V::s), x(self), y(self)});
}

// The jet box: the box, then robot A's fuel gauge while the tank is neither full nor empty.
void ksc_Object_cjet_Draw_0(CInstance* self, CInstance* other) {
  event_inherited(self, other);
  Val fuel = GetOf(obj::man, V::fuel);
  if (!gm::Gt(fuel, 0) || !gm::Lt(fuel, 100)) return;
  gm::Set(self, vx, x(self) + Val(150));
  Val gx = x(self), gy = y(self);
  draw_set_color(self, other, {c_navy});
  draw_rectangle(self, other, {gx, gy + Val(30), gx + Val(100), gy + Val(38), 0});
  draw_set_font(self, other, {0});
  callIfPresent(draw_text, self, other, {gx - Val(44), gy + Val(23), "FUEL"});
  draw_set_color(self, other, {c_red});
  callIfPresent(draw_text, self, other, {gx - Val(45), gy + Val(22), "FUEL"});
  draw_rectangle(self, other, {gx, gy + Val(30), gx + fuel, gy + Val(38), 0});
  draw_set_color(self, other, {c_black});
  draw_rectangle(self, other, {gx, gy + Val(30), gx + Val(100), gy + Val(38), 1});
  gm::Set(self, vx, x(self) - Val(150));
}

// The alternative bottom panel of control boxes: the trucont boxes (one input pin each, like the main
// boxes) and the nizcont panel of three relays that repeat the main boxes' signals. Only CrtNiz creates
// them, and nothing in the game calls it; no robot reads these boxes.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

constexpr int32_t tleft = 92, tright = 93, tjet = 94, tboatL = 95, tboatR = 96, tjet3 = 97, nizcont = 98;
constexpr int32_t s_boxL = 23, s_boxR = 24, s_boxJ = 25;
const gm::BuiltIn lerp_{"lerp"};
const gm::Var view_yview{"view_yview"};

Val x(CInstance* self) { return gm::Get(self, vx); }
Val y(CInstance* self) { return gm::Get(self, vy); }

void signalColour(CInstance* self, CInstance* other, const Val& pin) {
  draw_set_color(self, other, {Truth(GetOf(pin, V::s)) ? c_aqua : c_teal});
}

// A relay's output pin feeds the input pin of a box (found through its object): a link without a route.
void linkTo(CInstance* self, int32_t k, int32_t box) {
  Val out = Get(self, V::p, k);
  Val in = GetOf(box, V::p1);
  SetOf(out, V::o, in);
  SetOf(in, V::w, out);
}

}  // namespace

SValue* ksc_Script_CrtNiz(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  instance_create(self, other, {240, 624, nizcont});
  const int32_t boxes[][2] = {{tleft, 192}, {tright, 272}, {tjet, 352}, {tjet3, 112}, {tboatL, 432}, {tboatR, 512}};
  for (const auto& b : boxes) instance_create(self, other, {b[1], 928, b[0]});
  return result;
}

void ksc_Object_trucont_Create_0(CInstance* self, CInstance* other) {
  gm::Set(self, vimage_speed, 0);
  Set(self, V::s, 0);
  Val pin = instance_create(self, other, {x(self) + Val(15), y(self) - Val(11), obj::inp});
  SetOf(pin, V::flag, 1);
  Set(self, V::p1, pin);
}

void ksc_Object_trucont_Step_2(CInstance* self, CInstance*) { Set(self, V::s, GetOf(Get(self, V::p1), V::s)); }

void ksc_Object_trucont_Draw_0(CInstance* self, CInstance* other) {
  signalColour(self, other, Get(self, V::p1));
  draw_line_width(self, other, {x(self) + Val(15), y(self), x(self) + Val(15), y(self) - Val(11), 3});
  draw_sprite(self, other, {gm::Get(self, vsprite_index), Get(self, V::s), x(self), y(self)});
}

void ksc_Object_nizcont_Create_0(CInstance* self, CInstance* other) {
  gm::Set(self, vimage_speed, 0);
  for (int32_t i = 0; i < 3; ++i) {
    Val pin = instance_create(self, other, {x(self) + Val(15 + 32 * i), y(self) + Val(42), obj::inp});
    Set(self, V::p, pin, i);
    SetOf(pin, V::w, idOf(self));
  }
  gm::Set(self, valarm, 1, 1);
  Set(self, V::d, 0);
}

// One step after its creation, when the boxes exist: the relays feed the boxes, unless a circuit is
// being loaded (the load makes the links itself).
void ksc_Object_nizcont_Alarm_1(CInstance* self, CInstance*) {
  if (Truth(GetOf(obj::cnt, V::load))) return;
  linkTo(self, 0, tleft);
  linkTo(self, 1, tjet);
  linkTo(self, 2, tright);
}

void ksc_Object_nizcont_Step_0(CInstance* self, CInstance* other) {
  Val top = gm::Get(self, view_yview, 0);
  if (Truth(Get(self, V::d))) {
    gm::Set(self, view_yview, lerp_(self, other, {top, y(self) - Val(260), 0.15}), 0);
  } else if (gm::Lt(top, 1)) {
    gm::Set(self, view_yview, 0, 0);
  } else {
    gm::Set(self, view_yview, lerp_(self, other, {top, -10, 0.15}), 0);
  }
  SetOf(Get(self, V::p, 0), V::s, GetOf(obj::cleft, V::s));
  SetOf(Get(self, V::p, 1), V::s, GetOf(obj::cjet, V::s));
  SetOf(Get(self, V::p, 2), V::s, GetOf(obj::cright, V::s));
}

void ksc_Object_nizcont_Mouse_4(CInstance* self, CInstance*) { Set(self, V::d, 0); }

void ksc_Object_nizcont_Draw_0(CInstance* self, CInstance* other) {
  for (int32_t i = 0; i < 3; ++i) {
    signalColour(self, other, Get(self, V::p, i));
    Val px = x(self) + Val(15 + 32 * i);
    draw_line_width(self, other, {px, y(self) + Val(26), px, y(self) + Val(42), 3});
  }
  draw_sprite(self, other, {s_boxL, GetOf(Get(self, V::p, 0), V::s), x(self), y(self)});
  draw_sprite(self, other, {s_boxJ, GetOf(Get(self, V::p, 1), V::s), x(self) + Val(32), y(self)});
  draw_sprite(self, other, {s_boxR, GetOf(Get(self, V::p, 2), V::s), x(self) + Val(64), y(self)});
}

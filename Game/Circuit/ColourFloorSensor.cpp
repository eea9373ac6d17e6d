// The colour-floor sensor (object color_timer): three outputs, red, green and blue, that split the colour
// of the floor a robot stands on into its components, in every step, running or not.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {
const gm::BuiltIn draw_circle{"draw_circle"};
constexpr double c_blue = 16711680;
constexpr int32_t ugreen = 69, ublue = 70, ured = 71, upurple = 72, uteal = 73, uyellow = 74;

// The floors in the order they are looked for, with their colour codes; white is not among them.
struct Floor {
  int32_t object;
  int code;
};
constexpr Floor kFloors[] = {{upurple, 4}, {uyellow, 5}, {uteal, 6}, {ured, 1}, {ugreen, 2}, {ublue, 3}};

struct Row {
  V x, y, colour, output;
};
constexpr Row kRows[3] = {{V::x1, V::y1, V::u1, V::s1}, {V::x2, V::y2, V::u2, V::s2}, {V::x3, V::y3, V::u3, V::s3}};

Val snap(CInstance* self, CInstance* other, double v) { return gm::CallScript(ksc_Script__sg, self, other, {v}); }
Val asFloat(const Val& v) { return Val(static_cast<double>(static_cast<float>(v.Real()))); }
}  // namespace

void ksc_Object_color_timer_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::x1, 40);
  Set(self, V::y1, snap(self, other, 58) + Val(12));
  Set(self, V::x2, 40);
  Set(self, V::y2, snap(self, other, 148) + Val(12));
  Set(self, V::x3, 40);
  Set(self, V::y3, snap(self, other, 238) + Val(12));
  Set(self, V::u1, c_red);
  Set(self, V::u2, merge_color(self, other, {c_lime, c_green, 0.5}));
  Set(self, V::u3, c_blue);
  Set(self, V::s1, 0);
  Set(self, V::s2, 0);
  Set(self, V::s3, 0);
  Set(self, V::r, 24);
  Set(self, V::d, 8);
  Set(self, V::time, -1);
  for (int k = 0; k < 3; ++k) {
    Val px = Get(self, kRows[k].x) + Get(self, V::r) + Get(self, V::d) + Val(4);
    Val pin = instance_create(self, other, {asFloat(px), asFloat(Get(self, kRows[k].y)), obj::inp});
    Set(self, V::p, pin, k);
    SetOf(pin, V::w, idOf(self));
  }
}

// The last robot (in the with order) that meets a floor decides the colour; a robot off the floors
// leaves the code as it is.
void ksc_Object_color_timer_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::v, 0);
  CInstance* sensor = self;
  gm::With(obj::man, self, other, [&] {
    for (const Floor& floor : kFloors) {
      if (Truth(place_meeting(self, other, {Get(self, vx), Get(self, vy), floor.object}))) {
        Set(sensor, V::v, floor.code);
        break;
      }
    }
  });
  Val v = Get(self, V::v);
  auto any = [&](int a, int b, int c) { return gm::Eq(v, a) || gm::Eq(v, b) || gm::Eq(v, c) ? 1 : 0; };
  Set(self, V::s1, any(1, 4, 5));
  Set(self, V::s2, any(2, 5, 6));
  Set(self, V::s3, any(3, 4, 6));
  for (int k = 0; k < 3; ++k) SetOf(Get(self, V::p, k), V::s, Get(self, kRows[k].output));
  if (gm::Ge(Get(self, V::time), 0) && !Truth(GetOf(obj::nord, V::completed)))
    Set(self, V::time, Get(self, V::time) + Val(kRunStep));
}

void ksc_Object_color_timer_Other_10(CInstance* self, CInstance* other) {
  userEvent(obj::cnt, 0, self, other);
  gm::With(obj::inp, self, other, [&] { Set(self, V::S, Get(self, V::s)); });
  Set(self, V::time, 1);
}

// Stop: the outputs are left to Reset and to the next Step, which reads the robot where Reset put it.
void ksc_Object_color_timer_Other_11(CInstance* self, CInstance* other) {
  Set(self, V::time, -1);
  SetOf(obj::TGo, valarm, 1, 0);
  gm::CallScript(ksc_Script_Reset, self, other);
}

void ksc_Object_color_timer_Other_20(CInstance* self, CInstance* other) {
  event_user(self, other, {gm::Lt(Get(self, V::time), 0) ? 0 : 1});
}

void ksc_Object_color_timer_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_color_timer_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

// A disc per row: 30 % of its colour with a grey ring when low, full colour with a white ring when high.
void ksc_Object_color_timer_Draw_0(CInstance* self, CInstance* other) {
  for (const Row& row : kRows) {
    Val out = Get(self, row.output);
    Val x = Get(self, row.x), y = Get(self, row.y), radius = Get(self, V::r);
    draw_set_color(self, other, {merge_color(self, other, {c_black, Get(self, row.colour), out * Val(0.7) + Val(0.3)})});
    draw_circle(self, other, {x, y, radius, 0});
    draw_set_color(self, other, {merge_color(self, other, {c_black, c_white, out * Val(0.5) + Val(0.5)})});
    draw_circle(self, other, {x, y, radius, 1});
  }
}

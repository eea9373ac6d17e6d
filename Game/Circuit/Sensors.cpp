// The sensor protocol and the elapsed-time sensor (object timer): starting a run saves the circuit and
// keeps every pin's signal, stopping gives them back; the run clock counts run seconds, the seven outputs
// light one after another, and a run that reaches no exit in time fails.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {
const gm::BuiltIn round_{"round"};
const gm::BuiltIn abs_{"abs"};

int32_t outputs(CInstance* self) { return Get(self, V::n).Int(); }
}  // namespace

void ksc_Object_timer_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::x1, 13);
  Set(self, V::y1, 16);
  Set(self, V::x2, 33);
  Set(self, V::y2, 287);
  Set(self, V::dh, 11);
  Set(self, V::u1, merge_color(self, other, {c_teal, c_black, 0.5}));
  Set(self, V::u2, c_teal);
  Set(self, V::U1, merge_color(self, other, {c_aqua, c_black, 0.5}));
  Set(self, V::U2, c_aqua);
  Set(self, V::time, -1);
  Set(self, V::n, 7);
  Set(self, V::width, abs_(self, other, {Get(self, V::y2) - Get(self, V::y1)}));
  Set(self, V::step, 40);
  Set(self, V::cyc, 0);
  Set(self, V::zh, 8);
  for (Set(self, V::i, 0); gm::Lt(Get(self, V::i), Get(self, V::n)); Set(self, V::i, Get(self, V::i) + Val(1))) {
    Val py = Get(self, V::y2) - round_(self, other, {Get(self, V::step) * Get(self, V::i)}) - Get(self, V::zh) - Val(3);
    Val pin = instance_create(self, other, {Get(self, V::x2) + Get(self, V::dh), py, obj::inp});
    Set(self, V::p, pin, Get(self, V::i).Int());
    SetOf(pin, V::w, idOf(self));
  }
}

void ksc_Object_timer_Step_0(CInstance* self, CInstance* other) {
  if (gm::Lt(Get(self, V::time), 0) || gm::Gt(GetOf(obj::nord, V::completed), 0.5)) return;
  Val limit = instance_number(self, other, {obj::exel}) * Val(0.5) + Val(8);
  if (gm::Ge(Get(self, V::time), limit)) {
    if (gm::Eq(gm::Global(G::x3), 2) && gm::Lt(Get(self, V::cyc), 1)) {
      Set(self, V::time, 0);
      Set(self, V::cyc, Get(self, V::cyc) + Val(1));
      for (int32_t k = 0; k < outputs(self); ++k) SetOf(Get(self, V::p, k), V::s, 0);
    } else {
      for (int32_t k = 0; k < outputs(self); ++k) SetOf(Get(self, V::p, k), V::s, 0);
      instance_create(self, other, {0, 0, obj::fail});
      event_user(self, other, {10});
    }
  } else {
    Set(self, V::time, Get(self, V::time) + Val(kRunStep));
  }
  Set(self, V::e, Get(self, V::y2) - Get(self, V::width) * Get(self, V::time) / Val(7));
  for (Set(self, V::i, 0); gm::Lt(Get(self, V::i), Get(self, V::n)); Set(self, V::i, Get(self, V::i) + Val(1))) {
    if (gm::Le(Get(self, V::e), Get(self, V::y2) - Get(self, V::step) * Get(self, V::i)))
      SetOf(Get(self, V::p, Get(self, V::i).Int()), V::s, 1);
  }
}

// Start: the level controller saves the circuit, every pin keeps its signal, the clock starts at 0.
void ksc_Object_timer_Other_10(CInstance* self, CInstance* other) {
  userEvent(obj::cnt, 0, self, other);
  gm::With(obj::inp, self, other, [&] { Set(self, V::S, Get(self, V::s)); });
  Set(self, V::time, 0);
}

// Stop: the clock and the second cycle reset, the slow-motion button puts the speed back, and the level
// is reset (every pin takes back its run-start signal first).
void ksc_Object_timer_Other_11(CInstance* self, CInstance* other) {
  Set(self, V::time, -1);
  Set(self, V::cyc, 0);
  SetOf(obj::TGo, valarm, 1, 0);
  gm::CallScript(ksc_Script_Reset, self, other);
}

void ksc_Object_timer_Other_20(CInstance* self, CInstance* other) {
  event_user(self, other, {gm::Lt(Get(self, V::time), 0) ? 0 : 1});
}

void ksc_Object_timer_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

void ksc_Object_timer_Draw_0(CInstance* self, CInstance* other) {
  draw_set_font(self, other, {3});
  for (Set(self, V::i, 0); gm::Lt(Get(self, V::i), Get(self, V::n)); Set(self, V::i, Get(self, V::i) + Val(1))) {
    Val i = Get(self, V::i);
    Val r = round_(self, other, {Get(self, V::step) * i});
    Val pin = Get(self, V::p, i.Int());
    Val y2 = Get(self, V::y2), zh = Get(self, V::zh);
    draw_set_color(self, other, {Truth(GetOf(pin, V::s)) ? Get(self, V::u2) : Get(self, V::u1)});
    draw_rectangle(self, other, {Get(self, V::x1), y2 - r - Val(16) - zh, Get(self, V::x2), y2 - r + Val(8) - zh, 0});
    Val colour = Truth(GetOf(pin, V::s)) ? merge_color(self, other, {Get(self, V::U2), c_white, 0.35})
                                          : merge_color(self, other, {Get(self, V::U1), c_aqua, 0.35});
    draw_set_color(self, other, {colour});
    callIfPresent(draw_text, self, other, {Get(self, V::x1) + Val(3), y2 - r - zh - Val(13), Val(i.Text())});
  }
}

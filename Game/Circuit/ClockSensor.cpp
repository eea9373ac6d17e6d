// The clock sensor (object timer_time1): one to three outputs that toggle every 1, 2 and 4 run seconds
// while a run goes on, together a count of the run seconds modulo 8 with output 0 the lowest bit. How
// many outputs a clock has follows its room (timerT).
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

SValue* ksc_Script_timerT(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {
const gm::Var vroom{"room"};
constexpr double kRoomEditorTest = 70;  // ep_ed
constexpr double fa_left = 0;
constexpr double fa_center = 1;
constexpr double s_tact = 107;
constexpr double font3 = 4;

// An output's state variable, alarm period and label, output 0 first.
struct Output {
  V state;
  V row;
  double period;
  const char* label;
};
constexpr Output kOutputs[3] = {{V::s1, V::y1, 30, "1 s"}, {V::s2, V::y2, 60, "2 s"}, {V::s3, V::y3, 120, "4 s"}};

bool hasOutput(CInstance* self, int k) { return gm::Ge(Get(self, V::T), k + 1); }

Val snap(CInstance* self, CInstance* other, const Val& v) { return gm::CallScript(ksc_Script__sg, self, other, {v}); }

// The three rows, 80 pixels apart from the row below the instance, output 0 lowest.
void placeRows(CInstance* self, CInstance* other) {
  Set(self, V::y1, snap(self, other, Get(self, vy)) + Val(8) + Val(4));
  Set(self, V::y2, snap(self, other, Get(self, V::y1) - Val(80)) + Val(12));
  Set(self, V::y3, snap(self, other, Get(self, V::y2) - Val(80)) + Val(12));
}
}  // namespace

SValue* ksc_Script_timerT(CInstance*, CInstance*, SValue* result, int, SValue** args) {
  int32_t roomIndex = gm::Argument(args, 0).Int();
  double outputs = 1;
  switch (roomIndex) {
    case 18: outputs = 2; break;  // ep3_4
    case 20: outputs = 3; break;  // ep3_6
    case 25: outputs = 2; break;  // ep5_1
    case 30: outputs = 2; break;  // ep6_2
    case 31: outputs = 2; break;  // ep6_3
    case 40: outputs = 2; break;  // ep9_2
    case 53: outputs = 2; break;  // ep14_1
    default: break;
  }
  if (roomIndex == static_cast<int32_t>(kRoomEditorTest)) return ret(result, gm::Global(G::set_timer));
  return ret(result, Val(outputs));
}

void ksc_Object_timer_time1_Create_0(CInstance* self, CInstance* other) {
  placeRows(self, other);
  Set(self, vx, 44);
  Set(self, V::s1, 0);
  Set(self, V::s2, 0);
  Set(self, V::s3, 0);
  Set(self, V::time, -1);
  Set(self, V::u, merge_color(self, other, {c_teal, c_lime, 0.55}), 0);
  Set(self, V::u, merge_color(self, other, {c_yellow, c_lime, 0.75}), 1);
  Set(self, V::d, 32);
  Set(self, V::h, 8);
  Set(self, V::bu, c_black, 0);
  Set(self, V::bu, merge_color(self, other, {c_green, c_black, 0.75}), 1);
  Set(self, V::T, gm::CallScript(ksc_Script_timerT, self, other, {Get(self, vroom)}));
  Set(self, V::c, "1 s");
  event_user(self, other, {11});
}

// Creates the outputs: two outputs sit lower on the board, three lower still.
void ksc_Object_timer_time1_Other_21(CInstance* self, CInstance* other) {
  placeRows(self, other);
  if (gm::Eq(Get(self, V::T), 2)) {
    Set(self, V::y1, Get(self, V::y1) + Val(48));
    Set(self, V::y2, Get(self, V::y2) + Val(32));
    Set(self, V::y3, Get(self, V::y3) + Val(40));
  } else if (gm::Eq(Get(self, V::T), 3)) {
    for (const Output& out : kOutputs) Set(self, out.row, Get(self, out.row) + Val(56));
  }
  for (int k = 0; k < 3; ++k) {
    if (!hasOutput(self, k)) continue;
    Val px = Val(static_cast<double>(static_cast<float>((Get(self, vx) + Get(self, V::d) + Val(4)).Real())));
    Val py = Val(static_cast<double>(static_cast<float>(Get(self, kOutputs[k].row).Real())));
    Val pin = instance_create(self, other, {px, py, obj::inp});
    Set(self, V::p, pin, k);
    SetOf(pin, V::w, idOf(self));
  }
}

namespace {
void flip(CInstance* self, int k) {
  const Output& out = kOutputs[k];
  Set(self, out.state, Truth(Get(self, out.state)) ? 0 : 1);
  Set(self, valarm, out.period, k);
}
}  // namespace

void ksc_Object_timer_time1_Alarm_0(CInstance* self, CInstance*) { flip(self, 0); }
void ksc_Object_timer_time1_Alarm_1(CInstance* self, CInstance*) { flip(self, 1); }
void ksc_Object_timer_time1_Alarm_2(CInstance* self, CInstance*) { flip(self, 2); }

// The outputs follow the states in every step, running or not; then the run clock, which has no limit.
void ksc_Object_timer_time1_Step_0(CInstance* self, CInstance*) {
  for (int k = 0; k < 3; ++k)
    if (hasOutput(self, k)) SetOf(Get(self, V::p, k), V::s, Get(self, kOutputs[k].state));
  if (gm::Ge(Get(self, V::time), 0) && !Truth(GetOf(obj::nord, V::completed)))
    Set(self, V::time, Get(self, V::time) + Val(kRunStep));
}

// Start: the circuit is saved, every pin keeps its signal, the clock starts at 1 and the alarms are armed
// from states 0.
void ksc_Object_timer_time1_Other_10(CInstance* self, CInstance* other) {
  userEvent(obj::cnt, 0, self, other);
  gm::With(obj::inp, self, other, [&] { Set(self, V::S, Get(self, V::s)); });
  Set(self, V::time, 1);
  for (int k = 0; k < 3; ++k)
    if (hasOutput(self, k)) Set(self, valarm, kOutputs[k].period, k);
}

// Stop: the alarms go off and every state back to 0, so the next start counts from 0 again.
void ksc_Object_timer_time1_Other_11(CInstance* self, CInstance* other) {
  Set(self, V::time, -1);
  for (int k = 0; k < 3; ++k) Set(self, valarm, -1, k);
  Set(self, V::s1, 0);
  Set(self, V::s2, 0);
  Set(self, V::s3, 0);
  SetOf(obj::TGo, valarm, 1, 0);
  gm::CallScript(ksc_Script_Reset, self, other);
}

void ksc_Object_timer_time1_Other_20(CInstance* self, CInstance* other) {
  event_user(self, other, {gm::Lt(Get(self, V::time), 0) ? 0 : 1});
}

void ksc_Object_timer_time1_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_time1_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

// Each output: its picture (frame 1 when high) and its label, outlined in the state's outline colour.
void ksc_Object_timer_time1_Draw_0(CInstance* self, CInstance* other) {
  for (int k = 0; k < 3; ++k) {
    if (!hasOutput(self, k)) continue;
    Val sigma = Get(self, kOutputs[k].state);
    Val x = Get(self, vx), row = Get(self, kOutputs[k].row), h = Get(self, V::h);
    draw_sprite(self, other, {s_tact, sigma, x, row});
    draw_set_font(self, other, {font3});
    draw_set_halign(self, other, {fa_center});
    draw_set_color(self, other, {Get(self, V::bu, sigma.Int())});
    Set(self, V::c, kOutputs[k].label);
    Val c = Get(self, V::c);
    callIfPresent(draw_text, self, other, {x + Val(1), row + h, c});
    callIfPresent(draw_text, self, other, {x, row + h - Val(1), c});
    callIfPresent(draw_text, self, other, {x, row + h + Val(1), c});
    callIfPresent(draw_text, self, other, {x - Val(1), row + h, c});
    draw_set_color(self, other, {Get(self, V::u, sigma.Int())});
    callIfPresent(draw_text, self, other, {x, row + Val(8), c});
    draw_set_halign(self, other, {fa_left});
  }
}

// Gate removal: the deleter that the remove tool drops removes the gates it overlaps with their pins and
// wires in the frame of its creation; unless a two-input gate went, it cuts one frame later every wire
// with a point under it. The cut effects play along removed wires and over removed gates.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

constexpr double ss_cut2 = 132;

void removepe(CInstance* self, CInstance* other, const Val& pin) {
  gm::CallScript(ksc_Script_removepe, self, other, {pin});
}

// The wire into an input pin of the gate: its cut effect, and the feeding pin loses its link.
void cutFeed(CInstance* self, CInstance* other, const Val& input) {
  Val feeder = GetOf(input, V::w);
  if (!Truth(feeder)) return;
  removepe(self, other, feeder);
  SetOf(feeder, V::o, kNoone);
}

// The wire out of an output pin of the gate: its cut effect, and the fed pin loses its link.
void cutOutput(CInstance* self, CInstance* other, const Val& output) {
  Val fed = GetOf(output, V::o);
  if (!Truth(fed)) return;
  removepe(self, other, GetOf(fed, V::w));
  SetOf(fed, V::w, kNoone);
}

}  // namespace

SValue* ksc_Script_removepe(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  Val pin = gm::Argument(args, 0);
  for (int32_t i = 1; gm::Lt(i, GetOf(pin, V::C)); ++i) {
    Val effect = instance_create(self, other, {GetOf(pin, V::cx, i), GetOf(pin, V::cy, i), obj::pcut});
    if (argc >= 2) gm::SetOf(effect, vimage_speed, (i * 0.5 + 10) / 20);
    if (!Truth(GetOf(pin, V::s))) gm::SetOf(effect, vsprite_index, ss_cut2);
  }
  return result;
}

SValue* ksc_Script_gremove(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  instance_create(self, other, {gm::Get(self, vx), gm::Get(self, vy), obj::gcut});
  return result;
}

void ksc_Object_deleter_Create_0(CInstance* self, CInstance*) {
  Set(self, V::set, 1);
  gm::Set(self, valarm, 3, 0);
  gm::Set(self, valarm, 1, 1);
}

void ksc_Object_deleter_Alarm_0(CInstance* self, CInstance* other) { instance_destroy(self, other); }

// The wire cut: every linked wire with a point under the deleter loses its link.
void ksc_Object_deleter_Alarm_1(CInstance* self, CInstance* other) {
  if (!Truth(Get(self, V::set))) return;
  Val deleter = idOf(self);
  gm::With(obj::inp, self, other, [&] {
    Val o = Get(self, V::o);
    if (!exists(self, other, o) || !gm::Gt(o, 0)) return;
    for (int32_t i = 0; gm::Lt(i, Get(self, V::C)); ++i) {
      Val hit = instance_position(self, other, {Get(self, V::cx, i), Get(self, V::cy, i), deleter});
      if (!gm::Eq(hit, deleter)) continue;
      SetOf(o, V::w, kNoone);
      SetOf(o, V::s, 0);
      Set(self, V::o, kNoone);
      removepe(self, other, idOf(self));
      break;
    }
  });
}

// An AND, OR or XOR gate under the deleter (other): its wires are cut, its pins and itself destroyed,
// and the deleter's wire cut is disarmed.
void ksc_Object_GATE_P_Collision_81(CInstance* self, CInstance* other) {
  cutFeed(self, other, Get(self, V::p1));
  cutFeed(self, other, Get(self, V::p2));
  cutOutput(self, other, Get(self, V::out));
  destroy(Get(self, V::p1), self, other);
  destroy(Get(self, V::p2), self, other);
  destroy(Get(self, V::out), self, other);
  Set(other, V::set, 0);
  instance_destroy(self, other);
  gm::CallScript(ksc_Script_gremove, self, other);
}

void ksc_Object_notgate_Collision_81(CInstance* self, CInstance* other) {
  cutFeed(self, other, Get(self, V::p1));
  cutOutput(self, other, Get(self, V::out));
  destroy(Get(self, V::p1), self, other);
  destroy(Get(self, V::p2), self, other);
  destroy(Get(self, V::out), self, other);
  instance_destroy(self, other);
  gm::CallScript(ksc_Script_gremove, self, other);
}

// The splitter: its outputs are p1 and p2, its input is out.
void ksc_Object_dubler_Collision_81(CInstance* self, CInstance* other) {
  cutOutput(self, other, Get(self, V::p1));
  cutOutput(self, other, Get(self, V::p2));
  cutFeed(self, other, Get(self, V::out));
  destroy(Get(self, V::p1), self, other);
  destroy(Get(self, V::p2), self, other);
  destroy(Get(self, V::out), self, other);
  instance_destroy(self, other);
  gm::CallScript(ksc_Script_gremove, self, other);
}

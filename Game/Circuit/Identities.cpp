// The circuit's numbers: gates and pins renumbered densely in creation order for the circuit file, pins
// found again by number, the circuit file's name, the level type code that guards circuit imports, and
// the debug markers of the circuit's tests.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

SValue* ksc_Script_ReloadID(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  gm::SetGlobal(G::IDP, instance_number(self, other, {obj::GATE_P}) + Val(1));
  gm::SetGlobal(G::sg, instance_number(self, other, {obj::inp}) + Val(1));
  int32_t gates = instance_number(self, other, {obj::GATE_P}).Int();
  for (int32_t i = 0; i < gates; ++i) SetOf(instance_find(self, other, {obj::GATE_P, i}), V::ID, i + 1);
  int32_t pins = instance_number(self, other, {obj::inp}).Int();
  for (int32_t i = 0; i < pins; ++i) SetOf(instance_find(self, other, {obj::inp, i}), V::ID, i + 1);
  return result;
}

SValue* ksc_Script_getIDP(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val n = gm::Argument(args, 0);
  Val found(kNoone);
  gm::With(obj::inp, self, other, [&] {
    if (!gm::Eq(Get(self, V::ID), n)) return true;
    found = idOf(self);
    return false;
  });
  return ret(result, found);
}

SValue* ksc_Script_ININame(CInstance*, CInstance*, SValue* result, int, SValue**) {
  return ret(result, Val("test") + Val(gm::Global(G::ntest).Text()) + Val(".s"));
}

SValue* ksc_Script_getTpc(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  Set(self, V::fff, 0);
  gm::With(obj::inp, self, other, [&] {
    Val w = Get(self, V::w);
    if (!exists(self, other, w)) return;
    Val parent = object_get_parent(self, other, {gm::GetOf(w, vobject_index)});
    if (gm::Eq(parent, obj::timer)) Set(other, V::fff, Get(other, V::fff) + Val(1));
  });
  Set(self, V::ffff, instance_number(self, other, {obj::controllers}) - Val(3));
  auto any = [&](int32_t object) { return Val(exists(self, other, object) ? 1 : 0); };
  Val fff = Get(self, V::fff);
  Val code = any(obj::color_timer) * Val(1) + any(obj::timer_bonus) * Val(2) + any(obj::timer_btn) * fff * Val(4) +
             any(obj::timer_time1) * fff * Val(16) + any(obj::timer_bonus) * Val(64) + any(obj::timer_fuel) * Val(128) +
             any(obj::timer_wall) * Val(256) + Get(self, V::ffff) * Val(512);
  return ret(result, code);
}

// The debug objects of the circuit's tests: markers that go away on Space or Shift.
void ksc_Object_testo_KeyPress_32(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_testo_KeyPress_16(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_gatechecker_KeyPress_16(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_gatechecker2_KeyPress_16(CInstance* self, CInstance* other) { instance_destroy(self, other); }

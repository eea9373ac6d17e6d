// Pins (object inp): creation with their circuit number, the end-step copy of a signal across a link,
// the held-pin blink, and unlinking from both neighbours when a pin is destroyed.
#include <cmath>

#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {
const gm::BuiltIn round_{"round"};
const gm::BuiltIn sin_{"sin"};
}  // namespace

void ksc_Object_inp_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::s, 0);
  Set(self, V::S, Get(self, V::s));
  Set(self, V::o, kNoone);
  Set(self, V::w, kNoone);
  Set(self, V::flag, 0);
  Set(self, V::ID, gm::Global(G::sg));
  gm::SetGlobal(G::sg, gm::Global(G::sg) + Val(1));
  Set(self, V::T, kNoone);
  Set(self, V::_si, 0);
  Set(self, V::k, 0);
  Set(self, V::path, -1);
  Set(self, V::C, 0);
  Set(self, V::cx, 0, 0);
  Set(self, V::cy, 0, 0);
  gm::Set(self, vimage_speed, 0);
  gm::Set(self, vimage_index, 0);
  (void)other;
}

void ksc_Object_inp_Step_2(CInstance* self, CInstance* other) {
  Val o = Get(self, V::o);
  if (Truth(o) && exists(self, other, o)) SetOf(o, V::s, Get(self, V::s));
  gm::Set(self, vimage_index, Get(self, V::s));
  if (Truth(Get(self, V::T))) {
    Val si = Get(self, V::_si) + Val(0.15);
    Set(self, V::_si, si);
    Val sn = sin_(self, other, {si});
    Set(self, V::k, round_(self, other, {Val(2) * sn * sn}));
  } else if (gm::Ne(Get(self, V::_si), 0)) {
    Set(self, V::_si, 0);
    Set(self, V::k, 0);
  }
}

void ksc_Object_inp_Destroy_0(CInstance* self, CInstance* other) {
  Val o = Get(self, V::o);
  if (Truth(o) && exists(self, other, o)) {
    SetOf(o, V::w, kNoone);
    SetOf(o, V::s, 0);
  }
  Val w = Get(self, V::w);
  if (Truth(w) && exists(self, other, w)) SetOf(w, V::o, kNoone);
  // The route list of this pin's wire goes with the pin.
  freeList(Get(self, V::path), self, other);
  Set(self, V::path, -1);
}

void ksc_Object_inp_Alarm_1(CInstance* self, CInstance* other) { event_user(self, other, {1}); }

// Wire routing: TestA prepares the wire tool's grid for one wire (gates blocked, the other pins' cells
// blocked, the other wires' cells made swamp) and searches a route from the start pin to the end pin; a
// pin re-routes its wire when it has no usable points or a gate now lies on them, and turns the route into
// the wire's points.
#include <cmath>

#include "Game/Circuit/Circuit_Internal.h"
#include "Game/Wiring/Wiring.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

const gm::BuiltIn ds_list_create{"ds_list_create"};
const gm::BuiltIn ds_list_add{"ds_list_add"};
const gm::BuiltIn ds_list_size{"ds_list_size"};
const gm::BuiltIn ds_list_find_value{"ds_list_find_value"};
const gm::BuiltIn ds_grid_get{"ds_grid_get"};

// The marks of one other pin: its wire's cells become swamp, the 3 x 3 cells around it blocked.
void markPin(CInstance* pin, CInstance* other) {
  for (int32_t i = 0; gm::Lt(i, Get(pin, V::C)); ++i)
    gm::CallScript(ksc_Script_swamp_square, pin, other, {Get(pin, V::cx, i), Get(pin, V::cy, i)});
  Val x = gm::Get(pin, vx), y = gm::Get(pin, vy);
  const double around[9][2] = {{0, 0}, {-8, 0}, {8, 0}, {0, -8}, {0, 8}, {-8, -8}, {8, 8}, {8, -8}, {-8, 8}};
  for (const auto& d : around) gm::CallScript(ksc_Script_block_square, pin, other, {x + Val(d[0]), y + Val(d[1])});
}

}  // namespace

SValue* ksc_Script_TestA(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Set(self, V::__s, gm::Argument(args, 0));
  Set(self, V::__e, gm::Argument(args, 1));
  gm::CallScript(ksc_Script_update_square, self, other);
  gm::With(obj::inp, self, other, [&] {
    Val me = idOf(self);
    if (gm::Ne(me, Get(other, V::__s)) && gm::Ne(me, Get(other, V::__e))) markPin(self, other);
  });
  Val start = Get(self, V::__s), end = Get(self, V::__e);
  gm::CallScript(ksc_Script_start_square, self, other, {GetOf(start, vx), GetOf(start, vy)});
  gm::CallScript(ksc_Script_set_square, self, other, {GetOf(end, vx), GetOf(end, vy)});
  Set(self, V::__s, kNoone);
  Set(self, V::__e, kNoone);
  if (!gm::Eq(gm::CallScript(ksc_Script_findPath_square_Astar, self, other), 1)) return ret(result, -1);
  Val list = ds_list_create(self, other);
  Val grid = Get(self, V::grid_state), parentField = Get(self, V::CELL_P);
  Val n = Get(self, V::mcell);
  Val p = ds_grid_get(self, other, {grid, n, parentField});
  while (gm::Ge(p, 0)) {
    ds_list_add(self, other, {list, n});
    n = p;
    p = ds_grid_get(self, other, {grid, n, parentField});
  }
  return ret(result, list);
}

// User event 1 of a pin: route its wire again when it has no usable points or a gate lies on one.
void ksc_Object_inp_Other_11(CInstance* self, CInstance* other) {
  static const gm::BuiltIn place_meeting_{"place_meeting"};
  if (gm::Gt(Get(self, V::C), 1)) {
    bool blocked = false;
    for (int32_t i = 0; !blocked && gm::Lt(i, Get(self, V::C)); ++i)
      blocked = Truth(place_meeting_(self, other, {Get(self, V::cx, i), Get(self, V::cy, i), obj::GATE_P}));
    if (!blocked) return;
  }
  if (!Truth(Get(self, V::o))) return;
  CInstance* pin = self;
  gm::With(obj::adrw, self, other, [&] {
    Val old = Get(pin, V::path);
    Set(pin, V::path, gm::CallScript(ksc_Script_TestA, self, other, {idOf(pin), Get(pin, V::o)}));
    // The route it replaces is the pin's alone.
    if (gm::Ne(old, Get(pin, V::path))) freeList(old, self, other);
  });
  event_user(self, other, {0});
}

// User event 0 of a pin: its route becomes the wire's points, from the fed pin's cell to its own.
void ksc_Object_inp_Other_10(CInstance* self, CInstance* other) {
  Val path = Get(self, V::path);
  if (gm::Eq(path, -1)) {
    Set(self, V::C, 0);
    return;
  }
  int32_t n = ds_list_size(self, other, {path}).Int();
  Val grid = GetOf(obj::adrw, V::grid_state);
  Val fx = GetOf(obj::adrw, V::CELL_X), fy = GetOf(obj::adrw, V::CELL_Y);
  for (int32_t i = 0; i < n; ++i) {
    Val cell = ds_list_find_value(self, other, {path, i});
    Set(self, V::cx, ds_grid_get(self, other, {grid, cell, fx}) + Val(4) - Val(1), i);
    Set(self, V::cy, ds_grid_get(self, other, {grid, cell, fy}) + Val(4) - Val(1), i);
  }
  Set(self, V::C, n);
  if (n > 0) {
    Set(self, V::cx, std::floor(gm::Get(self, vx).Real() * 0.125) * 8 + 4 - 1, n);
    Set(self, V::cy, std::floor(gm::Get(self, vy).Real() * 0.125) * 8 + 4 - 1, n);
  }
}

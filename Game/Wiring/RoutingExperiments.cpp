// Two routing experiments on the engine's own path finders, which nothing in the game calls: TestP (the
// potential-field finder with every instance but the two pins solid) and TestG (the grid finder with the
// gates' cells and the other pins' squares forbidden), and ctt, the marker TestG leaves where it failed.
#include "Game/Circuit/Circuit_Internal.h"
#include "Game/Wiring/Wiring.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;

namespace {

const gm::BuiltIn path_add{"path_add"};
const gm::BuiltIn mp_potential_path{"mp_potential_path"};
const gm::BuiltIn mp_grid_create{"mp_grid_create"};
const gm::BuiltIn mp_grid_destroy{"mp_grid_destroy"};
const gm::BuiltIn mp_grid_add_instances{"mp_grid_add_instances"};
const gm::BuiltIn mp_grid_add_rectangle{"mp_grid_add_rectangle"};
const gm::BuiltIn mp_grid_clear_all{"mp_grid_clear_all"};
const gm::BuiltIn mp_grid_path{"mp_grid_path"};
const gm::Var vsolid{"solid"};
constexpr int32_t kTesto = 2;
constexpr int32_t kAll = -3;

}  // namespace

SValue* ksc_Script_ctt(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  return ret(result, instance_create(self, other, {gm::Argument(args, 0), gm::Argument(args, 1), kTesto}));
}

SValue* ksc_Script_TestP(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Set(self, V::__s, gm::Argument(args, 0));
  Set(self, V::__e, gm::Argument(args, 1));
  gm::With(kAll, self, other, [&] {
    Set(self, V::sol, gm::Get(self, vsolid));
    gm::Set(self, vsolid, 1);
  });
  gm::SetOf(Get(self, V::__s), vsolid, 0);
  gm::SetOf(Get(self, V::__e), vsolid, 0);
  Set(self, V::path, path_add(self, other));
  Val end = Get(self, V::__e), path = Get(self, V::path);
  gm::With(Get(self, V::__s), self, other,
           [&] { mp_potential_path(self, other, {path, GetOf(end, vx), GetOf(end, vy), 4, 4, 0}); });
  gm::With(kAll, self, other, [&] { gm::Set(self, vsolid, Get(self, V::sol)); });
  return ret(result, Get(self, V::path));
}

// The wire tool keeps no motion-planning grid of its own, so TestG makes one over the board's cells for
// the call and frees it afterwards.
SValue* ksc_Script_TestG(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Set(self, V::__s, gm::Argument(args, 0));
  Set(self, V::__e, gm::Argument(args, 1));
  Val grid = mp_grid_create(self, other, {0, 0, 76, 36, 8, 8});
  SetOf(obj::adrw, V::G_, grid);
  mp_grid_add_instances(self, other, {grid, obj::GATE_P, 0});
  Val start = Get(self, V::__s), end = Get(self, V::__e);
  gm::With(obj::inp, self, other, [&] {
    Val me = idOf(self);
    if (gm::Eq(me, start) || gm::Eq(me, end)) return;
    Val x = gm::Get(self, vx), y = gm::Get(self, vy);
    mp_grid_add_rectangle(self, other, {grid, x - Val(8), y - Val(8), x + Val(8), y + Val(8)});
  });
  Set(self, V::path, path_add(self, other));
  Val found = mp_grid_path(self, other, {grid, Get(self, V::path), GetOf(start, vx) - Val(1), GetOf(start, vy) - Val(1),
                                         GetOf(end, vx) - Val(1), GetOf(end, vy) - Val(1), 1});
  if (!gm::Truth(found)) {
    show_message(self, other, {"p. failed"});
    gm::CallScript(ksc_Script_ctt, self, other, {gm::Get(self, vx), gm::Get(self, vy)});
  }
  mp_grid_clear_all(self, other, {grid});
  mp_grid_destroy(self, other, {grid});
  SetOf(obj::adrw, V::G_, -1);
  return ret(result, Get(self, V::path));
}

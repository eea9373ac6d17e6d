// The routing-grid debug view (object finder): draws the cells of its own search's path list, the start
// and the target, and the G, H and F values of the target cell, outlined in black. Nothing in the game
// creates one; its search scripts must run with it as self before there is anything to show.
#include "Game/Circuit/Circuit_Internal.h"
#include "Game/Wiring/Wiring.h"

using namespace circuit;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn ds_list_size{"ds_list_size"};
const gm::BuiltIn ds_list_find_value{"ds_list_find_value"};
const gm::BuiltIn ds_grid_get{"ds_grid_get"};
const gm::BuiltIn draw_sprite_ext{"draw_sprite_ext"};
const gm::BuiltIn draw_set_valign{"draw_set_valign"};
const gm::Var vdepth{"depth"};

constexpr double mask_square = 97;
constexpr double c_dkgray = 4210752;

Val cellField(CInstance* self, CInstance* other, const Val& cell, V field) {
  return ds_grid_get(self, other, {Get(self, V::grid_state), cell, Get(self, field)});
}

// Whether a target cell has been set on this grid (set_square or update_mouse_square ran).
bool hasTarget(CInstance* self) {
  Val cell = Get(self, V::mcell);
  return gm::Ge(cell, 0) && gm::Lt(cell, Get(self, V::cells));
}

}  // namespace

// The target starts unset (-1): the view shows no start, target or values until a search names one.
void ksc_Object_finder_Create_0(CInstance* self, CInstance* other) {
  gm::CallScript(ksc_Script_init_square, self, other);
  gm::Set(self, vdepth, -1000);
  Set(self, V::mcell, -1);
}

void ksc_Object_finder_Step_0(CInstance*, CInstance*) {}

void ksc_Object_finder_Draw_0(CInstance* self, CInstance* other) {
  Val list = Get(self, V::list_path);
  for (int32_t i = 0; gm::Lt(i, ds_list_size(self, other, {list})); ++i) {
    Val cell = ds_list_find_value(self, other, {list, i});
    draw_sprite_ext(self, other,
                    {mask_square, 0, cellField(self, other, cell, V::CELL_X), cellField(self, other, cell, V::CELL_Y),
                     1, 1, 0, c_lime, 0.75});
  }
  draw_set_halign(self, other, {1});
  draw_set_valign(self, other, {1});
  if (!hasTarget(self)) return;
  draw_sprite_ext(self, other, {mask_square, 0, Get(self, V::mx), Get(self, V::my), 1, 1, 0, c_dkgray, 1});
  draw_sprite_ext(self, other, {mask_square, 0, Get(self, V::obj_x), Get(self, V::obj_y), 1, 1, 0, c_dkgray, 1});
  Val cell = Get(self, V::mcell);
  Set(self, V::newG, cellField(self, other, cell, V::CELL_G));
  Set(self, V::newH, cellField(self, other, cell, V::CELL_H));
  Set(self, V::newF, cellField(self, other, cell, V::CELL_F));
  Val text = Val("G: ") + Val(Get(self, V::newG).Text()) + Val("#H: ") + Val(Get(self, V::newH).Text()) +
             Val("#F: ") + Val(Get(self, V::newF).Text());
  Val tx = Get(self, V::mx) - Get(self, V::width), ty = Get(self, V::my);
  draw_set_color(self, other, {c_black});
  const int32_t outline[8][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : outline) draw_text(self, other, {tx + Val(d[0]), ty + Val(d[1]), text});
  draw_set_color(self, other, {c_lime});
  draw_text(self, other, {tx, ty, text});
}

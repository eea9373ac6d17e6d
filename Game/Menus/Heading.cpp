// The heading the title and selection screens share.
#include "Game/Menus/Menus_Internal.h"

namespace menus {

namespace {
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vfps{"fps"};
}  // namespace

using gm::Get;

Val viewCentre(CInstance* self, CInstance* other) {
  return Get(self, vview_xview, 0) + floor_(self, other, {Get(self, vview_wview, 0) * Val(0.5)});
}

void drawHeading(CInstance* self, CInstance* other, const Val& xx, const Val& top) {
  Val shadow = merge_color(self, other, {0, c_teal, 0.2});
  draw_set_halign(self, other, {1});
  draw_set_font(self, other, {font1});
  draw_set_color(self, other, {shadow});
  draw_text(self, other, {xx + Val(2 - 40), top + Val(5 + 2), Get(self, V::str)});
  draw_set_color(self, other, {c_white});
  draw_text(self, other, {xx - Val(40), top + Val(5), Get(self, V::str)});
  if (gm::Truth(gm::Global(G::is_fps))) {
    draw_text(self, other, {gm::GetOf(mobj::fpsbtn, vx) + Val(33), gm::GetOf(mobj::fpsbtn, vy) + Val(25),
                            gm::Get(self, vfps)});
  }
  draw_set_font(self, other, {font1});
  draw_set_color(self, other, {shadow});
  draw_text(self, other, {xx + Val(2 + 40), top + Val(55 + 2), Get(self, V::str2)});
  draw_set_color(self, other, {c_red});
  draw_text(self, other, {xx + Val(40), top + Val(55), Get(self, V::str2)});
  draw_set_halign(self, other, {0});
}

}  // namespace menus

// The backdrop of a level room: mainbgr puts the grid tile on background layer 0 (it shows behind the
// objects of the board and level views) and fills view 0 with dark grey tinted by the current zoom tint
// U (which the zoom script moves between u[0] and u[1]), or by Utest while the run-speed button is held.
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn draw_rectangle{"draw_rectangle"};
const gm::Var vbackground_index{"background_index"};
const gm::Var vview_current{"view_current"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};

constexpr int32_t TGo = 32;
constexpr double c_orange = 4235519;
constexpr double c_green = 32768;
constexpr double c_darkgrey = 4210752;
constexpr double bgr_shema = 0;

}  // namespace

void ksc_Object_mainbgr_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::u, merge_color(self, other, {c_orange, c_blue, 0.2}), 0);
  Set(self, V::u, c_green, 1);
  Set(self, V::U, Get(self, V::u, 0));
  gm::Set(self, vbackground_index, bgr_shema, 0);
  Set(self, V::Utest, merge_color(self, other, {c_orange, c_green, 0.6}));
}

void ksc_Object_mainbgr_Draw_0(CInstance* self, CInstance* other) {
  if (gm::Ne(gm::Get(self, vview_current), 0)) return;
  Val colour = merge_color(self, other, {c_darkgrey, Get(self, V::U), 0.25});
  if (gm::Eq(gm::GetOf(TGo, V::stp), 1)) colour = merge_color(self, other, {c_darkgrey, Get(self, V::Utest), 0.35});
  draw_set_color(self, other, {colour});
  Val vx = gm::Get(self, vview_xview, 0), vy = gm::Get(self, vview_yview, 0);
  Val vw = gm::Get(self, vview_wview, 0), vh = gm::Get(self, vview_hview, 0);
  draw_rectangle(self, other, {vx - Val(1), vy - Val(1), vx + vw + Val(1), vy + vh + Val(1), 0});
}

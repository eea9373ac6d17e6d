// The heading the title and selection screens share, and their middle-button colour picker.
#include "Game/Menus/Menus_Internal.h"

namespace menus {

namespace {
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vfps{"fps"};
const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn window_set_caption{"window_set_caption"};
const gm::BuiltIn random_{"random"};
const gm::Var vbackground_color{"background_color"};
}  // namespace

using gm::Get;
using gm::Set;

void startHeading(CInstance* self, CInstance* other) {
  Set(self, V::str, "TINKERMOTE");
  Set(self, V::str2, "TRIALVAULT");
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
  gm::Set(self, valarm, 2, 5);
  Val h = Get(self, V::_h);
  // A window of height 0 gives ratio 0 instead of a division by zero; 800 x 432 gives 1.85185, the
  // same as def_ratio.
  Set(self, V::aspect_ratio, h.Real() != 0 ? Get(self, V::_w) / h : Val(0));
  Set(self, V::def_ratio, kDefRatio);
  // While load is true the selection screen's draw event only clears to navy.
  Set(self, V::load, 1);
}

void randomBackground(CInstance* self, CInstance* other) {
  gm::Set(self, vbackground_color, random_(self, other, {c_white}));
  // The caption is made from the background colour read back after it was set.
  window_set_caption(self, other, {string_(self, other, {gm::Get(self, vbackground_color)})});
}

Val viewCentre(CInstance* self, CInstance* other) {
  // Only the half width is rounded down: a view at 100 that is 801 wide has its centre at 500.
  return Get(self, vview_xview, 0) + floor_(self, other, {Get(self, vview_wview, 0) * Val(0.5)});
}

void drawHeading(CInstance* self, CInstance* other, const Val& xx, const Val& top) {
  // A fifth of the way from black to teal, so green and blue are about 26.
  Val shadow = merge_color(self, other, {0, c_teal, 0.2});
  draw_set_halign(self, other, {1});
  draw_set_font(self, other, {font1});
  draw_set_color(self, other, {shadow});
  // Each shadow goes first, 2 pixels right and down, so that the text covers it. For xx = 400 the
  // first line is centred on 360 and the second on 440, 50 pixels lower.
  draw_text(self, other, {xx + Val(2 - 40), top + Val(5 + 2), Get(self, V::str)});
  draw_set_color(self, other, {c_white});
  draw_text(self, other, {xx - Val(40), top + Val(5), Get(self, V::str)});
  // The frame rate takes over the font, white colour and centring set for the first line, so it
  // depends on standing here.
  if (gm::Truth(gm::Global(G::is_fps))) {
    draw_text(self, other, {gm::GetOf(mobj::fpsbtn, vx) + Val(33), gm::GetOf(mobj::fpsbtn, vy) + Val(25),
                            gm::Get(self, vfps)});
  }
  draw_set_font(self, other, {font1});
  draw_set_color(self, other, {shadow});
  draw_text(self, other, {xx + Val(2 + 40), top + Val(55 + 2), Get(self, V::str2)});
  draw_set_color(self, other, {c_red});
  draw_text(self, other, {xx + Val(40), top + Val(55), Get(self, V::str2)});
  // Alignment persists between draw calls; later text expects left.
  draw_set_halign(self, other, {0});
}

}  // namespace menus

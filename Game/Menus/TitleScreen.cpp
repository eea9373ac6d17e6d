// The title screen: the object title2 restores the player's counters and options at game start, fits
// view 0 to the window's aspect ratio, creates the three main-menu buttons once, and draws the title,
// the subtitle, the credit line and (when switched on) the frame rate. Escape ends the game.
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn game_end{"game_end"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};
const gm::Var vbackground_color{"background_color"};
const gm::Var vfps{"fps"};

const char* const kCredit = "Build the circuit, guide the robot";


}  // namespace

void ksc_Object_title2_Create_0(CInstance* self, CInstance* other) {
  startHeading(self, other);
  gm::SetGlobal(G::num, 0);
  gm::SetGlobal(G::back_to_ed, 0);
  gm::SetGlobal(G::is_fps, 0);
  instance_create(self, other, {Get(self, vview_xview, 0), Get(self, vview_yview, 0), mobj::black});
  gm::SetGlobal(G::page, 0);
  Set(self, V::get, -1, 1);
  gm::SetGlobal(G::Z64, "");
}

// Game start: the progress counters, the mode and the hints option from the player's file. A missing file
// or key gives the defaults; a mode that names none of the three (an edited file) is mode 0.
void ksc_Object_title2_Other_2(CInstance* self, CInstance* other) {
  ini_open(self, other, {kPlayerFile});
  gm::SetGlobal(G::compl_, readReal(self, other, "normal", "level", 0));
  gm::SetGlobal(G::compl_nand, readReal(self, other, "nand", "level", 0));
  gm::SetGlobal(G::compl_nor, readReal(self, other, "nor", "level", 0));
  double mode = readReal(self, other, "game", "mode", 0);
  gm::SetGlobal(G::x3, isMode(mode) ? mode : 0);
  gm::SetGlobal(G::HINTS, readReal(self, other, "game", "hints", 1));
  ini_close(self, other);
  gm::SetGlobal(G::titleload, 0);
  gm::SetGlobal(G::canswip, 1);
}

void ksc_Object_title2_Other_4(CInstance* self, CInstance*) {
  if (gm::Eq(gm::Global(G::titleload), 1)) gm::Set(self, valarm, 1, 1);
}

void ksc_Object_title2_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  if (gm::Ne(Get(self, V::_pw), Get(self, V::_w)) || gm::Ne(Get(self, V::_ph), Get(self, V::_h)))
    gm::Set(self, valarm, 1, 5);
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
}

// Fits view 0: at least the 800 x 432 layout, the window's aspect ratio, centred on x = 400.
void ksc_Object_title2_Alarm_5(CInstance* self, CInstance*) {
  Val h = Get(self, V::_h);
  if (h.Real() == 0) return;
  Set(self, V::load, 0);
  if (gm::Eq(gm::Global(G::titleload), 0)) gm::Set(self, valarm, 1, 1);
  Set(self, V::aspect_ratio, Get(self, V::_w) / h);
  gm::Set(self, vview_hview, 432, 0);
  gm::Set(self, vview_hport, 432, 0);
  Val ratio = Get(self, V::aspect_ratio);
  if (gm::Lt(ratio, Get(self, V::def_ratio))) {
    Val k = ratio / Get(self, V::def_ratio);
    gm::Set(self, vview_hview, Val(432) / k, 0);
    gm::Set(self, vview_hport, Val(432) / k, 0);
  }
  gm::Set(self, vview_wview, Get(self, vview_hview, 0) * ratio, 0);
  gm::Set(self, vview_wport, Get(self, vview_wview, 0), 0);
  gm::Set(self, vview_xview, (Val(800) - Get(self, vview_wview, 0)) * Val(0.5), 0);
}

// Creates the three main-menu buttons at the view's centre. A refit after a change of window size arms
// this again: the buttons made before are then moved to the new centre instead of being made twice.
void ksc_Object_title2_Alarm_1(CInstance* self, CInstance* other) {
  gm::Set(self, vbackground_color, kButtonBlue);
  Set(self, V::xx, viewCentre(self, other));
  Val xx = Get(self, V::xx);
  if (exists(self, other, mobj::mbutton)) {
    gm::With(mobj::mbutton, self, other, [&] { gm::Set(self, vx, xx); });
    return;
  }
  const struct {
    int y;
    int b;
  } buttons[] = {{185, 0}, {250, 2}, {315, 1}};
  for (const auto& button : buttons) {
    Set(self, V::p, instance_create(self, other, {xx, button.y, mobj::mbutton}));
    gm::SetOf(Get(self, V::p), V::B, button.b);
  }
}

void ksc_Object_title2_Draw_0(CInstance* self, CInstance* other) {
  if (gm::Truth(Get(self, V::load))) {
    draw_clear(self, other, {c_navy});
    return;
  }
  Set(self, V::xx, viewCentre(self, other));
  Val xx = Get(self, V::xx);
  Val top = Get(self, vview_yview, 0);
  drawHeading(self, other, xx, top);
  draw_set_font(self, other, {font0});
  draw_set_color(self, other, {merge_color(self, other, {c_white, c_navy, 0.8})});
  draw_set_halign(self, other, {1});
  draw_text(self, other, {xx, top + Get(self, vview_hview, 0) - Val(21), kCredit});
  draw_set_halign(self, other, {0});
}

void ksc_Object_title2_Mouse_55(CInstance* self, CInstance* other) { randomBackground(self, other); }

void ksc_Object_title2_KeyPress_27(CInstance* self, CInstance* other) { game_end(self, other); }

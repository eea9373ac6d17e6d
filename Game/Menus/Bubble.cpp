// A level bubble of the selection screen (sellv): the level's number in its episode's colour, "+" once
// completed, and the score (gates plus time) under it when a time is stored. A press starts the level;
// on a change of page the bubbles of the new page fly into the grid and the others fly out of view.
#include <string>

#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn random_{"random"};
const gm::BuiltIn choose{"choose"};
const gm::BuiltIn lerp{"lerp"};
const gm::BuiltIn abs_{"abs"};
const gm::BuiltIn draw_self{"draw_self"};
const gm::BuiltIn draw_set_alpha{"draw_set_alpha"};
const gm::BuiltIn draw_roundrect{"draw_roundrect"};
const gm::BuiltIn string_format{"string_format"};
const gm::BuiltIn asset_get_index{"asset_get_index"};
const gm::Var vvisible{"visible"};
const gm::Var vroom{"room"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};

constexpr double font2 = 3;

// The shown page is kept on the title object, and alarms 1, 2 and 11 read it when they run, so a
// new page must be stored there first.
Val titlePage() { return gm::GetOf(mobj::title, V::page); }

// A spot beyond the view's edges, with margins mx left and right and mb below.
void awaySpot(CInstance* self, CInstance* other, double mx, double mb) {
  Val vx0 = gm::Get(self, vview_xview, 0), vy0 = gm::Get(self, vview_yview, 0);
  Val vw = gm::Get(self, vview_wview, 0), vh = gm::Get(self, vview_hview, 0);
  // Writes only the target X_, Y_; the caller decides whether to fly or jump there. With an 800 x
  // 432 view at 0, 0 and margins 100 and 155, a side spot has X_ -100 or 900 and Y_ from -50 to
  // 532, while a spot above or below has Y_ -115 or 587.
  if (gm::Eq(choose(self, other, {1, 0}), 1)) {
    Set(self, V::X_, choose(self, other, {vx0 - Val(mx), vx0 + vw + Val(mx)}));
    // Separate statements fix the order of the three random draws, which C++ would leave open
    // inside one expression.
    Val a = random_(self, other, {50});
    Val b = random_(self, other, {vh});
    Val c = random_(self, other, {100});
    Set(self, V::Y_, vy0 - a + b + c);
  } else {
    Val a = random_(self, other, {50});
    Val b = random_(self, other, {vw});
    Val c = random_(self, other, {100});
    Set(self, V::X_, vx0 - a + b + c);
    Set(self, V::Y_, choose(self, other, {vy0 - Val(115), vy0 + vh + Val(mb)}));
  }
}

// Episodes 1 to 6 belong to page 1, and those from 7 up to page 2.
bool onPage2(CInstance* self) { return gm::Ge(Get(self, V::e), 7); }

Val episodeColour(CInstance* self, CInstance* other) {
  switch (Get(self, V::e).Int()) {
    case 1: case 3: case 6: case 7: case 9: case 14: return c_aqua;
    case 2: return c_lime;
    case 4: case 10: return c_fuchsia;
    case 5: return gm::Eq(Get(self, V::n), 1) ? c_aqua : c_white;
    case 8: case 13: case 17: return c_yellow;
    case 11: return merge_color(self, other, {4235519, c_red, 0.25});
    // A mix of 0.45 from blue to aqua keeps blue at 255 and raises green to about 115.
    case 12: return merge_color(self, other, {c_blue, c_aqua, 0.45});
    case 15: return merge_color(self, other, {c_yellow, c_blue, 0.33});
    case 16: return c_white;
    // An episode without a colour of its own keeps the olive set at creation.
    default: return Get(self, V::col);
  }
}

}  // namespace

void ksc_Object_sellv_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::col, c_olive);
  for (V slot : {V::gates, V::gxor, V::gand, V::gor, V::gnot}) Set(self, slot, 0);
  // 999 stands for "no time stored"; readResults falls back to the same number and the draw event
  // tests for it, so the three must agree.
  Set(self, V::tm, 999);
  gm::Set(self, valarm, 1, 11);
  // With the target equal to the position, the step event sees nothing to move.
  Set(self, V::X_, gm::Get(self, vx));
  Set(self, V::Y_, gm::Get(self, vy));
  Set(self, V::a, random_(self, other, {0.22}) + Val(0.15));
  Set(self, V::ay, random_(self, other, {0.22}) + Val(0.17));
  Set(self, V::t, 0);
  Set(self, V::_go, 0);
  // Alarms 1 and 11 both use e, which the creator fills in after this event has run.
  gm::Set(self, valarm, 1, 1);
}

void ksc_Object_sellv_Alarm_0(CInstance*, CInstance*) {}

void ksc_Object_sellv_Alarm_1(CInstance* self, CInstance*) {
  Val page = titlePage();
  if (gm::Eq(page, 1)) gm::Set(self, vvisible, onPage2(self) ? 0 : 1);
  else if (gm::Eq(page, 2)) gm::Set(self, vvisible, onPage2(self) ? 1 : 0);
}

// Places a bubble of the other page outside the view from the start. Position and target are set
// alike, so no flight follows.
void ksc_Object_sellv_Alarm_11(CInstance* self, CInstance* other) {
  Val page = titlePage();
  if ((onPage2(self) && gm::Eq(page, 1)) || (!onPage2(self) && gm::Eq(page, 2))) {
    awaySpot(self, other, 100, 155);
    gm::Set(self, vx, Get(self, V::X_));
    gm::Set(self, vy, Get(self, V::Y_));
  }
}

// Starts a change of page: both groups become visible, those of the new page aim at their grid
// places and the others at a spot outside. The step event does the moving.
void ksc_Object_sellv_Alarm_2(CInstance* self, CInstance* other) {
  gm::Set(self, vvisible, 1);
  Set(self, V::t, 0);
  Val page = titlePage();
  Val xs = gm::GetOf(mobj::title, V::xshiftstart), ys = gm::GetOf(mobj::title, V::yshiftstart);
  if (gm::Eq(page, 1)) {
    if (onPage2(self)) {
      awaySpot(self, other, 100, 115);
    } else {
      Set(self, V::Y_, ys + Get(self, V::yshift));
      Set(self, V::X_, xs + Get(self, V::xshift));
    }
  } else if (gm::Eq(page, 2)) {
    if (onPage2(self)) {
      // Page 2 reuses the top of the grid: a bubble of row 5 has yshift 300, and 123 + 300 - 240 =
      // 183 is the height of row 1 on page 1.
      Set(self, V::Y_, ys + Get(self, V::yshift) - gm::GetOf(mobj::title, V::yshiftmax));
      Set(self, V::X_, xs + Get(self, V::xshift));
    } else {
      awaySpot(self, other, 80, 155);
    }
  }
  Set(self, V::_go, 1);
  // Visibility is settled after 66 steps at the latest; an earlier arrival shortens this alarm to
  // 1.
  gm::Set(self, valarm, 66, 1);
}

// Jumps to the target without a flight, so alarm 2 has to choose that target first.
void ksc_Object_sellv_Alarm_10(CInstance* self, CInstance*) {
  gm::Set(self, vx, Get(self, V::X_));
  gm::Set(self, vy, Get(self, V::Y_));
  gm::Set(self, vvisible, 1);
}

void ksc_Object_sellv_Step_0(CInstance* self, CInstance* other) {
  if (gm::Eq(gm::Get(self, vx), Get(self, V::X_)) && gm::Eq(gm::Get(self, vy), Get(self, V::Y_))) {
    // _go marks a flight under way; clearing it makes the arrival count once, and alarm 1 then
    // hides the bubble if it is not on the shown page.
    if (gm::Truth(Get(self, V::_go))) {
      Set(self, V::_go, 0);
      gm::Set(self, valarm, 1, 1);
    }
    return;
  }
  // The share of the remaining way grows with t: with a = 0.2 and t = 0.5 a bubble 100 pixels off
  // moves 10. As t starts at 0, the first step moves nothing.
  gm::Set(self, vx, lerp(self, other, {gm::Get(self, vx), Get(self, V::X_), Get(self, V::a) * Get(self, V::t)}));
  // Interpolation alone only creeps closer; snapping within one pixel gives the exact match that
  // the arrival test above needs.
  if (gm::Lt(abs_(self, other, {gm::Get(self, vx) - Get(self, V::X_)}), 1)) gm::Set(self, vx, Get(self, V::X_));
  gm::Set(self, vy, lerp(self, other, {gm::Get(self, vy), Get(self, V::Y_), Get(self, V::ay) * Get(self, V::t)}));
  if (gm::Lt(abs_(self, other, {gm::Get(self, vy) - Get(self, V::Y_)}), 1)) gm::Set(self, vy, Get(self, V::Y_));
  Set(self, V::t, Get(self, V::t) + Val(0.02));
}

void ksc_Object_sellv_Mouse_4(CInstance* self, CInstance* other) {
  // An invisible instance still receives mouse events, so hidden bubbles must refuse the press
  // themselves.
  if (!gm::Truth(gm::Get(self, vvisible))) return;
  gm::SetGlobal(G::ntest, Get(self, V::N));
  gm::SetGlobal(G::already, Get(self, V::co));
  // The room name uses the episode and the level within it, such as "ep3_2", while ntest gets the
  // running number N.
  gm::Set(self, vroom, asset_get_index(self, other, {Val("ep") + Get(self, V::e).Text() + "_" + Get(self, V::n).Text()}));
}

void ksc_Object_sellv_Other_10(CInstance* self, CInstance* other) {
  Set(self, V::col, episodeColour(self, other));
  // Runs once the creator has filled in e, n and the results, and must run again if they change.
  // Counts 2, 3, 1 and 4 with time 12.5 give pt 22.5.
  Set(self, V::gates, Get(self, V::gxor) + Get(self, V::gand) + Get(self, V::gor) + Get(self, V::gnot));
  Set(self, V::show, 0);
  Set(self, V::pt, Get(self, V::gates) + Get(self, V::tm));
}

void ksc_Object_sellv_Draw_0(CInstance* self, CInstance* other) {
  draw_self(self, other);
  draw_set_font(self, other, {font2});
  const char* suffix = gm::Truth(Get(self, V::co)) ? "+" : "";
  int ys = 0;
  Val x = gm::Get(self, vx), y = gm::Get(self, vy);
  if (Get(self, V::co).Int() > 0 && gm::Ne(Get(self, V::tm), 999) && gm::Eq(Get(self, V::show), 0)) {
    draw_set_font(self, other, {font0});
    ys = 10;
    draw_set_color(self, other, {Get(self, V::col)});
    draw_set_halign(self, other, {1});
    draw_text(self, other, {x, y + Val(4), string_format(self, other, {Get(self, V::pt), 1, 1})});
    // The panel is drawn over the score, so it has to stay translucent; alpha and alignment are
    // then put back because they persist into later drawing.
    draw_set_alpha(self, other, {0.35});
    draw_set_color(self, other, {c_teal});
    draw_roundrect(self, other, {x - Val(24), y + Val(5), x + Val(26), y + Val(23), 0});
    draw_set_alpha(self, other, {1});
    draw_set_halign(self, other, {0});
  }
  draw_set_color(self, other, {Get(self, V::col)});
  draw_set_font(self, other, {font2});
  // Two digits need 8 pixels more to the left: level 12 with a score starts at x - 23, y - 19, and
  // level 5 without one at x - 15, y - 9.
  int d = gm::Gt(Get(self, V::N), 9) ? 8 : 0;
  draw_text(self, other, {x - Val(15 + d), y - Val(9 + ys), Get(self, V::N).Text() + suffix});
}

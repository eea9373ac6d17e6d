// The circuit board's set-up at a level room's start (CrtAll: the wire tool, the renderer, the tool bar,
// the sensors placed, the run buttons, the robot's control boxes and the two view mock-ups), the board
// renderer bdrw (the stubs between gates and their pins, the drag bands, the grid overlay) and the level
// panel bgr (the level world's background in view 1, and view 1 following the robot).
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

const gm::BuiltIn instance_nearest{"instance_nearest"};
const gm::BuiltIn instance_furthest{"instance_furthest"};
const gm::BuiltIn draw_line{"draw_line"};
const gm::BuiltIn clamp_{"clamp"};
const gm::BuiltIn floor_{"floor"};
const gm::Var vdepth{"depth"};
const gm::Var vimage_xscale{"image_xscale"};
const gm::Var vimage_yscale{"image_yscale"};
const gm::Var vview_current{"view_current"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_xview{"view_xview"};

constexpr double kDragFree = 2171160;
constexpr double kDragBlocked = 2171273;
constexpr double kPanelColour = 68148;
constexpr double kLevelLeft = 3508;

void move(const Val& target, double x, double y) {
  gm::SetOf(target, vx, x);
  gm::SetOf(target, vy, y);
}

// Step 4: only the first matching row places sensors.
void placeSensors(CInstance* self, CInstance* other, bool floors, bool clock, bool bonus) {
  bool buttons = Truth(Get(self, V::btns)), fuel = Truth(Get(self, V::fuls)), wall = Truth(Get(self, V::wls));
  if (clock) {
    move(obj::timer_time1, 44, 144);
  } else if (buttons && gm::Lt(instance_number(self, other, {obj::timer_btn}), 2)) {
    move(obj::timer_btn, 44, 144);
    SetOf(obj::timer_btn, V::sme, 0);
  } else if (buttons) {
    Set(self, V::t1, instance_nearest(self, other, {0, 0, obj::timer_btn}));
    move(Get(self, V::t1), 44, 80);
    SetOf(Get(self, V::t1), V::sme, 0);
    Set(self, V::t2, instance_furthest(self, other, {0, 0, obj::timer_btn}));
    move(Get(self, V::t2), 44, 208);
    SetOf(Get(self, V::t2), V::sme, 80);
  } else if (bonus && wall) {
    move(obj::timer_wall, 8, 8);
    gm::SetOf(obj::timer_wall, vdepth, 1);
    move(obj::timer_bonus, 8, 8);
    gm::SetOf(obj::timer_bonus, vdepth, 1);
  } else if (bonus) {
    move(obj::timer_bonus, 8, 8);
  } else if (fuel && wall) {
    move(obj::timer_wall, 8, 8);
    gm::SetOf(obj::timer_wall, vdepth, 1);
    move(obj::timer_fuel, 8, 8);
    gm::SetOf(obj::timer_fuel, vdepth, 1);
  } else if (fuel) {
    move(obj::timer_fuel, 8, 8);
  } else if (wall) {
    move(obj::timer_wall, 8, 8);
  } else {
    instance_create(self, other, {8, 8, floors ? obj::color_timer : obj::timer});
  }
}

// Step 6: the boxes of robot A or robot B; none without a robot.
void createBoxes(CInstance* self, CInstance* other) {
  Val robot = instance_find(self, other, {obj::man, 0});
  if (!exists(self, other, robot)) return;
  Val kind = GetOf(robot, vobject_index);
  if (gm::Eq(kind, obj::man)) {
    instance_create(self, other, {572, 72, obj::cjet});
    instance_create(self, other, {572, 136, obj::cright});
    instance_create(self, other, {572, 200, obj::cleft});
  } else if (gm::Eq(kind, obj::chap)) {
    instance_create(self, other, {572, 40, obj::cnup});
    instance_create(self, other, {572, 104, obj::cright});
    instance_create(self, other, {572, 168, obj::cleft});
    instance_create(self, other, {572, 232, obj::cndown});
  }
}

// Step 7: a view mock-up, created (its Create runs) and then given its layout.
struct MockUp {
  double x, y, n, m, x1, y1, x2, y2, xscale, yscale;
};
Val createMockUp(CInstance* self, CInstance* other, const MockUp& k) {
  Val mock = instance_create(self, other, {k.x, k.y, obj::oMock});
  SetOf(mock, V::n, k.n);
  SetOf(mock, V::m, k.m);
  SetOf(mock, V::x1, k.x1);
  SetOf(mock, V::y1, k.y1);
  SetOf(mock, V::x2, k.x2);
  SetOf(mock, V::y2, k.y2);
  gm::SetOf(mock, vimage_xscale, k.xscale);
  gm::SetOf(mock, vimage_yscale, k.yscale);
  return mock;
}

// The stubs of one gate (self) and, while it is dragged, the cross of bands through it.
void drawGate(CInstance* self, CInstance* other) {
  Val gx = gm::Get(self, vx), gy = gm::Get(self, vy);
  for (V slot : {V::p1, V::p2, V::out}) {
    Val pin = Get(self, slot);
    if (!Truth(pin)) continue;
    draw_set_color(self, other, {Truth(GetOf(pin, V::s)) ? c_aqua : c_teal});
    Val py = GetOf(pin, vy) - Val(1);
    draw_line_width(self, other, {gx, py, GetOf(pin, vx), py, 3});
  }
  Val t = Get(self, V::T);
  if (!Truth(t)) return;
  if (gm::Eq(t, 1)) draw_set_color(self, other, {kDragFree});
  else if (gm::Eq(t, 2)) draw_set_color(self, other, {kDragBlocked});
  draw_rectangle(self, other, {gx - Val(30), 0, gx + Val(30), gm::Get(self, vview_hview, 0), 0});
  draw_rectangle(self, other, {0, gy - Val(20), gm::Get(self, vview_wview, 0), gy + Val(20), 0});
}

}  // namespace

SValue* ksc_Script_CrtAll(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  gm::Set(self, vx, 0);
  gm::Set(self, vy, 0);
  bool floors = exists(self, other, obj::pcolor);
  bool clock = exists(self, other, obj::timer_time1);
  Set(self, V::btns, exists(self, other, obj::timer_btn) ? 1 : 0);
  bool bonus = exists(self, other, obj::timer_bonus);
  Set(self, V::fuls, exists(self, other, obj::timer_fuel) ? 1 : 0);
  Set(self, V::wls, exists(self, other, obj::timer_wall) ? 1 : 0);
  instance_create(self, other, {8, 8, obj::adrw});
  instance_create(self, other, {16, 32, obj::bdrw});
  instance_create(self, other, {3040, 1872, obj::nord});
  placeSensors(self, other, floors, clock, bonus);
  instance_create(self, other, {3030, 2004, obj::toback});
  instance_create(self, other, {3116, 2004, obj::copcop});
  instance_create(self, other, {3744, 2328, obj::Go});
  instance_create(self, other, {3744, 2328, obj::TGo});
  instance_create(self, other, {3008, 2000, obj::mainbgr});
  createBoxes(self, other);
  gm::SetGlobal(G::m1, createMockUp(self, other, {48, 264, 0, 1, 48, 264, 56, 136, 6, 3}));
  gm::SetGlobal(G::m2, createMockUp(self, other, {288, 8, 1, 2, 496, 8, 288, 8, 9, 5}));
  return result;
}

void ksc_Object_bdrw_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::dgrid, 0);
  Set(self, V::u, merge_color(self, other, {c_navy, c_black, 0.5}));
}

// The gates' stubs and drag bands and, when switched on, the routing grid's overlay; only in the board's
// view. The wires are drawn over them by the wire tool.
void ksc_Object_bdrw_Draw_0(CInstance* self, CInstance* other) {
  if (!gm::Eq(gm::Get(self, vview_current), 2)) return;
  gm::With(obj::GATE_P, self, other, [&] { drawGate(self, other); });
  if (!Truth(Get(self, V::dgrid))) return;
  Set(self, V::gw, GetOf(obj::adrw, V::gw));
  Set(self, V::gh, GetOf(obj::adrw, V::gh));
  Set(self, V::gc, GetOf(obj::adrw, V::gc));
  draw_set_color(self, other, {Get(self, V::u)});
  Val gc = Get(self, V::gc);
  for (Set(self, V::i, 0); gm::Lt(Get(self, V::i), Get(self, V::gw)); Set(self, V::i, Get(self, V::i) + Val(1))) {
    Val at = Get(self, V::i) * gc;
    draw_line(self, other, {at, 0, at, gc * Get(self, V::gh)});
  }
  for (Set(self, V::i, 0); gm::Lt(Get(self, V::i), Get(self, V::gh)); Set(self, V::i, Get(self, V::i) + Val(1))) {
    Val at = Get(self, V::i) * gc;
    draw_line(self, other, {0, at, gc * Get(self, V::gw), at});
  }
}

// The level panel: its inner corner, and every level object's offset from it.
void ksc_Object_bgr_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::xx, gm::Get(self, vx) + Val(16));
  Set(self, V::yy, gm::Get(self, vy) + Val(16));
  Val endX = GetOf(obj::bgr_end, vx), endY = GetOf(obj::bgr_end, vy);
  Set(self, V::cx, endX - Get(self, V::xx));
  Set(self, V::cy, endY - Get(self, V::yy));
  SetOf(obj::bgr_end, V::ax, endX - Get(self, V::xx));
  SetOf(obj::bgr_end, V::ay, endY - Get(self, V::yy));
  gm::With(obj::lvl_obj, self, other, [&] {
    Set(self, V::ax, gm::Get(self, vx) - Get(other, V::xx));
    Set(self, V::ay, gm::Get(self, vy) - Get(other, V::yy));
  });
}

// View 1 follows the robot across a level wider than the view. A level without a robot leaves the view
// where it is (there is no position to follow).
void ksc_Object_bgr_Step_0(CInstance* self, CInstance* other) {
  Val width = GetOf(obj::bgr_end, vx) - gm::Get(self, vx);
  Val viewWidth = gm::Get(self, vview_wview, 1);
  if (!gm::Gt(width, viewWidth) || !exists(self, other, obj::man)) return;
  Val left = GetOf(obj::man, vx) - floor_(self, other, {viewWidth * Val(0.5)});
  gm::Set(self, vview_xview, clamp_(self, other, {left, kLevelLeft, Val(kLevelLeft) + width - viewWidth}), 1);
}

void ksc_Object_bgr_Draw_0(CInstance* self, CInstance* other) {
  if (!gm::Eq(gm::Get(self, vview_current), 1)) return;
  draw_set_color(self, other, {kPanelColour});
  draw_rectangle(self, other, {gm::Get(self, vx) + Val(16), gm::Get(self, vy) + Val(16), GetOf(obj::bgr_end, vx),
                               GetOf(obj::bgr_end, vy), 0});
}

// The bonus, wall and fuel sensors (timer_bonus, timer_wall, timer_fuel): rows of outputs on the board's
// left edge that report, in every step, a bonus in sight of robot B in each of four directions, a wall
// right next to it, and the robot's fuel against three thresholds. Placed beside another sensor they take
// a compact layout in the step after their creation.
#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {
const gm::BuiltIn draw_sprite_ext{"draw_sprite_ext"};
const gm::Var vdepth{"depth"};
constexpr int32_t chap = 66;
constexpr int32_t spdbon = 60;
constexpr int32_t wall = 63;

enum class Kind { Bonus, Wall, Fuel };

struct RowVars {
  V x, y, s;
};
constexpr RowVars kRows[4] = {{V::x1, V::y1, V::s1}, {V::x2, V::y2, V::s2}, {V::x3, V::y3, V::s3}, {V::x4, V::y4, V::s4}};

struct Layout {
  int rows;
  double rowX;
  double centres[4];
  double compactShift[4];  // added to each row's y by the compact layout
  double compactX;         // added to each row's x (and twice that to each pin's x)
  double compactScale;
  int32_t icons[4];
  double iconDX, iconDY;
};
constexpr Layout kBonus{4, 24, {48, 112, 176, 240}, {-24, -56, -88, -120}, 0, 0.85, {39, 40, 41, 42}, 11, 20};
constexpr Layout kWall{4, 24, {48, 112, 176, 240}, {112, 80, 48, 16}, 0, 0.85, {43, 44, 45, 46}, 11, 20};
constexpr Layout kFuel{3, 40, {56, 136, 216, 0}, {-32, -72, -112, 0}, -4, 0.75, {47, 48, 49, 0}, 22, 23};

const Layout& layoutOf(Kind kind) { return kind == Kind::Bonus ? kBonus : kind == Kind::Wall ? kWall : kFuel; }
Val asFloat(const Val& v) { return Val(static_cast<double>(static_cast<float>(v.Real()))); }

void create(Kind kind, CInstance* self, CInstance* other) {
  const Layout& l = layoutOf(kind);
  for (int k = 0; k < l.rows; ++k) {
    Set(self, kRows[k].x, l.rowX);
    Set(self, kRows[k].y, gm::CallScript(ksc_Script__sg, self, other, {l.centres[k]}) + Val(8) + Val(4));
  }
  for (int k = 0; k < l.rows; ++k) Set(self, kRows[k].s, 0);
  Set(self, V::time, -1);
  Set(self, V::scale, 1);
  Set(self, V::r, 24);
  Set(self, V::d, 8);
  Set(self, valarm, 1, 1);
  for (int k = 0; k < l.rows; ++k) {
    Val px = Get(self, kRows[k].x) + Get(self, V::r) + Get(self, V::d) + Val(4);
    Val pin = instance_create(self, other, {asFloat(px), asFloat(Get(self, kRows[k].y)), obj::inp});
    Set(self, V::p, pin, k);
    SetOf(pin, V::w, idOf(self));
  }
}

// The compact layout, asked for by a depth of 1 before the first alarm; only the pins are moved.
void compact(Kind kind, CInstance* self) {
  if (!gm::Eq(Get(self, vdepth), 1)) return;
  const Layout& l = layoutOf(kind);
  for (int k = 0; k < l.rows; ++k) {
    Set(self, kRows[k].y, Get(self, kRows[k].y) + Val(l.compactShift[k]));
    if (l.compactX != 0) Set(self, kRows[k].x, Get(self, kRows[k].x) + Val(l.compactX));
  }
  for (int k = 0; k < l.rows; ++k) {
    Val pin = Get(self, V::p, k);
    SetOf(pin, vy, Get(self, kRows[k].y));
    if (l.compactX != 0) SetOf(pin, vx, GetOf(pin, vx) + Val(4 * l.compactX));
  }
  Set(self, vdepth, 0);
  Set(self, V::scale, l.compactScale);
}

// One scan from robot B's centre: probes 8 pixels apart with the sensor's 13 x 13 mask. The bonus scan
// goes up to 200 probes and stops at a wall; the wall scan looks 2 probes far.
bool scan(Kind kind, CInstance* self, CInstance* other, const Val& ox, const Val& oy, int dx, int dy) {
  const int probes = kind == Kind::Bonus ? 200 : 2;
  for (int i = 1; i <= probes; ++i) {
    Val px = ox + Val(8 * dx * i), py = oy + Val(8 * dy * i);
    if (Truth(place_meeting(self, other, {px, py, wall}))) return kind == Kind::Wall;
    if (kind == Kind::Bonus && Truth(place_meeting(self, other, {px, py, spdbon}))) return true;
  }
  return false;
}

void sense(Kind kind, CInstance* self, CInstance* other) {
  const Layout& l = layoutOf(kind);
  for (int k = 0; k < l.rows; ++k) Set(self, kRows[k].s, 0);
  if (kind == Kind::Fuel) {
    // Without a robot there is no fuel to read: every output stays 0.
    if (exists(self, other, Val(obj::man))) {
      Val f = GetOf(obj::man, V::fuel);
      Set(self, V::s1, gm::Ge(f, 75) ? 1 : 0);
      Set(self, V::s2, gm::Ge(f, 50) ? 1 : 0);
      Set(self, V::s3, gm::Ge(f, 25) ? 1 : 0);
    }
  } else if (exists(self, other, Val(chap))) {
    // A bonus scan needs a bonus to find; with none in the room every probe would come back empty, so the
    // scans are skipped and the outputs stay 0 (the collision tests stay few in levels without bonuses).
    bool worthScanning = kind == Kind::Wall || gm::Gt(instance_number(self, other, {spdbon}), 0);
    if (worthScanning) {
      Val ox = GetOf(chap, vx) + Val(16), oy = GetOf(chap, vy) + Val(16);
      if (scan(kind, self, other, ox, oy, 1, 0)) Set(self, V::s2, 1);
      if (scan(kind, self, other, ox, oy, -1, 0)) Set(self, V::s3, 1);
      if (scan(kind, self, other, ox, oy, 0, -1)) Set(self, V::s1, 1);
      if (scan(kind, self, other, ox, oy, 0, 1)) Set(self, V::s4, 1);
    }
  }
  for (int k = 0; k < l.rows; ++k) SetOf(Get(self, V::p, k), V::s, Get(self, kRows[k].s));
  if (gm::Ge(Get(self, V::time), 0) && !Truth(GetOf(obj::nord, V::completed)))
    Set(self, V::time, Get(self, V::time) + Val(kRunStep));
}

void start(CInstance* self, CInstance* other) {
  userEvent(obj::cnt, 0, self, other);
  gm::With(obj::inp, self, other, [&] { Set(self, V::S, Get(self, V::s)); });
  Set(self, V::time, 1);
}

void stop(CInstance* self, CInstance* other) {
  Set(self, V::time, -1);
  SetOf(obj::TGo, valarm, 1, 0);
  gm::CallScript(ksc_Script_Reset, self, other);
}

void toggle(CInstance* self, CInstance* other) { event_user(self, other, {gm::Lt(Get(self, V::time), 0) ? 0 : 1}); }

void draw(Kind kind, CInstance* self, CInstance* other) {
  const Layout& l = layoutOf(kind);
  Val scale = Get(self, V::scale);
  for (int k = 0; k < l.rows; ++k) {
    Val x = Get(self, kRows[k].x) - Val(l.iconDX), y = Get(self, kRows[k].y) - Val(l.iconDY) * scale;
    draw_sprite_ext(self, other, {l.icons[k], Get(self, kRows[k].s).Int(), x, y, scale, scale, 0, c_white, 1});
  }
}
}  // namespace

void ksc_Object_timer_bonus_Create_0(CInstance* self, CInstance* other) { create(Kind::Bonus, self, other); }
void ksc_Object_timer_bonus_Alarm_1(CInstance* self, CInstance*) { compact(Kind::Bonus, self); }
void ksc_Object_timer_bonus_Step_0(CInstance* self, CInstance* other) { sense(Kind::Bonus, self, other); }
void ksc_Object_timer_bonus_Other_10(CInstance* self, CInstance* other) { start(self, other); }
void ksc_Object_timer_bonus_Other_11(CInstance* self, CInstance* other) { stop(self, other); }
void ksc_Object_timer_bonus_Other_20(CInstance* self, CInstance* other) { toggle(self, other); }
void ksc_Object_timer_bonus_Draw_0(CInstance* self, CInstance* other) { draw(Kind::Bonus, self, other); }
void ksc_Object_timer_bonus_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_bonus_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

void ksc_Object_timer_wall_Create_0(CInstance* self, CInstance* other) { create(Kind::Wall, self, other); }
void ksc_Object_timer_wall_Alarm_1(CInstance* self, CInstance*) { compact(Kind::Wall, self); }
void ksc_Object_timer_wall_Step_0(CInstance* self, CInstance* other) { sense(Kind::Wall, self, other); }
void ksc_Object_timer_wall_Other_10(CInstance* self, CInstance* other) { start(self, other); }
void ksc_Object_timer_wall_Other_11(CInstance* self, CInstance* other) { stop(self, other); }
void ksc_Object_timer_wall_Other_20(CInstance* self, CInstance* other) { toggle(self, other); }
void ksc_Object_timer_wall_Draw_0(CInstance* self, CInstance* other) { draw(Kind::Wall, self, other); }
void ksc_Object_timer_wall_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_wall_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }
void ksc_Object_timer_wall_KeyPress_90(CInstance* self, CInstance*) { Set(self, V::scale, 0.75); }

void ksc_Object_timer_fuel_Create_0(CInstance* self, CInstance* other) { create(Kind::Fuel, self, other); }
void ksc_Object_timer_fuel_Alarm_1(CInstance* self, CInstance*) { compact(Kind::Fuel, self); }
void ksc_Object_timer_fuel_Step_0(CInstance* self, CInstance* other) { sense(Kind::Fuel, self, other); }
void ksc_Object_timer_fuel_Other_10(CInstance* self, CInstance* other) { start(self, other); }
void ksc_Object_timer_fuel_Other_11(CInstance* self, CInstance* other) { stop(self, other); }
void ksc_Object_timer_fuel_Other_20(CInstance* self, CInstance* other) { toggle(self, other); }
void ksc_Object_timer_fuel_Draw_0(CInstance* self, CInstance* other) { draw(Kind::Fuel, self, other); }
void ksc_Object_timer_fuel_KeyPress_48(CInstance* self, CInstance* other) { event_user(self, other, {1}); }
void ksc_Object_timer_fuel_KeyPress_32(CInstance* self, CInstance* other) { event_user(self, other, {10}); }

// The level world: exits, bonuses (still ones bob, moving ones turn at colour floors or bounce off walls),
// water with its surface, the colour floors that glow near a robot, and the short-lived effects: the
// sinking robot with its splashes, the reached-exit marker and flash, flames, cut marks and specks.
#include <cmath>

#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

// Runs the level's scenery and its effects through GameMaker events. Create handlers set start
// values, and the one-step alarms of bonus and water put off decisions until the room's instances
// and creation codes are in place. Step handlers advance motion, phases and colours, though
// boatreal and splac advance theirs while drawing. Short-lived effects end themselves by size, by
// speed or when their animation ends, and the sinking robot reports the failure to the timer.
const gm::BuiltIn random_{"random"};
const gm::BuiltIn sin_{"sin"};
const gm::BuiltIn clamp{"clamp"};
const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn place_meeting{"place_meeting"};
const gm::BuiltIn instance_place{"instance_place"};
const gm::BuiltIn move_bounce_solid{"move_bounce_solid"};
const gm::BuiltIn distance_to_object{"distance_to_object"};
const gm::BuiltIn event_inherited{"event_inherited"};
const gm::BuiltIn draw_set_colour{"draw_set_colour"};
const gm::BuiltIn draw_rectangle{"draw_rectangle"};
const gm::BuiltIn draw_circle{"draw_circle"};
const gm::BuiltIn draw_sprite{"draw_sprite"};
const gm::Var vspeed{"speed"};
const gm::Var vdirection{"direction"};
const gm::Var vhspeed{"hspeed"};
const gm::Var vvspeed{"vspeed"};
const gm::Var vgravity{"gravity"};
const gm::Var vfriction{"friction"};
const gm::Var vdepth{"depth"};
const gm::Var vsprite_index{"sprite_index"};
const gm::Var vxprevious{"xprevious"};
const gm::Var vyprevious{"yprevious"};
const gm::Var vmouse_x{"mouse_x"};
const gm::Var vmouse_y{"mouse_y"};

// Tolerance for reals: a speed up to this counts as standing still, and a time this close to -1
// counts as -1.
constexpr double kEps = 1e-16;
constexpr int32_t water = 67, wall = 63, pcolor = 76, ssswww = 89;
constexpr int32_t s_water_up = 73;

// random(n) starts at 0, so the differences of two draws used below spread evenly to both sides of
// 0 and favour small values.
Val rnd(CInstance* self, CInstance* other, double n) { return random_(self, other, {Val(n)}); }
Val sine(CInstance* self, CInstance* other, const Val& a) { return sin_(self, other, {a}); }

// The bobbing of a still bonus or an exit marker.
void bob(CInstance* self, CInstance* other) {
  // y takes the sine as a change, not as an offset, so the motion adds up: from phase 0 it sinks
  // about 4.4 pixels and comes back. At 0.15 per step a full cycle takes about 42 steps.
  Set(self, vy, Get(self, vy) + sine(self, other, Get(self, V::_o)) / Val(3));
  Set(self, V::_o, Get(self, V::_o) + Val(0.15));
}

struct FloorColour {
  int32_t object;
  double colour;
  // Added to the nearness term in pcolor's Step, so a floor with 0.2 glows more at the same
  // distance.
  double dop;
};
// The colours have blue in the high byte: 255 is red, 65280 green, 16711680 blue, 16711935
// magenta, 16776960 cyan, 65535 yellow and 16777215 white.
constexpr FloorColour kFloors[] = {{71, 255, 0},         {69, 65280, 0},    {70, 16711680, 0},  {72, 16711935, 0.2},
                                   {73, 16776960, 0.1}, {74, 65535, 0.2},  {75, 16777215, 0}};

}  // namespace

void ksc_Object_exel_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, Val(0.24)); }
void ksc_Object_exelspe_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, Val(0.4)); }

void ksc_Object_spdbon_Create_0(CInstance* self, CInstance*) {
  Set(self, V::_o, Val(0));
  // Creation codes run after Create, so the speed they give can first be read one step later.
  setAlarm(self, 1, 1);
  Set(self, V::_spd, Val(0));
  Set(self, V::_dir, Val(0));
}

void ksc_Object_spdbon_Alarm_1(CInstance* self, CInstance*) {
  if (Get(self, vspeed).Real() <= kEps) return;
  // Writing speed keeps the direction, so a creation code's hspeed of -2 becomes 3.2 to the left.
  // Still bonuses have returned above with _spd at 0.
  Set(self, vspeed, Val(3.2));
  Set(self, V::_spd, Get(self, vspeed));
  Set(self, V::_dir, Get(self, vdirection));
}

void ksc_Object_spdbon_Step_0(CInstance* self, CInstance* other) {
  if (Get(self, vspeed).Real() <= kEps) bob(self, other);
}

void ksc_Object_spdbon_Collision_63(CInstance* self, CInstance* other) {
  if (Get(self, vspeed).Real() <= kEps) return;
  // The floor is looked up at the previous position, where the bonus was before it ran into the
  // wall.
  Val floor = instance_place(self, other, {Get(self, vxprevious), Get(self, vyprevious), pcolor});
  if (Truth(floor)) {
    // Taking the floor's position puts the bonus back in line with it, so small overshoots do not
    // add up over many turns.
    Set(self, vx, GetOf(floor, vx));
    Set(self, vy, GetOf(floor, vy));
    // Directions grow anticlockwise, so -90 is a right turn: a bonus going right (0) goes down
    // next.
    Set(self, vdirection, Get(self, vdirection) - Val(90));
  } else {
    move_bounce_solid(self, other, {Val(0)});
  }
}

void ksc_Object_jbonus_Create_0(CInstance* self, CInstance* other) {
  // The parent's Create runs first, so the image speed set after it is the one that stays.
  event_inherited(self, other);
  Set(self, vimage_speed, Val(0.3));
}

void ksc_Object_triagbon_Create_0(CInstance* self, CInstance* other) {
  event_inherited(self, other);
  Set(self, vimage_speed, Val(0.2));
}

void ksc_Object_ground_Create_0(CInstance* self, CInstance*) { Set(self, vimage_speed, Val(0)); }

void ksc_Object_water_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, Val(0));
  // The look upwards waits one step, until the neighbouring tiles exist.
  setAlarm(self, 1, 1);
}

void ksc_Object_water_Alarm_1(CInstance* self, CInstance* other) {
  Val x = Get(self, vx), above = Get(self, vy) - Val(16);
  // Covered means more water above, or a wall that is not also a boat. Under a boat the water
  // still gets its surface.
  bool covered = Truth(place_meeting(self, other, {x, above, water})) ||
                 (Truth(place_meeting(self, other, {x, above, wall})) &&
                  !Truth(place_meeting(self, other, {x, above, o::boatreal})));
  if (covered) {
    Set(self, vy, Get(self, vy) - Val(1));
    return;
  }
  Set(self, vsprite_index, Val(s_water_up));
  Set(self, vimage_speed, Val(0.1));
}

void ksc_Object_boatreal_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, Val(0));
  Set(self, V::o, Val(0));
  Set(self, vy, Get(self, vy) + Val(2));
}

void ksc_Object_boatreal_Draw_0(CInstance* self, CInstance* other) {
  Val sprite = Get(self, vsprite_index), frame = Get(self, vimage_index), x = Get(self, vx), y = Get(self, vy);
  // The test point is 2 above y. Under the robot the boat is drawn at y + 2, the lowest point of
  // its bobbing, and the phase goes to 0 so that it later starts again from the middle.
  if (Truth(place_meeting(self, other, {x, y - Val(2), obj::man}))) {
    draw_sprite(self, other, {sprite, frame, x, y + Val(2)});
    Set(self, V::o, Val(0));
    return;
  }
  // The sine plus 1 keeps the drawn boat between y and y + 2, while y itself, and so the
  // collisions, stay put.
  draw_sprite(self, other, {sprite, frame, x, y + sine(self, other, Get(self, V::o)) + Val(1)});
  Set(self, V::o, Get(self, V::o) + Val(0.075));
}

void ksc_Object_pcolor_Create_0(CInstance* self, CInstance* other) {
  // Set first, so an object that is not in the table still has a dop.
  Set(self, V::dop, Val(0));
  int32_t object = Get(self, vobject_index).Int();
  for (const FloorColour& f : kFloors) {
    if (f.object != object) continue;
    Set(self, V::u, Val(f.colour));
    Set(self, V::dop, Val(f.dop));
  }
  Set(self, V::d, Get(self, V::u));
  Set(self, V::a, rnd(self, other, 1));
  // A random phase and pace keep the floors from pulsing in step.
  Set(self, V::o, rnd(self, other, 10));
  Set(self, V::sp, rnd(self, other, 0.2) + Val(0.1));
}

void ksc_Object_pcolor_Step_0(CInstance* self, CInstance* other) {
  // Nearness: distance 0 gives 100 / 101, about 0.99, and distance 100 about 0.5. The 101 keeps
  // the divisor above zero at distance 0.
  Set(self, V::k, Val(100) / (distance_to_object(self, other, {obj::man}) + Val(101)));
  // The wave runs from 0.755 to 1.005, so in practice the clamp cuts just its top to 1.
  Val wave = sine(self, other, Get(self, V::o)) * Val(0.125) + Val(0.88);
  Set(self, V::a, clamp(self, other, {wave, Val(0.25), Val(1)}));
  Set(self, V::o, Get(self, V::o) + Get(self, V::sp));
  Val k = Get(self, V::k);
  // Squaring makes the glow fade quickly: at distance 100 k * k is about 0.248, which the clamp
  // lifts to 0.25. A far floor is thus dim but not black.
  Val amount = clamp(self, other, {k * k + Get(self, V::dop), Val(0.25), Val(1)}) * Get(self, V::a);
  Set(self, V::d, merge_color(self, other, {Val(0), Get(self, V::u), amount}));
}

void ksc_Object_pcolor_Draw_0(CInstance* self, CInstance* other) {
  draw_set_colour(self, other, {Get(self, V::d)});
  Val x = Get(self, vx), y = Get(self, vy);
  draw_rectangle(self, other, {x, y, x + Val(16), y + Val(16), Val(0)});
}

void ksc_Object_rmanwtr_Create_0(CInstance* self, CInstance*) { setAlarm(self, 0, 25); }

void ksc_Object_rmanwtr_Step_0(CInstance* self, CInstance* other) {
  // One splash per step, within 8 pixels of x + 8 and in the lowest 8 pixels above y + 32.
  Val x = Get(self, vx) + Val(8) + rnd(self, other, 8) - rnd(self, other, 8);
  Val y = Get(self, vy) + Val(32) - rnd(self, other, 8);
  Set(self, V::_j, instance_create(self, other, {x, y, ssswww}));
  Val j = Get(self, V::_j);
  SetOf(j, vhspeed, rnd(self, other, 2) - rnd(self, other, 2));
  // Depth lies between 2 and -4. Lower depths are drawn in front, so the drops spread over several
  // layers.
  SetOf(j, vdepth, Val(2) - rnd(self, other, 6));
  // Negative vspeed throws the drop upwards, and the gravity below brings it back.
  SetOf(j, vvspeed, Val(-3) - rnd(self, other, 6));
  SetOf(j, vgravity, rnd(self, other, 0.15) + Val(0.45));
  SetOf(j, vfriction, rnd(self, other, 0.025) + Val(0.02));
  SetOf(j, vimage_speed, rnd(self, other, 0.135) + Val(0.13));
}

void ksc_Object_rmanwtr_Alarm_0(CInstance* self, CInstance* other) {
  // At a timer value of -1 no failure is reported, so no fail object is created.
  if (std::fabs(GetOf(obj::timer, V::time).Real() + 1) < kEps) return;
  instance_create(self, other, {Val(0), Val(0), obj::fail});
  userEvent(obj::timer, 10, self, other);
}

void ksc_Object_exok_Create_0(CInstance* self, CInstance*) { Set(self, V::_o, Val(0)); }
void ksc_Object_exok_Step_0(CInstance* self, CInstance* other) { bob(self, other); }

void ksc_Object_splac_Create_0(CInstance* self, CInstance*) { Set(self, V::v, Val(1)); }

void ksc_Object_splac_Draw_0(CInstance* self, CInstance* other) {
  draw_set_colour(self, other, {Val(16777215)});
  // The radius grows as v * 1.1 + 1: 1, 2.1, 3.31 and so on. It passes 33 at the fifteenth draw,
  // after which the circle is destroyed.
  Set(self, V::v, Get(self, V::v) + Get(self, V::v) / Val(10) + Val(1));
  draw_circle(self, other, {Get(self, vx), Get(self, vy), Get(self, V::v), Val(0)});
  if (Get(self, V::v).Real() - 33 > kEps) instance_destroy(self, other);
}

void ksc_Object_mouse_Step_0(CInstance* self, CInstance*) {
  Set(self, vx, Get(self, vmouse_x));
  Set(self, vy, Get(self, vmouse_y));
}

// End Step repeats the move, so the instance is at the pointer again before drawing.
void ksc_Object_mouse_Step_2(CInstance* self, CInstance* other) { ksc_Object_mouse_Step_0(self, other); }

// Other_7 is GameMaker's animation end, so these four effects play their sprite once and vanish.
void ksc_Object_pcut_Other_7(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_gcut_Other_7(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_ssjet_Other_7(CInstance* self, CInstance* other) { instance_destroy(self, other); }
void ksc_Object_ssswww_Other_7(CInstance* self, CInstance* other) { instance_destroy(self, other); }

void ksc_Object_ggrs_Create_0(CInstance* self, CInstance* other) {
  // Starts upwards at 3 to 5 with a slight sideways drift.
  Set(self, vvspeed, Val(-3) - rnd(self, other, 2));
  Set(self, vgravity, Val(0.55));
  Set(self, vhspeed, rnd(self, other, 3) - rnd(self, other, 3));
  Set(self, vfriction, Val(0.03));
}

void ksc_Object_ggrs_Collision_63(CInstance* self, CInstance* other) {
  move_bounce_solid(self, other, {Val(0)});
  // A bounce keeps a quarter of the speed: hitting at 8 leaves 2 and the speck lives on, anything
  // slower ends it here.
  Set(self, vspeed, Get(self, vspeed) * Val(0.25));
  if (Get(self, vspeed).Real() < 2) instance_destroy(self, other);
}

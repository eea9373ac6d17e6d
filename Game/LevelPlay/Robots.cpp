// The robots: robot A (man) walks, jets on fuel and falls; robot B (chap) hovers in four directions and
// wins by collecting every speed bonus. Both read their control boxes while the run clock runs, meet the
// level world (walls, water, bonuses, exits) and, at the goal, store the run's result in the globals.
#include <cmath>

#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

// Turns control-box signals into movement and decides when the run is won. Each robot's Step_0
// waits for the run clock, reads the signals, tests the way with freeAt, moves and burns fuel;
// Step_2 then sets gravity for man and a slight bob for chap. Both start from commonCreate, and
// chap hands its exit and fuel collisions to man's handlers, so a change there affects both.
// Collected objects are moved to a negative x rather than destroyed, which keeps them in the
// instance counts that the goal tests use.
const gm::BuiltIn place_free{"place_free"};
const gm::BuiltIn move_contact_solid{"move_contact_solid"};
const gm::BuiltIn random_{"random"};
const gm::BuiltIn choose{"choose"};
const gm::BuiltIn lerp{"lerp"};
const gm::BuiltIn sin_{"sin"};
const gm::BuiltIn keyboard_check{"keyboard_check"};
const gm::Var vhspeed{"hspeed"};
const gm::Var vvspeed{"vspeed"};
const gm::Var vfriction{"friction"};
const gm::Var vgravity{"gravity"};
const gm::Var vsolid{"solid"};
const gm::Var vsprite_index{"sprite_index"};
const gm::Var vxprevious{"xprevious"};
const gm::Var vyprevious{"yprevious"};

constexpr int32_t exelspe = 59;
constexpr int32_t exok = 83;
constexpr int32_t splac = 84;
constexpr int32_t rmanwtr = 82;
constexpr int32_t ssjet = 88;
constexpr int32_t xorgate = 22, andgate = 23, notgate = 24, orgate = 25;
constexpr int32_t s_chapd = 64;
constexpr double kEps = 1e-16;
constexpr int32_t kKeyZ = 90;

Val runClock() { return GetOf(obj::timer, V::time); }
Val signal(int32_t box) { return GetOf(box, V::s); }
Val rnd(CInstance* self, CInstance* other, double n) { return random_(self, other, {Val(n)}); }
// place_free looks at solid instances only, so whatever is not marked solid does not block a move.
bool freeAt(CInstance* self, CInstance* other, const Val& x, const Val& y) {
  return Truth(place_free(self, other, {x, y}));
}

// The goal: the robot stops, the panel's completion flag is set and the result goes into the globals.
void reachGoal(CInstance* self, CInstance* other, double completed) {
  // With ms and js at 0, later signals give moves of length 0.
  Set(self, V::ms, Val(0));
  SetOf(obj::nord, V::completed, Val(completed));
  Set(self, V::js, Val(0));
  Set(self, V::dx, Val(0));
  gm::SetGlobal(G::ctime, runClock());
  // 2 comes from Collision_59 alone; with 1, comblue is left as it is.
  if (completed > 1.5) gm::SetGlobal(G::comblue, Val(1));
  gm::SetGlobal(G::cxor, instance_number(self, other, {xorgate}));
  gm::SetGlobal(G::cand, instance_number(self, other, {andgate}));
  gm::SetGlobal(G::cnot, instance_number(self, other, {notgate}));
  gm::SetGlobal(G::cor, instance_number(self, other, {orgate}));
}

// A robot can touch an exit on several steps, so the goal handlers ask this first and the time and
// counts of the first contact stand.
bool completedAlready() { return Truth(GetOf(obj::nord, V::completed)); }

// One flame particle; gives its id.
Val flame(CInstance* self, CInstance* other, const Val& x, const Val& y, const Val& hs, const Val& vs, double friction) {
  Val j = instance_create(self, other, {x, y, ssjet});
  Set(self, V::_j, j);
  SetOf(j, vhspeed, hs);
  SetOf(j, vvspeed, vs);
  // The given friction is the minimum: 0.1 gives between 0.1 and 0.185.
  SetOf(j, vfriction, rnd(self, other, 0.085) + Val(friction));
  SetOf(j, vimage_speed, rnd(self, other, 0.35) + Val(0.65));
  return j;
}

// Runs man's jet for one step. mv, the sideways move just made, only affects the flame's drift.
// Fuel is spent even when a ceiling stops the climb.
void jetOrTail(CInstance* self, CInstance* other, const Val& mv) {
  Set(self, V::jd, signal(obj::cjet));
  Val fuel = Get(self, V::fuel);
  if (Get(self, V::jd).Int() >= 1 && fuel.Real() > kEps) {
    Set(self, V::fuel, fuel - Val(1));
    Set(self, V::wf, Get(self, V::wf) + Val(1));
    Val js = Get(self, V::js);
    if (freeAt(self, other, Get(self, vx), Get(self, vy) - js)) {
      Set(self, vvspeed, Val(0) - js);
      Val dx = Get(self, V::dx), imx = Get(self, V::imx);
      Val hs = (rnd(self, other, 1) - rnd(self, other, 1)) + mv * rnd(self, other, 1) - random_(self, other, {imx});
      flame(self, other, Get(self, vx) + Val(13) * Get(self, vimage_index) - Val(2) * dx, Get(self, vy) + Val(14), hs,
            rnd(self, other, 2) + Val(2), 0.1);
    } else {
      // Blocked above: a small downward speed replaces the climb.
      Set(self, vvspeed, Val(0.5));
    }
    return;
  }
  double wf = Get(self, V::wf).Real();
  // A jet shorter than 9 steps goes on burning after its release until wf reaches 9: one step
  // costs 1 + 8 = 9 fuel, while 20 steps cost just 20. Then wf goes back to 0 for the next burst.
  if (kEps < wf && wf - 9 < -kEps) {
    Set(self, V::wf, Val(wf + 1));
    Set(self, V::fuel, Get(self, V::fuel) - Val(1));
  } else {
    Set(self, V::wf, Val(0));
  }
}

// step fills the speeds ms and js as well as mms and mjs: 3 for man, 2 for chap. With image_speed
// 0 the picture does not animate, so man's image_index can show which way it faces.
void commonCreate(CInstance* self, double step, double facing) {
  Set(self, V::fuel, Val(100));
  for (V slot : {V::ms, V::mms, V::js, V::mjs}) Set(self, slot, Val(step));
  Set(self, V::imx, Val(facing));
  Set(self, V::startimx, Val(facing));
  Set(self, V::dx, Val(0));
  Set(self, V::wf, Val(0));
  setAlarm(self, 1, 1);
  Set(self, vimage_speed, Val(0));
}

// A blocked vertical move of robot B: pushed away from the blocking side.
void moveAxis(CInstance* self, CInstance* other, V command, bool horizontal) {
  Val d = Get(self, command);
  if (std::fabs(d.Real()) < kEps) return;
  Val ms = Get(self, V::ms);
  Val nx = horizontal ? Get(self, vx) + d * ms : Get(self, vx);
  Val ny = horizontal ? Get(self, vy) : Get(self, vy) + d * ms;
  if (freeAt(self, other, nx, ny)) {
    Set(self, horizontal ? vx : vy, horizontal ? nx : ny);
    return;
  }
  // GameMaker's angles have 0 to the right and 90 up. Sideways, d of 1 gives 0 and -1 gives 180,
  // towards the wall, which closes the remaining gap. Vertically, d of 1 is a downward command but
  // gives 90, so the robot moves up from what blocks it.
  Val direction = horizontal ? Val(90) - Val(90) * d : Val(90) * d;
  move_contact_solid(self, other, {direction, ms});
  // The cleared command also makes thruster use its idle flame speed.
  Set(self, command, Val(0));
}

// Robot B's thruster for one signal: half the time a flame, always a quarter unit of fuel.
void thruster(CInstance* self, CInstance* other, int which) {
  // which follows the order of the signals array: 0 right, 1 left, 2 down, 3 up. The flame leaves
  // on the side opposite to the movement: for right at x + 5, with an idle speed of -1.25.
  Val x = Get(self, vx), y = Get(self, vy), dx = Get(self, V::dx), dy = Get(self, V::dy);
  if (Truth(choose(self, other, {Val(1), Val(0)}))) {
    Val jitter = rnd(self, other, 2) - rnd(self, other, 2);
    bool side = which < 2;
    Val d = side ? dx : dy;
    double idle = which % 2 == 0 ? -1.25 : 1.25;
    Val n = std::fabs(d.Real()) < kEps ? Val(idle) : Val(0.5) * d;
    Val fx = side ? x + Val(which == 0 ? 5 : 27) : x + Val(16) + jitter;
    Val fy = side ? y + Val(16) + jitter : y + Val(which == 2 ? 5 : 27);
    Val along = rnd(self, other, 0.5) - rnd(self, other, 0.5) + n;
    Val across = rnd(self, other, 1.2) - rnd(self, other, 1.2) + (side ? dy : dx);
    flame(self, other, fx, fy, side ? along : across, side ? across : along, 0.05);
  }
  // Charged for each active signal, so 100 units last 400 steps on one signal and 200 on two.
  // Opposite signals cancel the move, yet both cost fuel.
  Set(self, V::fuel, Get(self, V::fuel) - Val(0.25));
}

}  // namespace

void ksc_Object_man_Create_0(CInstance* self, CInstance*) { commonCreate(self, 3, 1); }

// Runs a step after creation, so a facing put into imx in the meantime becomes the starting one.
void ksc_Object_man_Alarm_1(CInstance* self, CInstance*) { Set(self, V::startimx, Get(self, V::imx)); }

void ksc_Object_man_Step_0(CInstance* self, CInstance* other) {
  if (runClock().Real() < -kEps) return;
  Val mv(0);
  // Left and right together give 0; the robot then stands still and keeps its last facing.
  Set(self, V::dx, signal(obj::cright) - signal(obj::cleft));
  Val dx = Get(self, V::dx);
  if (std::fabs(dx.Real()) >= kEps) {
    Val ms = Get(self, V::ms);
    if (freeAt(self, other, Get(self, vx) + dx * ms, Get(self, vy))) {
      Set(self, vx, Get(self, vx) + dx * ms);
      mv = dx * ms;
    } else {
      // Closes a gap smaller than a full step: 0 degrees for right, 180 for left.
      move_contact_solid(self, other, {Val(90) - Val(90) * dx, ms});
    }
    Set(self, vimage_index, Val(std::fabs(dx.Real() + 1) < kEps ? 1 : 0));
    Set(self, V::imx, dx);
  }
  jetOrTail(self, other, mv);
}

void ksc_Object_man_Step_2(CInstance* self, CInstance* other) {
  // As the End Step event this runs after the movement and judges where the robot ended up: solid
  // ground one pixel below switches gravity off.
  Set(self, vgravity, Val(freeAt(self, other, Get(self, vx), Get(self, vy) + Val(1)) ? 0.5 : 0));
}

// Each robot needs an exit of its own until one open exit is left. With two exits the first robot
// finds 2 - 0 = 2 open, so it and its exit are parked off the level and an exok marks the spot;
// the second finds 2 - 1 = 1 and reaches the goal.
void ksc_Object_man_Collision_58(CInstance* self, CInstance* other) {
  if (completedAlready()) return;
  double open = instance_number(self, other, {obj::exel}).Real() - instance_number(self, other, {exok}).Real();
  if (open < 2) {
    reachGoal(self, other, 1);
    return;
  }
  // Taken before the exit is moved away, as the markers go where it stood.
  Val ex = Get(other, vx), ey = Get(other, vy);
  instance_create(self, other, {ex, ey, exok});
  instance_create(self, other, {ex + Val(8), ey + Val(8), splac});
  Set(other, vx, Val(-1000));
  Set(self, vx, Val(-2000));
}

void ksc_Object_man_Collision_59(CInstance* self, CInstance* other) {
  if (!completedAlready()) reachGoal(self, other, 2);
}

void ksc_Object_man_Collision_60(CInstance* self, CInstance* other) {
  Set(other, vx, Val(-1000));
  // Lengthens the walking step for the rest of the run, from 3 to 4 with the first bonus; the
  // climbing speed js stays.
  Set(self, V::ms, Get(self, V::ms) + Val(1));
}

void ksc_Object_man_Collision_61(CInstance* self, CInstance* other) {
  Set(other, vx, Val(-1000));
  // Capped at the starting amount: 70 becomes 100, not 110.
  Set(self, V::fuel, Val(std::min(100.0, Get(self, V::fuel).Real() + 40)));
}

void ksc_Object_man_Collision_63(CInstance* self, CInstance* other) {
  // GameMaker puts the robot back at its previous position before a collision with a solid
  // instance. This moves it down to the contact, by its speed at most, so it has to come before
  // the speed is cleared.
  if (Truth(Get(other, vsolid)))
    move_contact_solid(self, other, {Val(270), Val(std::fabs(Get(self, vvspeed).Real()))});
  Set(self, vvspeed, Val(0));
}

void ksc_Object_man_Collision_67(CInstance* self, CInstance* other) {
  // Created first, while the robot's position still tells where it met the water.
  instance_create(self, other, {Get(self, vx), Get(self, vy) + Val(5), rmanwtr});
  Set(self, vx, Val(-1000));
  Set(self, vy, Val(100));
}

void ksc_Object_man_Other_0(CInstance*, CInstance*) {}

void ksc_Object_man_KeyPress_65(CInstance* self, CInstance* other) {
  // The jump to an exit needs key 90 held down as well. If no exit position can be read, the robot
  // stays where it is.
  if (!Truth(keyboard_check(self, other, {Val(kKeyZ)}))) return;
  Val ex = GetOf(obj::exel, vx), ey = GetOf(obj::exel, vy);
  if (ex.IsUndefined() || ey.IsUndefined()) return;
  Set(self, vx, ex);
  Set(self, vy, ey);
}

void ksc_Object_chap_Create_0(CInstance* self, CInstance* other) {
  commonCreate(self, 2, 0);
  Set(self, V::mybonus, Val(0));
  Set(self, V::go, Val(0));
  Set(self, V::_o, Val(0));
  // The count includes the robot being created, so the second one gets the other sprite.
  if (instance_number(self, other, {o::chap}).Real() >= 2) Set(self, vsprite_index, Val(s_chapd));
}

void ksc_Object_chap_Alarm_1(CInstance*, CInstance*) {}

void ksc_Object_chap_Alarm_10(CInstance* self, CInstance* other) {
  // The position 0, 0 does not matter, as the Create event of fail places the text itself.
  instance_create(self, other, {Val(0), Val(0), obj::fail});
  userEvent(obj::timer, 10, self, other);
}

void ksc_Object_chap_Step_0(CInstance* self, CInstance* other) {
  if (runClock().Real() < -kEps) return;
  Val r = signal(obj::cright), l = signal(obj::cleft), d = signal(obj::cndown), u = signal(obj::cnup);
  Set(self, V::dx, r - l);
  Set(self, V::dy, d - u);
  if (Get(self, V::fuel).Real() < -kEps) {
    // Armed only while idle: setting it on every step would hold it at 10 and it would never fire.
    if (!Truth(Get(self, valarm, 10))) setAlarm(self, 10, 10);
    Set(self, V::dx, Val(0));
    Set(self, V::dy, Val(0));
  }
  // Sideways first, so the vertical test already uses the new x.
  moveAxis(self, other, V::dx, true);
  moveAxis(self, other, V::dy, false);
  const Val signals[4] = {r, l, d, u};
  for (int k = 0; k < 4; ++k)
    if (Truth(signals[k])) thruster(self, other, k);
  // go falls from 1 by 0.15 a step, so the pull towards the collected bonus lasts 7 steps. Each
  // closes a tenth of the gap, leaving about 48 percent of it if nothing else moves the robot.
  if (Get(self, V::go).Real() > kEps) {
    Set(self, vx, lerp(self, other, {Get(self, vx), Get(self, V::X_), Val(0.1)}));
    Set(self, vy, lerp(self, other, {Get(self, vy), Get(self, V::Y_), Val(0.1)}));
    Set(self, V::go, Get(self, V::go) - Val(0.15));
  }
}

// The sine over 6 shifts the robot by at most a sixth of a pixel a step, and 0.12 a step makes one
// cycle about 52 steps long. The phase runs on even when the way is blocked.
void ksc_Object_chap_Step_2(CInstance* self, CInstance* other) {
  Val b = sin_(self, other, {Get(self, V::_o)}) / Val(6);
  Set(self, V::_o, Get(self, V::_o) + Val(0.12));
  if (freeAt(self, other, Get(self, vx), Get(self, vy) + b)) Set(self, vy, Get(self, vy) + b);
}

void ksc_Object_chap_Collision_58(CInstance* self, CInstance* other) { ksc_Object_man_Collision_58(self, other); }
void ksc_Object_chap_Collision_59(CInstance* self, CInstance* other) { ksc_Object_man_Collision_59(self, other); }
void ksc_Object_chap_Collision_61(CInstance* self, CInstance* other) { ksc_Object_man_Collision_61(self, other); }

void ksc_Object_chap_Collision_60(CInstance* self, CInstance* other) {
  // 8 leads to the bonus's middle and 16 back from the robot's middle, the same 16 that thruster
  // uses. Both lines must read the bonus before it is moved to -1000.
  Set(self, V::X_, Get(other, vx) + Val(8) - Val(16));
  Set(self, V::Y_, Get(other, vy) + Val(8) - Val(16));
  Set(self, V::go, Val(1));
  Set(other, vx, Val(-1000));
  Set(self, V::fuel, Val(std::min(100.0, Get(self, V::fuel).Real() + 7)));
  // Every chap gets the point, so two robots share one tally and it does not matter which of them
  // collects the last bonus.
  gm::With(o::chap, self, other, [&] { Set(self, V::mybonus, Get(self, V::mybonus) + Val(1)); });
  if (completedAlready()) return;
  // Collected bonuses still exist at x -1000, so the count remains the level's full number: with
  // three, the differences are -2, -1 and 0, and only 0 gets past this line.
  if (Get(self, V::mybonus).Real() - instance_number(self, other, {o::spdbon}).Real() < -kEps) return;
  Set(self, V::ms, Val(0));
  SetOf(obj::nord, V::completed, Val(1));
  Set(self, V::js, Val(0));
  Set(self, V::dx, Val(0));
  // No exit is involved in this goal, so the robot's own id goes into _exel.
  SetOf(obj::nord, V::_exel, idOf(self));
  gm::SetGlobal(G::ctime, runClock());
  gm::SetGlobal(G::cxor, instance_number(self, other, {xorgate}));
  gm::SetGlobal(G::cand, instance_number(self, other, {andgate}));
  gm::SetGlobal(G::cnot, instance_number(self, other, {notgate}));
  gm::SetGlobal(G::cor, instance_number(self, other, {orgate}));
}

// moveAxis sets the position directly, so a contact is undone by going back to the position before
// the step.
void ksc_Object_chap_Collision_63(CInstance* self, CInstance*) {
  Set(self, vhspeed, Val(0));
  Set(self, vvspeed, Val(0));
  Set(self, vx, Get(self, vxprevious));
  Set(self, vy, Get(self, vyprevious));
}

// The result of a run: the "TEST FAILED" text of a failed run, and the completion screen (cotitle with its
// flying numbers numpi), which counts the time and the gates into a total and, on a click, stores the
// result in "player.ini" and goes back to where the level was chosen.
#include <cmath>

#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::Set;
using gm::Truth;

// Plays the end of a run through GameMaker events. At creation cotitle copies the run's globals
// into its own countdown fields; Step_0 then raises its step field on a fixed timetable, and
// Draw_0 shows one more row for each stage. Drawing also records where each number stands, which
// Alarm_0 needs as the starting point of a flying numpi, so a row has to be drawn before its count
// runs down. Each numpi carries a share of a count to the total row, and the total grows only on
// its arrival.
SValue* ksc_Script_DrawEndGate(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {

const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn draw_set_colour{"draw_set_colour"};
const gm::BuiltIn draw_set_font{"draw_set_font"};
const gm::BuiltIn draw_set_halign{"draw_set_halign"};
const gm::BuiltIn draw_text{"draw_text"};
const gm::BuiltIn draw_sprite{"draw_sprite"};
const gm::BuiltIn string_format{"string_format"};
const gm::BuiltIn string_width{"string_width"};
const gm::BuiltIn floor_{"floor"};
const gm::BuiltIn min_{"min"};
const gm::BuiltIn point_direction{"point_direction"};
const gm::BuiltIn point_distance{"point_distance"};
const gm::BuiltIn motion_add{"motion_add"};
const gm::BuiltIn random_{"random"};
const gm::Var vbackground_color{"background_color"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};
const gm::Var vhspeed{"hspeed"};
const gm::Var vvspeed{"vspeed"};
const gm::Var vspeed{"speed"};
const gm::Var vfriction{"friction"};
const gm::Var vgravity{"gravity"};

constexpr int32_t cotitle = 30;
constexpr int32_t numpi = 51;
// Colours hold red in the low byte and blue in the high one: 255 is red, 16711680 is 255 * 65536
// and so blue, and 16776960 adds 255 * 256 of green to that, which gives cyan.
constexpr double kBlack = 0, kDarkRed = 128, kRed = 255, kBlue = 16711680, kCyan = 16776960, kWhite = 16777215;
constexpr double kFont1 = 1, kFont1a = 2;
constexpr double fa_left = 0, fa_center = 1;

void text(CInstance* self, CInstance* other, const Val& x, const Val& y, const Val& t) {
  draw_text(self, other, {x, y, t});
}

// A text with its shadow: first in colour dark at (x + dx, y + dy), then in white at (x, y).
void shadowed(CInstance* self, CInstance* other, const Val& x, const Val& y, const Val& t, double dark, double dx,
              double dy) {
  draw_set_colour(self, other, {Val(dark)});
  text(self, other, x + Val(dx), y + Val(dy), t);
  // White stays the current colour afterwards, so a later draw inherits it unless it sets its own.
  draw_set_colour(self, other, {Val(kWhite)});
  text(self, other, x, y, t);
}

Val title(CInstance* self, CInstance* other) {
  Val ntest = gm::Global(G::ntest);
  // From 1000 up the run is a user level and is shown by its name in quotes; below that the number
  // itself appears, so 7 gives TEST 7 COMPLETED!
  if (gm::Ge(ntest, Val(1000)))
    return Val("TEST \"") + gm::Global(G::usr_name) + Val("\" COMPLETED!");
  return Val("TEST ") + string(self, other, {ntest}) + Val(" COMPLETED!");
}

// The completion's level number is stored only when it is a built-in level's (a whole number below 1000)
// or a user level's (1000 + a whole id below 1e9); any other number could name another level's keys.
bool storableLevel(const Val& ntest) {
  double n = ntest.Real();
  // The kind test refuses a value that merely converts to a number. 12 passes, 12.5 fails the
  // comparison with its floor, and 1000 + kUserLevelIdLimit is already one too many.
  return ntest.Kind() == KIND_REAL && std::isfinite(n) && n >= 0 && n < 1000 + kUserLevelIdLimit && n == std::floor(n);
}

// Writes one result under keys that end in the level number: for 7, t7 in COMPLETED and TIME, and
// and7, or7, not7 and xor7 in GATES. Earlier entries are replaced without a comparison, so a
// repeated level keeps its latest figures. The caller has to ask storableLevel first.
void storeResult(CInstance* self, CInstance* other) {
  static const gm::BuiltIn ini_write{"ini_write_string"};
  Val n = string(self, other, {gm::Global(G::ntest)});
  Val key = Val("t") + n;
  auto put = [&](const char* section, const Val& k, const Val& value) {
    ini_write(self, other, {Val(section), k, value});
  };
  // GameMaker works on one open ini file at a time, so each put has to lie between this call and
  // ini_close.
  ini_open(self, other, {Val("player.ini")});
  put("COMPLETED", key, Val("1"));
  put("TIME", key, string(self, other, {gm::Global(G::ctime)}));
  put("GATES", Val("and") + n, string(self, other, {gm::Global(G::cand)}));
  put("GATES", Val("or") + n, string(self, other, {gm::Global(G::cor)}));
  put("GATES", Val("not") + n, string(self, other, {gm::Global(G::cnot)}));
  put("GATES", Val("xor") + n, string(self, other, {gm::Global(G::cxor)}));
  // sp13 carries no level number: it is one key for the whole file, and nothing here clears it.
  if (Truth(gm::Global(G::comblue))) put("COMPLETED", Val("sp13"), Val("1"));
  ini_close(self, other);
}

// One flying number from (x, y) with the amount chunk towards the total.
void fly(CInstance* self, CInstance* other, const Val& x, const Val& y, const Val& chunk) {
  // numpi's Create event runs inside this call, before s, X_ and Y_ are set, so it can't use them.
  // They are filled in right after, in time for its first step.
  Set(self, V::p, instance_create(self, other, {x, y, numpi}));
  Val p = Get(self, V::p);
  gm::SetOf(p, V::s, chunk);
  gm::SetOf(p, V::X_, Get(self, V::xx_total));
  gm::SetOf(p, V::Y_, Get(self, V::total_row_y));
}

}  // namespace

// Maps a user level's id to its run number, 0 to 1000 and 25 to 1025, the range that title and
// storableLevel expect. A negative, fractional, non-finite or too large id gives false and leaves
// *ntest as it was.
bool LevelPlay_UserLevelNumber(double id, double* ntest) {
  if (!std::isfinite(id) || id < 0 || id >= kUserLevelIdLimit || id != std::floor(id)) return false;
  *ntest = 1000 + id;
  return true;
}

// The place is taken from view 1 once, so later scrolling does not carry the text along. It starts
// 5 pixels a step upwards; friction and gravity together take about 0.56 off that each step, so it
// rises for some nine steps and then sinks until alarm 0 removes it.
void ksc_Object_fail_Create_0(CInstance* self, CInstance*) {
  Set(self, vx, Get(self, vview_xview, 1) + Val(30));
  Set(self, vy, Get(self, vview_yview, 1) + Val(66));
  Set(self, vvspeed, Val(-5));
  Set(self, vfriction, Val(0.2));
  Set(self, vgravity, Val(0.36));
  setAlarm(self, 0, 30);
}

void ksc_Object_fail_Alarm_0(CInstance* self, CInstance* other) { instance_destroy(self, other); }

void ksc_Object_fail_Draw_0(CInstance* self, CInstance* other) {
  draw_set_colour(self, other, {Val(kRed)});
  draw_set_font(self, other, {Val(kFont1)});
  text(self, other, Get(self, vx), Get(self, vy), Val("TEST FAILED"));
}

// Takes private copies of the time and gate counts for Alarm_0 to run down to zero, while the
// globals keep the full figures for storeResult.
void ksc_Object_cotitle_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  Set(self, V::aspect_ratio, Get(self, V::_w) / Get(self, V::_h));
  Set(self, V::def_ratio, Val(1.85185185185185));
  Set(self, V::clr, Val(kCyan));
  Set(self, V::bclr, Val(kBlack));
  Set(self, V::time, gm::Global(G::ctime));
  Set(self, V::mand, gm::Global(G::cand));
  Set(self, V::mor, gm::Global(G::cor));
  Set(self, V::mnot, gm::Global(G::cnot));
  Set(self, V::mxor, gm::Global(G::cxor));
  // razn counts the gate types used, not the gates: five "and" and two "not" give 2. Draw_0
  // centres the columns with it.
  int used = 0;
  for (V slot : {V::mand, V::mor, V::mxor, V::mnot}) used += Truth(Get(self, slot)) ? 1 : 0;
  Set(self, V::razn, Val(used));
  for (V slot : {V::total, V::timing, V::step, V::aa}) Set(self, slot, Val(0));
  Set(self, V::cotitle_y, Val(-100));
  Set(self, V::time_row_y, Val(100));
  Set(self, V::gate_row_y, Val(140));
  Set(self, V::total_row_y, Val(212));
  // u[0] lies halfway between cyan and blue; u[1] takes that three quarters of the way to black
  // and is the colour Step_0 fades the background towards.
  Set(self, V::u, merge_color(self, other, {Val(kCyan), Val(kBlue), Val(0.5)}), 0);
  Set(self, V::u, merge_color(self, other, {Get(self, V::u, 0), Val(kBlack), Val(0.75)}), 1);
  Set(self, vbackground_color, Val(Truth(gm::Global(G::comblue)) ? kBlue : kWhite));
  setAlarm(self, 5, 2);
}

// Fits view 0 to the window so that an 800 by 432 area stays visible; def_ratio is 800 / 432. A
// 1024 by 768 window has ratio 1.333, so r is 0.72, the height grows to 600 and the width comes
// out at 800. A window of ratio 2 keeps the height 432 and gets the width 864.
void ksc_Object_cotitle_Alarm_5(CInstance* self, CInstance*) {
  // The ratio needs a height to divide by; without one the view keeps the size it has.
  if (gm::Eq(Get(self, V::_h), Val(0))) return;
  Set(self, V::aspect_ratio, Get(self, V::_w) / Get(self, V::_h));
  Set(self, vview_hview, Val(432), 0);
  Set(self, vview_hport, Val(432), 0);
  if (gm::Lt(Get(self, V::aspect_ratio), Get(self, V::def_ratio))) {
    Val r = Get(self, V::aspect_ratio) / Get(self, V::def_ratio);
    Set(self, vview_hview, Val(432) / r, 0);
    Set(self, vview_hport, Val(432) / r, 0);
  }
  Set(self, vview_wview, Get(self, vview_hview, 0) * Get(self, V::aspect_ratio), 0);
  Set(self, vview_wport, Get(self, vview_wview, 0), 0);
  // Centres the 800 wide area in the view: a width of 864 gives x -32.
  Set(self, vview_xview, (Val(800) - Get(self, vview_wview, 0)) * Val(0.5), 0);
}

// The timetable in steps: fade up to 11, title from 12 to 39, time row from 40, gate row from 45,
// total at 55. From 50 to 54 and after 55 no branch applies and step keeps its value, which lets
// the 5 set by Alarm_0 last.
void ksc_Object_cotitle_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::timing, Get(self, V::timing) + Val(1));
  double timing = Get(self, V::timing).Real();
  auto dropTitle = [&] {
    Set(self, V::cotitle_y, Get(self, V::cotitle_y) + Get(self, V::aa));
  };
  if (timing < 12 - 1e-16) {
    Set(self, V::step, Val(0));
    // The amount grows from 1/751 at the first step to 121/711, about 0.17, at the eleventh. Each
    // merge starts from the colour already reached, so the fade builds up.
    Val amount = Val(timing * timing) / Val(755 - 4 * timing);
    Set(self, vbackground_color, merge_color(self, other, {Get(self, vbackground_color), Get(self, V::u, 1), amount}));
  } else if (timing <= 24) {
    Set(self, V::step, Val(1));
    dropTitle();
    // aa is the falling speed: 0 to 12 are added over these 13 steps, which takes the title from
    // -100 to -22.
    Set(self, V::aa, Get(self, V::aa) + Val(1));
    Set(self, V::cotitle_y, floor_(self, other, {Get(self, V::cotitle_y)}));
  } else if (timing <= 39) {
    Set(self, V::step, Val(1));
    dropTitle();
    // The speed shrinks from 13 and turns negative, so the title overshoots to 26 and comes back
    // to rest at 4. The floor below keeps it on whole pixels.
    Set(self, V::aa, Get(self, V::aa) * Val(0.9) - Val(1));
    Set(self, V::cotitle_y, floor_(self, other, {Get(self, V::cotitle_y)}));
  } else if (timing <= 44) {
    Set(self, V::step, Val(2));
  } else if (timing <= 49) {
    Set(self, V::step, Val(3));
  } else if (gm::Eq(Val(timing), Val(55))) {
    // Reached once, as timing grows by 1 a step, so the counting starts once. The 7 steps let
    // Draw_0 draw the total row and set xx_total, the target of the flights.
    Set(self, V::step, Val(4));
    setAlarm(self, 0, 7);
  }
}

// Sends off one number per firing and rearms itself, first for the time, then for the gates type
// by type. When every copy is used up it sets the last stage and is not armed again.
void ksc_Object_cotitle_Alarm_0(CInstance* self, CInstance* other) {
  Val time = Get(self, V::time);
  if (gm::Gt(time, Val(0))) {
    // Just over half leaves each time, so the rest reaches exactly 0 instead of halving forever:
    // 10 sends 5.5, 2.75 and 1.375, then the remaining 0.375, which min picks over 0.6875.
    Val chunk = min_(self, other, {time * Val(0.5) + Val(0.5), time});
    Set(self, V::time, time - chunk);
    setAlarm(self, 0, gm::Eq(Get(self, V::time), Val(0)) ? 28 : 6);
    fly(self, other, Get(self, V::xx_time), Get(self, V::time_row_y), chunk);
    return;
  }
  const V counts[4] = {V::mand, V::mor, V::mnot, V::mxor};
  const V starts[4] = {V::xx_and, V::xx_or, V::xx_not, V::xx_xor};
  for (int k = 0; k < 4; ++k) {
    Val left = Get(self, counts[k]);
    if (!gm::Gt(left, Val(0))) continue;
    Val chunk = min_(self, other, {Val(1), left});
    Set(self, counts[k], left - chunk);
    // Gates leave one at a time, 6 steps apart, with a pause of 18 after the last of a type.
    setAlarm(self, 0, gm::Eq(Get(self, counts[k]), Val(0)) ? 18 : 6);
    fly(self, other, Get(self, starts[k]), Get(self, V::gate_row_y), chunk);
    return;
  }
  Set(self, V::step, Val(5));
}

// Nothing here waits for the counting: a click at an early stage leaves too, and the stored
// figures are still complete because they come from the globals.
void ksc_Object_cotitle_Mouse_53(CInstance* self, CInstance* other) {
  if (Truth(gm::Global(G::back_to_ed))) {
    gm::SetGlobal(G::cen, Val(1));
    // Clears the input state, so that the editor does not react to this same click.
    io_clear(self, other);
    Set(self, vroom, Val(room::r_editor));
    return;
  }
  Val ntest = gm::Global(G::ntest);
  if (storableLevel(ntest)) storeResult(self, other);
  Set(self, vroom, Val(gm::Lt(ntest, Val(1000)) ? room::r_vaultlets : room::r_ulevels));
}

void ksc_Object_cotitle_Draw_0(CInstance* self, CInstance* other) {
  double step = Get(self, V::step).Real();
  if (step < 1 - 1e-16) return;
  Set(self, V::gx, Get(self, vview_xview, 0) + gm::Div(Get(self, vview_wview, 0), Val(2)));
  Val gx = Get(self, V::gx);
  draw_set_halign(self, other, {Val(fa_center)});
  draw_set_font(self, other, {Val(kFont1)});
  Val heading = title(self, other);
  draw_set_colour(self, other, {Get(self, V::bclr)});
  text(self, other, gx + Val(1), Get(self, V::cotitle_y) + Val(2), heading);
  draw_set_colour(self, other, {Get(self, V::clr)});
  text(self, other, gx - Val(1), Get(self, V::cotitle_y), heading);
  if (step < 2 - 1e-16) return;
  draw_set_font(self, other, {Val(kFont1a)});
  Val timeText = Val("Time: ") + string_format(self, other, {Get(self, V::time), Val(1), Val(2)});
  shadowed(self, other, gx, Get(self, V::time_row_y), timeText, kBlack, 1, 1);
  // The line is centred on gx, so the middle of its number lies half the label's width to the
  // right, however many digits it has. numpi draws centred as well and so starts right over it.
  // string_width measures in the current font, which must be set before.
  Set(self, V::xx_time, gx + string_width(self, other, {Val("Time: ")}) * Val(0.5));
  if (step < 3 - 1e-16) return;
  draw_set_halign(self, other, {Val(fa_left)});
  Val razn = Get(self, V::razn);
  const char* types[4] = {"and", "or", "not", "xor"};
  const G used[4] = {G::cand, G::cor, G::cnot, G::cxor};
  const V left[4] = {V::mand, V::mor, V::mnot, V::mxor};
  int column = 0;
  for (int k = 0; k < 4; ++k) {
    // Asks the globals, not the copies, so a column stays in place when its count has run down to
    // 0.
    if (!gm::Gt(gm::Global(used[k]), Val(0))) continue;
    // Columns are 100 apart and centred as a group: two types start at gx - 85 and gx + 15, four
    // run from gx - 185 to gx + 115.
    Val x = gx + Val(100 * column) - razn * Val(100) / Val(2) + Val(15);
    gm::CallScript(ksc_Script_DrawEndGate, self, other, {Val(types[k]), x, Get(self, V::gate_row_y), Get(self, left[k])});
    ++column;
  }
  if (step < 4 - 1e-16) return;
  draw_set_halign(self, other, {Val(fa_center)});
  Val totalText = Val("Total: ") + string_format(self, other, {Get(self, V::total), Val(1), Val(1)});
  shadowed(self, other, gx, Get(self, V::total_row_y), totalText, kBlack, 1, 1);
  Set(self, V::xx_total, gx + string_width(self, other, {Val("Total: ")}) * Val(0.5));
  draw_set_halign(self, other, {Val(fa_left)});
  if (step < 5 - 1e-16) return;
  draw_set_halign(self, other, {Val(fa_center)});
  shadowed(self, other, gx, Val(324), Val("(Click to continue)"), kBlack, 1, 1);
  draw_set_halign(self, other, {Val(fa_left)});
}

// Draws one gate column and records where its flying numbers start. A type other than "and", "or"
// and "xor" is treated as "not".
SValue* ksc_Script_DrawEndGate(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  std::string type = gm::Argument(args, 0).Text();
  Val x = gm::Argument(args, 1), y = gm::Argument(args, 2), count = gm::Argument(args, 3);
  int sprite = type == "and" ? 19 : type == "or" ? 20 : type == "xor" ? 22 : 21;
  draw_sprite(self, other, {Val(sprite), Val(0), x + Val(19), y + Val(13)});
  draw_set_font(self, other, {Val(kFont1a)});
  draw_set_colour(self, other, {Val(kBlack)});
  text(self, other, x + Val(43), y + Val(1), Val("x"));
  text(self, other, x + Val(61), y + Val(1), string(self, other, {count}));
  draw_set_colour(self, other, {Val(kWhite)});
  text(self, other, x + Val(42), y, Val("x"));
  text(self, other, x + Val(60), y, string(self, other, {count}));
  V slot = type == "and" ? V::xx_and : type == "or" ? V::xx_or : type == "xor" ? V::xx_xor : V::xx_not;
  Set(self, slot, x + Val(63));
  return result;
}

void ksc_Object_numpi_Create_0(CInstance* self, CInstance*) {
  Set(self, V::t, Val(0));
  Set(self, vvspeed, Val(-1));
  Set(self, vhspeed, Val(2));
  setAlarm(self, 0, 10);
}

// After the first 10 steps this runs every step. Sideways it is a damped pull: 210 to the right of
// the target with hspeed 0 gives (0 - 2) * 0.888 = -1.776. The vertical pull has no damping
// factor.
void ksc_Object_numpi_Alarm_0(CInstance* self, CInstance*) {
  setAlarm(self, 0, 1);
  Set(self, vhspeed, (Get(self, vhspeed) - (Get(self, vx) - Get(self, V::X_)) / Val(105)) * Val(0.888));
  Set(self, vvspeed, Get(self, vvspeed) - (Get(self, vy) - Get(self, V::Y_)) / Val(150));
}

void ksc_Object_numpi_Step_0(CInstance* self, CInstance* other) {
  Val x = Get(self, vx), y = Get(self, vy), tx = Get(self, V::X_), ty = Get(self, V::Y_);
  Val d = point_direction(self, other, {x, y, tx, ty});
  Val distance = point_distance(self, other, {x, y, tx, ty});
  // The push towards the target weakens with distance: nearly 1.1 close by, 0.55 at 200 away.
  motion_add(self, other, {d, Val(1.1) / (distance / Val(200) + Val(1))});
  Set(self, vspeed, Get(self, vspeed) * Val(0.99));
  // On the first step only, a kick of 5 away from the target, turned by up to 10 degrees either
  // way, makes the number swing out before it returns.
  if (gm::Eq(Get(self, V::t), Val(0))) {
    Val turn = random_(self, other, {Val(10)}) - random_(self, other, {Val(10)});
    motion_add(self, other, {d + Val(180) + turn, Val(5)});
  }
  // A number that misses sideways still arrives once it is lower than 15 above the total row. With
  // that row at 212 this means y over 197, clear of the start rows at 100 and 140.
  if (gm::Lt(distance, Val(5)) || gm::Gt(y, ty - Val(15))) {
    // Read before the With, because inside it self is the cotitle instance.
    Val amount = Get(self, V::s);
    gm::With(cotitle, self, other, [&] { Set(self, V::total, Get(self, V::total) + amount); });
    instance_destroy(self, other);
  }
  Set(self, V::t, Get(self, V::t) + Val(1));
}

void ksc_Object_numpi_Draw_0(CInstance* self, CInstance* other) {
  draw_set_font(self, other, {Val(kFont1a)});
  draw_set_halign(self, other, {Val(fa_center)});
  Val amount = string(self, other, {Get(self, V::s)});
  shadowed(self, other, Get(self, vx), Get(self, vy), amount, kDarkRed, 1, 1);
  draw_set_halign(self, other, {Val(fa_left)});
}

// Shapes of game code over many instances and growing values: queries of an object's instances, `with`
// over them (nested, with `other`), collision queries from each instance over the others, arrays of
// records sorted by a script, arrays grown past their end, passed to and from scripts and read through
// the argument by scripts, user events performed, variables reached by name, paths planned over a grid
// with walls, texts measured and wrapped, texts built by concatenation, a script's value in an
// expression, scripts calling built-ins, moving their caller, looping over their argument and measuring
// texts, a switch on texts, a state machine of scripts called by index, user events inherited from
// parents, platformer movement against solid walls, words counted in a map, lists nested in lists and
// maps, steering maths and names sorted. Each runs in a room of its own (a new process of this program
// per run) at n and at 10 n, beside its twins under Lua 5.4 and LuaJIT's interpreter given n
// (bench/scriptmark/lua/<name>.lua), with how each side grows for 10 times the work.
#include <map>

#include "bench/bunnymark/InstanceWorld.h"
#include "bench/scriptmark/Scriptmark.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

// Runs per size. The smallest time is kept, which drops runs slowed by other work on the machine.
constexpr int kBestOf = 3;
// The highest ratio of the time at 10 n to the time at n that is reported as met. Linear work
// gives about 10 and quadratic work about 100, so 13 leaves some room above linear.
constexpr double kGrowthTarget = 13.0;
// An index into the object list that shapeGame builds: 0 and 1 are the room game's, obj_a is 2,
// obj_b is 3 and obj_self is 4. It has to follow any change to the order there.
constexpr int kObjSelf = 4;  // after the room game's two objects, obj_a and obj_b; obj_box comes after it

// A row: code run once untimed to make the instances and values it needs, then the timed code, both with
// every "N" written as n.
struct GameShape {
  // Base name of the twin script, the same for Lua 5.4 and LuaJIT.
  const char* lua;
  // The smaller of the two sizes; reportShape also runs the row at ten times this.
  long n;
  // Compiled as a code of its own, so its var locals are gone when the timed code starts. What it
  // prepares has to be left in instances, in global variables or in variables of the running
  // instance.
  const char* setup;
  const char* timed;
};

// Every instance of obj_a made by the setups, at a spread of positions with a velocity, its id kept in
// global.ids.
#define MAKE_A                                                                                      \
  "for (i = 0; i < N; i += 1) { o = instance_create((i * 37) mod 800, (i * 91) mod 600, obj_a); "   \
  "o.vx = i mod 7; o.hits = 0; global.ids[i] = o; } "

// N instances of obj_box (a 16 x 16 box from its top left corner) at a spread of positions.
#define MAKE_BOX "for (i = 0; i < N; i += 1) instance_create((i * 37) mod 800, (i * 91) mod 600, obj_box); "

// The key is the row's full title, and the same text finds the row in GAME_ROW and in shapeFigure,
// so a changed title must be changed in each of these places. The table is built on the first call
// and then shared by reference.
const std::map<std::string, GameShape>& shapes() {
  // The macros paste script text between the string literals of a row. MAKE_A uses i and o and
  // MAKE_BOX uses i without declaring them, so a setup has to open with the matching var line, or
  // the names become variables of the instance.
  static const std::map<std::string, GameShape> table = {
      {"games: instance_number and instance_find in a for over the instances, 20 passes",
       {"game_find", 10000, "var i, o; " MAKE_A,
        "var k, i, o, s; s = 0; for (k = 0; k < 20; k += 1) for (i = 0; i < instance_number(obj_a); i += 1) "
        "{ o = instance_find(obj_a, i); s += o.x; } return s;"}},
      {"games: with (obj) reading and writing the instances' variables, 10 passes",
       {"game_with", 10000, "var i, o; " MAKE_A,
        "repeat (10) with (obj_a) { vx += 0.5; x += vx; if (x > 800) x -= 800; } return 0;"}},
      {"games: point_distance from each instance inside with, 10 passes",
       {"game_distance", 10000, "var i, o; " MAKE_A,
        "var s; s = 0; repeat (10) with (obj_a) s += point_distance(x, y, 400, 300); return s;"}},
      {"games: instance_nearest over the instances, 20 queries",
       {"game_nearest", 10000, "var i, o; " MAKE_A,
        "var k, o, s; s = 0; for (k = 0; k < 20; k += 1) { o = instance_nearest((k * 53) mod 800, "
        "(k * 29) mod 600, obj_a); s += o.x; } return s;"}},
      {"games: instance_exists over ids of which half are destroyed, 10 passes",
       {"game_exists", 10000,
        "var i, o; " MAKE_A "for (i = 0; i < N; i += 2) { o = global.ids[i]; with (o) instance_destroy(); }",
        "var k, i, s; s = 0; for (k = 0; k < 10; k += 1) for (i = 0; i < N; i += 1) "
        "if (instance_exists(global.ids[i])) s += 1; return s;"}},
      {"games: nested with, `other` of the outer instance, 20 x n",
       {"game_nested_with", 2000,
        "var i, o; " MAKE_A "for (i = 0; i < 20; i += 1) { o = instance_create(i * 40, i * 30, obj_b); "
        "o.hits = 0; }",
        "var s; s = 0; with (obj_b) with (obj_a) if (x > other.x) other.hits += 1; "
        "with (obj_b) s += hits; return s;"}},
      {"games: repeat and do-until over the instance list, 10 passes",
       {"game_repeat_until", 10000, "var i, o; " MAKE_A,
        "var k, i, o, s; s = 0; for (k = 0; k < 10; k += 1) { i = 0; repeat (instance_number(obj_a)) "
        "{ o = instance_find(obj_a, i); o.hits += 1; i += 1; } i = 0; do { o = instance_find(obj_a, i); "
        "s += o.hits; i += 1; } until (i >= instance_number(obj_a)); } return s;"}},
      {"games: 1-D arrays of 10000 grown past their end in a local and an instance variable, summed",
       {"game_array_grow", 100000, "",
        "var a, k, i, s; s = 0; for (k = 0; k < N div 10000; k += 1) { a = 0; b = 0; "
        "for (i = 0; i < 10000; i += 1) a[array_length_1d(a)] = i; for (i = 0; i < 10000; i += 1) b[i] = i * 2; "
        "for (i = 0; i < array_length_1d(a); i += 1) s += a[i]; "
        "for (i = 0; i < array_length_1d(b); i += 1) s += b[i]; } return s;"}},
      {"games: a 2-D array grown row by row, 100 columns, summed",
       {"game_array_rows", 1000, "",
        "var g, i, j, s; for (i = 0; i < N; i += 1) for (j = 0; j < 100; j += 1) g[i, j] = i + j; s = 0; "
        "for (i = 0; i < array_height_2d(g); i += 1) for (j = 0; j < array_length_2d(g, i); j += 1) "
        "s += g[i, j]; return s;"}},
      {"games: arrays of arrays made by a script and summed by another",
       {"game_array_scripts", 1000, "",
        "var rows, k, s; for (k = 0; k < N; k += 1) rows[k] = scr_make(100, k); s = 0; "
        "for (k = 0; k < N; k += 1) s += scr_sum(rows[k]); return s;"}},
      {"games: an array of records made by a script, merge-sorted by a script comparing two records",
       {"game_array_sort", 2000, "",
        "var a, b, t, w, lo, mid, hi, p, q, k, r, s; "
        "for (k = 0; k < N; k += 1) a[k] = scr_record((k * 7919) mod 97, k); "
        "b[N - 1] = 0; w = 1; while (w < N) { for (lo = 0; lo < N; lo += 2 * w) { mid = min(lo + w, N); "
        "hi = min(lo + 2 * w, N); p = lo; q = mid; for (k = lo; k < hi; k += 1) { "
        "if (p >= mid) { b[k] = a[q]; q += 1; } else if (q >= hi) { b[k] = a[p]; p += 1; } "
        "else if (scr_before(a[q], a[p])) { b[k] = a[q]; q += 1; } else { b[k] = a[p]; p += 1; } } } "
        "t = a; a = b; b = t; t = 0; w *= 2; } s = 0; for (k = 0; k < 10; k += 1) { r = a[k]; s += r[1]; } return s;"}},
      {"games: the same merge sort by a comparing script that reads its arguments' fields and a third one",
       {"game_array_sort_fields", 2000, "",
        "var a, b, t, w, lo, mid, hi, p, q, k, r, s; "
        "for (k = 0; k < N; k += 1) a[k] = scr_record((k * 7919) mod 97, k); "
        "b[N - 1] = 0; w = 1; while (w < N) { for (lo = 0; lo < N; lo += 2 * w) { mid = min(lo + w, N); "
        "hi = min(lo + 2 * w, N); p = lo; q = mid; for (k = lo; k < hi; k += 1) { "
        "if (p >= mid) { b[k] = a[q]; q += 1; } else if (q >= hi) { b[k] = a[p]; p += 1; } "
        "else if (scr_before_fields(a[q], a[p], 0)) { b[k] = a[q]; q += 1; } else { b[k] = a[p]; p += 1; } } } "
        "t = a; a = b; b = t; t = 0; w *= 2; } s = 0; for (k = 0; k < 10; k += 1) { r = a[k]; s += r[1]; } return s;"}},
      {"games: arrays summed and scanned by scripts that index the array passed to them",
       {"game_array_arguments", 1000, "",
        "var rows, k, s; for (k = 0; k < N; k += 1) rows[k] = scr_make(100, k); s = 0; "
        "for (k = 0; k < N; k += 1) s += scr_sum_argument(rows[k], 100) + scr_max_argument(rows[k]); return s;"}},
      {"games: place_meeting and collision_rectangle from each instance over the others",
       {"game_place_meeting", 300, "var i; " MAKE_BOX,
        "var s; s = 0; with (obj_box) { if (place_meeting(x + 4, y, obj_box)) s += 1; "
        "if (collision_rectangle(x - 24, y - 24, x + 40, y + 40, obj_box, false, true) != noone) s += 1; } return s;"}},
      {"games: instance_place and distance_to_object from each instance over the others",
       {"game_distance_to_object", 300, "var i; " MAKE_BOX,
        "var s, o; s = 0; with (obj_box) { o = instance_place(x, y + 8, obj_box); if (o != noone) s += o.x; "
        "s += distance_to_object(obj_box); } return s;"}},
      {"games: collision_point and collision_circle from each instance over the others",
       {"game_collision_point", 300, "var i; " MAKE_BOX,
        "var s; s = 0; with (obj_box) { if (collision_point(x + 20, y + 8, obj_box, false, true) != noone) s += 1; "
        "if (collision_circle(x + 8, y + 8, 24, obj_box, false, true) != noone) s += 1; } return s;"}},
      {"games: waves of instances made, moved and destroyed, 10 waves",
       {"game_waves", 10000, "",
        "var k, i, o, s; s = 0; for (k = 0; k < 10; k += 1) { for (i = 0; i < N; i += 1) { "
        "o = instance_create((i * 37) mod 800, (i * 91) mod 600, obj_a); o.vx = i mod 7; } "
        "with (obj_a) { x += vx; s += x; } with (obj_a) instance_destroy(); } return s;"}},
      {"games: event_user and event_perform of user events from with over the instances, 10 passes",
       {"game_event_user", 2000,
        "var i, o; for (i = 0; i < N; i += 1) { o = instance_create((i * 37) mod 800, (i * 91) mod 600, obj_talk); "
        "o.vx = i mod 7; o.hits = 0; }",
        "var s; s = 0; repeat (10) with (obj_talk) { event_user(0); event_perform(ev_other, ev_user1); } "
        "with (obj_talk) s += hits + x; return s;"}},
      {"games: variable_local_get and variable_local_set by name from with over the instances, 10 passes",
       {"game_variable_by_name", 10000, "var i, o; " MAKE_A,
        "var names, s; names[0] = \"hits\"; names[1] = \"vx\"; s = 0; repeat (10) with (obj_a) { "
        "variable_local_set(names[0], variable_local_get(names[0]) + 1); s += variable_local_get(names[1]); } "
        "return s;"}},
      {"games: mp_grid_path over a grid with walls from many starts",
       {"game_mp_grid_path", 100, "",
        "var g, p, k, c, s; g = mp_grid_create(0, 0, 40, 30, 20, 20); for (c = 5; c < 40; c += 5) { "
        "mp_grid_add_rectangle(g, c * 20, 0, c * 20 + 19, 599); mp_grid_clear_cell(g, c, (c * 7) mod 30); } "
        "p = path_add(); s = 0; for (k = 0; k < N; k += 1) if (mp_grid_path(g, p, ((k * 7) mod 5) * 20 + 10, "
        "((k * 11) mod 30) * 20 + 10, 39 * 20 + 10, ((k * 13) mod 30) * 20 + 10, false)) s += path_get_number(p); "
        "path_delete(p); mp_grid_destroy(g); return s;"}},
      {"games: string_width and string_height_ext of texts wrapped at a width, with a font set",
       {"game_text_measure", 2000,
        "var i, k, t; for (i = 0; i < 50; i += 1) { t = \"\"; for (k = 0; k <= i mod 7; k += 1) "
        "t += \"lorem ipsum dolor \"; global.texts[i] = t + string(i); }",
        "var s, i, t; draw_set_font(fnt_text); s = 0; for (i = 0; i < N; i += 1) { t = global.texts[i mod 50]; "
        "s += string_width(t) + string_height_ext(t, -1, 120); } return s;"}},
      {"games: texts built by += into a local and an instance variable",
       {"game_concat", 2000, "",
        "var s, i; s = \"\"; t = \"\"; for (i = 0; i < N; i += 1) { s += \"ab\"; t += \"cde\"; } "
        "return string_length(s) + string_length(t);"}},
      {"games: a script's value in an expression in a tight loop",
       {"game_script_value", 300000, "",
        "var i, s; s = 0; for (i = 0; i < N; i += 1) s += scr_sq(i mod 100) * 0.5 + 1; return s;"}},
      {"games: a script of a local, a condition and a built-in, its value in a tight loop",
       {"game_script_general", 300000, "",
        "var i, s; s = 0; for (i = 0; i < N; i += 1) s += scr_gap(i mod 100, 50, 30) * 0.5 + 1; return s;"}},
      {"games: a script clamping and scaling by built-ins, its value in a tight loop",
       {"game_script_builtins", 300000, "",
        "var i, s; s = 0; for (i = 0; i < N; i += 1) s += scr_shape((i mod 100) / 50, i mod 7 - 3); return s;"}},
      {"games: a script moving its caller by the caller's own variables, called from the instance",
       {"game_script_self", 300000, "x = 0; ",
        "var i, s; s = 0; for (i = 0; i < N; i += 1) s += scr_move(i mod 7); return s;"}},
      {"games: a script of a for loop over its argument and two locals, called with small counts",
       {"game_script_loop", 100000, "",
        "var i, s; s = 0; for (i = 0; i < N; i += 1) s += scr_squares(5 + i mod 6); return s;"}},
      {"games: a script measuring a text by built-ins, called in a tight loop",
       {"game_script_text", 300000, "",
        "var names, i, s; names[0] = \"red\"; names[1] = \"green\"; names[2] = \"blue\"; "
        "names[3] = \"cyan\"; names[4] = \"magenta\"; s = 0; for (i = 0; i < N; i += 1) "
        "s += scr_measure(names[i mod 5]); return s;"}},
      {"games: switch on texts of 5 cases",
       {"game_switch_text", 300000, "",
        "var names, i, s; names[0] = \"red\"; names[1] = \"green\"; names[2] = \"blue\"; names[3] = \"cyan\"; "
        "names[4] = \"grey\"; s = 0; for (i = 0; i < N; i += 1) switch (names[i mod 5]) { "
        "case \"red\": s += 1; break; case \"green\": s += 2; break; case \"blue\": s += 3; break; "
        "case \"cyan\": s += 4; break; default: s += 5; } return s;"}},
      {"games: a state machine of scripts called by script_execute from an index in a variable",
       {"game_state_machine", 100000, "",
        "var st, i, s; st = scr_st_idle; s = 0; for (i = 0; i < N; i += 1) { st = script_execute(st, i, i mod 7); "
        "if (st == scr_st_jump) s += 1; } return s;"}},
      {"games: user events inherited through event_inherited over three levels of parents, 10 passes",
       {"game_inherited", 2000,
        "var i, o; for (i = 0; i < N; i += 1) { o = instance_create((i * 37) mod 800, (i * 91) mod 600, obj_leaf); "
        "o.hits = 0; if (i mod 2 == 0) { o = instance_create(i mod 800, 0, obj_mid); o.hits = 0; } }",
        "var s; s = 0; repeat (10) with (obj_base) event_user(2); s = instance_number(obj_base); "
        "with (obj_base) if (object_is_ancestor(object_index, obj_base)) s += hits + x; return s;"}},
      {"games: platformer movement by place_free, place_meeting and move_contact_solid against walls, 10 steps",
       {"game_platformer", 300,
        "var i, o; for (i = 0; i < 50; i += 1) instance_create(i * 16, 584, obj_wall); "
        "for (i = 0; i < 50; i += 1) instance_create((i * 97) mod 784, 300 + (i * 53) mod 260, obj_wall); "
        "for (i = 0; i < N; i += 1) { o = instance_create((i * 37) mod 780, (i * 91) mod 280, obj_mover); "
        "o.vx = 1 + i mod 3; o.vy = 0; }",
        "var s; s = 0; repeat (10) with (obj_mover) { vy += 0.5; "
        "if (place_free(x + vx, y)) x += vx; else { if (vx > 0) move_contact_solid(0, vx); "
        "else move_contact_solid(180, -vx); vx = -vx; } "
        "if (place_free(x, y + vy)) y += vy; else { if (vy > 0) move_contact_solid(270, vy); "
        "else move_contact_solid(90, -vy); vy = 0; } "
        "if (place_meeting(x, y + 1, obj_wall)) s += 1; if (!place_free(x, y)) move_outside_solid(90, 32); "
        "if (x < 0 || x > 784) vx = -vx; } return s;"}},
      {"games: words of lines cut by string_pos and counted in a ds_map, the three most found",
       {"game_word_count", 2000,
        "var i, j, t; for (i = 0; i < N; i += 1) { t = \"\"; for (j = 0; j < 10; j += 1) "
        "t += \"w\" + string((i * 7 + j * 13) mod 40 + (i mod 3) * j) + \" \"; global.lines[i] = t; }",
        "var m, k, t, p, w, r, i, key, best, bk, s; m = ds_map_create(); "
        "for (k = 0; k < N; k += 1) { t = global.lines[k]; p = string_pos(\" \", t); while (p > 0) { "
        "w = string_copy(t, 1, p - 1); t = string_delete(t, 1, p); "
        "if (ds_map_exists(m, w)) ds_map_replace(m, w, ds_map_find_value(m, w) + 1); else ds_map_add(m, w, 1); "
        "p = string_pos(\" \", t); } } s = 0; for (r = 0; r < 3; r += 1) { best = -1; bk = \"\"; "
        "key = ds_map_find_first(m); for (i = 0; i < ds_map_size(m); i += 1) { "
        "if (ds_map_find_value(m, key) > best) { best = ds_map_find_value(m, key); bk = key; } "
        "key = ds_map_find_next(m, key); } s += best; ds_map_replace(m, bk, -1); } ds_map_destroy(m); return s;"}},
      {"games: a ds_list of ds_lists and a ds_map of ds_lists filled, walked and destroyed",
       {"game_nested_ds", 2000, "",
        "var outer, m, k, j, l, s, key; outer = ds_list_create(); m = ds_map_create(); "
        "for (k = 0; k < N; k += 1) { l = ds_list_create(); for (j = 0; j < 10; j += 1) ds_list_add(l, k + j); "
        "ds_list_add(outer, l); key = \"g\" + string(k mod 100); "
        "if (!ds_map_exists(m, key)) ds_map_add(m, key, ds_list_create()); ds_list_add(ds_map_find_value(m, key), k); } "
        "s = 0; for (k = 0; k < ds_list_size(outer); k += 1) { l = ds_list_find_value(outer, k); "
        "for (j = 0; j < ds_list_size(l); j += 1) s += ds_list_find_value(l, j); } "
        "key = ds_map_find_first(m); for (k = 0; k < ds_map_size(m); k += 1) { l = ds_map_find_value(m, key); "
        "s += ds_list_size(l); ds_list_destroy(l); key = ds_map_find_next(m, key); } "
        "for (k = 0; k < ds_list_size(outer); k += 1) ds_list_destroy(ds_list_find_value(outer, k)); "
        "ds_list_destroy(outer); ds_map_destroy(m); return s;"}},
      {"games: steering by point_direction, angle_difference, lengthdir, clamp and lerp from with, 10 passes",
       {"game_steering", 10000, "var i, o; " MAKE_A,
        "var s, d, t; s = 0; repeat (10) with (obj_a) { d = point_direction(x, y, 400, 300); "
        "t = angle_difference(d, image_angle); image_angle += clamp(t, -5, 5); spd = lerp(vx, 4, 0.1); "
        "x += lengthdir_x(spd, image_angle); y += lengthdir_y(spd, image_angle); "
        "s += sin(degtorad(image_angle)) + cos(degtorad(image_angle)); } return s;"}},
      {"games: names lowered by string_lower, merge-sorted by < on texts, counted by a string_pos prefix",
       {"game_sort_names", 2000,
        "var i, syl; syl[0] = \"Ka\"; syl[1] = \"ro\"; syl[2] = \"Mi\"; syl[3] = \"lo\"; syl[4] = \"Tan\"; "
        "syl[5] = \"e\"; for (i = 0; i < N; i += 1) global.names[i] = syl[(i * 5) mod 6] + syl[(i * 7) mod 6] + "
        "syl[(i * 11) mod 6] + string((i * 7919) mod 997);",
        "var a, b, t, w, lo, mid, hi, p, q, k, s; for (k = 0; k < N; k += 1) a[k] = string_lower(global.names[k]); "
        "b[N - 1] = \"\"; w = 1; while (w < N) { for (lo = 0; lo < N; lo += 2 * w) { mid = min(lo + w, N); "
        "hi = min(lo + 2 * w, N); p = lo; q = mid; for (k = lo; k < hi; k += 1) { "
        "if (p >= mid) { b[k] = a[q]; q += 1; } else if (q >= hi) { b[k] = a[p]; p += 1; } "
        "else if (a[q] < a[p]) { b[k] = a[q]; q += 1; } else { b[k] = a[p]; p += 1; } } } "
        "t = a; a = b; b = t; t = 0; w *= 2; } s = 0; for (k = 0; k < N; k += 1) "
        "if (string_pos(\"ka\", a[k]) == 1) s += 1; return s;"}},
  };
  return table;
}

// Writes n in place of each N that stands alone: with n = 2000, "i < N; i += 1" becomes "i < 2000;
// i += 1", while the N in a name such as N2 or MAX_N stays. It knows nothing of quoted script
// text, so an N standing alone inside quotes would be replaced as well.
std::string withN(const char* text, long n) {
  std::string out, count = std::to_string(n);
  for (const char* c = text; *c; ++c) {
    // The cast matters because isalnum is undefined for a negative char, which a byte above 127
    // can be.
    auto inName = [](char k) { return std::isalnum(static_cast<unsigned char>(k)) || k == '_'; };
    // The test against the start of the text comes before c[-1] is read. c[1] can be read even at
    // the last character, since it is then the closing zero, which belongs to no name.
    bool word = *c == 'N' && (c == text || !inName(c[-1])) && !inName(c[1]);
    out += word ? count : std::string(1, *c);
  }
  return out;
}

// Builds the one game that all rows share. Objects and sprites are referred to by their place in
// the lists, so the order of the push_back calls is part of the meaning: new objects belong at the
// end.
GameDescription shapeGame() {
  GameDescription g = Bench_RoomGame(0, -1);
  SpriteDesc box;
  box.name = "spr_box";
  ImageDesc frame;
  frame.width = frame.height = 16;
  // Every byte is 255, so all 256 pixels are white and opaque and the image fills its 16 x 16
  // square.
  frame.rgba.assign(16 * 16 * 4, 255);
  box.frames.push_back(frame);
  box.precise = false;
  g.sprites.push_back(box);
  ObjectDesc a, b, runner, boxes, talk;
  a.name = "obj_a";
  b.name = "obj_b";
  runner.name = "obj_self";
  boxes.name = "obj_box";
  // Index of spr_box, which must therefore stay the first sprite; obj_wall and obj_mover rely on
  // the same number.
  boxes.sprite = 0;
  g.objects.push_back(a);
  g.objects.push_back(b);
  g.objects.push_back(runner);
  g.objects.push_back(boxes);
  // After obj_box, so that the other rows keep their object indices: user events 0 and 1.
  talk.name = "obj_talk";
  // User event k is stored under number 10 + k, so 10 and 11 are reached by event_user(0) and
  // event_user(1), and the 12 used further down by event_user(2).
  talk.events.push_back(EventDesc{7, 10, {"hits += 1;", -1}});
  talk.events.push_back(EventDesc{7, 11, {"x += vx; if (x > 800) x -= 800;", -1}});
  g.objects.push_back(talk);
  // After obj_talk: solid walls and movers of the box's sprite, and three levels of parents whose user
  // event 2 each runs its parent's first.
  ObjectDesc wall, mover, base, mid, leaf;
  wall.name = "obj_wall";
  wall.sprite = 0;
  wall.solid = true;
  mover.name = "obj_mover";
  mover.sprite = 0;
  base.name = "obj_base";
  base.events.push_back(EventDesc{7, 12, {"hits += 1;", -1}});
  mid.name = "obj_mid";
  // Parents are object indices: after obj_self at 4 come obj_box 5, obj_talk 6, obj_wall 7,
  // obj_mover 8, obj_base 9 and obj_mid 10. So 9 here is obj_base, and the 10 given to obj_leaf is
  // obj_mid.
  mid.parent = 9;
  mid.events.push_back(EventDesc{7, 12, {"event_inherited(); x += 1;", -1}});
  leaf.name = "obj_leaf";
  leaf.parent = 10;
  leaf.events.push_back(EventDesc{7, 12, {"event_inherited(); if (x > 800) x -= 800;", -1}});
  // The order of this list fixes the indices 7 to 11, on which the two parent numbers above
  // depend.
  for (const ObjectDesc* o : {&wall, &mover, &base, &mid, &leaf}) g.objects.push_back(*o);
  FontDesc font;
  font.name = "fnt_text";
  // An absolute path on the machine, so the widths and line breaks in the text-measuring row
  // depend on the font file installed there.
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  font.size = 12;
  g.fonts.push_back(font);
  // The timed texts call these by name, so unlike the objects their order in the list does not
  // matter to the rows. The three scr_st scripts also name one another as values, which is how a
  // state hands back its successor.
  g.scripts = {
      ScriptDesc{"scr_sq", {"return argument0 * argument0;", -1}},
      ScriptDesc{"scr_gap",
                 {"var d; d = argument0 - argument1; if (d < 0) d = -d; return min(d, argument2);", -1}},
      ScriptDesc{"scr_make", {"var r, i; for (i = 0; i < argument0; i += 1) r[i] = argument1 + i; return r;", -1}},
      ScriptDesc{"scr_sum",
                 {"var a, i, s; a = argument0; s = 0; for (i = 0; i < array_length_1d(a); i += 1) s += a[i]; "
                  "return s;",
                  -1}},
      ScriptDesc{"scr_shape",
                 {"return clamp(argument0 * 2 - 1, -1, 1) * abs(argument1) + sign(argument0 - 1);", -1}},
      ScriptDesc{"scr_move", {"x += argument0; if (x > 100) x -= 100; return x;", -1}},
      ScriptDesc{"scr_squares", {"var i, t; t = 0; for (i = 0; i < argument0; i += 1) t += i * i; return t;", -1}},
      ScriptDesc{"scr_record", {"var r; r[0] = argument0; r[1] = argument1; return r;", -1}},
      ScriptDesc{"scr_before",
                 {"var p, q; p = argument0; q = argument1; return p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]);", -1}},
      // The same order written another way: the fields read through the arguments, a third argument unused.
      ScriptDesc{"scr_before_fields",
                 {"return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] < argument1[1]);",
                  -1}},
      // Arrays read through the argument itself at a local index: summed up to a count, scanned for the largest.
      ScriptDesc{"scr_sum_argument",
                 {"var i, s; s = 0; for (i = 0; i < argument1; i += 1) s += argument0[i]; return s;", -1}},
      ScriptDesc{"scr_max_argument",
                 {"var i, m; m = argument0[0]; for (i = 1; i < array_length_1d(argument0); i += 1) "
                  "if (argument0[i] > m) m = argument0[i]; return m;",
                  -1}},
      ScriptDesc{"scr_measure", {"return string_length(argument0) + string_pos(\"e\", argument0);", -1}},
      ScriptDesc{"scr_st_idle",
                 {"if (argument_count > 1 && argument[1] > 3) return scr_st_walk; return scr_st_idle;", -1}},
      ScriptDesc{"scr_st_walk", {"if (argument[0] mod 3 == 0) return scr_st_jump; return scr_st_walk;", -1}},
      ScriptDesc{"scr_st_jump",
                 {"if (argument_count > 1 && argument[1] == 0) return scr_st_idle; return scr_st_jump;", -1}},
  };
  return g;
}

// The processor seconds of one timed run of the row named in KESTRUN_GAME_SHAPE ("<n> <row>"), in a
// room of its own.
double shapeFigure() {
  // The row and the size arrive through the environment, because the figure is run in a new
  // process and takes no arguments. Each failure in this function comes back as -1, which the
  // caller can tell from a time.
  const char* wanted = std::getenv("KESTRUN_GAME_SHAPE");
  if (!wanted) return -1;
  char* rest = nullptr;
  // For "10000 games: ..." strtol gives n = 10000 and leaves rest at the space, so rest + 1 is the
  // title, whose own spaces do no harm. With nothing after the number, an empty title is looked up
  // and not found.
  long n = std::strtol(wanted, &rest, 10);
  auto found = shapes().find(rest && *rest ? rest + 1 : "");
  if (found == shapes().end()) return -1;
  InstanceWorld world(shapeGame());
  // The comma expression prints the message and then yields -1 as the return value.
  if (!world.Error().empty()) return std::fprintf(stderr, "%s\n", world.Error().c_str()), -1;
  Runner_Settings().runtimeCodeOnBytecode = 1;
  Code_Constant_RegisterBuiltIns();  // self, other, global, all, noone
  // Both codes run as an instance of the room (obj_self), so that other and its variables are found.
  CInstance* self = Command_InstanceCreate(0, 0, kObjSelf);
  // Both strings are kept as locals until the codes made from their characters have been deleted.
  // Passing the result of withN straight to ConstructFromText would leave the code pointing into a
  // destroyed temporary.
  std::string setup = withN(found->second.setup, n), timed = withN(found->second.timed, n);
  CCode* first = CCode::ConstructFromText(setup.c_str(), false);  // a code keeps pointing at its text
  CCode* code = CCode::ConstructFromText(timed.c_str(), false);
  double seconds = -1;
  // Both texts are compiled before either runs, so a mistake in the timed text shows before the
  // setup has done its work. The setup runs next, as the same instance the timed code will use,
  // and its time is only checked for failure.
  if (!self || !first->Compile("Setup") || !code->Compile("Games")) {
    std::fprintf(stderr, "a code did not compile\n");
  } else if (Scriptmark_RunSeconds(first, self, self) < 0) {
    std::fprintf(stderr, "the setup failed: %s\n", Error_LastText() ? Error_LastText() : "");
  } else {
    // The only time that is returned; building the world, compiling and the setup are outside it.
    seconds = Scriptmark_RunSeconds(code, self, self);
    if (seconds < 0) std::fprintf(stderr, "the timed code failed: %s\n", Error_LastText() ? Error_LastText() : "");
  }
  // Reached after success and after each failure past the compile step, so both codes are freed on
  // all these paths.
  delete first;
  delete code;
  return seconds;
}
// Registered under the name that reportShape passes to Bench_FigureInProcess; the two strings have
// to stay equal.
BENCH_FIGURE("game shape", shapeFigure);

// Runs a row at n and 10 n, each size best of three runs alternating with both twins.
void reportShape(BenchReport& report, const std::string& name, const GameShape& shape) {
  // 1e300 stands for no time yet: any real time is smaller, and a value still at 1e300 later shows
  // that a twin never gave a result. Index 0 is the run at n, index 1 the run at 10 n.
  double ours[2] = {1e300, 1e300}, lua[2] = {1e300, 1e300}, jit[2] = {1e300, 1e300};
  long sizes[2] = {shape.n, shape.n * 10};
  for (int k = 0; k < 2; ++k) {
    // The twins get the size as their only script argument, while our side gets it through the
    // environment.
    std::vector<std::string> args{std::to_string(sizes[k])};
    // The last argument allows overwriting, without which the second size would run with the value
    // set for the first.
    setenv("KESTRUN_GAME_SHAPE", (args[0] + " " + name).c_str(), 1);
    for (int run = 0; run < kBestOf; ++run) {
      double s = Bench_FigureInProcess("game shape");
      // A failure on our side ends the whole row, since neither a comparison nor a growth can be
      // given without it. A failing twin only loses its own figure.
      if (s < 0) {
        report.note("our run failed");
        return;
      }
      ours[k] = std::min(ours[k], s);
      // The three programs take turns within each round, so a slow spell of the machine tends to
      // touch all of them. Only a positive time is taken, or the value of a failed run would win
      // the minimum.
      double l = Scriptmark_Reference("lua5.4", shape.lua, false, "scriptmark", args);
      if (l > 0) lua[k] = std::min(lua[k], l);
      double j = Scriptmark_Reference("luajit", shape.lua, true, "scriptmark", args);
      if (j > 0) jit[k] = std::min(jit[k], j);
    }
    std::string size = "n=" + args[0] + ": ours / ";
    // Seconds become milliseconds here. A twin without any result is passed on as -1.
    report.figure(size + "Lua 5.4", ours[k] * 1000.0, lua[k] < 1e300 ? lua[k] * 1000.0 : -1, "ms", 1.0);
    report.figure(size + "LuaJIT -joff", ours[k] * 1000.0, jit[k] < 1e300 ? jit[k] * 1000.0 : -1, "ms", 1.5);
  }
  char line[200];
  // With 12 ms at n and 130 ms at 10 n this is 10.8, which is reported as met; 12 ms and 180 ms
  // give 15 and are reported as NOT met. The verdict goes only into the text of the note.
  double g = ours[1] / ours[0];
  std::snprintf(line, sizeof line, "growth for 10x the work: ours x%.1f, Lua 5.4 x%.1f (target <= x%.0f: %s)", g,
                lua[0] < 1e300 ? lua[1] / lua[0] : -1.0, kGrowthTarget, g <= kGrowthTarget ? "met" : "NOT met");
  report.note(line);
}

// Defines a function with the plain signature that BENCH_CASE takes. The title is looked up with
// at(), which throws when no key of the table is exactly equal, so a mistyped title fails when the
// row runs and not when it is compiled.
#define GAME_ROW(fn, title) \
  void fn(BenchReport& r) { reportShape(r, title, shapes().at(title)); }
GAME_ROW(gameFind, "games: instance_number and instance_find in a for over the instances, 20 passes")
GAME_ROW(gameWith, "games: with (obj) reading and writing the instances' variables, 10 passes")
GAME_ROW(gameDistance, "games: point_distance from each instance inside with, 10 passes")
GAME_ROW(gameNearest, "games: instance_nearest over the instances, 20 queries")
GAME_ROW(gameExists, "games: instance_exists over ids of which half are destroyed, 10 passes")
GAME_ROW(gameNestedWith, "games: nested with, `other` of the outer instance, 20 x n")
GAME_ROW(gameRepeatUntil, "games: repeat and do-until over the instance list, 10 passes")
GAME_ROW(gameArrayGrow, "games: 1-D arrays of 10000 grown past their end in a local and an instance variable, summed")
GAME_ROW(gameArrayRows, "games: a 2-D array grown row by row, 100 columns, summed")
GAME_ROW(gameArrayScripts, "games: arrays of arrays made by a script and summed by another")
GAME_ROW(gameArraySort, "games: an array of records made by a script, merge-sorted by a script comparing two records")
GAME_ROW(gameArraySortFields, "games: the same merge sort by a comparing script that reads its arguments' fields and a third one")
GAME_ROW(gameArrayArguments, "games: arrays summed and scanned by scripts that index the array passed to them")
GAME_ROW(gamePlaceMeeting, "games: place_meeting and collision_rectangle from each instance over the others")
GAME_ROW(gameDistanceToObject, "games: instance_place and distance_to_object from each instance over the others")
GAME_ROW(gameCollisionPoint, "games: collision_point and collision_circle from each instance over the others")
GAME_ROW(gameWaves, "games: waves of instances made, moved and destroyed, 10 waves")
GAME_ROW(gameEventUser, "games: event_user and event_perform of user events from with over the instances, 10 passes")
GAME_ROW(gameVariableByName,
         "games: variable_local_get and variable_local_set by name from with over the instances, 10 passes")
GAME_ROW(gameMpGridPath, "games: mp_grid_path over a grid with walls from many starts")
GAME_ROW(gameTextMeasure, "games: string_width and string_height_ext of texts wrapped at a width, with a font set")
GAME_ROW(gameConcat, "games: texts built by += into a local and an instance variable")
GAME_ROW(gameScriptValue, "games: a script's value in an expression in a tight loop")
GAME_ROW(gameScriptGeneral, "games: a script of a local, a condition and a built-in, its value in a tight loop")
GAME_ROW(gameSwitchText, "games: switch on texts of 5 cases")
GAME_ROW(gameScriptBuiltins, "games: a script clamping and scaling by built-ins, its value in a tight loop")
GAME_ROW(gameScriptSelf, "games: a script moving its caller by the caller's own variables, called from the instance")
GAME_ROW(gameScriptLoop, "games: a script of a for loop over its argument and two locals, called with small counts")
GAME_ROW(gameScriptText, "games: a script measuring a text by built-ins, called in a tight loop")

GAME_ROW(gameStateMachine, "games: a state machine of scripts called by script_execute from an index in a variable")
GAME_ROW(gameInherited, "games: user events inherited through event_inherited over three levels of parents, 10 passes")
GAME_ROW(gamePlatformer, "games: platformer movement by place_free, place_meeting and move_contact_solid against walls, 10 steps")
GAME_ROW(gameWordCount, "games: words of lines cut by string_pos and counted in a ds_map, the three most found")
GAME_ROW(gameNestedDs, "games: a ds_list of ds_lists and a ds_map of ds_lists filled, walked and destroyed")
GAME_ROW(gameSteering, "games: steering by point_direction, angle_difference, lengthdir, clamp and lerp from with, 10 passes")
GAME_ROW(gameSortNames, "games: names lowered by string_lower, merge-sorted by < on texts, counted by a string_pos prefix")

}  // namespace

// instance_number is asked again on each turn and instance_find takes a position, so 20 passes
// make 200000 of each at n = 10000. If finding a position meant walking a list, the growth would
// be near 100 and not 10.
BENCH_CASE("games: instance_number and instance_find in a for over the instances, 20 passes", gameFind);
// Speeds start at 0 to 6 and gain 0.5 a pass, so they end at 11 at most and one subtraction of 800
// is enough to wrap x.
BENCH_CASE("games: with (obj) reading and writing the instances' variables, 10 passes", gameWith);
// s is a var and stays the same local inside with, while x and y are read from each instance in
// turn.
BENCH_CASE("games: point_distance from each instance inside with, 10 passes", gameDistance);
BENCH_CASE("games: instance_nearest over the instances, 20 queries", gameNearest);
// The setup destroys the instances at even positions but leaves their ids in the array, so the
// timed loop asks about dead and living ids by turns, beginning with a dead one.
BENCH_CASE("games: instance_exists over ids of which half are destroyed, 10 passes", gameExists);
// Inside the inner with, other is the current obj_b, so its hits count the obj_a to its right. The
// first obj_b stands at x = 0 and counts 1997 of 2000, because the positions 0, 800 and 1600 also
// give x = 0.
BENCH_CASE("games: nested with, `other` of the outer instance, 20 x n", gameNestedWith);
// Pass k finds hits at k + 1 everywhere, so ten passes sum to 55 n. The do body runs before its
// test, so the row needs at least one instance.
BENCH_CASE("games: repeat and do-until over the instance list, 10 passes", gameRepeatUntil);
// n counts elements, not rounds: 100000 gives 10 rounds of 10000, and an n below 10000 would give
// none. a is a local; b has no var and so belongs to the instance. Setting both to 0 makes each
// round grow its arrays from nothing, one element past the end at a time.
BENCH_CASE("games: 1-D arrays of 10000 grown past their end in a local and an instance variable, summed", gameArrayGrow);
// The height and the row length are asked again on each turn, so the summing also measures these
// two built-ins, the length 100 times and once more for each row.
BENCH_CASE("games: a 2-D array grown row by row, 100 columns, summed", gameArrayRows);
// Row k holds k to k + 99, so scr_sum returns 100 k + 4950 for it.
BENCH_CASE("games: arrays of arrays made by a script and summed by another", gameArrayScripts);
// A bottom-up merge: runs of width w are merged from a into b, the two are swapped and w doubles.
// Writing b[N - 1] first gives b its full length. 2000 records take 11 passes and 20000 take 15,
// so the merging alone grows by about 13.6. Equal keys are ordered by the second field, so the
// first ten records are 0, 97, 194 up to 873 and the result is 4365 at both sizes.
BENCH_CASE("games: an array of records made by a script, merge-sorted by a script comparing two records", gameArraySort);
// The data and the order are those of the row above, so the result is 4365 here too; the
// difference in time comes from how the comparing script reads its fields.
BENCH_CASE("games: the same merge sort by a comparing script that reads its arguments' fields and a third one", gameArraySortFields);
// The count of 100 passed to scr_sum_argument has to match the length given to scr_make.
// scr_max_argument starts from element 0 and so needs an array that is not empty. Row k adds 100 k
// + 4950 and k + 99.
BENCH_CASE("games: arrays summed and scanned by scripts that index the array passed to them", gameArrayArguments);
// The rectangle reaches 24 pixels beyond the box on every side, and its last argument leaves out
// the asking instance. Testing every box against every other would be 90000 pairs at n = 300 and 9
// million at 3000, which the growth figure would show.
BENCH_CASE("games: place_meeting and collision_rectangle from each instance over the others", gamePlaceMeeting);
// instance_place gives noone when nothing is hit, so o is tested before its x is read.
BENCH_CASE("games: instance_place and distance_to_object from each instance over the others", gameDistanceToObject);
// The point lies 4 pixels right of the box at half its height, and the circle of radius 24 is
// centred on the box. Neither can be answered by the box itself, as the last argument is true.
BENCH_CASE("games: collision_point and collision_circle from each instance over the others", gameCollisionPoint);
// Each wave destroys all it made, so the next one begins without live instances and the number
// alive never passes n.
BENCH_CASE("games: waves of instances made, moved and destroyed, 10 waves", gameWaves);
// Event 0 adds a hit and event 1 moves the instance, one called by its short form and the other
// through event_perform. After ten passes each instance has 10 hits, 20000 in all at n = 2000.
BENCH_CASE("games: event_user and event_perform of user events from with over the instances, 10 passes",
           gameEventUser);
BENCH_CASE("games: variable_local_get and variable_local_set by name from with over the instances, 10 passes",
           gameVariableByName);
// Seven walls, at columns 5 to 35, span the full height with one open cell each, at rows 5, 10,
// 15, 20, 25, 0 and 5. Starts lie in columns 0 to 4 and goals in column 39, so each path has to
// pass all seven gaps, with a long climb from row 25 to row 0. Diagonal steps are off.
BENCH_CASE("games: mp_grid_path over a grid with walls from many starts", gameMpGridPath);
// The 50 texts repeat the phrase one to seven times, so wrapping at 120 pixels meets both short
// and long ones. The separation of -1 asks for the font's own line height.
BENCH_CASE("games: string_width and string_height_ext of texts wrapped at a width, with a font set", gameTextMeasure);
// s is a local and t an instance variable, as only s is declared. The result is 5 n; an append
// that copied the whole text each time would show as growth well above 10.
BENCH_CASE("games: texts built by += into a local and an instance variable", gameConcat);
BENCH_CASE("games: a script's value in an expression in a tight loop", gameScriptValue);
// The value is the distance from 50, capped at 30: 45 gives 5, by way of the negative branch, and
// 0 gives 30. Half of the turns take that branch.
BENCH_CASE("games: a script of a local, a condition and a built-in, its value in a tight loop", gameScriptGeneral);
// The fifth name has no case of its own and falls to default, so every five turns add 1 + 2 + 3 +
// 4 + 5 = 15.
BENCH_CASE("games: switch on texts of 5 cases", gameSwitchText);
// The first argument runs from 0 to 1.98, so only the upper bound of the clamp ever cuts, once it
// passes 1. For i = 0 the value is -1 * 3 - 1 = -4.
BENCH_CASE("games: a script clamping and scaling by built-ins, its value in a tight loop", gameScriptBuiltins);
// The setup sets x on the instance that the timed code also runs as. Steps are at most 6, so one
// subtraction keeps x at 100 or below: 97 + 6 becomes 3.
BENCH_CASE("games: a script moving its caller by the caller's own variables, called from the instance", gameScriptSelf);
// The counts run from 5 to 10, giving values from 30 to 285, so the cost of the call itself is not
// hidden by a long loop.
BENCH_CASE("games: a script of a for loop over its argument and two locals, called with small counts", gameScriptLoop);
// string_pos counts from 1 and gives 0 when nothing is found: "red" measures 3 + 2 = 5 and "cyan"
// 4 + 0 = 4.
BENCH_CASE("games: a script measuring a text by built-ins, called in a tight loop", gameScriptText);
// st holds a script's index, and each call returns the index to call next. From idle, i = 4 leads
// to walk as 4 mod 7 is above 3, i = 6 leads to jump as 6 divides by 3, and i = 7 leads back to
// idle as 7 mod 7 is 0.
BENCH_CASE("games: a state machine of scripts called by script_execute from an index in a variable", gameStateMachine);
// with on obj_base reaches its descendants too: n leaves and n / 2 of obj_mid, 3000 at n = 2000. A
// leaf's event runs obj_mid's, which runs obj_base's first, so each pass adds one hit and moves x
// by 1 before the leaf wraps it.
BENCH_CASE("games: user events inherited through event_inherited over three levels of parents, 10 passes", gameInherited);
// Movers start with their lower edge at 295 at most and walls begin at 300, so none starts inside
// a wall. Free fall over ten steps covers 27.5 pixels, so only the lower movers can land. A
// blocked move closes the gap first, then turns vx round or stops vy.
BENCH_CASE("games: platformer movement by place_free, place_meeting and move_contact_solid against walls, 10 steps", gamePlatformer);
// Each line ends in a space, which the cutting loop needs to find its last word. Word numbers stay
// within 0 to 57, so the map stays small as n grows. A word once chosen is set to -1, the starting
// value of best, so the next round passes it over.
BENCH_CASE("games: words of lines cut by string_pos and counted in a ds_map, the three most found", gameWordCount);
// The outer list and the map hold plain ids, so the inner lists are destroyed one by one before
// their holders. The map has 100 keys, whose lists together hold n entries.
BENCH_CASE("games: a ds_list of ds_lists and a ds_map of ds_lists filled, walked and destroyed", gameNestedDs);
// The turn is limited to 5 degrees a pass. spd has no var and is thus stored in each instance;
// lerp moves it a tenth of the way from vx to 4, so a vx of 6 gives 5.8.
BENCH_CASE("games: steering by point_direction, angle_difference, lengthdir, clamp and lerp from with, 10 passes", gameSteering);
// A position of 1 means that the name starts with "ka", which matches only because the names were
// lowered. That happens for each i divisible by 6, so 334 names of 2000 are counted.
BENCH_CASE("games: names lowered by string_lower, merge-sorted by < on texts, counted by a string_pos prefix", gameSortNames);

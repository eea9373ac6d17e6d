// Calls as scripts make them: math built-ins with arguments, data-structure built-ins, a script of three
// arguments from a `while` loop and scripts of one to eight arguments.
#include "bench/scriptmark/Scriptmark.h"

namespace {

void mathBuiltIns(BenchReport& r) {
  // max(i, 5, 3) gives 5 up to i = 5 and i afterwards.
  Scriptmark_Text(r, "math_builtins",
                  "var i, s; s = 0; for (i = 0; i < 3000000; i += 1) { s += sqrt(i) + sin(i) + abs(-i) + cos(i) + "
                  "max(i, 5, 3) + floor(i / 3); }");
}

void dataStructures(BenchReport& r) {
  // The list grows to 500000 entries while the map never holds more than 1000 keys, because i mod
  // 1000 repeats: key 7 is written 500 times and ends at 499007. Both are destroyed by hand at the
  // end, as a data structure outlives the local that holds its id.
  Scriptmark_Text(r, "ds_list_map",
                  "var l, m, i, s; l = ds_list_create(); m = ds_map_create(); s = 0; "
                  "for (i = 0; i < 500000; i += 1) { ds_list_add(l, i); ds_map_replace(m, i mod 1000, i); } "
                  "for (i = 0; i < 500000; i += 1) { s += ds_list_find_value(l, i) + ds_map_find_value(m, i mod 1000); } "
                  "ds_list_destroy(l); ds_map_destroy(m);");
}

void scriptThreeArguments(BenchReport& r) {
  // The counter is raised in the body of the while, so its cost is part of each turn.
  Scriptmark_Text(r, "script_call_3args",
                  "var i, s; s = 0; i = 0; while (i < 3000000) { s += scr_mul3(i, 2, 3); i += 1; }");
}

void scriptsOneToEight(BenchReport& r) {
  // Each turn makes eight calls, one for each argument count, which is 3.2 million calls in all.
  Scriptmark_Text(r, "script_calls_1to8",
                  "var i, s; s = 0; for (i = 0; i < 400000; i += 1) { s += scr_a1(i) + scr_a2(i, 1) + scr_a3(i, 1, 2) + "
                  "scr_a4(i, 1, 2, 3) + scr_a5(i, 1, 2, 3, 4) + scr_a6(i, 1, 2, 3, 4, 5) + "
                  "scr_a7(i, 1, 2, 3, 4, 5, 6) + scr_a8(i, 1, 2, 3, 4, 5, 6, 7); }");
}

}  // namespace

BENCH_CASE("calls: math built-ins with arguments, 3M turns", mathBuiltIns);
BENCH_CASE("calls: ds_list and ds_map, 500k adds and finds", dataStructures);
BENCH_CASE("calls: a script of 3 arguments from a while, 3M calls", scriptThreeArguments);
BENCH_CASE("calls: scripts of 1 to 8 arguments, 400k turns", scriptsOneToEight);

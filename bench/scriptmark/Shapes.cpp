// Shapes games write: the Game of Life on two 2-D arrays (in instance variables, then in locals), a
// recursive script called with calls as its arguments, a quicksort of reals in an instance array, and an
// instance array filled and summed.
#include "bench/scriptmark/Scriptmark.h"

namespace {

// Ten generations of 256 x 256 cells (the border stays dead), eight neighbour reads a cell, ga to gb and
// back. The arrays' names are the homes: instance variables unless declared with var.
#define LIFE_GENERATION(from, to)                                                                       \
  "for (i = 1; i < 255; i += 1) for (j = 1; j < 255; j += 1) { "                                        \
  "n = " from "[i - 1, j - 1] + " from "[i - 1, j] + " from "[i - 1, j + 1] + " from "[i, j - 1] + "     \
  from "[i, j + 1] + " from "[i + 1, j - 1] + " from "[i + 1, j] + " from "[i + 1, j + 1]; "             \
  "if (n == 3 || (n == 2 && " from "[i, j] == 1)) " to "[i, j] = 1 else " to "[i, j] = 0; } "
#define LIFE_BODY                                                                                        \
  "for (i = 0; i < 256; i += 1) for (j = 0; j < 256; j += 1) { "                                        \
  "if ((i * 7 + j * 13) mod 5 == 0) ga[i, j] = 1 else ga[i, j] = 0; gb[i, j] = 0; } "                   \
  "for (g = 0; g < 5; g += 1) { " LIFE_GENERATION("ga", "gb") LIFE_GENERATION("gb", "ga") "}"

void lifeInstance(BenchReport& r) { Scriptmark_Text(r, "life_instance", "var g, i, j, n; " LIFE_BODY); }

void lifeLocal(BenchReport& r) { Scriptmark_Text(r, "life_local", "var ga, gb, g, i, j, n; " LIFE_BODY); }

void tak(BenchReport& r) {
  Scriptmark_Text(r, "tak", "var k, s; s = 0; for (k = 0; k < 40; k += 1) s += scr_tak(18, 12, 6);");
}

void quicksort(BenchReport& r) {
  Scriptmark_Text(r, "quicksort",
                  "var i, seed; seed = 42; for (i = 0; i < 100000; i += 1) { seed = (seed * 16807) mod 2147483647; "
                  "qa[i] = seed / 2147483647; } scr_qsort(0, 99999);");
}

void instanceArray300(BenchReport& r) {
  Scriptmark_Text(r, "instance_array_300",
                  "var k, i, s; s = 0; for (k = 0; k < 300; k += 1) { for (i = 0; i < 32000; i += 1) arr[i] = i; "
                  "for (i = 0; i < 32000; i += 1) s += arr[i]; }");
}

}  // namespace

BENCH_CASE("shapes: Game of Life 256 x 256 on 2-D instance arrays, 10 generations", lifeInstance);
BENCH_CASE("shapes: Game of Life 256 x 256 on 2-D var arrays, 10 generations", lifeLocal);
BENCH_CASE("shapes: tak(18, 12, 6) forty times, calls as arguments", tak);
BENCH_CASE("shapes: quicksort of 100k reals in an instance array", quicksort);
BENCH_CASE("shapes: a 32000-element instance array filled and summed 300 times", instanceArray300);

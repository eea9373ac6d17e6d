// Control flow as scripts write it: `switch` over a computed case, `repeat` nested with a two-statement
// body, and nested `for` loops with an `if`.
#include "bench/scriptmark/Scriptmark.h"

namespace {

void switchCases(BenchReport& r) {
  Scriptmark_Text(r, "switch",
                  "var i, s; s = 0; for (i = 0; i < 3000000; i += 1) { switch (i mod 8) { case 0: s += 1; break; "
                  "case 1: s += 2; break; case 2: s -= 1; break; case 3: s += 3; break; case 4: s -= 2; break; "
                  "case 5: s += 5; break; case 6: s -= 3; break; default: s += 0.5; } }");
}

void repeatLoops(BenchReport& r) {
  Scriptmark_Text(r, "repeat", "var s, k; s = 0; repeat (3000) { k = 0; repeat (1000) { s += k; k += 2; } }");
}

void nestedLoops(BenchReport& r) {
  Scriptmark_Text(r, "nested_loops",
                  "var i, j, s; s = 0; for (i = 0; i < 1500; i += 1) for (j = 0; j < 1500; j += 1) "
                  "if ((i + j) mod 3 == 0) s += i - j;");
}

}  // namespace

BENCH_CASE("control: switch of 8 cases, 3M turns", switchCases);
BENCH_CASE("control: repeat 3000 x 1000", repeatLoops);
BENCH_CASE("control: nested for 1500 x 1500 with an if", nestedLoops);

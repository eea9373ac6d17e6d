// Variables as scripts use them: instance variables of self, globals, `other.` and `with`, and an
// instance variable counted in a `while` loop with an `if`.
#include "bench/scriptmark/Scriptmark.h"

namespace {

// Times the ways a script reaches variables that are not locals. Each function hands
// Scriptmark_Text a name and a script whose loop does little but read and write them, with only
// the loop counter a `var`, and BENCH_CASE registers it under a title.
void instanceVariables(BenchReport& r) {
  Scriptmark_Text(r, "instance_vars",
                  "var i; ax = 0; ay = 0; az = 0; for (i = 0; i < 5000000; i += 1) { ax += i * 0.5; ay = ax - ay; "
                  "az += 1; }");
}

void globalVariables(BenchReport& r) {
  Scriptmark_Text(r, "global_vars",
                  "var i; globalvar gv; gv = 0; global.gs = 0; global.gc = 0; for (i = 0; i < 5000000; i += 1) { "
                  "global.gs += i; global.gc += 1; gv += 2; }");
}

void otherAndWith(BenchReport& r) {
  // Inside `with` the bare oy and ox belong to `other`, so both spellings reach the same ox.
  Scriptmark_Text(r, "other_with",
                  "var i; other.ox = 0; other.oy = 0; for (i = 0; i < 2000000; i += 1) { other.ox += 1; "
                  "with (other) { oy += ox; } }");
}

void instanceVariableWhileIf(BenchReport& r) {
  // 3,333,334 turns add 2 and 6,666,666 take 1, so cnt ends at 2.
  Scriptmark_Text(r, "instance_var_while_if",
                  "var i; cnt = 0; i = 0; while (i < 10000000) { if (i mod 3 == 0) cnt += 2 else cnt -= 1; i += 1; }");
}

}  // namespace

BENCH_CASE("variables: instance variables, 5M turns", instanceVariables);
BENCH_CASE("variables: globals and globalvar, 5M turns", globalVariables);
BENCH_CASE("variables: other. and with, 2M turns", otherAndWith);
BENCH_CASE("variables: instance variable in a while with an if, 10M turns", instanceVariableWhileIf);

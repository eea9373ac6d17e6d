// Arrays as scripts hold them: one in an instance variable written and read by a counter, and a 2-D
// array in a local.
#include "bench/scriptmark/Scriptmark.h"

namespace {

void instanceArray(BenchReport& r) {
  Scriptmark_Text(r, "instance_array",
                  "var k, i, s; s = 0; for (k = 0; k < 100; k += 1) { for (i = 0; i < 32000; i += 1) arr[i] = i; "
                  "for (i = 0; i < 32000; i += 1) s += arr[i]; }");
}

void array2d(BenchReport& r) {
  Scriptmark_Text(r, "array_2d",
                  "var k, i, j, g, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 300; i += 1) "
                  "for (j = 0; j < 300; j += 1) g[i, j] = i + j; for (i = 0; i < 300; i += 1) "
                  "for (j = 0; j < 300; j += 1) s += g[j, i]; }");
}

}  // namespace

BENCH_CASE("arrays: in an instance variable, 32000 x 100 written and read", instanceArray);
BENCH_CASE("arrays: 2-D local, 300 x 300 x 20 written and read", array2d);

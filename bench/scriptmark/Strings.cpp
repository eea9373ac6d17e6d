// Texts built from numbers and measured, as scripts build labels.
#include "bench/scriptmark/Scriptmark.h"

namespace {

void stringBuilding(BenchReport& r) {
  Scriptmark_Text(r, "string_building",
                  "var i, t, n; n = 0; for (i = 0; i < 300000; i += 1) { t = string(i) + \"-\" + string(i mod 7); "
                  "n += string_length(t); }");
}

}  // namespace

BENCH_CASE("strings: string(i) + \"-\" + string(i mod 7), lengths summed, 300k", stringBuilding);

// Strings walked as game code walks them.
#include "bench/libmark/Libmark.h"

namespace {

// A text of n characters read back one character at a time.
void charAt(BenchReport& r) {
  Libmark_Text(r, "string_char_at", 10000, [](long n) {
    return "var s, i, n, c; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == \"e\") n += 1; "
           "} return n;";
  });
}

}  // namespace

BENCH_CASE("strings: string_char_at(s, i) over a whole text", charAt);

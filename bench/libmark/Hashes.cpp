// Digests and base64 of large buffers. Lua 5.4 has no digest of its own, so these print our rate in
// MB/s and how it grows for 10 times the bytes.
#include <cstdio>

#include "bench/libmark/Libmark.h"

namespace {

// A fixed buffer of mb megabytes of 'a', made outside what `work` does with it.
std::string filled(long mb, const std::string& work) {
  std::string size = std::to_string(mb * 1000000);
  return "var b, d; b = buffer_create(" + size + ", 0, 1); buffer_fill(b, 0, 1, 97, " + size + "); " + work +
         " buffer_delete(b); return d;";
}

// The best of three runs of `text(mb)` at mb and 10 mb megabytes, as MB/s, and the growth of the time.
// `before` is the part of the work that is timed alone as well, to be taken from the figures.
void rates(BenchReport& r, long mb, const std::function<std::string(long)>& text, const std::string& before = "d = 0;",
           const char* beforeName = "making and filling the buffer") {
  double best[2] = {1e300, 1e300};
  long sizes[2] = {mb, mb * 10};
  for (int k = 0; k < 2; ++k) {
    for (int run = 0; run < 3; ++run) {
      double s = Libmark_Seconds(text(sizes[k]));
      if (s < 0) {
        r.note("our run failed");
        return;
      }
      best[k] = std::min(best[k], s);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%ld MB: %.2f ms, %.0f MB/s", sizes[k], best[k] * 1000.0,
                  static_cast<double>(sizes[k]) / best[k]);
    r.note(line);
  }
  // What the part before the measured step costs alone, to be taken from the figures above.
  double fill = 1e300;
  std::string size = std::to_string(sizes[1] * 1000000);
  std::string alone = before;
  for (size_t at; (at = alone.find("SIZE")) != std::string::npos;) alone.replace(at, 4, size);
  for (int run = 0; run < 3; ++run) fill = std::min(fill, Libmark_Seconds(filled(sizes[1], alone)));
  char fillLine[160];
  std::snprintf(fillLine, sizeof fillLine, "%s alone at %ld MB: %.2f ms", beforeName, sizes[1], fill * 1000.0);
  r.note(fillLine);
  char line[120];
  std::snprintf(line, sizeof line, "growth for 10x the bytes: x%.1f (target <= x%.0f: %s)", best[1] / best[0],
                kLibmarkGrowthTarget, best[1] / best[0] <= kLibmarkGrowthTarget ? "met" : "NOT met");
  r.note(line);
}

void sha1(BenchReport& r) {
  rates(r, 1, [](long mb) { return filled(mb, "d = buffer_sha1(b, 0, " + std::to_string(mb * 1000000) + ");"); });
}

void md5(BenchReport& r) {
  rates(r, 1, [](long mb) { return filled(mb, "d = buffer_md5(b, 0, " + std::to_string(mb * 1000000) + ");"); });
}

// The base64 text of the buffer (4/3 of its bytes) decoded into a new buffer; the fill and the encoding
// are timed too.
void base64(BenchReport& r) {
  rates(r, 4, [](long mb) {
    return filled(mb, "var t, c; t = buffer_base64_encode(b, 0, " + std::to_string(mb * 1000000) +
                          "); c = buffer_base64_decode(t); d = buffer_get_size(c); buffer_delete(c);");
  }, "var t; t = buffer_base64_encode(b, 0, SIZE); d = 0;", "making, filling and encoding the buffer");
}

}  // namespace

BENCH_CASE("hashes: buffer_sha1 of a buffer", sha1);
BENCH_CASE("hashes: buffer_md5 of a buffer", md5);
BENCH_CASE("hashes: buffer_base64_encode and buffer_base64_decode of a buffer", base64);

// libFuzzer target: the level server's HTTP request reader. The first byte picks where the rest is cut
// in two; the reader is fed the pieces, then again the whole, request after request as on one kept-alive
// connection. Both feedings end alike, a body never passes the limit, and the reader never uses more
// bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LevelServer/HttpRequest.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr levelserver::HttpLimits kLimits{512, 8, 1024};

struct Outcome {
  levelserver::HttpRequestReader::State state;
  int error;
  std::string body;
  size_t used;
};

// Reads requests one after another from the pieces; the outcome of the last.
Outcome readAll(std::string_view data, size_t cut) {
  levelserver::HttpRequestReader reader(kLimits);
  size_t at = 0;
  for (int requests = 0; requests < 64;) {
    size_t end = at < cut ? cut : data.size();
    size_t used = reader.Feed(data.substr(at, end - at));
    check(used <= end - at);
    check(reader.request().body.size() <= kLimits.maxBody);
    at += used;
    if (reader.done()) {
      check(!reader.awaitingBody());
      reader.Reset();
      ++requests;
      continue;
    }
    if (reader.failed()) {
      check(reader.errorStatus() >= 400 && reader.errorStatus() < 600);
      break;
    }
    check(at == end);  // a request still open takes every byte it is given
    if (at >= data.size()) break;
  }
  return {reader.state(), reader.errorStatus(), reader.request().body, at};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
  Outcome whole = readAll(text, 0), split = readAll(text, cut);
  check(whole.state == split.state && whole.error == split.error && whole.body == split.body && whole.used == split.used);
  return 0;
}

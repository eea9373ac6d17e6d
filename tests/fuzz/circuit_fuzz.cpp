// Feeds arbitrary circuit files and circuit texts to the circuit reader. Whatever the bytes, the plan
// names only gate objects, keeps its counts within their bounds and its gates on the board (or at -4, the
// place of a missing key), and holds only finite numbers; without a crash, a hang or a sanitizer report.
//
// Input: a first byte with bit 0 clear reads the rest as a circuit file; with bit 0 set, as circuit text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/LevelPlay/LevelPlay.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string document = (data[0] & 1) ? CircuitText_Decode(rest) : rest.substr(0, rest.find('\0'));
  CircuitPlan plan;
  CircuitPlan_Read(document.c_str(), &plan);
  check(plan.maxgid >= 0 && plan.maxgid <= kCircuitMaxGates);
  check(plan.maxnum >= 0 && plan.maxnum <= kCircuitMaxPins);
  check(plan.gates.size() <= static_cast<size_t>(kCircuitMaxGates) + 1);
  check(plan.high.size() <= static_cast<size_t>(kCircuitMaxPins) + 1);
  for (const CircuitGate& g : plan.gates) {
    check(g.object >= 22 && g.object <= 26);
    for (double v : {g.x, g.y, g.p1o, g.p1w, g.p2o, g.p2w, g.outo, g.outw}) check(std::isfinite(v));
    check(g.x == -4 || (g.x >= kCircuitBoardLeft && g.x <= kCircuitBoardRight));
    check(g.y == -4 || (g.y >= kCircuitBoardTop && g.y <= kCircuitBoardBottom));
  }
  for (double v : {plan.wleft, plan.wright, plan.wjet, plan.wup, plan.wdown, plan.tpc}) check(std::isfinite(v));
  return 0;
}

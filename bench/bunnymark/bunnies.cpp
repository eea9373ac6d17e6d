// 100,000 scripted bunnies with nothing drawn: the best frame of the engine beside the reference moving
// the same bunnies, with its compiler and with its interpreter only. Each round of either runs in a
// process of its own.
#include "bench/bunnymark/InstanceWorld.h"

namespace {

constexpr int kBunnies = 100000;
constexpr int kRounds = 3;

// The best frame of one room of bunnies (in a process of its own).
double bunnyFrame() {
  InstanceWorld world(Bench_RoomGame(kBunnies, 0));
  if (!world.Error().empty() || world.ActiveCount() != kBunnies) return -1.0;
  return world.BestFrameMs(10, 40);
}
BENCH_FIGURE("bunnies", bunnyFrame);

void scriptedBunnies(BenchReport& report) {
  double ours = 1e300, jit = 1e300, interpreter = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    double o = Bench_FigureInProcess("bunnies");
    if (o < 0) {
      report.note("the bunny room did not start");
      return;
    }
    ours = std::min(ours, o);
    double j = Bench_LoveFigure({"bunnies", std::to_string(kBunnies)});
    double i = Bench_LoveFigure({"bunnies", std::to_string(kBunnies), "jitoff"});
    if (j > 0) jit = std::min(jit, j);
    if (i > 0) interpreter = std::min(interpreter, i);
  }
  auto orNone = [](double v) { return v < 1e300 ? v : -1.0; };
  report.figure("100k bunnies, nothing drawn (vs interpreter)", ours, orNone(interpreter), "ms", 2.0);
  report.figure("100k bunnies, nothing drawn (vs as shipped)", ours, orNone(jit), "ms", 0.0);
}
BENCH_CASE("bunnies", scriptedBunnies);

}  // namespace

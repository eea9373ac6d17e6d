// 100,000 scripted bunnies with nothing drawn: the best frame of the engine beside the reference moving
// the same bunnies, with its compiler and with its interpreter only. Each round of either runs in a
// process of its own.
#include "bench/bunnymark/InstanceWorld.h"

namespace {

constexpr int kBunnies = 100000;
constexpr int kRounds = 5;  // alternating, so that a slow phase of the machine meets both sides

// The best frame of one room of bunnies (in a process of its own).
double bunnyFrame() {
  InstanceWorld world(Bench_RoomGame(kBunnies, 0));
  if (!world.Error().empty() || world.ActiveCount() != kBunnies) return -1.0;
  return world.BestFrameMs(10, 40);
}
BENCH_FIGURE("bunnies", bunnyFrame);

void scriptedBunnies(BenchReport& report) {
  const std::string count = std::to_string(kBunnies);
  BenchRounds best = Bench_AlternateRounds(kRounds, "bunnies", {{"bunnies", count}, {"bunnies", count, "jitoff"}});
  if (best.ours < 0) {
    report.note("the bunny room did not start");
    return;
  }
  report.figure("100k bunnies, nothing drawn (vs interpreter)", best.ours, best.references[1], "ms", 2.0);
  report.figure("100k bunnies, nothing drawn (vs as shipped)", best.ours, best.references[0], "ms", 0.0);
}
BENCH_CASE("bunnies", scriptedBunnies);

}  // namespace

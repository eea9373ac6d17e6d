// What an instance costs the frame loop when it has nothing to do, what making one costs (by
// instance_create and by being placed in the room), and the memory a plain one takes.
#include <algorithm>
#include <cmath>

#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/VariableList.h"
#include "bench/bunnymark/InstanceWorld.h"

namespace {

constexpr int kRounds = 3;
constexpr int kObjBunny = 0;
constexpr int kObjPlain = 1;

std::string createLoop(int count, const char* object) {
  return "repeat (" + std::to_string(count) + ") instance_create(random(800), random(600), " + object + ");";
}

// 100,000 instances without events: the best frame beside the reference's interpreter moving 100,000
// bunnies (the target is half of that). Each round of either runs in a process of its own.
constexpr int kNoEventCount = 100000;

double noEventFigure() {
  InstanceWorld world(Bench_RoomGame(kNoEventCount, kObjPlain));
  if (!world.Error().empty() || world.ActiveCount() != kNoEventCount) return -1.0;
  return world.BestFrameMs(10, 40);
}
BENCH_FIGURE("no-event instances", noEventFigure);

void noEventFrame(BenchReport& report) {
  BenchRounds best =
      Bench_AlternateRounds(kRounds, "no-event instances", {{"bunnies", std::to_string(kNoEventCount), "jitoff"}});
  if (best.ours < 0) {
    report.note("the room did not start");
    return;
  }
  report.figure("100k instances, no events (vs interpreter bunnies)", best.ours, best.references[0], "ms", 0.4);
}
BENCH_CASE("no-event instances", noEventFrame);

// instance_create of 100,000 bunnies (each running its create event) beside the reference building
// 100,000 bunny tables. Both figures are taken once the memory is warm: the first build in a process
// touches fresh pages (on a virtual machine that alone takes many times the build), later builds reuse
// the pooled blocks; the reference likewise reports its best build after its allocator reuses freed
// pages (its best of twelve builds). Each of our rounds is a process of its own making four builds, as
// each of the reference's is a process of its own, and the rounds alternate with the reference's runs:
// eight of each, as this machine's slow phases (everything on a core near half its speed for seconds at
// a time) otherwise decided which side's best was taken in one.
constexpr int kCreateCount = 100000;

double createFigure() {
  constexpr int kBuilds = 4;
  double best = 1e300;
  for (int build = 0; build < kBuilds; ++build) {
    InstanceWorld world(Bench_RoomGame(0, -1));
    double took = world.Error().empty() ? world.RunCode(createLoop(kCreateCount, "obj_bunny")) : -1.0;
    if (took < 0 || world.ActiveCount() != kCreateCount) return -1.0;
    best = std::min(best, took);
  }
  return best;
}
BENCH_FIGURE("instance_create", createFigure);

void createBunnies(BenchReport& report) {
  constexpr int kCreateRounds = 8;
  BenchRounds best =
      Bench_AlternateRounds(kCreateRounds, "instance_create", {{"create", std::to_string(kCreateCount)}});
  if (best.ours < 0) {
    report.note("instance_create failed");
    return;
  }
  report.figure("instance_create of 100k bunnies", best.ours, best.references[0], "ms", 2.0);
}
BENCH_CASE("instance_create", createBunnies);

// Room start with placed instances beside instance_create of the same count, at two counts to show how
// the time grows.
void roomStart(BenchReport& report) {
  double start[2] = {1e300, 1e300}, create[2] = {1e300, 1e300};
  const int counts[2] = {100000, 200000};
  // Both sides run in this process, one after the other, so that they share its memory; more rounds
  // than elsewhere, as each figure is a single room start or a single loop.
  constexpr int kStartRounds = 5;
  for (int round = 0; round < kStartRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      {
        InstanceWorld world(Bench_RoomGame(counts[k], kObjPlain));
        if (!world.Error().empty() || world.ActiveCount() != counts[k]) {
          report.note("the room did not start: " + world.Error());
          return;
        }
        start[k] = std::min(start[k], world.StartMs());
      }
      {
        InstanceWorld world(Bench_RoomGame(0, -1));
        double took = world.Error().empty() ? world.RunCode(createLoop(counts[k], "obj_plain")) : -1.0;
        if (took < 0) {
          report.note("instance_create failed: " + world.Error());
          return;
        }
        create[k] = std::min(create[k], took);
      }
    }
  }
  report.figure("room start, 200k placed (vs instance_create)", start[1], create[1], "ms", 1.2);
  report.note("room start at 100k: " + std::to_string(start[0]) + " ms, at 200k: " + std::to_string(start[1]) +
              " ms; exponent " + std::to_string(std::log2(start[1] / start[0])));
}
BENCH_CASE("room start", roomStart);

// Heap bytes a plain instance takes, made by instance_create, beside the budget of 400 bytes; the
// reference's bytes per bunny table as a note. Cases run before this one leave pooled blocks that the
// new instances reuse without growing the heap, so the allocator's own count of the bytes they hold
// stands in when it is the larger.
void memoryPerInstance(BenchReport& report) {
  constexpr int kCount = 100000;
  InstanceWorld world(Bench_RoomGame(0, -1));
  double before = Bench_HeapBytes();
  double trackedBefore = MemoryManager::TotalBytes();
  if (!world.Error().empty() || world.RunCode(createLoop(kCount, "obj_plain")) < 0) {
    report.note("instance_create failed: " + world.Error());
    return;
  }
  double heap = (Bench_HeapBytes() - before) / kCount;
  double tracked = (MemoryManager::TotalBytes() - trackedBefore) / kCount;
  double perInstance = std::max(heap, tracked);
  report.note("heap growth " + std::to_string(heap) + " B, held by the allocator " + std::to_string(tracked) +
              " B an instance");
  report.figure("heap bytes a plain instance (vs 400 B budget)", perInstance, 400.0, "B", 1.0);
  double table = Bench_LoveFigure({"memory", std::to_string(kCount)});
  if (table > 0) report.note("the reference's bunny table: " + std::to_string(table) + " B");
  report.note("an instance record: " + std::to_string(sizeof(CInstance)) + " B, a variable list: " +
              std::to_string(sizeof(CVariableList)) + " B");
}
BENCH_CASE("memory", memoryPerInstance);

}  // namespace

// The bonus sensor's scans at their heaviest: robot B in a level room with 300 wall blocks and 60 bonus
// objects, none on the four lines through its centre, so every scan runs its 200 probes with both
// collision tests (1,600 tests a step). Prints the time of one sensor step; the wall sensor's step is
// measured beside it.
#include <benchmark/benchmark.h>

#include "engine/world/Object/Instance.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"
#include "Game/Native/Native.h"

void ksc_Object_timer_bonus_Step_0(CInstance* self, CInstance* other);
void ksc_Object_timer_wall_Step_0(CInstance* self, CInstance* other);

namespace {

constexpr int32_t kLevelRoom = 4;
constexpr int32_t kRobotB = 66, kBonus = 60, kWall = 63;

struct Level {
  GameHarness game;
  CInstance* bonusSensor = nullptr;
  CInstance* wallSensor = nullptr;
};

bool setUp(Level* level) {
  if (!level->game.Start(kLevelRoom)) return false;
  CInstance* cnt = level->game.Instances(obj::cnt).at(0);
  static const gm::BuiltIn instance_create{"instance_create"};
  static const gm::BuiltIn instance_destroy{"instance_destroy"};
  for (CInstance* robot : level->game.Instances(obj::man)) instance_destroy(robot, cnt);
  instance_create(cnt, cnt, {1000, 1000, kRobotB});  // centre (1016, 1016)
  // Blocks on a lattice that keeps clear of the rows and columns through the robot's centre.
  for (int i = 0; i < 300; ++i) {
    double x = 40 + (i % 20) * 100, y = 40 + (i / 20) * 130;
    instance_create(cnt, cnt, {x, y, i % 5 == 0 && i / 5 < 60 ? kBonus : kWall});
  }
  instance_create(cnt, cnt, {8, 8, obj::timer_bonus});
  instance_create(cnt, cnt, {8, 8, obj::timer_wall});
  level->bonusSensor = level->game.Instances(obj::timer_bonus).at(0);
  level->wallSensor = level->game.Instances(obj::timer_wall).at(0);
  return true;
}

void BM_BonusSensorStep(benchmark::State& state) {
  Level level;
  if (!setUp(&level)) {
    state.SkipWithError("the game could not start");
    return;
  }
  for (auto _ : state) ksc_Object_timer_bonus_Step_0(level.bonusSensor, level.bonusSensor);
  state.counters["collision_tests"] = 1600;
}
BENCHMARK(BM_BonusSensorStep)->Unit(benchmark::kMicrosecond);

void BM_WallSensorStep(benchmark::State& state) {
  Level level;
  if (!setUp(&level)) {
    state.SkipWithError("the game could not start");
    return;
  }
  for (auto _ : state) ksc_Object_timer_wall_Step_0(level.wallSensor, level.wallSensor);
}
BENCHMARK(BM_WallSensorStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

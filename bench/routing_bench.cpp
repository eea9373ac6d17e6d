// Wire routing on a full board: the carried game runs headless in a level room with a wire tool's grid
// and 60 gates in ten columns of six (as dense as the board holds them). 200 wires are routed one after
// another, each from a gate's output pin to an input pin of another gate: every other wire to a gate of
// the next column in the same row (a short route between the gates), the others to a gate further away,
// which on so full a board is mostly walled in (the search then expands all it can reach). Each route is
// the grid prepared from the gates, the other pins and the wires already on the board, then the search;
// a route found becomes its output pin's wire. Prints the time per route and the share of routes found.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"
#include "Game/Native/Native.h"
#include "Game/Wiring/Wiring.h"

namespace {

constexpr int32_t kLevelRoom = 4;
constexpr int kColumns = 10, kRows = 6, kWires = 200;

struct Board {
  GameHarness game;
  CInstance* router = nullptr;
  std::vector<gm::Val> outputs, inputs;
};

bool setUp(Board* board) {
  if (!board->game.Start(kLevelRoom)) return false;
  CInstance* cnt = board->game.Instances(obj::cnt).at(0);
  static const gm::BuiltIn instance_create{"instance_create"};
  gm::Val router = instance_create(cnt, cnt, {8, 8, obj::adrw});
  board->router = board->game.Instances(obj::adrw).at(0);
  gm::CallScript(ksc_Script_init_square, board->router, board->router);
  const int32_t kinds[] = {obj::andgate, obj::orgate, obj::xorgate, obj::notgate};
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) instance_create(cnt, cnt, {44 + 56 * c, 28 + 46 * r, kinds[(c + r) % 4]});
  // Gates in creation order: column by column, six rows each.
  for (CInstance* gate : board->game.Instances(obj::GATE_P)) {
    board->outputs.push_back(gm::Get(gate, V::out));
    board->inputs.push_back(gm::Get(gate, V::p1));
  }
  (void)router;
  return board->outputs.size() == kColumns * kRows;
}

void BM_RouteWires(benchmark::State& state) {
  Board board;
  if (!setUp(&board)) {
    state.SkipWithError("the game could not start");
    return;
  }
  static const gm::BuiltIn ds_list_destroy{"ds_list_destroy"};
  static const gm::BuiltIn event_user{"event_user"};
  int64_t routes = 0, found = 0;
  for (auto _ : state) {
    for (int w = 0; w < kWires; ++w) {
      size_t gates = board.outputs.size();
      size_t from = static_cast<size_t>(w / 2) % (gates - kRows);
      size_t to = w % 2 == 0 ? from + kRows : static_cast<size_t>(w * 13 + 5) % gates;
      gm::Val list = gm::CallScript(ksc_Script_TestA, board.router, board.router, {board.outputs[from], board.inputs[to]});
      ++routes;
      if (list.Real() < 0) continue;
      ++found;
      CInstance* pin = Instance_Get(board.outputs[from].Int());
      gm::Val old = gm::Get(pin, V::path);
      if (old.Real() >= 0) ds_list_destroy(board.router, board.router, {old});
      gm::Set(pin, V::path, list);
      event_user(pin, pin, {0});
    }
  }
  state.counters["us_per_route"] =
      benchmark::Counter(static_cast<double>(routes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(routes);
  state.SetItemsProcessed(routes);
  std::printf("routes: %lld, found: %lld, wires on the board: %d\n", static_cast<long long>(routes),
              static_cast<long long>(found), static_cast<int>(board.outputs.size()));
}

}  // namespace

BENCHMARK(BM_RouteWires)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The game's level frame: the carried game runs headless in a level room, empty or with the biggest
// circuit its board holds (60 gates in ten columns of six, and wires routed between them as the routing
// benchmark routes them), and runs frames. Prints the CPU time of a frame (every thread of the process,
// the driver's included) averaged over the 100 frames up to frame 300, 1,000 and 10,000, so that a frame
// cost that grows over a long run shows. `level_frame_bench [frames] [empty|full] [nodraw]`.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/Instance_Access.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"
#include "Game/Native/Native.h"
#include "Game/Wiring/Wiring.h"

namespace {

constexpr int32_t kLevelRoom = 4;
constexpr int kColumns = 10, kRows = 6, kWires = 200;

double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Places the gates and routes the wires; the number of wires routed.
int buildCircuit(GameHarness& game) {
  CInstance* cnt = game.Instances(obj::cnt).at(0);
  static const gm::BuiltIn instance_create{"instance_create"};
  static const gm::BuiltIn instance_destroy{"instance_destroy"};
  static const gm::BuiltIn event_user{"event_user"};
  instance_create(cnt, cnt, {8, 8, obj::adrw});
  CInstance* router = game.Instances(obj::adrw).at(0);
  gm::CallScript(ksc_Script_init_square, router, router);
  const int32_t kinds[] = {obj::andgate, obj::orgate, obj::xorgate, obj::notgate};
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) instance_create(cnt, cnt, {44 + 56 * c, 28 + 46 * r, kinds[(c + r) % 4]});
  std::vector<gm::Val> outputs, inputs;
  for (CInstance* gate : game.Instances(obj::GATE_P)) {
    outputs.push_back(gm::Get(gate, V::out));
    inputs.push_back(gm::Get(gate, V::p1));
  }
  int wires = 0;
  for (int w = 0; w < kWires && !outputs.empty(); ++w) {
    size_t gates = outputs.size();
    size_t from = static_cast<size_t>(w / 2) % (gates - kRows);
    size_t to = w % 2 == 0 ? from + kRows : static_cast<size_t>(w * 13 + 5) % gates;
    CInstance* pin = Instance_Get(outputs[from].Int());
    if (gm::Get(pin, V::path).Real() >= 0) continue;
    gm::Val list = gm::CallScript(ksc_Script_TestA, router, router, {outputs[from], inputs[to]});
    if (list.Real() < 0) continue;
    gm::Set(pin, V::path, list);
    event_user(pin, pin, {0});
    ++wires;
  }
  instance_destroy(router, router);
  return wires;
}

int activeInstances() {
  int n = 0;
  CRoom* room = Room_GetCurrent();
  for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
  bool empty = argc > 2 && std::strcmp(argv[2], "empty") == 0;
  bool draw = !(argc > 3 && std::strcmp(argv[3], "nodraw") == 0);
  GameHarness game;
  game.DrawFrames(draw);
  if (!game.Start(kLevelRoom)) {
    std::printf("the game could not start\n");
    return 1;
  }
  int wires = empty ? 0 : buildCircuit(game);
  std::printf("level: %s, %d gates, %d wires, %s\n", empty ? "empty" : "full",
              static_cast<int>(game.Instances(obj::GATE_P).size()), wires, draw ? "drawn" : "not drawn");
  const int marks[] = {300, 1000, 10000};
  double start = 0;
  for (int f = 1; f <= frames; ++f) {
    bool measured = false;
    for (int m : marks) measured = measured || (f > m - 100 && f <= m);
    if (f % 100 == 1) start = cpuMs();
    game.Frames(1);
    if (!game.Running()) {
      std::printf("the game ended at frame %d\n", f);
      return 1;
    }
    if (f % 100 == 0 && measured) {
      SBatchStats stats = GR_Batch_LastFrameStats();
      std::printf("frame %5d: %.2f ms of CPU a frame (%d instances, %u draws, %llu vertices, %u pooled buffers)\n", f,
                  (cpuMs() - start) / 100.0, activeInstances(), stats.draws,
                  static_cast<unsigned long long>(stats.vertices), stats.poolBuffers);
    }
  }
  return 0;
}

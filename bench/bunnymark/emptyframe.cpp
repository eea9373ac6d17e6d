// An empty room's frame: an 800 x 600 room with only the clock that times it, so the frame is the
// clears, the composite of what the room drew and the present. Against an empty frame of the reference
// (bench/love mode "empty").
#include "bench/bunnymark/RunnerGame.h"

namespace {

GameDescription emptyGame() {
  GameDescription g;
  g.header.displayName = "empty";
  g.header.windowWidth = 800;
  g.header.windowHeight = 600;
  g.objects.push_back(RunnerGame_Clock(50, 500));
  RoomDesc room;
  room.name = "empty";
  room.width = 800;
  room.height = 600;
  room.speed = 100000;
  room.instances.push_back(InstanceDesc{});
  g.rooms.push_back(room);
  return g;
}

void emptyFrame(BenchReport& report) {
  GameDescription game = emptyGame();
  double ours = 1e30, reference = 1e30;
  for (int run = 0; run < 3; ++run) {
    double o = RunnerGame_BestFrameMs(game);
    double r = RunnerGame_LoveMs({"empty"});
    if (o > 0 && o < ours) ours = o;
    if (r > 0 && r < reference) reference = r;
  }
  if (ours > 1e29) {
    report.note("the runner did not run the game (is it built beside this program?)");
    return;
  }
  report.figure("an empty room's frame, best", ours, reference < 1e29 ? reference : -1, "ms", 1.5);
}

BENCH_CASE("empty frame", emptyFrame);

}  // namespace

// Sprite submission: 100,000 instances of a 32 x 32 sprite drawn at 1/32 scale, so that the fill costs
// next to nothing and the frame is the work of building, sending and drawing the vertices. Against the
// same sprites drawn by the reference (bench/love mode "sprites").
#include <cstdint>

#include "bench/bunnymark/RunnerGame.h"

namespace {

constexpr int kSprites = 100000;
constexpr int kWidth = 800, kHeight = 600;

GameDescription spritesGame() {
  GameDescription g;
  g.header.displayName = "sprites";
  g.header.windowWidth = kWidth;
  g.header.windowHeight = kHeight;
  SpriteDesc sprite;
  sprite.name = "bunny";
  sprite.frames.push_back(RunnerGame_DotFrame());
  sprite.precise = false;
  g.sprites.push_back(sprite);
  ObjectDesc bunny;
  bunny.name = "bunny";
  bunny.sprite = 0;
  g.objects.push_back(bunny);
  g.objects.push_back(RunnerGame_Clock(20, 100));
  RoomDesc room;
  room.name = "field";
  room.width = kWidth;
  room.height = kHeight;
  room.speed = 100000;
  room.colour = 0x202020;
  uint32_t seed = 1;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  InstanceDesc clock;
  clock.object = 1;
  room.instances.push_back(clock);
  for (int i = 0; i < kSprites; ++i) {
    InstanceDesc in;
    in.object = 0;
    in.x = next(kWidth);
    in.y = next(kHeight);
    in.xScale = in.yScale = 1.0f / 32.0f;
    room.instances.push_back(in);
  }
  g.rooms.push_back(room);
  return g;
}

void spriteSubmission(BenchReport& report) {
  GameDescription game = spritesGame();
  double ours = 1e30, reference = 1e30;
  for (int run = 0; run < 3; ++run) {
    double o = RunnerGame_BestFrameMs(game);
    double r = RunnerGame_LoveMs({"sprites", std::to_string(kSprites)});
    if (o > 0 && o < ours) ours = o;
    if (r > 0 && r < reference) reference = r;
  }
  if (ours > 1e29) {
    report.note("the runner did not run the game (is it built beside this program?)");
    return;
  }
  report.figure("100k sprites at 1/32 scale, best frame", ours, reference < 1e29 ? reference : -1, "ms", 1.5);
}

BENCH_CASE("sprites", spriteSubmission);

}  // namespace

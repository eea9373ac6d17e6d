// A frame as a real game fills it: enemies that chase a player circling the room (point_direction,
// point_distance, lengthdir_x/y), each asking for its nearest bullet (instance_nearest) and whether it
// touches the player (collision_circle), each firing a bullet by alarm every 100 steps; bullets fly by
// speed and are destroyed by alarm after 26 steps (about 520 alive for 2,000 enemies); everything drawn
// with draw_sprite_ext at 1/32 scale with rotation, and the score drawn. At 2,000 and at 20,000 enemies,
// in the release runner, beside the reference running the same game with a 32-pixel grid of bullets
// (bench/love mode "realgame") in its interpreter.
#include <cstdint>
#include <string>

#include "bench/bunnymark/RunnerGame.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kRounds = 3;  // alternating, so that a slow phase of the machine meets both sides

EventDesc eventOf(int32_t type, int32_t number, const std::string& code) {
  EventDesc e;
  e.type = type;
  e.number = number;
  e.code.text = code;
  return e;
}

const char* const kDraw = "draw_sprite_ext(spr_dot, 0, x, y, 1 / 32, 1 / 32, facing, c_white, 1);";

GameDescription realGame(int enemies, int warmup, int frames) {
  GameDescription g;
  g.header.displayName = "realgame";
  g.header.windowWidth = kWidth;
  g.header.windowHeight = kHeight;
  SpriteDesc sprite;
  sprite.name = "spr_dot";
  sprite.xOrigin = sprite.yOrigin = 16;
  sprite.frames.push_back(RunnerGame_DotFrame());
  sprite.precise = false;
  g.sprites.push_back(sprite);

  ObjectDesc player;
  player.name = "obj_player";
  player.sprite = 0;
  player.events = {
      eventOf(0, 0, "global.enemies = 0; t = 0; facing = 0;"),
      eventOf(3, 0, "t += 0.01; x = 400 + 250 * cos(t); y = 300 + 200 * sin(t);"),
      eventOf(8, 0, std::string(kDraw) + " draw_text(10, 10, \"score: \" + string(score));"),
  };
  ObjectDesc bullet;
  bullet.name = "obj_bullet";
  bullet.sprite = 0;
  bullet.events = {
      eventOf(0, 0, "alarm[0] = 26; facing = 0;"),
      eventOf(2, 0, "instance_destroy();"),
      eventOf(8, 0, "draw_sprite_ext(spr_dot, 0, x, y, 1 / 32, 1 / 32, direction, c_white, 1);"),
  };
  ObjectDesc enemy;
  enemy.name = "obj_enemy";
  enemy.sprite = 0;
  enemy.events = {
      eventOf(0, 0,
              "k = global.enemies; global.enemies += 1; spd = 1 + (k mod 7) / 7; alarm[0] = 1 + (k mod 100);"
              "facing = 0; near = 0;"),
      eventOf(2, 0,
              "var b; b = instance_create(x, y, obj_bullet); b.direction = facing + 180; b.speed = 3;"
              "alarm[0] = 100;"),
      eventOf(3, 0,
              "var px, py, dir, b; px = obj_player.x; py = obj_player.y;"
              "dir = point_direction(x, y, px, py);"
              "if (point_distance(x, y, px, py) > 1) { x += lengthdir_x(spd, dir); y += lengthdir_y(spd, dir); }"
              "facing = dir;"
              "b = instance_nearest(x, y, obj_bullet);"
              "if (b != noone) { if (point_distance(x, y, b.x, b.y) < 3) near += 1; }"
              "if (collision_circle(x, y, 6, obj_player, false, true) != noone) {"
              "  score += 1; x = (x * 7919 + 13) mod 800; y = (y * 104729 + 7) mod 600; }"),
      eventOf(8, 0, kDraw),
  };
  g.objects = {player, bullet, enemy, RunnerGame_Clock(warmup, frames)};

  RoomDesc room;
  room.name = "field";
  room.width = kWidth;
  room.height = kHeight;
  room.speed = 100000;
  room.colour = 0x202020;
  InstanceDesc clock;
  clock.object = 3;
  InstanceDesc at;
  at.object = 0;
  at.x = 650;
  at.y = 300;
  room.instances = {clock, at};
  // The same places as the reference's: a linear congruential sequence from seed 1.
  uint32_t seed = 1;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < enemies; ++i) {
    InstanceDesc in;
    in.object = 2;
    in.x = next(kWidth);
    in.y = next(kHeight);
    room.instances.push_back(in);
  }
  g.rooms.push_back(room);
  return g;
}

struct SPair {
  double ours = 1e30, reference = 1e30;
};

SPair bestOf(int enemies, int warmup, int frames) {
  GameDescription game = realGame(enemies, warmup, frames);
  SPair best;
  for (int run = 0; run < kRounds; ++run) {
    double o = RunnerGame_BestFrameMs(game);
    double r = RunnerGame_LoveMs({"realgame", std::to_string(enemies), "jitoff", std::to_string(warmup),
                                  std::to_string(frames)});
    if (o > 0 && o < best.ours) best.ours = o;
    if (r > 0 && r < best.reference) best.reference = r;
  }
  return best;
}

void realGameFrame(BenchReport& report) {
  SPair small = bestOf(2000, 20, 100);
  SPair large = bestOf(20000, 10, 30);
  if (small.ours > 1e29 || large.ours > 1e29) {
    report.note("the runner did not run the game (is it built beside this program?)");
    return;
  }
  bool love = small.reference < 1e29 && large.reference < 1e29;
  report.figure("real-game frame, 2k enemies (vs interpreter)", small.ours, love ? small.reference : -1, "ms", 1.0);
  report.figure("real-game frame, 20k enemies (vs interpreter)", large.ours, love ? large.reference : -1, "ms", 0.0);
  report.figure("real-game frame growth, 20k vs 2k enemies", large.ours, small.ours, "ms", 25.0);
  if (love)
    report.note("the reference grows x" + std::to_string(large.reference / small.reference) +
                " from 2k to 20k enemies");
}

BENCH_CASE("realgame", realGameFrame);

}  // namespace

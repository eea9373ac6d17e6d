// A game whose script walks an object's instances with instance_find up to instance_number, round after
// round, while the crowd loses members, gains new ones and has some deactivated (checked in the same step)
// and activated again (checked from the next step, once the frame has put them back in their object's
// lists): each walk finds what `with` over the object visits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RunnerGame.h"

namespace {

// Checks one round: the walk's count and sum of ids and positions (read and stored through each id), and of
// each instance's visits (counted up through its id), against with's, and nothing past the count.
const char* const kCheck = R"(
var i, o, n, sum, count, walked, vsum;
n = instance_number(obj_dot); sum = 0; walked = 0; vsum = 0;
for (i = 0; i < instance_number(obj_dot); i += 1) { o = instance_find(obj_dot, i);
  o.mark = o.x + o.y; o.visits += 1; vsum += o.visits; sum += o + o.mark * 1000; walked += 1; }
count = 0; with (obj_dot) { count += 1; global.withSum += id + (x + y) * 1000; if (mark != x + y) global.bad += " mark";
  global.visits += visits; }
if (walked != n || count != n || sum != global.withSum || instance_find(obj_dot, n) != noone ||
    vsum != global.visits)
  global.bad += " " + string(global.round) + ":" + string(n) + "/" + string(count);
global.withSum = 0; global.visits = 0;
)";

// Makes the crowd; each step changes it in the ways above and checks before and after each change.
const char* const kCreate = R"(
var i;
global.bad = ""; global.withSum = 0; global.visits = 0; global.round = 0; global.seen = 0;
random_set_seed(3);
for (i = 0; i < 200; i += 1) instance_create(floor(random(400)), floor(random(400)), obj_dot);
)";

const char* const kStep = R"(
var o;
global.round += 1;
scr_check();
o = instance_find(obj_dot, irandom(instance_number(obj_dot) - 1));
with (o) instance_destroy();
scr_check();
repeat (3) instance_create(floor(random(400)), floor(random(400)), obj_dot);
scr_check();
if (global.round mod 3 == 0) instance_deactivate_region(0, 0, 100, 400, true, true);
scr_check();
if (global.round mod 3 == 1) instance_activate_all();
global.seen += instance_number(obj_dot);
if (global.round >= 30) {
  show_debug_message("mismatches:" + global.bad);
  show_debug_message("walked: " + string(global.seen > 3000));
  game_end();
}
)";

ProcessResult runWalks() {
  TempDir dir;
  GameDescription g;
  g.header.displayName = "instance_walk_game_test";
  g.scripts.push_back(ScriptDesc{"scr_check", {kCheck, -1}});
  ObjectDesc main;
  main.name = "obj_main";
  main.events.push_back(EventDesc{0, 0, {kCreate, -1}});
  main.events.push_back(EventDesc{3, 0, {kStep, -1}});
  ObjectDesc dot;
  dot.name = "obj_dot";
  dot.events.push_back(EventDesc{0, 0, {"visits = 0;", -1}});
  g.objects = {main, dot};
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  i.x = 600;
  i.y = 600;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  return RunnerGame_Run(g, dir);
}

TEST(InstanceWalkGame, FindUpToTheNumberVisitsWhatWithVisits) {
  if (!std::getenv("RUNNER")) GTEST_SKIP() << "RUNNER not set";
  ProcessResult r = runWalks();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\nmismatches:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nwalked: 1\n"), std::string::npos) << r.out;
}

}  // namespace

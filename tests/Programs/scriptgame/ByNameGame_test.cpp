// A game that reads and writes its instances' variables by names held in an array, from `with` over them,
// run by the runner: instances that made their variables in either order, or lack one, or hold it past
// their first few; names rewritten between the calls, names of no text and of built-in variables; texts and
// reals written over each other. Every read gives what the built-ins give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RunnerGame.h"

namespace {

const char* const kByNameCode = R"(
var names, i, o, s, t;
names[0] = "hits"; names[1] = "vx";
for (i = 0; i < 6; i += 1) {
  o = instance_create(i * 10, 0, obj_dot);
  if (i < 3) { o.hits = 0; o.vx = i; } else { o.vx = i; o.hits = 0; }
  if (i == 4) { o.a = 1; o.b = 2; o.c = 3; o.d = 4; o.vx = 40; }
}
o = instance_create(90, 0, obj_dot); o.hits = 10;
s = 0;
repeat (3) with (obj_dot) { variable_local_set(names[0], variable_local_get(names[0]) + 1); s += variable_local_get(names[1]); }
t = "";
with (obj_dot) t += string(hits) + " ";
show_debug_message("sums: " + string(s) + " / " + t);
names[2] = "hits"; t = "";
with (obj_dot) {
  t += string(variable_local_get(names[2])) + ",";
  if (names[2] == "hits") names[2] = "vx"; else names[2] = "hits";
}
show_debug_message("turns: " + t);
names[3] = 5; names[4] = "x"; t = "";
with (obj_dot) {
  variable_local_set(names[0], "t" + string(vx));
  t += variable_local_get(names[0]) + variable_local_get(names[0]) + string(variable_local_get(names[3])) +
       string(variable_local_get(names[4])) + ",";
  variable_local_set(names[0], 2);
  variable_local_set(names[3], 9);
  variable_local_set(names[4], x + 1);
  variable_local_set(names[1], variable_local_get(names[0]) + variable_local_get(names[1]));
}
with (obj_dot) t += string(hits) + ":" + string(vx) + ":" + string(x) + " ";
show_debug_message("kinds: " + t);
game_end();
)";

ProcessResult runByName() {
  TempDir dir;
  GameDescription g = RunnerGame_OneInstance("by_name_game_test", {});
  ObjectDesc dot;
  dot.name = "obj_dot";
  g.objects.push_back(dot);
  g.rooms[0]->instances[0].creationCode = CodeDesc{kByNameCode, -1};
  return RunnerGame_Run(g, dir);
}

TEST(ByNameGame, ReadsAndWritesByNameGiveWhatTheBuiltInsGive) {
  if (!std::getenv("RUNNER")) GTEST_SKIP() << "RUNNER not set";
  ProcessResult r = runByName();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // `with` visits the instances from the last made.
  EXPECT_NE(r.out.find("\nsums: 153 / 13 3 3 3 3 3 3 \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nturns: 13,5,3,3,3,1,3,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nkinds: t0t0090,t5t5050,t40t40040,t3t3030,t2t2020,t1t1010,t0t000,2:2:91 2:7:51 2:42:41 2:5:31 2:4:21 "
                       "2:3:11 2:2:1 \n"),
            std::string::npos)
      << r.out;
}

}  // namespace

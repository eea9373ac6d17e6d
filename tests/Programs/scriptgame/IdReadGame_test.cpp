// A game that reads and stores instances' variables through the ids instance_find gives, run by the
// runner: each read gives what looking the id up gives at that moment, when two placed instances share one
// id, once the object's list changed between the find and the read, and after the instance was destroyed;
// and through the ids instance_create gives, right after the create event ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/RunnerGame.h"

namespace {

// Placed: two dots at x 10 and 20 that share id 100050, then a dot at x 30.
const char* const kIdReadsCode = R"(
var o, i, s, d;
s = "";
for (i = 0; i < instance_number(obj_dot); i += 1) { o = instance_find(obj_dot, i); s += string(o.x) + " "; }
show_debug_message("shared: " + s);
o = instance_find(obj_dot, 2); o.hits = 5; o.hits += 1;
show_debug_message("stored: " + string(o.hits) + " " + string(instance_find(obj_dot, 2).hits));
o = instance_find(obj_dot, 1);
i = instance_create(40, 0, obj_dot);
show_debug_message("created: " + string(o.x) + " " + string(instance_find(obj_dot, 3).x) + " " +
                   string(instance_number(obj_dot)));
d = instance_find(obj_dot, 2);
s = d.x;
with (d) instance_destroy();
show_debug_message("destroyed: " + string(s) + " " + string(d.x));
game_end();
)";

ProcessResult runReads() {
  TempDir dir;
  GameDescription g = RunnerGame_OneInstance("id_read_game_test", {});
  ObjectDesc dot;
  dot.name = "obj_dot";
  g.objects.push_back(dot);
  std::vector<InstanceDesc>& placed = g.rooms[0]->instances;
  placed[0].creationCode = CodeDesc{kIdReadsCode, -1};
  // The dots are placed before the instance whose creation code reads them.
  for (int x : {30, 20, 10}) {
    InstanceDesc i;
    i.object = 1;
    i.x = x;
    i.id = x == 30 ? 100051 : 100050;
    placed.insert(placed.begin(), i);
  }
  return RunnerGame_Run(g, dir);
}

TEST(IdReadGame, ReadsThroughFoundIdsGiveWhatTheLookupGives) {
  if (!std::getenv("RUNNER")) GTEST_SKIP() << "RUNNER not set";
  ProcessResult r = runReads();
  // Both sharers of the id read as the first one placed.
  EXPECT_NE(r.out.find("shared: 10 10 30 \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stored: 6 6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("created: 10 40 4\n"), std::string::npos) << r.out;
  // The destroyed instance's id finds nothing: the read fails as any read of a missing instance does.
  EXPECT_EQ(r.out.find("\ndestroyed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Variable Get 100051.x(0, -1)"), std::string::npos) << r.out;
}

// Reads and stores through the new instance's id at once: of a plain new instance, of one whose create event
// makes another (both then reached in turn), of computed reals into a plain one, and of one whose create
// event sets the variable and destroys it, where the store fails as a store into any missing instance does.
const char* const kCreatedCode = R"(
var o, p, s;
o = instance_create(50, 0, obj_dot); o.vx = 3; o.vx += 2; s = string(o.vx + o.x);
o = instance_create(60, 0, obj_pair); o.vx = 1; p = o.made; s += " " + string(o.vx + o.x) + " " + string(p.x);
p.vx = 7; s += " " + string(p.vx) + " " + string(o.vx) + " " + string(o.made == p);
show_debug_message("made: " + s);
o = instance_create(90, 0, obj_dot); p = 2; o.vx = p * 3; o.hv = p + 1;
show_debug_message("computed: " + string(o.vx) + " " + string(o.hv) + " " + string(o.x));
o = instance_create(70, 0, obj_gone); o.vx = 1;
show_debug_message("never");
game_end();
)";

TEST(IdReadGame, ReadsAndStoresThroughNewIdsGiveWhatTheLookupGives) {
  if (!std::getenv("RUNNER")) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription g = RunnerGame_OneInstance("id_created_game_test", {});
  ObjectDesc dot, pair, gone;
  dot.name = "obj_dot";
  pair.name = "obj_pair";
  pair.events.push_back(EventDesc{0, 0, {"made = instance_create(x + 20, 0, obj_dot);", -1}});
  gone.name = "obj_gone";
  gone.events.push_back(EventDesc{0, 0, {"vx = 0; instance_destroy();", -1}});
  g.objects.insert(g.objects.end(), {dot, pair, gone});
  g.rooms[0]->instances[0].creationCode = CodeDesc{kCreatedCode, -1};
  ProcessResult run = RunnerGame_Run(g, dir);
  EXPECT_NE(run.out.find("made: 55 61 80 7 1 1\n"), std::string::npos) << run.out;
  // Computed reals stored into a new instance: its first variable and one more.
  EXPECT_NE(run.out.find("computed: 6 3 90\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("never"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Variable set failed vx"), std::string::npos) << run.out;
}

}  // namespace

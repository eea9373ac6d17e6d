// A game written by the data file writer and run by the runner, with more instances than the id hash has
// buckets: the order in which their events run and walks visit them, what instance_count says and which
// instance an id finds, before and after instances are destroyed and created. Each order is folded into
// a number, so a change to any of them shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/DataFile/DataFileJson.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

// fold(key, n) folds n into the global named key; fold orders, so two orders of the same ids differ.
// Object a's children are b, which also have a pre-draw and a GUI-begin event; ctl, placed last,
// reports after the first and second frames.
const char* kGame = R"({
  "scripts": [{"name": "fold", "code": "if (!variable_global_exists(argument0)) variable_global_set(argument0, 0); variable_global_set(argument0, (variable_global_get(argument0) * 31 + argument1) mod 1000003);"}],
  "objects": [
    {"name": "a", "events": [{"type": "create", "code": "fold('cre', id);"},
                             {"type": "step", "code": "fold('stp', id);"},
                             {"type": "draw", "code": "fold('drw', id);"}]},
    {"name": "b", "parent": "a", "events": [{"type": "step", "number": 2, "code": "fold('fin', id);"},
                                           {"type": "draw", "number": 76, "code": "fold('pre', id);"},
                                           {"type": "draw", "number": 74, "code": "fold('gui', id);"}]},
    {"name": "ctl", "events": [{"type": "create", "code": "frame = 0; global.pre = 0; global.gui = 0;"}]}]
})";

// ctl's step: after the others' step events of each frame, it reports the orders folded so far, the
// counts and what some ids find; after the first frame it destroys every a and b whose id is a multiple
// of 3 and creates 150 more in turns.
const char* kControlStep =
    "frame += 1;"
    "var w, k, n;"
    "w = 0; with (all) w = (w * 31 + id) mod 1000003;"
    "n = ''; for (k = 0; k < 5; k += 1) n += string(instance_find(a, k * 97)) + ',';"
    "show_debug_message('OUT:frame ' + string(frame) + ' count ' + string(instance_count) + ' a ' +"
    "  string(instance_number(a)) + ' b ' + string(instance_number(b)) + ' cre ' + string(global.cre) +"
    "  ' stp ' + string(global.stp) + ' fin ' + string(global.fin) + ' drw ' + string(global.drw) +"
    "  ' pre ' + string(global.pre) + ' gui ' + string(global.gui) + ' all ' + string(w) + ' find ' + n);"
    "show_debug_message('OUT:ids ' + string(instance_exists(100004)) + ' ' + string(instance_exists(100005)) +"
    "  ' ' + string((100517).x) + ' ' + string((100700).y));"
    "global.stp = 0; global.fin = 0; global.drw = 0; global.pre = 0; global.gui = 0;"
    "if (frame == 1) {"
    "  with (a) if (id mod 3 == 0) instance_destroy();"
    "  for (k = 0; k < 150; k += 1) instance_create(k, 1000 + k, choose_obj(k));"
    "} else game_end();";

// What the game printed. Frame 1 reports the create and step orders of the 700 placed instances, the
// walks of with and instance_find and what the ids find; frame 2 the end-step and draw orders of frame 1
// (with its pre-draw and GUI-begin orders) and the step order, walks, counts and ids after the
// destructions and creations.
const char* kExpected =
    "frame 1 count 701 a 700 b 350 cre 473691 stp 928785 fin 0 drw 0 pre 0 gui 0 all 228354 find "
    "100001,100098,100195,100292,100389,\n"
    "ids 1 1 532 87\n"
    "frame 2 count 618 a 617 b 308 cre 599489 stp 914774 fin 986567 drw 353580 pre 737196 gui 737196 "
    "all 315902 find "
    "100001,100147,100292,100438,100583,\n"
    "ids 1 0 532 87\n";

std::string printed(const std::string& out) {
  std::string lines;
  for (size_t at = out.find("OUT:"); at != std::string::npos; at = out.find("OUT:", at + 4))
    lines += out.substr(at + 4, out.find('\n', at) - at - 4) + "\n";
  return lines;
}

TEST(InstanceOrderGame, OrdersCountsAndIdsAcrossDestructionsAndCreations) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription g;
  std::string error;
  ASSERT_TRUE(DataFileJson_Parse(kGame, dir.path(), &g, &error)) << error;
  EventDesc step;
  step.type = 3;
  step.code.text = kControlStep;
  g.objects[2]->events.push_back(step);
  // choose_obj(k): a for even k, b for odd k.
  g.scripts.push_back(ScriptDesc{"choose_obj", {"if (argument0 mod 2 == 0) return a; return b;", -1}});
  RoomDesc room;
  room.name = "rm";
  room.speed = 1000;
  // 700 instances of a and b in turns, spread so that many share each hash bucket, then ctl.
  for (int k = 0; k < 700; ++k) {
    InstanceDesc in;
    in.object = k % 2;
    in.x = (k * 37) % 640;
    in.y = (k * 53) % 480;
    room.instances.push_back(in);
  }
  InstanceDesc ctl;
  ctl.object = 2;
  room.instances.push_back(ctl);
  g.rooms.push_back(room);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  std::ofstream(dir.file("game.win"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  BackgroundProgram runner(runnerPath(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path(),
                           {"ASAN_OPTIONS=malloc_context_size=0"});
  ASSERT_TRUE(runner.Started());
  ProcessResult r = runner.Wait(60000);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(printed(r.out), kExpected) << r.out;
}

}  // namespace

// A game described in JSON, written by the data file writer and run by the runner: events whose code is
// empty, or that give no code at all, still exist. They take part in the physics collision pairs, hide
// the parent's handler of the same event and answer event_perform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileJson.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

// A box falls onto a static ground 68 pixels below it; both collision events (one each way) have the
// given code. Nothing is drawn: the sprite only gives the bodies their place. A child's create and user event 0 are empty (the latter gives no code), so the parent's
// handlers, which print, must not run for it.
std::string gameJson(const std::string& collisionCode) {
  return R"({"sprites": [{"name": "spr", "frames": ["sq.png"]}],
  "objects": [
    {"name": "box", "sprite": "spr", "visible": false, "physics": {"uses": true, "density": 1, "points": [[0, 0], [32, 0], [32, 32], [0, 32]]},
     "events": [{"type": "create", "code": "n = 0;"},
                {"type": "collision", "number": "ground", "code": ")" + collisionCode + R"("},
                {"type": "step", "code": "n += 1; if (n == 40) { with (child) event_perform(ev_other, ev_user0); show_debug_message('OUT:' + string(round(y))); game_end(); }"}]},
    {"name": "ground", "sprite": "spr", "visible": false, "physics": {"uses": true, "density": 0, "points": [[0, 0], [400, 0], [400, 32], [0, 32]]},
     "events": [{"type": "collision", "number": "box", "code": ")" + collisionCode + R"("}]},
    {"name": "base", "events": [{"type": "create", "code": "show_debug_message('OUT:base create');"},
                                {"type": "other", "number": 10, "code": "show_debug_message('OUT:base user0');"}]},
    {"name": "child", "parent": "base", "events": [{"type": "create", "code": ""}, {"type": "other", "number": 10}]}],
  "rooms": [{"name": "rm", "usesPhysics": true, "speed": 1000, "gravityY": 20000,
             "instances": [{"object": "box", "x": 100, "y": 300}, {"object": "ground", "x": 0, "y": 400},
                           {"object": "child"}]}]})";
}

// What the game printed with the "OUT:" mark, one line each.
std::string printed(const std::string& out) {
  std::string lines;
  for (size_t at = out.find("OUT:"); at != std::string::npos; at = out.find("OUT:", at + 4))
    lines += out.substr(at + 4, out.find('\n', at) - at - 4) + "\n";
  return lines;
}

TEST(EmptyEventGame, EmptyEventsCollideHideTheParentsAndArePerformed) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  ASSERT_TRUE(Golden_WritePng(dir.file("sq.png"), std::vector<uint8_t>(32 * 32 * 4, 255), 32, 32));
  // The same events with a comment for code land the same way: the empty ones must not differ.
  for (const char* code : {"", "// lands"}) {
    GameDescription g;
    std::string error;
    ASSERT_TRUE(DataFileJson_Parse(gameJson(code), dir.path(), &g, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
    std::ofstream(dir.file("game.win"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A runner that runs frames compiles GL code at run time, against which the sanitizer's stack walk
    // on allocation can deadlock: the runner records no allocation stacks.
    BackgroundProgram runner(runnerPath(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path(),
                             {"ASAN_OPTIONS=malloc_context_size=0"});
    ASSERT_TRUE(runner.Started());
    ProcessResult r = runner.Wait(60000);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The box rests on the ground's top (y 400, less its 32 pixels and the shapes' skin).
    EXPECT_EQ(printed(r.out), "368\n") << "collision code \"" << code << "\"\n" << r.out;
  }
}

}  // namespace

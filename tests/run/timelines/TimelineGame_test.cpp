// A time line written by the data file writer with its moments out of order, run by the runner program.
#include <gtest/gtest.h>

#include <string>

#include "support/RunnerGame.h"

namespace {

MomentDesc Moment(int32_t time, const std::string& code) {
  MomentDesc m;
  m.time = time;
  m.code.text = code;
  return m;
}

TEST(TimelineGame, MomentsGivenOutOfOrderRunInTimeOrderAtTheirSteps) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  auto say = [](const char* what) {
    return std::string("show_debug_message(\"OUT:") + what + " at step \" + string(global.step));";
  };
  GameDescription g = RunnerGame_OneInstance(
      "timeline_game_test",
      {EventDesc{0, 0, {"global.step = 0; timeline_index = tl_order; timeline_position = 0;"
                        "timeline_speed = 1; timeline_running = true;", -1}},
       EventDesc{3, 1, {"global.step += 1;", -1}}});
  g.rooms[0]->speed = 1000;
  TimelineDesc t;
  t.name = "tl_order";
  t.moments = {Moment(30, say("30") + "game_end();"), Moment(10, say("10")), Moment(20, say("20 first")),
               Moment(20, say("20 second"))};
  g.timelines.push_back(t);
  TempDir dir;
  ProcessResult result = RunnerGame_Run(g, dir);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  // Moment t runs in the step that moves the position from t to t + 1: step t + 1.
  EXPECT_EQ(RunnerGame_Marked(result),
            "10 at step 11\n20 first at step 21\n20 second at step 21\n30 at step 31\n")
      << result.out;
}

}  // namespace

// SIGTERM and SIGINT end the runner: at the next frame when frames run, and after a short grace when a
// script never returns to the frame loop.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/RunnerGame.h"

namespace {

// A game whose one instance runs `create` once and `step` every frame.
GameDescription oneInstanceGame(const std::string& create, const std::string& step) {
  std::vector<EventDesc> events{EventDesc{0, 0, {create, -1}}};
  if (!step.empty()) events.push_back(EventDesc{3, 0, {step, -1}});
  GameDescription g = RunnerGame_OneInstance("stop_signal_test", events);
  g.rooms[0]->speed = 60;
  return g;
}

// Starts the game in the runner, waits until it printed `mark`, sends `sig` and gives its end.
ProcessResult signalWhenMarked(const GameDescription& game, const std::string& mark, int sig, bool* killed) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(RunnerGame_Write(game, dir.file("game.win"), &error)) << error;
  BackgroundProgram runner(RunnerGame_Path(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path(),
                           {"XDG_DATA_HOME=" + dir.file("xdg"), "ASAN_OPTIONS=detect_leaks=0:malloc_context_size=0"});
  EXPECT_TRUE(runner.Started());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (runner.Running() && runner.Output().find(mark) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(runner.Output().find(mark), std::string::npos) << runner.Output();
  // A frame or two past the mark, so the signal meets the loop (or the spin), not the start-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  runner.Signal(sig);
  ProcessResult result = runner.Wait(60000);
  *killed = runner.Killed();
  return result;
}

TEST(StopSignal, ARunningGameEndsAtItsNextFrame) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  for (int sig : {SIGTERM, SIGINT}) {
    bool killed = false;
    ProcessResult r = signalWhenMarked(oneInstanceGame("show_debug_message(\"OUT:running\");", "x += 1;"),
                                       "OUT:running", sig, &killed);
    EXPECT_FALSE(killed) << "signal " << sig << " did not end the game\n" << r.out;
    EXPECT_EQ(r.exitCode, 0) << "signal " << sig << "\n" << r.out;
  }
}

TEST(StopSignal, AScriptThatNeverReturnsEndsAfterTheGrace) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  bool killed = false;
  ProcessResult r = signalWhenMarked(
      oneInstanceGame("show_debug_message(\"OUT:spinning\"); var n; n = 0; while (true) { n += 1; }", ""),
      "OUT:spinning", SIGTERM, &killed);
  EXPECT_FALSE(killed) << "SIGTERM did not end a spinning script\n" << r.out;
  EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.out;
}

}  // namespace

// A played-back run, as the runner plays it: every read of the mouse answers from the record, in the window's
// client pixels as in the room and on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/IO_Main.h"
#include "engine/input/IO_Record.h"
#include "support/RunnerGame.h"

namespace {

constexpr int kSteps = 4;

// The mouse of the record's step i, in window client pixels.
int RecordedX(int i) { return 123 + 10 * i; }
int RecordedY(int i) { return 45 + 7 * i; }
// The cursor on the screen in the record's step i.
int RecordedScreenX(int i) { return 600 + i; }
int RecordedScreenY(int i) { return 400 - i; }

TEST(PlaybackMouse, EveryMousePositionFollowsTheRecord) {
  const char* runner = std::getenv("RUNNER");
  if (!runner || !*runner) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  {
    std::ofstream record(dir.file("input.rec"), std::ios::binary);
    for (int i = 0; i < kSteps; ++i) {
      SInputState state{};
      state.mouseX = RecordedX(i);
      state.mouseY = RecordedY(i);
      state.cursorX = RecordedScreenX(i);
      state.cursorY = RecordedScreenY(i);
      unsigned char block[IO_RECORD_BLOCK_BYTES];
      IO_PackRecordBlock(state, block);
      record.write(reinterpret_cast<const char*>(block), sizeof block);
    }
  }
  // One room without views, as large as the window: the room's mouse is the window's.
  GameDescription g = RunnerGame_OneInstance(
      "playback_mouse_test",
      {EventDesc{3, 0, {"show_debug_message(\"OUT:\" + string(window_mouse_get_x()) + \",\" + "
                        "string(window_mouse_get_y()) + \" \" + string(mouse_x) + \",\" + "
                        "string(mouse_y) + \" \" + string(display_mouse_get_x()) + \",\" + "
                        "string(display_mouse_get_y())); n += 1; if (n == " + std::to_string(kSteps) +
                        ") game_end();", -1}},
       EventDesc{0, 0, {"n = 0;", -1}}},
      320, 240);
  std::string error;
  ASSERT_TRUE(RunnerGame_Write(g, dir.file("game.win"), &error)) << error;

  ProcessResult run =
      RunProgram(runner, {"-game", dir.file("game.win"), "-noaudio", "-playback", dir.file("input.rec")}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::string expected, printed;
  for (int i = 0; i < kSteps; ++i) {
    std::string at = std::to_string(RecordedX(i)) + "," + std::to_string(RecordedY(i));
    expected += at + " " + at + " " + std::to_string(RecordedScreenX(i)) + "," +
                std::to_string(RecordedScreenY(i)) + "\n";
  }
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("OUT:", 0) == 0) printed += line.substr(4) + "\n";
  EXPECT_EQ(printed, expected) << run.out;
}

}  // namespace

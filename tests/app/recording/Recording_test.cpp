// Recorded input: a run's steps written to a record file and replayed, block for block; the virtual keys of
// an options file and their hit test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Constant.h"
#include "engine/input/IO_Record.h"
#include "engine/input/IO_Services.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/System/Platform.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

class RecordingTest : public testing::Test {
 protected:
  void SetUp() override {
    m_path = (std::filesystem::temp_directory_path() / ("kestrun_rec_" + std::to_string(::getpid()) + ".bin"))
                 .string();
    std::remove(m_path.c_str());
  }
  void TearDown() override {
    IO_Shutdown();
    IO_ResetState();
    Runner_ParseCommandLine("");
    RunSettings& s = Runner_Settings();
    for (char** p : {&s.gameFileName, &s.exitValue, &s.dirValue, &s.inputFileName, &s.logConsoleFileName,
                     &s.debugConsoleFileName}) {
      MEM_FREE(*p);
      *p = nullptr;
    }
    s = RunSettings{};
    Code_Constant_Free();
    std::remove(m_path.c_str());
  }
  // Starts input as a run with the given command-line options would.
  void Start(const std::string& options) {
    Runner_ParseCommandLine(("prog " + options).c_str());
    IO_ResetState();
    IO_Init();
  }
  // Runs steps, each after the window delivered what `feed` gives for it; the hash of each step's block.
  static std::vector<size_t> Run(int steps, const std::function<void(int)>& feed) {
    std::vector<size_t> hashes;
    for (int i = 0; i < steps; ++i) {
      feed(i);
      IO_Update();
      char block[IO_RECORD_BLOCK_BYTES];
      IO_PackRecordBlock(IO_InputState(), reinterpret_cast<unsigned char*>(block));
      hashes.push_back(std::hash<std::string_view>{}(std::string_view(block, sizeof block)));
    }
    return hashes;
  }
  static void Typing(int step) {
    if (step == 0) IO_OnKeyDown(65, false);
    if (step == 1) IO_OnChar('h');
    if (step == 2) IO_OnMouseDown(1, 4, 5);
    if (step == 3) IO_OnKeyUp(65);
    if (step == 4) {
      IO_OnMouseMove(100, 200);
      bool handled = false;
      IO_OnWheelUp(0, 0, 0, &handled);
    }
    if (step == 5) {  // taps: down and up again before the step
      IO_OnKeyDown(32, false);
      IO_OnKeyUp(32);
      IO_OnMouseDown(2, 0, 0);
      IO_OnMouseUp(2, 0, 0);
    }
  }
  uintmax_t FileSize() const { return std::filesystem::file_size(m_path); }
  std::string m_path;
};

TEST_F(RecordingTest, ARecordedRunReplaysToTheSameStepsAndWindowInputIsIgnored) {
  Start("-record " + m_path);
  std::vector<size_t> recorded = Run(6, Typing);
  IO_Shutdown();
  EXPECT_EQ(FileSize(), 6u * 3034u);

  // Both options: the file is only read, and the window's own input does not reach the game.
  Start("-record " + m_path + " -playback " + m_path);
  EXPECT_EQ(Runner_Settings().inputRecording, 0);
  std::vector<size_t> replayed = Run(6, [](int) {
    IO_OnKeyDown(66, false);
    IO_OnChar('x');
  });
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(FileSize(), 6u * 3034u);
  EXPECT_STREQ(IO_GetString(), "h");
  EXPECT_FALSE(IO_KeyDown(66));
  EXPECT_EQ(IO_GetDeviceMouseX(0), 100);
  EXPECT_EQ(IO_GetDeviceMouseY(0), 200);
  // The last step's taps replay as taps.
  EXPECT_TRUE(IO_KeyPressed(32) && IO_KeyReleased(32) && !IO_KeyDown(32));
  EXPECT_TRUE(IO_MousePressed(2, 0) && IO_MouseReleased(2, 0) && !IO_MouseDown(2, 0));
}

TEST_F(RecordingTest, ThreeStepsWriteThreeBlocksAndTheEndOfPlaybackKeepsHeldKeys) {
  Start("-record " + m_path);
  // (What the window gives before the first step is not taken: the first step starts from the current copy.)
  Run(3, [](int step) {
    if (step == 1) IO_OnKeyDown(65, false);
  });
  IO_Shutdown();
  EXPECT_EQ(FileSize(), 9102u);

  Start("-playback " + m_path);
  Run(2, [](int) {});
  EXPECT_TRUE(IO_KeyPressed(65));
  // Past the end: the last block's held key stays, its step flags are cleared.
  Run(4, [](int) {});
  EXPECT_TRUE(IO_KeyDown(65));
  EXPECT_FALSE(IO_KeyPressed(65));
  EXPECT_EQ(IO_GetKey(), 65);
}

TEST_F(RecordingTest, APlaybackFileThatDoesNotOpenGivesNoInput) {
  Start("-playback " + m_path + ".missing");
  Run(2, [](int) { IO_OnKeyDown(65, false); });
  EXPECT_FALSE(IO_KeyDown(65));
}

TEST_F(RecordingTest, VirtualKeysOfTheOptionsFileAndTheirHitTest) {
  Code_Constant_RegisterBuiltIns();
  IO_FreeVirtualKeys();
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=4\nTEXTURE=keys.png\n"
      "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=1\nV=2\nKEY=A\n"
      "[IO_BUTTON_2]\nX=100\nY=0\nW=10\nH=10\nKEY=VK_LEFT\n"
      "[IO_BUTTON_3]\nX=200\nY=0\nW=10\nH=10\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"));
  IO_ReadVirtualKeyConfig(&ini);
  struct Row {
    int16_t flags;
    int32_t x, right, bottom, u, keyCode, button;
  };
  const Row rows[] = {
      {1, 10, 40, 60, 1, 65, 0}, {1, 0, 0, 0, 0, 0, 0}, {1, 100, 110, 10, 0, 37, 0}, {1, 200, 210, 10, 0, 0, 2}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SVirtualKey* k = IO_GetVirtualKey(i);
    EXPECT_EQ(k->flags, rows[i].flags);
    EXPECT_EQ(k->x, rows[i].x);
    EXPECT_EQ(k->right, rows[i].right);
    EXPECT_EQ(k->bottom, rows[i].bottom);
    EXPECT_EQ(k->u, rows[i].u);
    EXPECT_EQ(k->keyCode, rows[i].keyCode);
    EXPECT_EQ(k->button, rows[i].button);
  }
  EXPECT_STREQ(IO_VirtualKeyTexture(), "keys.png");
  EXPECT_EQ(IO_GetVirtualKey(4)->flags, 0);

  // The start of the run keeps the options file's keys; touches press, hold and release them.
  Start("");
  Platform_SetClientSize(640, 480);
  auto touch = [](int32_t x, int32_t y) {
    SIOTouch& t = IO_Touches()[0];
    t = {0x80000000u, x, y};
  };
  const char* expect[] = {"-P-", "H--", "--R", "---"};
  for (int step = 0; step < 4; ++step) {
    if (step < 2) touch(15, 25);
    if (step < 2) IO_Touches()[1] = {0x80000000u, 205, 5};
    IO_Update();
    std::string flags = std::string(IO_KeyDown(65) ? "H" : "-") + (IO_KeyPressed(65) ? "P" : "-") +
                        (IO_KeyReleased(65) ? "R" : "-");
    EXPECT_EQ(flags, expect[step]) << "step " << step;
    EXPECT_EQ(IO_MousePressed(2, 0), step == 0);
  }
  EXPECT_EQ(IO_Touches()[0].status, 0u);

  // A 33rd in-use key is never pressed.
  IO_ClearVirtualKeys();
  for (int i = 0; i < 33; ++i) {
    SVirtualKey* k = IO_FindFreeVirtualKey();
    *k = SVirtualKey{VIRTUAL_KEY_IN_USE, k->index, 0, 0, 50, 50, 50, 50, 0, 0, i == 32 ? 90 : 80, 0};
  }
  touch(10, 10);
  IO_Update();
  EXPECT_TRUE(IO_KeyPressed(80));
  EXPECT_FALSE(IO_KeyPressed(90));
  Platform_SetClientSize(-1, -1);
}

}  // namespace

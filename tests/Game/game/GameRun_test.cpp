// The carried game started headless: its first room runs 300 frames and the game ends cleanly; the
// harness reads instances and variables and feeds input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/code/Code.h"
#include "engine/input/IO_Main.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/world/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Game/Native/Game.h"

namespace {

constexpr int32_t kTitle2 = 43;
constexpr int32_t kMouse = 85;
constexpr int32_t kFpsButton = 48;

TEST(GameRun, TheFirstRoomRuns300FramesAndTheGameEndsCleanly) {
  GameHarness game;
  ASSERT_TRUE(game.Start());
  EXPECT_TRUE(Code_NativeMode());
  EXPECT_EQ(Code_CompiledCount(), 574);
  EXPECT_EQ(game.Room(), 0);
  // The loader patches the data it loads in place: it works on a private copy of the carried bytes.
  ASSERT_EQ(Runner_GameDataSize(), GameData_Size());
  EXPECT_NE(Runner_GameData(), GameData_Bytes());
  EXPECT_EQ(std::memcmp(Runner_GameData(), GameData_Bytes(), GameData_Size()), 0);
  ASSERT_EQ(game.Instances(kTitle2).size(), 1u);
  ASSERT_EQ(game.Instances(kMouse).size(), 1u);
  EXPECT_EQ(game.Instances(kFpsButton).size(), 1u);
  CInstance* title = game.Instances(kTitle2)[0];
  EXPECT_EQ(title->SlotCount(), Game_InstanceSlotCount());
  EXPECT_DOUBLE_EQ(game.Read(title, gm::Var("x")).Real(), 48);
  EXPECT_DOUBLE_EQ(game.Read(title, gm::Var("y")).Real(), 64);

  game.MouseMove(400, 200);
  game.MouseDown(1);
  game.Frames(1);
  EXPECT_EQ(IO_InputState().mouseX, 400);
  EXPECT_EQ(IO_InputState().mouseY, 200);
  EXPECT_EQ(IO_InputState().mousePressed[0], 1);
  game.MouseUp(1);
  game.KeyDown(65);  // a key the title screen gives no meaning
  game.Frames(1);
  EXPECT_EQ(IO_InputState().mouseHeld[0], 0);
  EXPECT_EQ(IO_InputState().keysHeld[65], 1);
  EXPECT_EQ(IO_InputState().keysPressed[65], 1);
  game.KeyUp(65);
  game.Frames(297);
  EXPECT_EQ(game.FrameCount(), 300);
  EXPECT_TRUE(game.Running());
  EXPECT_EQ(game.Room(), 0);
  game.End();
  EXPECT_FALSE(game.Running());
  EXPECT_FALSE(Code_NativeMode());
}

// A game started with its frames undrawn runs and gives no picture; the next start draws again.
TEST(GameRun, AnUndrawnRunGivesNoFrameAndTheNextDrawnOneDoes) {
  GameHarness game;
  game.DrawFrames(false);
  ASSERT_TRUE(game.Start(72));
  game.Frames(2);
  EXPECT_EQ(game.Instances(103).size(), 85u);
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  EXPECT_FALSE(game.GrabFrame(&rgba, &w, &h));
  game.DrawFrames(true);
  ASSERT_TRUE(game.Start(72));
  game.Frames(2);
  EXPECT_TRUE(game.GrabFrame(&rgba, &w, &h));
  EXPECT_EQ(w * h * 4, static_cast<int32_t>(rgba.size()));
}

TEST(GameRun, TheHarnessStartsInAChosenRoom) {
  GameHarness game;
  ASSERT_TRUE(game.Start(72));
  game.Frames(2);
  EXPECT_EQ(game.Room(), 72);
  EXPECT_EQ(game.Instances(103).size(), 85u);  // the editor's border pieces
}

}  // namespace

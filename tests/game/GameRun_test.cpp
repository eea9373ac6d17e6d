// The carried game started headless: its first room runs 300 frames and the game ends cleanly; the
// harness reads instances and variables and feeds input.
#include <gtest/gtest.h>

#include "Files/Code/Code.h"
#include "Files/Object/Instance.h"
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
  ASSERT_EQ(game.Instances(kTitle2).size(), 1u);
  ASSERT_EQ(game.Instances(kMouse).size(), 1u);
  EXPECT_EQ(game.Instances(kFpsButton).size(), 1u);
  CInstance* title = game.Instances(kTitle2)[0];
  EXPECT_EQ(title->slotCount, Game_InstanceSlotCount());
  EXPECT_DOUBLE_EQ(game.Read(title, gm::Var("x")).Real(), 48);
  EXPECT_DOUBLE_EQ(game.Read(title, gm::Var("y")).Real(), 64);

  game.MouseMove(400, 200);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseUp(1);
  game.KeyDown(90);
  game.Frames(1);
  game.KeyUp(90);
  game.Frames(298);
  EXPECT_EQ(game.FrameCount(), 300);
  EXPECT_TRUE(game.Running());
  EXPECT_EQ(game.Room(), 0);
  game.End();
  EXPECT_FALSE(game.Running());
  EXPECT_FALSE(Code_NativeMode());
}

TEST(GameRun, TheHarnessStartsInAChosenRoom) {
  GameHarness game;
  ASSERT_TRUE(game.Start(72));
  game.Frames(2);
  EXPECT_EQ(game.Room(), 72);
  EXPECT_EQ(game.Instances(103).size(), 85u);  // the editor's border pieces
}

}  // namespace

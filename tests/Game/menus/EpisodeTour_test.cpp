// The whole game from the title screen: into every episode through the selection's pages, one level of
// each started from its bubble, played with its stored circuit to the exit, and the completion clicked
// away back to the selection, which then shows the result; the progress outlives a restart of the
// program, with "player.ini" and "game.ini" exactly as the game writes them.
#include <gtest/gtest.h>

#include "tests/Game/menus/PlayFixture.h"

namespace {

using menus_test::PlayTest;

// One level of every episode (its last), by running number, and the page its bubble is on.
struct Pick {
  int episode, level, n, page;
};
constexpr Pick kPicks[] = {{1, 7, 7, 1},    {2, 4, 11, 1},  {3, 6, 17, 1},  {4, 4, 21, 1},  {5, 4, 25, 1},
                           {6, 3, 28, 1},   {7, 3, 31, 2},  {8, 4, 35, 2},  {9, 2, 37, 2},  {10, 3, 40, 2},
                           {11, 3, 43, 2},  {12, 4, 47, 2}, {13, 2, 49, 2}, {14, 1, 50, 2}, {15, 4, 54, 2},
                           {16, 1, 55, 2},  {17, 1, 56, 2}};

TEST_F(PlayTest, EveryEpisodeIsPlayedFromItsBubbleAndTheProgressOutlivesARestart) {
  for (const Pick& p : kPicks) writeSave(("test" + std::to_string(p.n) + ".s").c_str(), menus_test::kStoredCircuit);
  openSelection();
  double firstTime = -1;
  for (const Pick& p : kPicks) {
    SCOPED_TRACE(p.n);
    turnTo(p.page);
    enterLevel(p.n);
    EXPECT_EQ(game.Room(), 3 + p.n);
    EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), p.n);
    ASSERT_TRUE(playToCompletion());
    double time = game.Global(G::ctime).Real();
    EXPECT_GT(time, 0);
    if (firstTime < 0) firstTime = time;
    EXPECT_DOUBLE_EQ(time, firstTime) << "the same layout and circuit take the same time everywhere";
    EXPECT_DOUBLE_EQ(game.Global(G::cand).Real(), 1);
    click(400, 300);
    game.Frames(1);
    ASSERT_EQ(game.Room(), menus_test::kSelection);
    EXPECT_EQ(page(), p.page) << "the selection reopens on the page it was left on";
    ASSERT_TRUE(bubblesAtRest());
    CInstance* b = bubble(p.n);
    EXPECT_DOUBLE_EQ(game.Read(b, V::co).Real(), 1);
    EXPECT_DOUBLE_EQ(game.Read(b, V::gates).Real(), 1);
    EXPECT_TRUE(gm::Truth(game.Read(b, gm::Var("visible"))));
  }
  std::string player = readSave("player.ini");
  game.End();

  openSelection();
  EXPECT_EQ(page(), 2);
  int completed = 0;
  for (int n = 1; n <= 56; ++n) completed += game.Read(bubble(n), V::co).Real() == 1 ? 1 : 0;
  EXPECT_EQ(completed, 17);
  EXPECT_NEAR(game.Read(bubble(56), V::tm).Real(), firstTime, 0.005);
  EXPECT_EQ(readSave("player.ini"), player) << "building the selection writes nothing into the progress";
  EXPECT_EQ(readSave("game.ini"), "[MAIN]\r\nversion=0.4.b\r\n");
}

// Two levels completed, one on each page, and the page turned in between: the file holds each run's
// completion, time and gates in the form `string` gives them, and the page last shown; a restart opens
// that page with both results on their bubbles.
TEST_F(PlayTest, TheProgressFileHoldsEachRunAndThePageAcrossARestart) {
  writeSave("test3.s", menus_test::kStoredCircuit);
  writeSave("test29.s", menus_test::kStoredCircuit);
  openSelection();
  for (int n : {3, 29}) {
    turnTo(n < 29 ? 1 : 2);
    enterLevel(n);
    ASSERT_TRUE(playToCompletion());
    click(400, 300);
    game.Frames(1);
    ASSERT_EQ(game.Room(), menus_test::kSelection);
  }
  const char* expected =
      "[GATES]\r\nxor29=0\r\nnot29=0\r\nor29=0\r\nand29=1\r\nxor3=0\r\nnot3=0\r\nor3=0\r\nand3=1\r\n"
      "[TIME]\r\nt29=0.60\r\nt3=0.60\r\n"
      "[COMPLETED]\r\nt29=1\r\nt3=1\r\n"
      "[MAIN]\r\npage=2\r\n";
  EXPECT_EQ(readSave("player.ini"), expected);
  game.End();

  openSelection();
  EXPECT_EQ(page(), 2);
  ASSERT_TRUE(bubblesAtRest());
  CInstance* b3 = bubble(3);
  CInstance* b29 = bubble(29);
  EXPECT_DOUBLE_EQ(game.Read(b3, V::co).Real(), 1);
  EXPECT_NEAR(game.Read(b3, V::pt).Real(), 1.6, 1e-9);
  EXPECT_DOUBLE_EQ(game.Read(b29, V::co).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Read(b29, gm::Var("x")).Real(), 177);
  EXPECT_DOUBLE_EQ(game.Read(b29, gm::Var("y")).Real(), 183);
  EXPECT_EQ(readSave("player.ini"), expected);
  EXPECT_EQ(readSave("game.ini"), "[MAIN]\r\nversion=0.4.b\r\n");
}

}  // namespace

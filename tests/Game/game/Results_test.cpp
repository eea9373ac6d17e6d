// The result of a run: the failure text, the completion screen's counting into a total, and what a
// click stores in "player.ini" for a built-in level, a downloaded level and an editor test run.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Game/LevelPlay/LevelPlay.h"
#include "engine/core/Files/FileAccess.h"
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

// The completion tests put a level number, a time and gate counts into globals, restart the
// completion room so that its screen starts from them, then step frames or click and look at the
// room reached and at player.ini. The fixture's screen pointer is set by enter, so enter has to
// run before var. The level number check calls its function directly with a table of ids, and the
// failure text is tested on the circuit fixture.
constexpr int32_t kNumpi = 51;

// Binary mode keeps the \r\n line ends that the tests compare byte for byte. A file that cannot be
// opened gives an empty string.
std::string playerIni() {
  std::ifstream in(std::string(GetSaveDirectory()) + "player.ini", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CompletionTest : public ::testing::Test {
 protected:
  // The completion screen entered with the given result globals.
  void enter(double ntest, double time, double cand, double cor, double cnot, double cxor, double backToEd = 0) {
    game.DrawFrames(false);
    ASSERT_TRUE(game.Start(kCompletion));
    gm::SetGlobal(G::ntest, ntest);
    gm::SetGlobal(G::ctime, time);
    gm::SetGlobal(G::cand, cand);
    gm::SetGlobal(G::cor, cor);
    gm::SetGlobal(G::cnot, cnot);
    gm::SetGlobal(G::cxor, cxor);
    gm::SetGlobal(G::back_to_ed, backToEd);
    // The room is already running when the globals are set, so it is restarted to let the screen's
    // start code see them.
    static const gm::BuiltIn room_restart{"room_restart"};
    CInstance* first = game.Instances(kCotitle).at(0);
    room_restart(first, first);
    game.Frames(1);
    // The restart replaces the room's instances, so the screen is looked up again; first must not
    // be used from here on.
    screen = game.Instances(kCotitle).at(0);
  }
  void click() {
    game.MouseMove(400, 300);
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    game.Frames(1);
  }
  double var(V slot) { return gm::Get(screen, slot).Real(); }

  GameHarness game;
  CInstance* screen = nullptr;
};

TEST_F(CompletionTest, CountsTimeAndGatesIntoTheTotalAndStoresTheResult) {
  enter(12, 10, 2, 0, 1, 0);
  EXPECT_EQ(var(V::razn), 2);
  std::vector<double> chunks;
  std::vector<int32_t> seen;
  // The number instances come and go, so they are polled after each frame and recorded once by id.
  // The cap of 600 frames ends the loop if step never reaches 5.
  for (int i = 0; i < 600 && var(V::step) < 5; ++i) {
    game.Frames(1);
    for (CInstance* n : game.Instances(kNumpi)) {
      if (std::find(seen.begin(), seen.end(), n->id) != seen.end()) continue;
      seen.push_back(n->id);
      chunks.push_back(gm::Get(n, V::s).Real());
    }
  }
  // The first four chunks add up to the time, 5.5 + 2.75 + 1.375 + 0.375 = 10, and the three ones
  // are the gates, 2 + 0 + 1 + 0.
  EXPECT_EQ(chunks, (std::vector<double>{5.5, 2.75, 1.375, 0.375, 1, 1, 1}));
  // The total is read only after the last number is gone: 10 + 3 = 13.
  for (int i = 0; i < 200 && !game.Instances(kNumpi).empty(); ++i) game.Frames(1);
  EXPECT_DOUBLE_EQ(var(V::total), 13);
  click();
  EXPECT_EQ(playerIni(), "[GATES]\r\nxor12=0\r\nnot12=1\r\nor12=0\r\nand12=2\r\n[TIME]\r\nt12=10\r\n[COMPLETED]\r\nt12=1\r\n");
  EXPECT_EQ(game.Room(), 1);
}

TEST_F(CompletionTest, AnEarlyClickOfADownloadedLevelStoresTheWholeResult) {
  enter(1234, 12 + 1.0 / 3, 0, 3, 0, 1);
  gm::SetGlobal(G::comblue, 1);
  // The click comes one frame after the restart, long before the counting could end, yet the
  // stored values are complete; 12 + 1/3 is written with two decimals.
  click();
  EXPECT_EQ(playerIni(), "[GATES]\r\nxor1234=1\r\nnot1234=0\r\nor1234=3\r\nand1234=0\r\n[TIME]\r\nt1234=12.33\r\n"
                         "[COMPLETED]\r\nsp13=1\r\nt1234=1\r\n");
  EXPECT_EQ(game.Room(), 2);
}

TEST_F(CompletionTest, AnEditorTestRunStoresNothing) {
  enter(555, 4, 1, 0, 0, 0, 1);
  gm::SetGlobal(G::num, 555);  // the editor's level, which the editor opens again on return
  click();
  EXPECT_EQ(gm::Global(G::cen).Real(), 1);
  EXPECT_EQ(game.Room(), 72);
  EXPECT_FALSE(std::filesystem::exists(std::string(GetSaveDirectory()) + "player.ini"));
}

// 1000.5 corresponds to the user level id 0.5, which the table below rejects as not whole.
TEST_F(CompletionTest, ALevelNumberThatNamesNoLevelStoresNothing) {
  enter(1000.5, 4, 1, 0, 0, 0);
  click();
  EXPECT_FALSE(std::filesystem::exists(std::string(GetSaveDirectory()) + "player.ini"));
  EXPECT_EQ(game.Room(), 2);
}

// An accepted id is shifted by 1000, so 234 becomes 1234. Without the lower bound, -988 would
// become 12 and collide with a built-in level's number.
TEST(UserLevelNumber, OnlyWholeIdsFromZeroBelowABillion) {
  struct Case {
    double id;
    bool ok;
    double ntest;
  } cases[] = {{234, true, 1234}, {0, true, 1000}, {999999999, true, 1000000999}, {-988, false, 0}, {0.5, false, 0},
               {1e9, false, 0}, {1e12, false, 0}, {std::nan(""), false, 0}, {INFINITY, false, 0}};
  for (const Case& c : cases) {
    double ntest = 0;
    EXPECT_EQ(LevelPlay_UserLevelNumber(c.id, &ntest), c.ok) << c.id;
    if (c.ok) {
      EXPECT_EQ(ntest, c.ntest);
    }
  }
}

class FailTest : public CircuitTest {};

TEST_F(FailTest, TheTextShowsInTheLevelViewAndGoesAfterThirtySteps) {
  // Created at (0, 0), so the position checked next comes from the object itself, offset from view
  // 1's corner.
  CInstance* f = create(obj::fail, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(var(f, "x"), gm::Get(controller, gm::Var("view_xview"), 1).Real() + 30);
  EXPECT_EQ(var(f, "y"), gm::Get(controller, gm::Var("view_yview"), 1).Real() + 66);
  game.Frames(29);
  EXPECT_EQ(game.Instances(obj::fail).size(), 1u);
  game.Frames(1);
  EXPECT_TRUE(game.Instances(obj::fail).empty());
}

}  // namespace
}  // namespace circuit_test

// The selection screen on the whole game: reached by START, it lays out the 56 test bubbles with the
// stored results, records the game's version, reopens the stored page, and a bubble starts its level.
#include <gtest/gtest.h>

#include "tests/Game/menus/MenusFixture.h"

namespace {

using menus_test::MenusTest;

// Object numbers as game.Instances takes them. PlayFixture.h names 44, 49 and 52 again, so a
// renumbering has to reach both files.
constexpr int32_t kTitle = 44;
constexpr int32_t kBubble = 49;
constexpr int32_t kArrow = 52;
constexpr int32_t kSpecial = 56;
const gm::Var vx("x"), vy("y"), vvisible("visible");

class LevelSelectTest : public MenusTest {
 protected:
  // From the title screen through START; the selection is built in the third step.
  void openSelection() {
    startAtTitle();
    // This presses the topmost title button. The click runs two frames itself, one for the press
    // and one for the release.
    click(400, 185);
    game.Frames(3);
    // A failed ASSERT leaves only this helper; the calling test still goes on.
    ASSERT_EQ(game.Room(), 1);
  }
  // Gives null when no bubble matches, so check the result wherever n may be absent.
  CInstance* bubble(int n) {
    for (CInstance* b : game.Instances(kBubble))
      if (game.Read(b, V::N).Real() == n) return b;
    return nullptr;
  }
};

TEST_F(LevelSelectTest, WithoutProgressAll56LevelsOpenOnPageOne) {
  openSelection();
  ASSERT_EQ(game.Instances(kBubble).size(), 56u);
  EXPECT_EQ(game.Instances(kArrow).size(), 2u);
  EXPECT_TRUE(game.Instances(kSpecial).empty());
  EXPECT_DOUBLE_EQ(game.Global(G::titleload).Real(), 1);
  // Places follow the running number, seven to a row, 74 apart across and 60 down. Number 28 is
  // column 6, row 3 counted from 0: x = 177 + 6 * 74 = 621, y = 183 + 3 * 60 = 363. From 29 on the
  // bubbles belong to page 2, and their -1 is a filler that is not compared.
  struct Case {
    int n;
    double e, level, x, y;
    bool visible;
  } cases[] = {{1, 1, 1, 177, 183, true}, {7, 1, 7, 621, 183, true}, {8, 2, 1, 177, 243, true}, {28, 6, 3, 621, 363, true},
               {29, 7, 1, -1, -1, false}, {56, 17, 1, -1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    CInstance* b = bubble(c.n);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(game.Read(b, V::e).Real(), c.e);
    EXPECT_DOUBLE_EQ(game.Read(b, V::n).Real(), c.level);
    EXPECT_DOUBLE_EQ(game.Read(b, V::co).Real(), 0);
    EXPECT_DOUBLE_EQ(game.Read(b, V::tm).Real(), 999);
    EXPECT_EQ(gm::Truth(game.Read(b, vvisible)), c.visible);
    if (c.visible) {
      EXPECT_DOUBLE_EQ(game.Read(b, vx).Real(), c.x);
      EXPECT_DOUBLE_EQ(game.Read(b, vy).Real(), c.y);
    }
  }
  EXPECT_DOUBLE_EQ(game.Read(game.Instances(kTitle).at(0), V::page).Real(), 1);
  EXPECT_EQ(readSave("game.ini"), "[MAIN]\r\nversion=0.4.b\r\n");
  EXPECT_FALSE(saved("player.ini"));
}

TEST_F(LevelSelectTest, StoredResultsShowOnTheirBubblesAndTheStoredPageOpens) {
  // The file has to be in place before the game starts and builds the selection from it.
  writeSave("player.ini",
            "[COMPLETED]\nt12=\"1\"\nt3=\"1\"\nsp13=\"1\"\n[TIME]\nt12=\"12.50\"\n"
            "[GATES]\nand12=\"3\"\nor12=\"0\"\nnot12=\"0\"\nxor12=\"0\"\n[MAIN]\npage=\"2\"\n");
  openSelection();
  CInstance* b12 = bubble(12);
  EXPECT_DOUBLE_EQ(game.Read(b12, V::co).Real(), 1);
  // The stored 12.50 and the gate counts 3, 0, 0 and 0 add up to 15.5.
  EXPECT_DOUBLE_EQ(game.Read(b12, V::pt).Real(), 15.5);
  CInstance* b3 = bubble(3);
  EXPECT_DOUBLE_EQ(game.Read(b3, V::co).Real(), 1);
  // Level 3 is stored as completed but has no time, so it keeps the 999 of an unplayed level.
  EXPECT_DOUBLE_EQ(game.Read(b3, V::tm).Real(), 999);
  EXPECT_DOUBLE_EQ(game.Read(b3, V::gates).Real(), 4000);
  auto specials = game.Instances(kSpecial);
  // The single sp key brings one special bubble; without progress there is none.
  ASSERT_EQ(specials.size(), 1u);
  EXPECT_DOUBLE_EQ(game.Read(specials[0], V::lvl).Real(), 66);
  EXPECT_DOUBLE_EQ(game.Read(specials[0], V::co).Real(), 0);
  EXPECT_DOUBLE_EQ(game.Read(game.Instances(kTitle).at(0), V::page).Real(), 2);
  game.Frames(2);
  CInstance* b29 = bubble(29);
  EXPECT_TRUE(gm::Truth(game.Read(b29, vvisible)));
  EXPECT_DOUBLE_EQ(game.Read(b29, vx).Real(), 177);
  EXPECT_DOUBLE_EQ(game.Read(b29, vy).Real(), 183);
  // The page-1 bubbles fly out beyond the view's edges.
  CInstance* b1 = bubble(1);
  double tx = game.Read(b1, V::X_).Real(), ty = game.Read(b1, V::Y_).Real();
  // One coordinate outside the 800 by 432 view is enough, whichever side the bubble leaves by.
  EXPECT_TRUE(tx < 0 || tx > 800 || ty < 0 || ty > 432) << tx << ", " << ty;
}

// A page that names neither page (an edited file) opens page 1.
TEST_F(LevelSelectTest, ADamagedPageOpensPageOne) {
  writeSave("player.ini", "[MAIN]\npage=\"9\"\n");
  openSelection();
  EXPECT_DOUBLE_EQ(game.Read(game.Instances(kTitle).at(0), V::page).Real(), 1);
  game.Frames(2);
  // The page number alone does not prove what is shown, so one bubble of each page is looked at.
  EXPECT_TRUE(gm::Truth(game.Read(bubble(1), vvisible)));
  EXPECT_FALSE(gm::Truth(game.Read(bubble(29), vvisible)));
}

TEST_F(LevelSelectTest, ABubbleStartsItsLevel) {
  openSelection();
  game.Frames(2);
  // Second column, second row: x = 177 + 74, y = 183 + 60.
  click(251, 243);  // level 9: episode 2, level 2
  game.Frames(1);
  // Level rooms start at 4 for level 1, so level 9 is room 4 + 8 = 12.
  EXPECT_EQ(game.Room(), 4 + 8);
  EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 9);
  // A start from a bubble leaves this at 0, while the title's Z shortcut sets it to 1.
  EXPECT_DOUBLE_EQ(game.Global(G::already).Real(), 0);
}

}  // namespace

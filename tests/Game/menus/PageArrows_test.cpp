// The page arrows on both screens that have them: the level selection's two pages (the page kept in
// "player.ini") and the user-level browser's pages from 0 up; on the first page the left arrow leads back
// to the title screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/Game/menus/PlayFixture.h"

namespace {

using menus_test::PlayTest;

constexpr int32_t kBrowser = 2;
constexpr int32_t kBrowserController = 80;
constexpr int32_t kUserLevelEntry = 99;
const gm::Var vimage_index("image_index");

class PageArrowsTest : public PlayTest {
 protected:
  // The frames of the left and the right arrow.
  std::pair<double, double> frames() {
    double left = -1, right = -1;
    for (CInstance* a : game.Instances(menus_test::kArrowObject))
      (game.Read(a, V::n).Real() == 0 ? left : right) = game.Read(a, vimage_index).Real();
    return {left, right};
  }
};

TEST_F(PageArrowsTest, TheSelectionTurnsBetweenItsTwoPagesAndKeepsThePage) {
  openSelection();
  game.Frames(1);
  EXPECT_EQ(frames(), std::make_pair(1.0, 2.0));
  click(710, 200);
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(readSave("player.ini"), "[MAIN]\r\npage=2\r\n");
  CInstance* b29 = bubble(29);
  EXPECT_TRUE(gm::Truth(game.Read(b29, gm::Var("visible"))));
  EXPECT_DOUBLE_EQ(game.Read(b29, V::X_).Real(), 177) << "page 2's bubbles fly to the grid";
  EXPECT_DOUBLE_EQ(game.Read(b29, V::Y_).Real(), 183);
  double x1 = game.Read(bubble(1), V::X_).Real(), y1 = game.Read(bubble(1), V::Y_).Real();
  EXPECT_TRUE(x1 < 0 || x1 > 800 || y1 < 0 || y1 > 432) << "page 1's fly away: " << x1 << ", " << y1;
  EXPECT_EQ(frames(), std::make_pair(0.0, 3.0));

  std::remove(savePath("player.ini").c_str());
  click(710, 200);  // no further page: nothing changes and nothing is written
  EXPECT_EQ(page(), 2);
  EXPECT_FALSE(saved("player.ini"));

  click(90, 200);
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(readSave("player.ini"), "[MAIN]\r\npage=1\r\n");
  EXPECT_EQ(frames(), std::make_pair(1.0, 2.0));
  click(90, 200);
  game.Frames(1);
  EXPECT_EQ(game.Room(), 0);
  EXPECT_EQ(readSave("player.ini"), "[MAIN]\r\npage=1\r\n");
}

// The browser's right arrow always moves on; the left one goes back a page, or to the title screen from
// page 0. A turn drops the page's entries, keeps the page for the next visit and asks for the new page.
TEST_F(PageArrowsTest, TheBrowserTurnsItsPagesAndLeavesFromTheFirst) {
  writeSave("settings.ini", "[SERVER]\r\nhost=127.0.0.1\r\nport=1\r\n");  // nothing listens there
  gm::SetGlobal(G::page, 0);
  ASSERT_TRUE(game.Start(kBrowser));
  game.Frames(3);
  CInstance* browser = game.Instances(kBrowserController).at(0);
  EXPECT_EQ(frames(), std::make_pair(1.0, 2.0));
  static const gm::BuiltIn instance_create{"instance_create"};
  instance_create(browser, browser, {300, 300, kUserLevelEntry});
  double asked = game.Read(browser, V::get)[0].Real();
  click(710, 200);
  EXPECT_GT(game.Read(browser, V::get)[0].Real(), asked) << "the new page is asked for";
  EXPECT_DOUBLE_EQ(game.Read(browser, V::page).Real(), 1);
  EXPECT_DOUBLE_EQ(game.Global(G::page).Real(), 1);
  EXPECT_TRUE(game.Instances(kUserLevelEntry).empty());
  EXPECT_EQ(frames(), std::make_pair(0.0, 2.0));

  gm::Set(browser, V::page, 3);
  game.Frames(1);
  click(90, 200);
  EXPECT_DOUBLE_EQ(game.Read(browser, V::page).Real(), 2);
  EXPECT_DOUBLE_EQ(game.Global(G::page).Real(), 2);
  gm::Set(browser, V::page, 0);
  game.Frames(1);
  click(90, 200);
  game.Frames(1);
  EXPECT_EQ(game.Room(), 0);
}

}  // namespace

// Pictures of the menu screens once their fades have cleared: the title screen with its three buttons,
// and the selection screen with completed levels and a score line.
#include <gtest/gtest.h>

#include "support/GoldenImage.h"
#include "tests/Game/menus/MenusFixture.h"

namespace {

using menus_test::MenusTest;

std::string picture(GameHarness& game, const char* name) {
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  if (!game.GrabFrame(&rgba, &w, &h)) return "no frame";
  return Golden_Compare(name, rgba, w, h, {8, 300});
}

TEST_F(MenusTest, PicturesOfTheTitleAndTheSelection) {
  game.DrawFrames(true);
  writeSave("player.ini",
            "[COMPLETED]\nt1=\"1\"\nt2=\"1\"\nt12=\"1\"\n[TIME]\nt12=\"12.50\"\n"
            "[GATES]\nand12=\"3\"\nor12=\"0\"\nnot12=\"0\"\nxor12=\"0\"\n");
  startAtTitle();
  game.Frames(8);
  EXPECT_EQ(picture(game, "menus_title"), "");
  click(400, 185);
  game.Frames(10);
  ASSERT_EQ(game.Room(), 1);
  EXPECT_EQ(picture(game, "menus_selection"), "");
}

}  // namespace

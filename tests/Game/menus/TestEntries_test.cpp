// Level entries placed on the title screen with the mode buttons beside them: the best time of the
// current mode, shown, hidden and locked by the mode's progress, a press into the level's room, and the
// time read again after a change of mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "tests/Game/menus/MenusFixture.h"

namespace {

using gm::Val;
using menus_test::MenusTest;

constexpr int32_t kTitle2 = 43;
constexpr int32_t kModeButton = 53;
constexpr int32_t kHintsButton = 54;
constexpr int32_t kEntry = 55;
const gm::Var vvisible("visible");
const gm::BuiltIn instance_create{"instance_create"};

class TestEntriesTest : public MenusTest {
 protected:
  // Entries for the given test numbers in a row at y, dx pixels apart from x = 10, each given its
  // number as a room's creation code would (after Create, before its first alarm).
  std::vector<CInstance*> place(std::vector<double> numbers, double y = 390, double dx = 160) {
    CInstance* t = game.Instances(kTitle2).at(0);
    for (size_t i = 0; i < numbers.size(); ++i) {
      Val id = instance_create(t, t, {10 + dx * static_cast<double>(i), y, kEntry});
      gm::SetOf(id, V::n, numbers[i]);
    }
    game.Frames(2);
    return game.Instances(kEntry);
  }
  struct Shown {
    bool visible;
    double unlocked;
    std::string time;
    bool operator==(const Shown&) const = default;
  };
  Shown shown(CInstance* e) {
    return {gm::Truth(game.Read(e, vvisible)), game.Read(e, V::A).Real(), game.Read(e, V::c).Text()};
  }
};

TEST_F(TestEntriesTest, TimesLocksAndVisibilityFollowTheMode) {
  writeSave("player.ini",
            "[normal]\nlevel=\"1\"\ntime1=\"12.5\"\ntime2=\"0\"\ntime7=\"40\"\n[nand]\ntime1=\"3\"\n");
  startAtTitle();
  auto entries = place({1, 2, 3, 7});
  ASSERT_EQ(entries.size(), 4u);
  const Shown mode0[] = {{true, 1, " [12.50s]"}, {true, 1, " [0s]"}, {true, 0, ""}, {true, 0, " [40s]"}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shown(entries[i]), mode0[i]) << i;

  // The second mode: its own times one step after the press; a level without a time there shows none;
  // level 7 lies beyond the mode's six levels.
  CInstance* t = game.Instances(kTitle2).at(0);
  gm::SetOf(instance_create(t, t, {600, 130, kModeButton}), V::n, 1);
  game.Frames(2);
  click(610, 140);
  EXPECT_EQ(game.Global(G::x3).Real(), 1);
  const Shown mode1[] = {{true, 1, " [3s]"}, {true, 0, ""}, {true, 0, ""}, {false, 0, ""}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shown(entries[i]), mode1[i]) << i;
}

TEST_F(TestEntriesTest, AnUnlockedEntryEntersItsLevel) {
  startAtTitle();
  auto entries = place({2, 1});
  click(20, 400);  // level 2: locked with nothing completed
  game.Frames(1);
  EXPECT_EQ(game.Room(), 0);
  EXPECT_EQ(game.Global(G::ntest).Real(), 0);
  click(180, 400);
  game.Frames(1);
  EXPECT_EQ(game.Room(), 4);
  EXPECT_EQ(game.Global(G::ntest).Real(), 1);
}

// Levels of a mode that have no room (8 to 12 of the first mode) and an entry that was never numbered
// lead nowhere: a press leaves the player where they are instead of on the title screen.
TEST_F(TestEntriesTest, AnEntryWithoutARoomLeadsNowhere) {
  writeSave("player.ini", "[normal]\nlevel=\"20\"\n");
  startAtTitle();
  CInstance* t = game.Instances(kTitle2).at(0);
  instance_create(t, t, {10, 390, kEntry});  // never numbered: TEST 0
  auto entries = place({8, 12});
  for (CInstance* e : entries) EXPECT_EQ(shown(e).unlocked, 1);
  for (int32_t x : {20, 180, 340}) {
    SCOPED_TRACE(x);
    click(x, 400);
    game.Frames(1);
    EXPECT_EQ(game.Global(G::ntest).Real(), 0);
    EXPECT_EQ(game.Instances(kEntry).size(), 3u) << "still on the title screen, not entered again";
  }
}

TEST_F(TestEntriesTest, TheMouseOverAnEntryIsTracked) {
  startAtTitle();
  CInstance* e = place({1}).at(0);
  game.MouseMove(60, 400);
  game.Frames(1);
  EXPECT_EQ(game.Read(e, V::V_).Real(), 1);
  game.MouseMove(60, 300);
  game.Frames(1);
  EXPECT_EQ(game.Read(e, V::V_).Real(), 0);
}

// The entries' strip of the title screen: level 1 in the first mode's colour with its time, level 2
// half-way to white under the mouse, level 3 locked in dark grey.
TEST_F(TestEntriesTest, PictureOfOpenHoveredAndLockedEntries) {
  game.DrawFrames(true);
  writeSave("player.ini", "[normal]\nlevel=\"1\"\ntime1=\"12.5\"\n");
  startAtTitle();
  place({1, 2, 3}, 350, 260);
  game.MouseMove(300, 360);
  game.Frames(8);
  std::vector<uint8_t> frame;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&frame, &w, &h));
  ASSERT_EQ(h, 432);
  constexpr int32_t top = 345, rows = 40, width = 800;
  std::vector<uint8_t> strip(static_cast<size_t>(width) * rows * 4);
  for (int32_t y = 0; y < rows; ++y)
    std::copy_n(frame.begin() + (static_cast<size_t>(top + y) * w) * 4, static_cast<size_t>(width) * 4,
                strip.begin() + static_cast<size_t>(y) * width * 4);
  EXPECT_EQ(Golden_Compare("menus_test_entries", strip, width, rows, {8, 100}), "");
}

// Two mode buttons of the current mode are both checked, and pressing a third clears both; the hints
// switch pressed twice is back where it was, the file written each time.
TEST_F(TestEntriesTest, ModeButtonsOfOneModeAndTheHintsSwitchPressedTwice) {
  writeSave("player.ini", "[game]\nmode=\"1\"\n");
  startAtTitle();
  CInstance* t = game.Instances(kTitle2).at(0);
  const double modes[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) gm::SetOf(instance_create(t, t, {10 + 200 * i, 380, kModeButton}), V::n, modes[i]);
  game.Frames(2);
  auto buttons = game.Instances(kModeButton);
  ASSERT_EQ(buttons.size(), 3u);
  const double before[] = {1, 1, 0}, after[] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(game.Read(buttons[i], V::C).Real(), before[i]) << i;
  click(420, 390);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(game.Read(buttons[i], V::C).Real(), after[i]) << i;
  EXPECT_EQ(game.Global(G::x3).Real(), 2);

  instance_create(t, t, {600, 130, kHintsButton});
  game.Frames(2);
  click(610, 140);
  EXPECT_EQ(game.Global(G::HINTS).Real(), 0);
  EXPECT_NE(readSave("player.ini").find("hints=0\r\n"), std::string::npos);
  click(610, 140);
  EXPECT_EQ(game.Global(G::HINTS).Real(), 1);
  EXPECT_NE(readSave("player.ini").find("hints=1\r\n"), std::string::npos);
  EXPECT_NE(readSave("player.ini").find("mode=2\r\n"), std::string::npos);
}

}  // namespace

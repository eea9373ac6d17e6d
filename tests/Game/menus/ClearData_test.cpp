// The clear-data button's two questions answered Yes (the editor's files go too, within their numbered
// range), and two presses in a row, of which only the answer to the newer question counts.
#include <gtest/gtest.h>

#include <string>

#include "tests/Game/menus/MenusFixture.h"

void ksc_Object_clrbtn_Mouse_4(CInstance* self, CInstance* other);

namespace {

using menus_test::MenusTest;

constexpr int32_t kClearButton = 47;

DialogAnswer answer(bool yes) {
  DialogAnswer a;
  a.accepted = yes;
  return a;
}

TEST_F(MenusTest, TwoYesesClearTheEditorsFilesWithinTheirRange) {
  for (const char* f : {"player.ini", "test66.s", "localedit.ini", "edt0.s", "edt98.s", "edt99.s", "game.ini"})
    writeSave(f, "[x]\n");
  startAtTitle();
  Dialogs_QueueAnswer(answer(true));
  Dialogs_QueueAnswer(answer(true));
  click(780, 7);
  game.Frames(8);
  EXPECT_EQ(Dialogs_LastShown().text, "Game info cleared!");
  for (const char* gone : {"player.ini", "test66.s", "localedit.ini", "edt0.s", "edt98.s"}) EXPECT_FALSE(saved(gone)) << gone;
  for (const char* kept : {"edt99.s", "game.ini"}) EXPECT_TRUE(saved(kept)) << kept;
  EXPECT_EQ(game.Room(), 0);
}

TEST_F(MenusTest, OfTwoQueuedQuestionsOnlyTheNewerCounts) {
  struct Case {
    bool first, second, cleared;
  } cases[] = {{true, false, false}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    writeSave("player.ini", "[game]\nmode=\"2\"\n");
    startAtTitle();
    Dialogs_QueueAnswer(answer(c.first));
    Dialogs_QueueAnswer(answer(c.second));
    // Two presses before the first question is answered.
    CInstance* button = game.Instances(kClearButton).at(0);
    ksc_Object_clrbtn_Mouse_4(button, button);
    ksc_Object_clrbtn_Mouse_4(button, button);
    game.Frames(8);
    EXPECT_EQ(saved("player.ini"), !c.cleared);
    EXPECT_EQ(game.Global(G::x3).Real(), c.cleared ? 0 : 2);
    game.End();
  }
}

}  // namespace

// The info windows' records without a window: rows rewritten only when their text changes, the changed
// mark, wheel moves of single- and multi-select windows, and where a shown window goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/DebugInfo_Fill.h"
#include "engine/debug/DebugInfo_Window.h"

namespace {

// Builds CDebugInfoWindow records by index, feeds them rows by list and row number, and reads back
// their text, selection, title and placement. TakeChanged and TakeScrollRow reset what they
// report, so their place in a test matters. For that reason withRows takes the changed mark before
// it returns the window: a later TakeChanged then tells only of the test's own edits. The
// placement test reuses one window, since Show refuses a window that is still visible until Hide
// is called.
CDebugInfoWindow withRows(int32_t index, int32_t rows) {
  CDebugInfoWindow w;
  w.Init(index);
  for (int32_t r = 0; r < rows; ++r) w.SetRow(0, r, "row" + std::to_string(r));
  w.TakeChanged();
  return w;
}

TEST(DebugInfoWindow, TheTableGivesSectionsTitlesAndLists) {
  const struct {
    int32_t index;
    const char* section;
    const char* title;
    int32_t lists;
    bool multi;
  } cases[] = {{0, "GlobalsWindow", "Globals", 2, false},     {1, "InstancesWindow", "Instances", 3, false},
               {2, "MessagesWindow", "Messages", 1, true},    {3, "LocalsWindow3", "Locals", 2, false},
               {8, "LocalsWindow8", "Locals", 2, false}};
  for (const auto& c : cases) {
    CDebugInfoWindow w;
    w.Init(c.index);
    EXPECT_STREQ(w.state.section, c.section);
    EXPECT_EQ(w.title, c.title);
    EXPECT_EQ(w.ListCount(), c.lists);
    EXPECT_EQ(w.multiSelect, c.multi);
    EXPECT_EQ(w.state.instanceId, -1);
  }
  CDebugInfoWindow instances;
  instances.Init(1);
  EXPECT_EQ(instances.Headers(), (std::vector<std::string>{"ID", "Object Name", "Sprite Name"}));
}

TEST(DebugInfoWindow, RowsChangeOnlyWhenTheirTextDoesAndACountChangeMarksTheWindow) {
  CDebugInfoWindow w;
  w.Init(0);
  EXPECT_TRUE(w.SetRow(0, 0, "a"));
  // Row 0 came into being with the write to list 0, yet this write still counts as a change,
  // because the text in list 1 differs.
  EXPECT_TRUE(w.SetRow(1, 0, "1"));
  EXPECT_TRUE(w.SetRow(0, 1, "b"));
  EXPECT_TRUE(w.TakeChanged());
  EXPECT_FALSE(w.SetRow(0, 0, "a")) << "same text";
  EXPECT_TRUE(w.SetRow(1, 0, "2"));
  EXPECT_FALSE(w.TakeChanged()) << "a new text keeps the row count";
  // Row 1 was written in list 0 only, so list 1 holds an empty text there.
  EXPECT_EQ(w.Rows(1)[1], "") << "every list keeps the same row count";
  // Two rows exist already, so cutting to two alters nothing and leaves no mark.
  w.Truncate(2);
  EXPECT_FALSE(w.TakeChanged());
  w.Select(1, false);
  w.Truncate(1);
  EXPECT_TRUE(w.TakeChanged());
  EXPECT_EQ(w.RowCount(), 1);
  EXPECT_TRUE(w.Selection().empty()) << "a deleted row leaves the selection";
  EXPECT_FALSE(w.SetRow(3, 0, "x")) << "no such list";
}

TEST(DebugInfoWindow, TheWheelMovesTheSelectionAndScrollsItIntoView) {
  // A single-select window moves its current row within the rows: away from the user is up.
  CDebugInfoWindow globals = withRows(0, 3);
  globals.OnMouseWheel(-120);
  // With nothing selected the first notch lands on row 0. The next three go to 1, then 2, and stay
  // at 2, the last of three rows.
  EXPECT_EQ(globals.CurrentRow(), 0);
  globals.OnMouseWheel(-120);
  globals.OnMouseWheel(-120);
  globals.OnMouseWheel(-120);
  EXPECT_EQ(globals.CurrentRow(), 2);
  EXPECT_EQ(globals.TakeScrollRow(), 2);
  // Taking the scroll row clears it, and -1 stands for no pending scroll.
  EXPECT_EQ(globals.TakeScrollRow(), -1);
  globals.OnMouseWheel(120);
  EXPECT_EQ(globals.Selection(), std::vector<int32_t>{1});

  // A multi-select window moves its first selected row (0 when none) and stops at either end.
  CDebugInfoWindow messages = withRows(2, 3);
  messages.OnMouseWheel(-120);
  EXPECT_EQ(messages.Selection(), std::vector<int32_t>{1});
  // The selection is now rows 1 and 2. The wheel goes from the first of them, 1 to 0, and drops
  // the other.
  messages.Select(2, true);
  messages.OnMouseWheel(120);
  EXPECT_EQ(messages.Selection(), std::vector<int32_t>{0});
  messages.OnMouseWheel(120);
  EXPECT_EQ(messages.Selection(), std::vector<int32_t>{0});
  messages.Select(2, false);
  messages.OnMouseWheel(-120);
  EXPECT_EQ(messages.Selection(), std::vector<int32_t>{2});
  // A new newest line moves the selection with its row.
  messages.InsertFirst("newest");
  EXPECT_EQ(messages.Rows(0)[0], "newest");
  EXPECT_EQ(messages.Selection(), std::vector<int32_t>{3});
  EXPECT_TRUE(messages.TakeChanged());
}

TEST(DebugInfoWindow, AShownWindowTakesItsSavedPlacementOrCascadesFromTheForm) {
  CDebugInfoWindow w;
  w.Init(0);
  int32_t left = 0, top = 0;
  bool resize = true;
  ASSERT_TRUE(w.Show(100, 50, 1, &left, &top, &resize));
  // The third argument counts the cascade steps: 100 + 1 * 8 = 108 and 50 + 1 * 32 = 82. With 3 it
  // is 100 + 24 = 124 and 50 + 96 = 146.
  EXPECT_EQ(left, 108);
  EXPECT_EQ(top, 82);
  EXPECT_FALSE(resize);
  EXPECT_TRUE(w.state.visible);
  EXPECT_FALSE(w.Show(100, 50, 2, &left, &top, &resize)) << "a visible window is shown once";
  w.Hide();
  ASSERT_TRUE(w.Show(100, 50, 3, &left, &top, &resize));
  EXPECT_EQ(left, 124);
  EXPECT_EQ(top, 146);
  w.Hide();
  // A stored rectangle wins over the cascade, and the resize flag tells the caller to apply its
  // size too.
  w.state.left = 300;
  w.state.top = 20;
  w.state.right = 600;
  w.state.bottom = 400;
  ASSERT_TRUE(w.Show(100, 50, 3, &left, &top, &resize));
  EXPECT_EQ(left, 300);
  EXPECT_EQ(top, 20);
  EXPECT_TRUE(resize);
}

TEST(DebugInfoWindow, ALocalsWindowWithoutItsInstanceIsEmpty) {
  CDebugInfoWindow w;
  w.Init(5);
  w.SetRow(0, 0, "x");
  w.SetRow(1, 0, "3");
  // A null instance drops the rows already there as well as changing the title.
  DebugLocals_SetTitle(&w, nullptr);
  EXPECT_EQ(w.title, "Instance Var: Unknown (-1)");
  EXPECT_EQ(w.state.instanceId, -1);
  EXPECT_EQ(w.RowCount(), 0);
  EXPECT_EQ(Debug_FindInstanceByIdOrName("0"), nullptr);
  EXPECT_EQ(Debug_FindInstanceByIdOrName(""), nullptr);
}

}  // namespace

// The debugger windows' model without a window: value texts, watches evaluated in the game, the settings
// of "Debug.ini" written and read back, the choice of a locals window and the messages list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/debug/DebugForm_Model.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/Platform/MemoryManager.h"
#include "debug/bytecode/BytecodeTestSupport.h"

namespace {

// Exercises the debugger's window model with no window open. Watches keep expression text and,
// after Evaluate, a result text; DebugForm_SaveSettings writes the expressions and the window
// states to an IniFile, and DebugForm_LoadSettings fills fresh objects from one.
// DebugInfo_InitWindows prepares a window array before it is loaded into, searched or counted. The
// helper here starts its output string with old text, so a result that is merely left over would
// show.
std::string formatted(double x) {
  SValue v{};
  Value_SetReal(&v, x);
  std::string text = "previous";
  Debug_FormatValue(&text, &v);
  return text;
}

// Decimals come in even numbers in these cases: 2.5 needs one and gets two, 0.125 needs three and
// gets four, and 1/3 is cut at ten.
TEST(DebugFormValue, RealsShowTheFewestDecimalsThatHoldThemAndOtherKindsNothing) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{7, "7"},           {-3, "-3"},       {2.5, "2.50"},           {0.125, "0.1250"},
               {1.0 / 3, "0.3333333333"}, {0.000001, "0.000001"}, {0.12345678, "0.12345678"}, {1e12, "1000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(formatted(c.x), c.text) << c.x;
  SValue s{};
  Value_SetString(&s, "text");
  std::string text;
  Debug_FormatValue(&text, &s);
  EXPECT_EQ(text, "text");
  Value_Free(&s);
  SValue n{};
  Value_SetInt32(&n, 4);
  Debug_FormatValue(&text, &n);
  // The string still held "text" from the call before, so an empty result shows that a 32-bit
  // integer clears the output instead of leaving it alone.
  EXPECT_EQ(text, "");
}

class DebugFormWatches : public bytecodetest::BytecodeTest {};

TEST_F(DebugFormWatches, WatchesAreEvaluatedForTheScratchInstanceAndFailuresReadUnableToEvaluate) {
  CDebugWatchList watches;
  // The last two fail for different reasons: one expression is incomplete, while the string minus
  // a number is well formed but has operands that do not fit. Both must end in the same text.
  for (const char* text : {"1/3", "2.5", "7", "\"a\" + \"b\"", "1 +", "\"a\" - 1"}) watches.Add(text);
  watches.Evaluate(AsInstance(self));
  std::vector<std::string> values;
  for (int32_t i = 0; i < watches.Count(); ++i) values.push_back(watches.At(i).value);
  EXPECT_EQ(values, (std::vector<std::string>{"0.3333333333", "2.50", "7", "ab", "Unable to evaluate",
                                              "Unable to evaluate"}));
  EXPECT_TRUE(watches.Change(1, "10/4"));
  EXPECT_FALSE(watches.Change(6, "1"));
  EXPECT_TRUE(watches.Delete(0));
  EXPECT_FALSE(watches.Delete(-1));
  watches.Evaluate(AsInstance(self));
  EXPECT_EQ(watches.At(0).expression, "10/4");
  EXPECT_EQ(watches.At(0).value, "2.50");
  watches.Clear();
  EXPECT_EQ(watches.Count(), 0);
}

// The settings written at close and read at the next start.
TEST(DebugFormSettingsFile, WatchesWindowsAndTheFrameRateSwitchSurviveARoundTrip) {
  DebugFormSettings saved;
  DebugInfo_InitWindows(saved.windows);
  saved.fpsVisible = false;
  saved.windows[0].visible = true;
  saved.windows[0].left = 10;
  saved.windows[0].top = 20;
  saved.windows[0].right = 310;
  saved.windows[0].bottom = 420;
  saved.windows[4].visible = true;
  saved.windows[4].instanceId = 100012;
  saved.windows[4].right = 200;
  saved.windows[4].bottom = 100;
  saved.windows[5].left = 99;  // hidden: its placement is not written
  CDebugWatchList watches;
  for (const char* text : {"x + 1", "global.score", "(100012).hp"}) watches.Add(text);

  IniFile* out = new IniFile();
  out->OpenFromString("");
  DebugForm_SaveSettings(out, saved, watches);
  // Flush hands over a buffer that the caller frees with MEM_FREE, so the text is copied into a
  // std::string first.
  char* text = out->Flush();
  std::string written = text;
  MEM_FREE(text);
  delete out;
  EXPECT_NE(written.find("NumWatches=3"), std::string::npos) << written;
  EXPECT_NE(written.find("FPSVisible=false"), std::string::npos);

  IniFile* in = new IniFile();
  in->OpenFromString(written.c_str());
  EXPECT_EQ(std::string(in->ReadString("LocalsWindow5", "Visible", "")), "false");
  EXPECT_EQ(in->FindKey("LocalsWindow5", "left"), nullptr);
  EXPECT_EQ(in->FindKey("LocalsWindow5", "InstanceID"), nullptr);
  DebugFormSettings loaded;
  DebugInfo_InitWindows(loaded.windows);
  CDebugWatchList read;
  DebugForm_LoadSettings(in, &loaded, &read);
  delete in;
  EXPECT_FALSE(loaded.fpsVisible);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.At(0).expression, "x + 1");
  EXPECT_EQ(read.At(2).expression, "(100012).hp");
  EXPECT_TRUE(loaded.windows[0].visible);
  EXPECT_EQ(loaded.windows[0].left, 10);
  EXPECT_EQ(loaded.windows[0].bottom, 420);
  EXPECT_TRUE(loaded.windows[4].visible);
  EXPECT_EQ(loaded.windows[4].instanceId, 100012);
  EXPECT_FALSE(loaded.windows[5].visible);
  // The 99 set before saving was not written, so left keeps the 0 from DebugInfo_InitWindows.
  EXPECT_EQ(loaded.windows[5].left, 0);
  EXPECT_EQ(std::string(loaded.windows[8].section), "LocalsWindow8");
}

TEST(DebugFormSettingsFile, MissingKeysLeaveTheDefaults) {
  IniFile* in = new IniFile();
  in->OpenFromString("[DebugForm]\r\nNumWatches=3\r\nWatch0=a\r\nWatch2=c\r\n[GlobalsWindow]\r\nVisible=TRUE\r\nleft=5\r\n");
  DebugFormSettings loaded;
  DebugInfo_InitWindows(loaded.windows);
  CDebugWatchList read;
  DebugForm_LoadSettings(in, &loaded, &read);
  delete in;
  EXPECT_TRUE(loaded.fpsVisible);
  // Watch1 is missing, so the three slots announced give two watches and c closes up to index 1.
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.At(1).expression, "c");
  EXPECT_FALSE(loaded.windows[0].visible) << "only exactly \"true\" shows a window";
  EXPECT_EQ(loaded.windows[0].left, 0) << "a placement needs all four keys";
}

TEST(DebugFormLocals, TheWindowForAnInstanceAndTheTextThatNamesIt) {
  DebugInfoWindowState windows[kDebugInfoWindows];
  DebugInfo_InitWindows(windows);
  EXPECT_EQ(DebugInfo_CountVisible(windows), 1);
  // Seven instances asked for in turn: six windows, the seventh reuses the last.
  std::vector<int32_t> picked;
  for (int32_t id = 100001; id <= 100007; ++id) {
    int32_t w = DebugInfo_LocalsWindowFor(windows, id);
    // The next choice depends on this state, so the loop marks the picked window as visible and
    // owned by the instance before asking again.
    windows[w].visible = true;
    windows[w].instanceId = id;
    picked.push_back(w);
  }
  // The first six ids take windows 3 to 8; 100007 finds none free and takes 8 over from 100006.
  EXPECT_EQ(picked, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 8}));
  // 100003 was the third pick and still owns window 5, so asking again returns that one.
  EXPECT_EQ(DebugInfo_LocalsWindowFor(windows, 100003), 5);
  EXPECT_EQ(DebugInfo_CountVisible(windows), 7);

  // Text that is a number gives the id and a fixed placeholder name, with leading zeros dropped;
  // other text gives -1 and becomes the name itself.
  const struct {
    const char* text;
    int32_t id;
    const char* name;
  } cases[] = {{"0", 0, "##########"}, {"100004", 100004, "##########"}, {"obj_player", -1, "obj_player"},
               {"007", 7, "##########"}};
  for (const auto& c : cases) {
    int32_t id = 99;
    std::string name;
    DebugInfo_ParseInstanceText(c.text, &id, &name);
    EXPECT_EQ(id, c.id) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
}

TEST(DebugFormMessages, NewestLineFirstAndCopiesTheSelectionOrEverything) {
  CDebugMessages messages;
  messages.Add("first");
  messages.Add("second");
  messages.Add("third");
  EXPECT_EQ(messages.Row(0), "third");
  // An empty selection means all rows, in display order, with a newline after each.
  EXPECT_EQ(messages.CopyText({}), "third\nsecond\nfirst\n");
  // Rows are copied in the order of the selection, not of the list: row 2 is "first" and row 0 is
  // "third".
  EXPECT_EQ(messages.CopyText({2, 0}), "first\nthird\n");
}

}  // namespace

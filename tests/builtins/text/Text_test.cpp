// Text: line splitting by '#', CR/LF and width, measuring in the default font, alignment values and the
// text form of numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// In the default font every character from 32 to 136 advances 7 and lines are 13 high.
constexpr int kAdvance = 7;

// Splits through the engine's list and copies the lines out, so a test can compare plain vectors.
// The cast reads the engine's text as zero-terminated 16-bit units. Each call also checks that the
// list's stored count agrees with the nodes reached through next.
std::vector<std::u16string> Lines(const char* text, int32_t limit) {
  TStringList list;
  GR_Text_Split(text, limit, &list);
  std::vector<std::u16string> out;
  for (TStringLine* l = list.head; l; l = l->next) out.emplace_back(reinterpret_cast<const char16_t*>(l->text));
  EXPECT_EQ(static_cast<size_t>(list.count), out.size());
  return out;
}

class TextTest : public testing::Test {
 protected:
  // The font is global state, so it goes back to the default before each test. InitTextFunctions
  // has to run before the tests look up built-ins by name through Call.
  void SetUp() override {
    GR_Text_SetFont(-1);
    InitTextFunctions();
  }
  void TearDown() override { GR_Text_FreeDefaultFont(); }
};

TEST_F(TextTest, LinesOfASplit) {
  struct Case {
    const char* text;
    int32_t limit;
    std::vector<std::u16string> lines;
  };
  // Without a limit, CR and LF each end a line, which leaves an empty line between them. With a
  // limit of 1000 the CR ends the line and the LF stays at the start of the next one. A word wider
  // than the limit is kept whole: sixteen letters survive a limit of five. A limit of 0, or of 6
  // when a character needs 7, gives no lines.
  const Case cases[] = {
      {"one#two", -1, {u"one", u"two"}},
      {"one\\#two", -1, {u"one#two"}},
      {"one\r\ntwo", -1, {u"one", u"", u"two"}},
      {"one\r\ntwo", 1000, {u"one", u"\ntwo"}},
      // Every character advances 7: a limit of 70 holds ten characters.
      {"aaaaa bbbbb ccccc", 10 * kAdvance, {u"aaaaa", u"bbbbb", u"ccccc"}},
      {"abcdefghijklmnop xy", 5 * kAdvance, {u"abcdefghijklmnop", u"xy"}},
      // Spaces at the start of a wrapped line stay in it (they are not measured for the wrap).
      {"ab    cd", 3 * kAdvance, {u"ab", u"   cd"}},
      {"abc", 0, {}},
      {"abc#def", kAdvance - 1, {}},
      {"", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.limit));
    EXPECT_EQ(Lines(c.text, c.limit), c.lines);
  }
  // Splitting leaves the caller's text as it was, and null text gives an empty list.
  std::string script = "a#b";
  Lines(script.c_str(), -1);
  EXPECT_EQ(script, "a#b");
  TStringList none;
  GR_Text_Split(nullptr, -1, &none);
  EXPECT_EQ(none.count, 0);
}

TEST_F(TextTest, StringWidthAndHeight) {
  struct Case {
    const char* text;
    double sep, limit;
    double width, height;
  };
  // A negative separation means the font's own line height, so three lines give 3 x 13 = 39. With
  // a separation of 20 the last line still counts 13, which gives 13 + 2 x 20 = 53. Width is that
  // of the widest line.
  const Case cases[] = {
      {"abc", -1, -1, 3 * kAdvance, 13},
      {"a#bcd#ef", -1, -1, 3 * kAdvance, 39},
      {"a#bcd#ef", 20, -1, 3 * kAdvance, 13 + 2 * 20},
      {"aaaaa bbbbb ccccc", -1, 10 * kAdvance, 5 * kAdvance, 39},
      {"", -1, -1, 0, 0},
      {"abc", -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Call("string_width_ext", {Text(c.text), Real(c.sep), Real(c.limit)}).real(), c.width);
    EXPECT_EQ(Call("string_height_ext", {Text(c.text), Real(c.sep), Real(c.limit)}).real(), c.height);
    // The short forms take neither separation nor limit, so they can match only the rows that
    // leave both at -1.
    if (c.sep < 0 && c.limit < 0) {
      EXPECT_EQ(Call("string_width", {Text(c.text)}).real(), c.width);
      EXPECT_EQ(Call("string_height", {Text(c.text)}).real(), c.height);
    }
  }
  // A number is not turned into text here: "5" would measure 7.
  EXPECT_EQ(Call("string_width", {Real(5)}).real(), 0);
}

TEST_F(TextTest, FontAndAlignment) {
  Call("draw_set_halign", {Real(2)});
  EXPECT_EQ(Text_GetHAlign(), 2);
  // A value out of range resets the alignment to 0 instead of keeping the earlier 2.
  Call("draw_set_halign", {Real(5)});
  EXPECT_EQ(Text_GetHAlign(), 0);
  Call("draw_set_valign", {Real(1)});
  EXPECT_EQ(Text_GetVAlign(), 1);
  GR_Text_SetVAlign(-1);
  EXPECT_EQ(Text_GetVAlign(), 0);
  F_DrawSetHalign_Direct(1);
  F_DrawSetValign_Direct(9);
  EXPECT_EQ(Text_GetHAlign(), 1);
  EXPECT_EQ(Text_GetVAlign(), 0);
  // No font was loaded under 7 or 3, so the selection reads back as -1 while a usable font remains
  // in use.
  F_DrawSetFont_Direct(7);
  EXPECT_EQ(Text_GetFont(), -1);
  Call("draw_set_font", {Real(3)});
  EXPECT_EQ(Text_GetFont(), -1);
  ASSERT_NE(Text_FontInUse(), nullptr);
}

TEST_F(TextTest, TextFormOfValues) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers within the 32-bit range print without decimals, others with two. The value
  // passes through single precision: 1e20 prints as the nearest float, 100000002004087734272.
  const Case cases[] = {
      {3, "3"},
      {2.5, "2.50"},
      {0.1 + 0.2, "0.30"},
      {-7, "-7"},
      {2147483520.0, "2147483520"},
      {4294967296.0, "4294967296.00"},
      {-1e20, "-100000002004087734272.00"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    SValue v{};
    Value_SetReal(&v, c.value);
    char buffer[1024];
    GR_Text_FormatValue(&v, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
  // A string is copied out unchanged; the '#' is not treated as a line break in this step.
  SValue s{};
  Value_SetString(&s, "hello#there");
  char buffer[64];
  GR_Text_FormatValue(&s, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "hello#there");
  Value_Free(&s);
}

}  // namespace

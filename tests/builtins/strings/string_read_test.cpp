// String built-ins that convert, measure, search and read: real, string, string_format, chr, ansi_char,
// ord, lengths, string_pos, string_copy, string_char_at, string_byte_at and string_set_byte_at.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

// Checks string built-ins by running each one by name through Call and comparing its real, its
// text or its empty result with a worked value. Most tests walk a table of arguments, so a new
// case is usually one more row. The read and direct forms are also called as plain C++ functions,
// and the read forms must agree with the built-in of the same name. Where a bad index should be
// reported, the test checks the report as well as the result, and elsewhere it may check that
// nothing was reported. Positions are one-based and count characters, except in the byte
// built-ins, where they count bytes.
class StringRead : public MathFamilyTest {};

// "aé€": one, two and three bytes.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC";

// Parsing takes the longest numeric prefix after leading spaces and tabs, and gives 0 when there
// is none. An exponent without digits is ignored, so "1e+" is 1, and "0x1A" stops at the x and
// gives 0. Bytes outside ASCII are dropped rather than ending the number, which is why "1é2" reads
// as 12.
TEST_F(StringRead, RealOfValues) {
  struct Case {
    SValue arg;
    double expected;
  } cases[] = {
      {Real(2.5), 2.5},         {Text(" 12.5 "), 12.5},  {Text("12abc"), 12},      {Text(""), 0},
      {Text("abc"), 0},         {Text("1\xC3\xA9" "2"), 12}, {Text("\t-3e2x"), -300}, {Text("+.5"), 0.5},
      {Text("1e"), 1},          {Text("1e+"), 1},        {Text("0x1A"), 0},        {Text("inf"), 0},
      {Text("nan"), 0},         {Text("."), 0},          {Text("-"), 0},           {Text("5."), 5},
      {NoText(), 0},            {Int64(7), 7},           {Undefined(), 0},
      // Whole numbers, and the texts that end or break them.
      {Text("12345"), 12345},   {Text(" \t-42 "), -42},  {Text("+007"), 7},      {Text("12 3"), 12},
      {Text("123456789012345"), 123456789012345.0},     {Text("12345678901234567"), 12345678901234567.0},
      {Text("12e3"), 12000},    {Text("12.75"), 12.75},  {Text("12\xC3\xA9" "3"), 123},
      {Text("\xC3\xA9" "12"), 12}, {Text("-"), 0},    {Text("+-1"), 0},
  };
  for (auto& c : cases) {
    // The label is copied out before the call, and the pointer is tested first because a
    // std::string must not be built from null, which a text value can hold.
    std::string shown = Value_Kind(&c.arg) == KIND_STRING && c.arg.value.text ? c.arg.value.text : "(other)";
    EXPECT_EQ(Call("real", {c.arg}).real(), c.expected) << shown;
  }
  // -0.0 compares equal to 0, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(Call("real", {Text("-0")}).real()));
}

TEST_F(StringRead, StringFormsOfValues) {
  SValue int32{};
  Value_SetInt32(&int32, -4);
  struct Case {
    SValue arg;
    const char* expected;
  } cases[] = {
      {Real(3), "3"},        {Real(2.5), "2.50"},   {Real(1.0 / 3), "0.33"}, {Real(-0.0), "0"},
      {Text("abc"), "abc"},  {Int64(1234567890123), "1234567890123"},      {int32, "-4"},
      {Undefined(), "undefined"},
  };
  // A whole real prints without decimals and without a minus for negative zero; other reals get
  // two decimals, so 1.0 / 3 gives "0.33".
  for (auto& c : cases) EXPECT_EQ(Call("string", {c.arg}).text(), c.expected);
  SValue arg = Real(1e20);
  // The returned text is a block of the memory manager that the caller owns, hence the MEM_FREE
  // below.
  char* direct = Value_ToNewString(&arg);
  EXPECT_STREQ(direct, "100000000000000000000.00") << "beyond 64 bits a whole real prints with decimals";
  MEM_FREE(direct);
}

// The padded width covers the whole printed number, point and decimals included. With total 8 and
// decimals 2 the width is 6, so 7 prints as two spaces and "7.00". With total -5 and decimals 1 it
// is -6, giving "7.0" and three spaces. Decimals of -2 raise a total of 4 to a width of 6. A text
// argument comes back unpadded.
TEST_F(StringRead, StringFormatWidthIsTotalMinusDecimals) {
  struct Case {
    SValue v;
    double total, decimals;
    const char* expected;
  } cases[] = {
      {Real(3.14159), 5, 2, "3.14"},
      {Real(7), 6, 2, "7.00"},
      {Real(7), 8, 2, "  7.00"},
      {Real(-1.5), 0, 3, "-1.500"},
      {Real(2.5), 2.9, 0.9, " 2"},           // both truncated: width 2, no decimals; 2.5 prints as 2
      {Real(7), -5, 1, "7.0   "},            // a negative width left-justifies
      {Real(7), 4, -2, "     7"},            // negative decimals print none
      {Text("abc"), 5, 2, "abc"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Call("string_format", {c.v, Real(c.total), Real(c.decimals)}).text(), c.expected)
        << c.total << ", " << c.decimals;
  }
  EXPECT_TRUE(Call("string_format", {NoText(), Real(5), Real(2)}).isEmptyResult());
}

TEST_F(StringRead, StringFormatHasNoLengthLimit) {
  Call wide("string_format", {Real(1), Real(300), Real(0)});
  // Total 300 with no decimals is a width of 300: 299 spaces and the digit.
  EXPECT_EQ(wide.text(), std::string(299, ' ') + "1");
  Call big("string_format", {Real(1e300), Real(0), Real(2)});
  // 1e300 has 301 digits before the point, and the point and two decimals make 304. Only the
  // leading digits are compared below, since a double does not hold 1e300 exactly.
  EXPECT_EQ(big.text().size(), 304u);
  EXPECT_EQ(big.text().substr(0, 4), "1000");
  // A text longer than one block of the memory manager holds is empty, as string_repeat's is, and is never
  // printed: a width or a decimals count past that (a real past the 32-bit range among them).
  for (auto [total, decimals] : std::vector<std::pair<double, double>>{
           {1, 1e300}, {3e9, 0}, {2147483640, 0}, {-2147483640, 0}, {0, 2147483640}, {1e300, 0}}) {
    // 2147483640 still fits a signed 32-bit integer, while 3e9 and 1e300 do not, so both the size
    // check and the conversion from real are exercised.
    Call huge("string_format", {Real(1), Real(total), Real(decimals)});
    EXPECT_EQ(huge.text(), "") << total << ", " << decimals;
  }
}

TEST_F(StringRead, CharactersFromCodes) {
  struct Case {
    const char* name;
    double code;
    const char* expected;
  } cases[] = {
      {"chr", 65, "A"},
      {"chr", 65.9, "A"},
      {"chr", 0, ""},
      {"chr", -191, "A"},                       // negative codes keep their low 7 bits
      {"chr", 233, "\xC3\xA9"},
      {"chr", 8364, "\xE2\x82\xAC"},
      {"chr", 0x1F600, "\xEF\x98\x80"},         // the low 16 bits, code point 0xF600
      {"chr", 0x10041, "\xE0\x81\x81"},         // always three bytes above 0x7FF
      {"ansi_char", 0, ""},
      {"ansi_char", 65, "A"},
      {"ansi_char", 233, "\xE9"},               // one byte, not encoded
      {"ansi_char", 321, "A"},
      {"ansi_char", 65.5, "B"},                 // rounded, halves to even
  };
  // chr picks the encoded size from the full code but keeps only 16 bits of it: 0x10041 leaves
  // 0x0041, still spread over three bytes as E0 81 81. Negative -191 is -256 + 65, whose low 7
  // bits are 65. chr truncates 65.9 to 65, while ansi_char rounds 65.5 to 66 and keeps the low
  // byte, so 321 becomes 65.
  for (const auto& c : cases) EXPECT_EQ(Call(c.name, {Real(c.code)}).text(), c.expected) << c.name << " " << c.code;
}

TEST_F(StringRead, CodePointsAndLengths) {
  EXPECT_EQ(Call("string_length", {Text(kMixed)}).real(), 3);
  EXPECT_EQ(Call("string_byte_length", {Text(kMixed)}).real(), 6);
  EXPECT_EQ(Call("ord", {Text("\xE2\x82\xAC")}).real(), 8364);
  EXPECT_EQ(Call("ord", {Text("")}).real(), 0);
  EXPECT_EQ(Call("ord", {Text("Az")}).real(), 65);
  EXPECT_EQ(Call("ord", {Text("\x7f\xC3\xA9")}).real(), 127);
  // A real is not turned into text first: 12 gives 0, not the length of "12".
  for (const char* name : {"string_length", "string_byte_length", "ord"}) {
    EXPECT_EQ(Call(name, {NoText()}).real(), 0) << name;
    EXPECT_EQ(Call(name, {Real(12)}).real(), 0) << name;
  }
  EXPECT_EQ(F_Ord_Direct("\xC3\xA9"), 233);
  EXPECT_EQ(F_Ord_Direct(nullptr), 0);
  // Lengths of one-byte texts around the longest one counted as read (16 bytes) and the shortest one
  // measured through its block's record (64), and of texts whose two-byte character stands first, last or
  // just past those bounds.
  const std::string e = "\xC3\xA9";
  // The placements matter by byte: 15 letters and é put the two-byte character on bytes 16 and 17,
  // across the first bound, and 63 letters and é put it on bytes 64 and 65, across the second.
  // With 62 letters it ends exactly on byte 64.
  const struct {
    std::string text;
    double length;
  } lengths[] = {
      {"", 0},
      {"a", 1},
      {std::string(15, 'a'), 15},
      {std::string(16, 'a'), 16},
      {std::string(17, 'a'), 17},
      {std::string(15, 'a') + e, 16},
      {std::string(16, 'a') + e + "b", 18},
      {std::string(63, 'a'), 63},
      {std::string(64, 'a'), 64},
      {std::string(65, 'a'), 65},
      {e + std::string(5, 'a'), 6},
      {std::string(5, 'a') + e, 6},
      {std::string(63, 'a') + e, 64},
      {std::string(64, 'a') + e + "b", 66},
      {std::string(62, 'a') + e + std::string(10, 'b'), 73},
  };
  for (const auto& c : lengths) EXPECT_EQ(Call("string_length", {Text(c.text.c_str())}).real(), c.length) << c.text;
}

// The result is a character position, so the euro sign in kMixed is found at 3 although three
// bytes precede it; 0 means not found, and also covers an empty or non-text argument. Characters
// are compared by decoded value: C1 A5 decodes to 1 * 64 + 37 = 101, which is "e".
TEST_F(StringRead, StringPosFindsCharacterPositions) {
  struct Case {
    SValue sub, text;
    double expected;
  } cases[] = {
      {Text(""), Text("abc"), 0},       {Text("x"), Text("abc"), 0},   {Text("c"), Text("abc"), 3},
      {Text("\xC3\xA9"), Text("a\xC3\xA9"), 2}, {Text("\xE2\x82\xAC"), Text(kMixed), 3},
      {Text("bc"), Text("abcbc"), 2},   {Text("abcd"), Text("abc"), 0}, {Text("a"), NoText(), 0},
      {Real(1), Text("1"), 0},          {Text("1"), Real(1), 0},
      // A longer form of a one-byte character matches it; a one-byte character that differs never does.
      {Text("e"), Text("ab\xC1\xA5"), 3}, {Text("be"), Text("ab\xC1\xA5"), 2}, {Text("abd"), Text("abcabd"), 4},
      // One one-byte character: after a longer one, and around the end of the run read byte by byte.
      {Text("e"), Text("h\xC3\xA9" "e"), 3}, {Text("a"), Text(""), 0}, {Text("a"), Text("ba"), 2},
      {Text("a"), Text((std::string(63, 'b') + "a").c_str()), 64},
      {Text("a"), Text((std::string(64, 'b') + "a").c_str()), 65},
      {Text("a"), Text(std::string(70, 'b').c_str()), 0},
  };
  for (auto& c : cases) EXPECT_EQ(Call("string_pos", {c.sub, c.text}).real(), c.expected);
}

// The forms that read arguments of any kind give each built-in's real, for texts, reals and no text.
TEST_F(StringRead, ReadFormsGiveTheBuiltInsResults) {
  // 71 bytes with the only "e" last, so a search has to go past the first 64 bytes; the byte
  // positions 64, 65, 71 and 72 used below are chosen around this length.
  const std::string longer = std::string(70, 'b') + "e";
  // Builds a new value on every call, because the test releases the ones it passes to a form
  // itself and hands Call separate ones.
  auto value = [&](int k) {
    switch (k) {
      case 0: return Text("");
      case 1: return Text("e");
      case 2: return Text("hello");
      case 3: return Text("h\xC3\xA9" "e");
      case 4: return Text(kMixed);
      case 5: return Text(longer.c_str());
      case 6: return NoText();
      default: return Real(3);
    }
  };
  // Must equal the number of branches in the switch above, default included, or the last kinds of
  // value go untested.
  constexpr int kValues = 8;
  const struct {
    const char* name;
    bool (*form)(double*, int32_t, const SValue*);
  } forms[] = {{"string_length", F_StringLength_Read}, {"ord", F_Ord_Read}};
  for (const auto& f : forms)
    for (int k = 0; k < kValues; ++k) {
      SValue a = value(k);
      // -7 is a result none of these calls gives for the values used, so a form that returns true
      // without writing its result fails the comparison.
      double r = -7;
      ASSERT_TRUE(f.form(&r, 1, &a));
      EXPECT_EQ(r, Call(f.name, {value(k)}).real()) << f.name << " " << k;
      Value_Free(&a);
    }
  for (int j = 0; j < kValues; ++j)
    for (int k = 0; k < kValues; ++k) {
      // The first argument is the text sought and the second the text searched; all 64 pairs are
      // tried.
      SValue args[2] = {value(j), value(k)};
      double r = -7;
      ASSERT_TRUE(F_StringPos_Read(&r, 2, args));
      EXPECT_EQ(r, Call("string_pos", {value(j), value(k)}).real()) << j << " in " << k;
      for (SValue& a : args) Value_Free(&a);
    }
  // string_byte_at of each value at positions before, inside, at the edges of and past the texts, and
  // at a position given as a text.
  for (int j = 0; j < kValues; ++j)
    for (int k = 0; k < 12; ++k) {
      const double positions[] = {-1, 0, 1, 2.5, 3.5, 3, 64, 65, 71, 72, 1e10};
      // The table has eleven entries, so k of 11 must not index it and stands for the position
      // given as a text instead.
      auto position = [&] { return k < 11 ? Real(positions[k]) : Text("2"); };
      SValue args[2] = {value(j), position()};
      double r = -7;
      ASSERT_TRUE(F_StringByteAt_Read(&r, 2, args));
      EXPECT_EQ(r, Call("string_byte_at", {value(j), position()}).real()) << j << " at " << k;
      for (SValue& a : args) Value_Free(&a);
    }
}

// The index is rounded with halves to even, so 2.5 starts at character 2 and gives "el". An index
// below 1 starts at the first character, a count past the end is cut short, and a negative count
// gives "". Starting one past the end, as with "abc" and 4, is still allowed and reports nothing.
TEST_F(StringRead, StringCopy) {
  struct Case {
    const char* text;
    double index, count;
    const char* expected;
  } cases[] = {
      {"hello", 0, 2, "he"},   {"hello", 2, 100, "ello"}, {"hello", 2.5, 2, "el"},
      {"hello", 3.5, 1, "l"},  {"hello", -4, 1, "h"},     {"hello", 2, -1, ""},
      {"abc", 4, 1, ""},       {kMixed, 2, 2, "\xC3\xA9\xE2\x82\xAC"}, {kMixed, 3, 1, "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call("string_copy", {Text(c.text), Real(c.index), Real(c.count)}).text(), c.expected)
        << c.text << ", " << c.index << ", " << c.count;
  }
  EXPECT_TRUE(NothingReported());
}

// Reporting starts two past the end: 5 for "abc", and 2 for no text, even with a count of 0. The
// message shows the rounded numbers, 7.5 as 8 and 2.5 as 2.
TEST_F(StringRead, StringCopyOutOfBoundsReportsAndGivesAnEmptyText) {
  EXPECT_EQ(Call("string_copy", {Text("abc"), Real(5), Real(1)}).text(), "");
  EXPECT_TRUE(Reported("string_copy(abc, 5, 1): Index is out of bounds", false));
  EXPECT_EQ(Call("string_copy", {Text("hello"), Real(7.5), Real(2.5)}).text(), "");
  EXPECT_TRUE(Reported("string_copy(hello, 8, 2): Index is out of bounds", false));
  EXPECT_EQ(Call("string_copy", {NoText(), Real(2), Real(0)}).text(), "");
  EXPECT_TRUE(Reported("string_copy(, 2, 0): Index is out of bounds", false));
  std::string longText(600, 'x');
  EXPECT_EQ(Call("string_copy", {Text(longText.c_str()), Real(602), Real(1)}).text(), "");
  // The message carries the whole 600-character text, so it must not be cut to a fixed size.
  EXPECT_TRUE(Reported(("string_copy(" + longText + ", 602, 1): Index is out of bounds").c_str(), false));
}

// Arguments of the wrong kind or number are told apart from a bad index: they give the empty
// result and no report.
TEST_F(StringRead, StringCopyWrongArgumentsGiveTheEmptyResult) {
  EXPECT_TRUE(Call("string_copy", {Real(1), Real(1), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_copy", {Text("abc"), Text("1"), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_copy", {Text("abc"), Real(1)}).isEmptyResult());
  EXPECT_TRUE(NothingReported());
}

// An index below 1 reads the first character, but one past the end gives the empty result, unlike
// string_byte_at, which falls back to the last byte.
TEST_F(StringRead, StringCharAt) {
  EXPECT_EQ(Call("string_char_at", {Text(kMixed), Real(3)}).text(), "\xE2\x82\xAC");
  EXPECT_EQ(Call("string_char_at", {Text(kMixed), Real(2)}).text(), "\xC3\xA9");
  EXPECT_EQ(Call("string_char_at", {Text("abc"), Real(0)}).text(), "a");
  EXPECT_EQ(Call("string_char_at", {Text("abc"), Real(-7)}).text(), "a");
  EXPECT_EQ(Call("string_char_at", {Text("abc"), Real(2.5)}).text(), "b");
  EXPECT_TRUE(Call("string_char_at", {Text("abc"), Real(4)}).isEmptyResult());
  EXPECT_TRUE(Call("string_char_at", {Text(""), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_char_at", {NoText(), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_char_at", {Real(5), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_char_at", {Text("abc"), Real(1), Real(1)}).isEmptyResult());
}

// Bytes come back signed: C3 is 195 - 256 = -61 and A9 is 169 - 256 = -87. The index is held
// within the text, so 10 reads the "c" of "abc" and 0 reads the "a".
TEST_F(StringRead, StringByteAt) {
  struct Case {
    SValue text;
    double index, expected;
  } cases[] = {
      {Text("abc"), 10, 99},   {Text("abc"), 0, 97},   {Text("abc"), 2, 98},
      {Text("\xC3\xA9"), 1, -61}, {Text("\xC3\xA9"), 2, -87},
      {Text(""), 1, 0},        {NoText(), 1, 0},       {Real(3), 1, 0},
  };
  for (auto& c : cases) EXPECT_EQ(Call("string_byte_at", {c.text, Real(c.index)}).real(), c.expected) << c.index;
  EXPECT_EQ(Call("string_byte_at", {Text("abc"), Text("1")}).real(), 0);
  EXPECT_EQ(Call("string_byte_at", {Text("abc")}).real(), 0);
}

TEST_F(StringRead, StringSetByteAt) {
  EXPECT_EQ(Call("string_set_byte_at", {Text("abc"), Real(1), Real(321)}).text(), "Abc");
  // The value is truncated, then its low byte is kept: -190.7 becomes -190, which is -256 + 66, or
  // "B". Rounding would give -191 and "A".
  EXPECT_EQ(Call("string_set_byte_at", {Text("abc"), Real(3), Real(-190.7)}).text(), "abB");
  EXPECT_TRUE(NothingReported());
  // An index outside 1 to 3 is not clamped here: the text comes back unchanged and each call
  // reports.
  for (double index : {4.0, 0.0, -1.0}) {
    EXPECT_EQ(Call("string_set_byte_at", {Text("abc"), Real(index), Real(65)}).text(), "abc") << index;
    EXPECT_TRUE(Reported("string_set_byte_at : index beyond end of string", false)) << index;
  }
  // A text as index, or a missing value, also leaves the text unchanged but reports nothing; only
  // a first argument that is not a text gives the empty result.
  EXPECT_EQ(Call("string_set_byte_at", {Text("abc"), Text("1"), Real(65)}).text(), "abc");
  EXPECT_EQ(Call("string_set_byte_at", {Text("abc"), Real(1)}).text(), "abc");
  EXPECT_TRUE(Call("string_set_byte_at", {Real(1), Real(1), Real(65)}).isEmptyResult());
  EXPECT_TRUE(NothingReported());
}

TEST(StringHelpers, StripNonAsciiAndFind) {
  // Every byte of a multi-byte character is dropped, and the new text belongs to the caller.
  char* stripped = String_StripNonAscii("1\xC3\xA9" "2\xE2\x82\xAC" "3");
  EXPECT_STREQ(stripped, "123");
  MEM_FREE(stripped);
  // Counts characters from zero and uses -1 for not found, so the euro sign is at 2 here where
  // string_pos gives 3. An empty text on either side gives -1.
  EXPECT_EQ(String_FindChar("\xE2\x82\xAC", kMixed), 2);
  EXPECT_EQ(String_FindChar("", "abc"), -1);
  EXPECT_EQ(String_FindChar("a", ""), -1);
}

}  // namespace

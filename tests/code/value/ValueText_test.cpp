/*
 * Checks the two printed forms of a value: the plain text that Value_ToText gives through text(),
 * and the debug form that Value_DebugPrint writes to a CaptureConsole. Each form has a table of
 * makers, and every row is built, printed and freed in one pass of the loop. The other tests cover
 * nesting, long strings, the growth of a text buffer and the limits on how much of an array the
 * debug form shows.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

class ValueTextTest : public ValueTest {};

// Whole reals print without decimals and other finite ones with two, but 1e20 gets two decimals
// although it is whole. Nothing separates rows: {1, 2} and {3, 4} print as "1,2" and "3,4" run
// together, hence 1,23,4.
TEST_F(ValueTextTest, TextFormOfEveryKind) {
  struct Case {
    const char* name;
    std::function<SValue()> make;
    std::string text;
  } cases[] = {
      {"whole real", [] { return real(7); }, "7"},
      {"negative zero", [] { return real(-0.0); }, "0"},
      {"two decimals", [] { return real(2.5); }, "2.50"},
      {"a third", [] { return real(1.0 / 3); }, "0.33"},
      {"negative fraction", [] { return real(-0.75); }, "-0.75"},
      {"NaN", [] { return real(NAN); }, "NaN"},
      {"infinity", [] { return real(INFINITY); }, "inf"},
      {"2^53", [] { return real(9007199254740992.0); }, "9007199254740992"},
      {"-2^63", [] { return real(-9223372036854775808.0); }, "-9223372036854775808"},
      {"beyond 64 bits", [] { return real(1e20); }, "100000000000000000000.00"},
      {"string", [] { return str("hello, world"); }, "hello, world"},
      {"empty string", [] { return str(""); }, ""},
      {"string without text", [] { return str(nullptr); }, ""},
      {"2 x 2 array", [] { return realArray({{1, 2}, {3, 4}}); }, "{ 1,23,4 }"},
      {"ragged array", [] { return realArray({{}, {0.5}, {1, 2, 3}}); }, "{ 0.501,2,3 }"},
      {"array without record", [] { return ofKind(KIND_ARRAY); }, "{  }"},
      {"int64", [] { return i64(-1234567890123LL); }, "-1234567890123"},
      {"int32", [] { return i32(-42); }, "-42"},
      {"undefined", [] { return undefinedValue(); }, "undefined"},
      {"pointer", [] { return ptr(0xABCDEF12ull); }, "00000000ABCDEF12"},
      {"vec", [] { return ofKind(KIND_VEC); }, ""},
      {"matrix", [] { return ofKind(KIND_MATRIX); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SValue v = c.make();
    EXPECT_EQ(text(v), c.text);
    Value_Free(&v);
  }
}

TEST_F(ValueTextTest, NestedArraysAndStringsPrintRecursively) {
  SValue inner = realArray({{1, 2}});
  SValue word = str("x");
  SValue outer = undefinedValue();
  // Writing an element does not hand over the caller's value, so inner and word are still freed
  // below along with outer.
  Value_WriteElement(&outer, &inner, 0);
  Value_WriteElement(&outer, &word, 1);
  EXPECT_EQ(text(outer), "{ { 1,2 },x }");
  Value_Free(&outer);
  Value_Free(&inner);
  Value_Free(&word);
}

TEST_F(ValueTextTest, LongStringsAreAppendedWhole) {
  std::string longText(3000, 'q');
  SValue v = str(longText.c_str());
  EXPECT_EQ(text(v), longText);
  Value_Free(&v);
}

// Each append needs the used length, the new text and a terminator. With 8 used, "h" needs 9 bytes
// and the capacity doubles to 16; the 31 characters after it need 8 + 31 + 1 = 40, more than twice
// 16, so the capacity becomes 41.
TEST_F(ValueTextTest, TextBufferGrowsToTwiceOrWhatIsNeeded) {
  int32_t capacity = 8;
  char* base = static_cast<char*>(MEM_ALLOC(capacity));
  char* cursor = base;
  TextBuffer_Append(&cursor, &base, &capacity, "abcd");
  EXPECT_EQ(capacity, 8);
  TextBuffer_Append(&cursor, &base, &capacity, "efg");
  EXPECT_EQ(capacity, 8) << "7 characters and the terminator fit";
  TextBuffer_Append(&cursor, &base, &capacity, "h");
  EXPECT_EQ(capacity, 16);
  TextBuffer_Append(&cursor, &base, &capacity, "0123456789012345678901234567890");
  EXPECT_EQ(capacity, 41) << "needed 40 bytes, one more is asked";
  // A null text adds nothing and leaves the cursor on the terminator.
  TextBuffer_Append(&cursor, &base, &capacity, nullptr);
  EXPECT_STREQ(base, "abcdefgh0123456789012345678901234567890");
  EXPECT_EQ(cursor, base + std::strlen(base));
  MEM_FREE(base);
}

// Unlike the plain form, this one quotes strings, gives fractions six decimals and puts braces
// around each row. 1e10 is whole yet prints with decimals.
TEST_F(ValueTextTest, DebugFormOfEveryKind) {
  struct Case {
    const char* name;
    std::function<SValue()> make;
    std::string text;
  } cases[] = {
      {"whole real", [] { return real(3); }, "3"},
      {"fraction", [] { return real(2.5); }, "2.500000"},
      {"huge real", [] { return real(1e10); }, "10000000000.000000"},
      {"string", [] { return str("ab"); }, "\"ab\""},
      {"string without text", [] { return str(nullptr); }, "\"\""},
      {"array", [] { return realArray({{1, 2}, {3}}); }, "{ { 1 ,2},  { 3},   }"},
      {"array without record", [] { return ofKind(KIND_ARRAY); }, "{  }"},
      {"int64", [] { return i64(1LL << 40); }, "1099511627776"},
      {"int32", [] { return i32(5); }, "5"},
      {"undefined", [] { return undefinedValue(); }, "undefined"},
      {"pointer", [] { return ptr(0x10ull); }, "0000000000000010"},
      {"matrix", [] { return ofKind(KIND_MATRIX); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SValue v = c.make();
    CaptureConsole console;
    Value_DebugPrint(&console, &v);
    EXPECT_EQ(console.text, c.text);
    Value_Free(&v);
  }
}

TEST_F(ValueTextTest, DebugFormShowsThirtyRowsOfThirtyElements) {
  SValue v = undefinedValue();
  // This value never shows in the output: both writes land beyond the limits, and the zeros that
  // are printed are the elements filled in before index 40.
  SValue one = real(1);
  Value_WriteElement(&v, &one, 31 * VALUE_ARRAY_ROW_STRIDE);  // 32 rows, the last of one element
  Value_WriteElement(&v, &one, 40);                           // row 0 of 41 elements
  CaptureConsole console;
  Value_DebugPrint(&console, &v);
  std::string row0 = "{ ";
  for (int e = 0; e < 30; ++e) row0 += e == 0 ? "0" : " ,0";
  row0 += " ... },  ";
  std::string expected = "{ " + row0;
  // Rows 1 to 29 exist but are empty; rows 30 and 31 are covered by the final dots.
  for (int r = 1; r < 30; ++r) expected += "{ },  ";
  expected += " ...  }";
  EXPECT_EQ(console.text, expected);
  Value_Free(&v);
}

}  // namespace

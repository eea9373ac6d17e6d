// Texts cut from the front by the text forms of string_delete and string_copy into the variable they read:
// the rest stays in the variable's block (its start moving on), and is read, measured, copied, written
// over and freed as any text, its block's record and the built-ins' size caches speaking of it alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Platform/MemoryManager.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

class TextFrontDrops : public MathFamilyTest {};

// A built-in's result for arguments lent as a variable is read (nothing of them released).
double realOf(const char* name, std::vector<SValue> args) {
  const SBuiltInFunction* entry = builtintest::Find(name);
  if (!entry) return -1;
  SValue result{};
  entry->fn(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
  double r = Value_Kind(&result) == KIND_REAL ? result.value.real : -1;
  Value_Free(&result);
  return r;
}

std::string numbers(int from, int to, char comma) {
  std::string s;
  for (int i = from; i < to; ++i) s += std::to_string(i) + comma;
  return s;
}

// Whether p lies in [start, start + size).
bool inside(const char* p, const char* start, size_t size) { return p >= start && p < start + size; }

TEST_F(TextFrontDrops, ASplitReadsEachPieceWhileTheRestStaysInItsBlock) {
  int64_t bytes = MemoryManager::TotalBytes();
  SValue comma = Text(",");
  // By string_delete(s, 1, p), and by string_copy(s, p + 1, string_length(s) - p); numbers alone, and
  // each followed by a two-byte character.
  for (bool byCopy : {false, true}) {
    for (bool wide : {false, true}) {
      std::string expected;
      for (int i = 0; i < 400; ++i) expected += std::to_string(i) + (wide ? "\xC3\xA9," : ",");
      SValue s = Text(expected.c_str());
      const char* block = s.value.text;
      size_t capacity = MemoryManager::BlockSize(block);
      SValue t = Real(0);
      double total = 0;
      bool movedOn = false;
      for (int k = 0; k < 400; ++k) {
        double length = realOf("string_length", {s});
        ASSERT_EQ(length, static_cast<double>(expected.size() - (wide ? 400 - k : 0))) << k;
        double p = realOf("string_pos", {comma, s});
        SValue copy[] = {s, Real(1), Real(p - (wide ? 2 : 1))};
        ASSERT_TRUE(F_StringCopy_Text(&t, 3, copy));
        total += std::atof(t.value.text);
        if (byCopy) {
          SValue rest[] = {s, Real(p + 1), Real(length - p)};
          ASSERT_TRUE(F_StringCopy_Text(&s, 3, rest));
        } else {
          SValue front[] = {s, Real(1), Real(p)};
          ASSERT_TRUE(F_StringDelete_Text(&s, 3, front));
        }
        expected.erase(0, expected.find(',') + 1);
        ASSERT_EQ(std::string(s.value.text), expected) << k;
        if (!expected.empty()) {
          ASSERT_TRUE(inside(s.value.text, block, capacity)) << k;
        }
        movedOn = movedOn || s.value.text > block;
        // Whatever the block records speaks of the rest.
        bool oneByte = false;
        uint32_t size = MemoryManager::BlockSize(s.value.text);
        ASSERT_GT(size, expected.size());
        size_t recorded = TextRecord_Bytes(s.value.text, size, &oneByte);
        ASSERT_TRUE(recorded == TEXT_RECORD_NONE || recorded == expected.size()) << k << " " << recorded;
      }
      EXPECT_TRUE(movedOn);  // the rest was left where it lay, not moved to the block's start each time
      EXPECT_EQ(total, 399.0 * 400 / 2);
      EXPECT_EQ(realOf("string_length", {s}), 0);
      Value_Free(&s);
      Value_Free(&t);
    }
  }
  Value_Free(&comma);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

TEST_F(TextFrontDrops, ACutTextIsCopiedWrittenOverAndFreedAsAnyText) {
  std::string text = numbers(100, 140, ';');
  SValue s = Text(text.c_str());
  SValue front[] = {s, Real(1), Real(12)};
  ASSERT_TRUE(F_StringDelete_Text(&s, 3, front));
  char* cut = s.value.text;
  ASSERT_EQ(std::string(cut), text.substr(12));
  // A copy of it is a text of its own.
  SValue copy{};
  Value_Copy(&copy, &s);
  EXPECT_NE(copy.value.text, cut);
  EXPECT_EQ(std::string(copy.value.text), text.substr(12));
  // A shorter text copied into the variable is written over the cut block, which is then read as it.
  SValue shorter = Text("abc");
  Value_Copy(&s, &shorter);
  EXPECT_EQ(s.value.text, cut);
  EXPECT_EQ(realOf("string_length", {s}), 3);
  EXPECT_EQ(realOf("string_pos", {shorter, s}), 1);
  // Characters of the copy stored into the cut block; then a longer one moves it into a block of its own.
  SValue at[] = {copy, Real(5)};
  ASSERT_TRUE(F_StringCharAt_Text(&s, 2, at));
  EXPECT_EQ(std::string(s.value.text), text.substr(16, 1));
  SValue longer = Text(std::string(300, 'w').c_str());
  Value_Copy(&s, &longer);
  EXPECT_FALSE(inside(s.value.text, cut - 12, 200));
  EXPECT_EQ(realOf("string_length", {s}), 300);
  for (SValue* v : {&s, &copy, &shorter, &longer}) Value_Free(v);
}

TEST_F(TextFrontDrops, AMiddleCopyIntoItselfEndsWhereTheCopyEnds) {
  SValue s = Text("abcdefghijklmnopqrstuvwxyz");
  SValue middle[] = {s, Real(3), Real(5)};
  ASSERT_TRUE(F_StringCopy_Text(&s, 3, middle));
  EXPECT_EQ(std::string(s.value.text), "cdefg");
  EXPECT_EQ(realOf("string_length", {s}), 5);
  Value_Free(&s);
}

TEST_F(TextFrontDrops, WideTextsAndTheSizeCachesAfterTheCutTextIsFreed) {
  // Two-byte characters: the measure of the cut text (a cursor for a long wide text) is of it alone.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += i % 2 ? "\xC3\xA9" : "x";
  SValue s = Text(wide.c_str());
  EXPECT_EQ(realOf("string_length", {s}), 60);
  for (int k = 0; k < 3; ++k) {
    SValue front[] = {s, Real(1), Real(3)};
    ASSERT_TRUE(F_StringDelete_Text(&s, 3, front));
    EXPECT_EQ(realOf("string_length", {s}), 57 - 3 * k) << k;
    EXPECT_EQ(Call("string_char_at", {Text(s.value.text), Real(2)}).text(), k % 2 ? "\xC3\xA9" : "x") << k;
  }
  // The cut block measured last is freed; the texts made after it, perhaps at its addresses, are
  // measured as themselves.
  Value_Free(&s);
  for (size_t n : {30, 70, 90, 120}) {
    SValue fresh = Text(std::string(n, 'z').c_str());
    EXPECT_EQ(realOf("string_length", {fresh}), static_cast<double>(n));
    SValue front[] = {fresh, Real(1), Real(1)};
    ASSERT_TRUE(F_StringDelete_Text(&fresh, 3, front));
    EXPECT_EQ(realOf("string_length", {fresh}), static_cast<double>(n - 1));
    Value_Free(&fresh);
  }
}

}  // namespace

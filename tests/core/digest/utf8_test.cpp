#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Base/UTF8.h"

namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;  // decoded from the start; a terminator follows
  uint16_t codePoint;
  int advance;
};

TEST(UTF8, GetCharDecodesEachSequenceLengthAndMalformedForms) {
  const DecodeCase cases[] = {
      {"ascii", "A", 0x41, 1},
      {"two-byte e-acute", "\xC3\xA9", 0xE9, 2},
      {"two-byte lowest", "\xC2\x80", 0x80, 2},
      {"three-byte euro", "\xE2\x82\xAC", 0x20AC, 3},
      {"three-byte highest", "\xEF\xBF\xBF", 0xFFFF, 3},
      // A 4-byte sequence is read as a 3-byte one: (F0 & 0x0F) << 12 | (9F & 0x3F) << 6 | (98 & 0x3F).
      {"four-byte as three", "\xF0\x9F\x98\x80", 0x07D8, 3},
      // A lone continuation byte is a lead byte of 0x80 or more: 0x80..0x9F take two bytes.
      {"lone continuation", "\x80" "A", (0 << 6) | 0x01, 2},
      // 0xA0..0xBF have 0x20 set and take three bytes.
      {"continuation with 0x20", "\xBF" "AB", ((0xBF & 0x0F) << 12) | (0x01 << 6) | 0x02, 3},
      // Continuation bytes are not checked.
      {"bad continuation", "\xC3" "A", (0x03 << 6) | 0x01, 2},
      // Sequences cut short by the terminator stop at it.
      {"two-byte truncated", "\xC3", 0x03 << 6, 1},
      {"three-byte truncated after 1", "\xE2", 0x2000, 1},
      {"three-byte truncated after 2", "\xE2\x82", 0x2080, 2},
      {"terminator", "", 0, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.bytes;  // std::string keeps a terminator after the bytes
    const char* cursor = text.c_str();
    EXPECT_EQ(UTF8_GetChar(&cursor), c.codePoint) << c.name;
    EXPECT_EQ(cursor - text.c_str(), c.advance) << c.name;
  }
}

TEST(UTF8, PutCharWritesOneTwoOrThreeBytesFromTheLow16Bits) {
  struct Case {
    uint32_t codePoint;
    std::string bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xEF\x98\x80"},  // only the low 16 bits (0xF600) are written
  };
  for (const auto& c : cases) {
    char out[8] = {};
    char* cursor = out;
    UTF8_PutChar(&cursor, c.codePoint);
    EXPECT_EQ(std::string(out, cursor - out), c.bytes) << std::hex << c.codePoint;
    // Every written 16-bit code point decodes back.
    const char* read = out;
    EXPECT_EQ(UTF8_GetChar(&read), c.codePoint & 0xFFFF);
    EXPECT_EQ(read, cursor);
  }
}

TEST(UTF8, LengthCountsCodePointsAndStopsAtTheTerminator) {
  EXPECT_EQ(UTF8_Length(nullptr), 0);
  EXPECT_EQ(UTF8_Length(""), 0);
  EXPECT_EQ(UTF8_Length("abc"), 3);
  EXPECT_EQ(UTF8_Length("\xC3\xA9"), 1);
  EXPECT_EQ(UTF8_Length("a\xE2\x82\xAC" "b"), 3);
  // A 4-byte sequence counts as a 3-byte one plus a continuation byte (0x80: a 2-byte lead).
  EXPECT_EQ(UTF8_Length("\xF0\x9F\x98\x80"), 2);
  // A lead byte whose sequence runs into the terminator is counted once, never past the end.
  EXPECT_EQ(UTF8_Length("a\xE2"), 2);
  EXPECT_EQ(UTF8_Length("\xC3"), 1);
}

TEST(UTF8, CompareNGivesTheFirstDifferenceOrZero) {
  struct Case {
    const char* a;
    const char* b;
    int32_t n;
    int32_t result;
  } cases[] = {
      {"ab", "abc", 3, -99},
      {"ab", "abc", 2, 0},
      {"abc", "ab", 3, 99},
      {"abc", "abd", 0, 0},
      {"abc", "abd", 3, 'c' - 'd'},
      {"abc", "abc", 10, 0},
      {"", "", 1, 0},
      {"\xC3\xA9", "e", 1, 0xE9 - 'e'},
      {"x\xE2\x82\xAC", "x\xE2\x82\xAC", 2, 0},
      {nullptr, "a", 1, -'a'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTF8_CompareN(c.a, c.b, c.n), c.result) << (c.a ? c.a : "(null)") << " / " << c.b << " n=" << c.n;
  }
}

TEST(UTF8, WalkingEveryTwoByteTextEndsAtItsTerminator) {
  // Each pair of bytes, terminated: the walk stops exactly at the terminator (ASan checks no read beyond).
  for (int first = 1; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      char* text = new char[3]{static_cast<char>(first), static_cast<char>(second), 0};
      const char* cursor = text;
      int steps = 0;
      while (*cursor && steps < 4) {
        UTF8_GetChar(&cursor);
        ++steps;
      }
      ASSERT_LE(cursor - text, second ? 2 : 1);
      ASSERT_EQ(*cursor, 0);
      delete[] text;
    }
  }
}

}  // namespace

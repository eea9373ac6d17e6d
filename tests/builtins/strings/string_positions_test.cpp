// Character positions of the string built-ins over long texts, where the walkers skip runs of one-byte
// characters a word at a time and look at the text a window at a time: every answer is checked against a
// walk of one character at a time, in ASCII, two-, three- and four-byte text, malformed text and text
// whose last sequence is cut by the terminator.
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Base/UTF8.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

class StringPositions : public MathFamilyTest {};

// The reference walk: one character at a time with the reader itself.
const char* walk(const char* text, int64_t count) {
  while (count > 0 && *text) {
    UTF8_GetChar(&text);
    --count;
  }
  return text;
}

int64_t walkLength(const char* text) {
  int64_t n = 0;
  while (*text) {
    UTF8_GetChar(&text);
    ++n;
  }
  return n;
}

// The reference search: a code-point comparison at each character position.
int64_t walkFind(const char* sub, const char* text) {
  if (!*sub || !*text) return -1;
  int32_t n = static_cast<int32_t>(walkLength(sub));
  for (int64_t at = 0; *text; ++at) {
    if (UTF8_CompareN(text, sub, n) == 0) return at;
    UTF8_GetChar(&text);
  }
  return -1;
}

std::string between(const char* from, const char* to) { return std::string(from, static_cast<size_t>(to - from)); }

// Texts long enough to cross many words and windows, with runs of one-byte characters of every length
// between longer characters.
std::vector<std::string> texts() {
  std::vector<std::string> out;
  std::string ascii;
  for (int i = 0; i < 700; ++i) ascii += static_cast<char>('a' + i % 26);
  out.push_back(ascii);
  const char* wide[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xD0\xAF"};
  std::string mixed;
  for (int run = 0; mixed.size() < 1500; ++run) {
    mixed += std::string(static_cast<size_t>(run % 19), static_cast<char>('A' + run % 26));
    mixed += wide[run % 4];
  }
  out.push_back(mixed);
  std::string dense;
  for (int i = 0; i < 300; ++i) dense += wide[i % 3];
  out.push_back(dense);
  // Malformed: lone continuation bytes (one read as a 2-byte, one as a 3-byte lead), 4-byte and higher
  // leads among letters, and a text cut in the middle of its last character.
  out.push_back(std::string(300, 'x') + "\x80y\xBFz\xA0" + std::string(40, 'q') + "\xF0\x9F" + std::string(20, 'r') +
                "\xC3\xA9\xF0zz\xC3\xA9\xFFzzzzzzzzzzzzzzzzzz\xE2\x82");
  out.push_back(std::string(255, 'k') + "\xC3");
  out.push_back("");
  return out;
}

TEST_F(StringPositions, LengthAndCharAtAgreeWithAWalkAtEveryPosition) {
  for (const std::string& t : texts()) {
    const char* s = t.c_str();
    int64_t length = walkLength(s);
    EXPECT_EQ(Call("string_length", {Text(s)}).real(), static_cast<double>(length)) << t.size() << " bytes";
    for (int64_t i = -2; i <= length + 2; ++i) {
      const char* at = walk(s, (i > 1 ? i : 1) - 1);
      Call c("string_char_at", {Text(s), Real(static_cast<double>(i))});
      if (!*at) {
        EXPECT_TRUE(c.isEmptyResult()) << "position " << i << " of " << t.size() << " bytes";
      } else {
        EXPECT_EQ(c.text(), between(at, walk(at, 1))) << "position " << i << " of " << t.size() << " bytes";
      }
    }
  }
}

TEST_F(StringPositions, CopyDeleteInsertAndByteAtAgreeWithAWalk) {
  for (const std::string& t : texts()) {
    const char* s = t.c_str();
    int64_t length = walkLength(s);
    std::vector<int64_t> positions = {-3, 0, 1, 2, length - 1, length, length + 1, length + 2};
    for (int64_t i = 3; i < length; i += 7) positions.push_back(i);
    for (int64_t i : positions) {
      for (int64_t count : {-1, 0, 1, 3, 300}) {
        std::string where = "(" + std::to_string(i) + ", " + std::to_string(count) + ") of " +
                            std::to_string(t.size()) + " bytes";
        int64_t start = (i > 1 ? i : 1) - 1;
        int64_t n = count > 0 ? count : 0;
        if (start + n > length) n = length - start;
        Call copy("string_copy", {Text(s), Real(static_cast<double>(i)), Real(static_cast<double>(count))});
        if (n < 0) {
          EXPECT_EQ(copy.text(), "") << "copy " << where;
          EXPECT_TRUE(Reported("string_copy(", false)) << "copy " << where;
        } else {
          const char* first = walk(s, start);
          EXPECT_EQ(copy.text(), between(first, walk(first, n))) << "copy " << where;
        }
        std::string deleted = t;
        int64_t b = i - 1;
        if (b >= 0 && b < length && count >= 1) {
          const char* from = walk(s, b);
          const char* to = walk(from, count < length - b ? count : length - b);
          deleted = between(s, from) + to;
        }
        EXPECT_EQ(Call("string_delete", {Text(s), Real(static_cast<double>(i)), Real(static_cast<double>(count))})
                      .text(),
                  deleted)
            << "delete " << where;
      }
      int64_t p = i - 1 < 0 ? 0 : (i - 1 > length ? length : i - 1);
      const char* split = walk(s, p);
      EXPECT_EQ(Call("string_insert", {Text("XY"), Text(s), Real(static_cast<double>(i))}).text(),
                between(s, split) + "XY" + split)
          << "insert at " << i;
      auto bytes = static_cast<int64_t>(t.size());
      int64_t at = i < 1 ? 1 : (i > bytes ? bytes : i);
      EXPECT_EQ(Call("string_byte_at", {Text(s), Real(static_cast<double>(i))}).real(),
                bytes ? static_cast<double>(static_cast<int8_t>(s[at - 1])) : 0.0)
          << "byte at " << i;
    }
  }
}

TEST_F(StringPositions, PosFindsTheFirstCharacterPosition) {
  for (const std::string& t : texts()) {
    const char* s = t.c_str();
    int64_t length = walkLength(s);
    std::vector<std::string> subs = {"\xE2\x82\xAC", "\xC3\xA9" "A", "zzz-none", "\x80", "r\xE2\x82"};
    for (int64_t i = 0; i < length; i += 13) {
      const char* from = walk(s, i);
      subs.push_back(between(from, walk(from, 2)));
    }
    for (const std::string& sub : subs) {
      EXPECT_EQ(Call("string_pos", {Text(sub.c_str()), Text(s)}).real(), static_cast<double>(walkFind(sub.c_str(), s) + 1))
          << "sub of " << sub.size() << " bytes in " << t.size() << " bytes";
    }
    // Replacing every occurrence walks the same search.
    std::string expected;
    const char* rest = s;
    if (*rest) {
      for (;;) {
        int64_t at = walkFind("\xE2\x82\xAC", rest);
        if (at < 0) {
          expected += rest;
          break;
        }
        const char* match = walk(rest, at);
        expected += between(rest, match) + "<e>";
        rest = walk(match, 1);
        if (!*rest) break;
      }
      EXPECT_EQ(Call("string_replace_all", {Text(s), Text("\xE2\x82\xAC"), Text("<e>")}).text(), expected);
    }
  }
}

// Texts of the same length and address-sized shapes, read in turn, and texts made from one another: no
// answer may come from the text read before.
TEST_F(StringPositions, EachTextIsReadOnItsOwn) {
  std::string a = std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b');
  std::string b = "\xE2\x82\xAC" + std::string(79, 'c');
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Call("string_char_at", {Text(a.c_str()), Real(42)}).text(), "b");
    EXPECT_EQ(Call("string_char_at", {Text(b.c_str()), Real(42)}).text(), "c");
    EXPECT_EQ(Call("string_char_at", {Text(a.c_str()), Real(41)}).text(), "\xC3\xA9");
    EXPECT_EQ(Call("string_length", {Text(a.c_str())}).real(), 81);
    EXPECT_EQ(Call("string_length", {Text(b.c_str())}).real(), 80);
  }
  // A byte changed into a lead byte joins two characters; the copy is read as the new text.
  Call changed("string_set_byte_at", {Text(std::string(20, 'x').c_str()), Real(10), Real(0xC3)});
  EXPECT_EQ(Call("string_length", {Text(changed.value().value.text)}).real(), 19);
  EXPECT_EQ(Call("string_char_at", {Text(changed.value().value.text), Real(10)}).text(), "\xC3x");
  EXPECT_EQ(Call("string_char_at", {Text(changed.value().value.text), Real(11)}).text(), "x");
  EXPECT_EQ(Call("string_char_at", {Text(std::string(20, 'x').c_str()), Real(11)}).text(), "x");
  // An inserted character moves the ones after it; the text it was made from keeps its positions.
  std::string base = std::string(30, 'm') + "n";
  Call inserted("string_insert", {Text("\xE2\x82\xAC"), Text(base.c_str()), Real(5)});
  EXPECT_EQ(Call("string_char_at", {Text(inserted.value().value.text), Real(5)}).text(), "\xE2\x82\xAC");
  EXPECT_EQ(Call("string_char_at", {Text(inserted.value().value.text), Real(32)}).text(), "n");
  EXPECT_EQ(Call("string_char_at", {Text(base.c_str()), Real(31)}).text(), "n");
  EXPECT_EQ(Call("string_pos", {Text("n"), Text(inserted.value().value.text)}).real(), 32);
}

TEST(StringWalk, AdvanceStopsAtTheTerminatorAndCountsWhatItPassed) {
  for (const std::string& t : texts()) {
    int64_t length = walkLength(t.c_str());
    for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{8}, int64_t{9}, int64_t{255}, int64_t{256},
                      int64_t{257}, length - 1, length, length + 5}) {
      if (k < 0) continue;
      const char* cursor = t.c_str();
      int64_t passed = UTF8_Advance(&cursor, k);
      EXPECT_EQ(passed, k < length ? k : length) << k << " of " << t.size() << " bytes";
      EXPECT_EQ(cursor, walk(t.c_str(), k)) << k << " of " << t.size() << " bytes";
    }
    EXPECT_EQ(UTF8_Length(t.c_str()), length);
  }
  // Texts longer than a window, whose characters straddle the window's edges, and one cut at the end.
  std::string euros, mixed;
  for (int i = 0; i < 3000; ++i) euros += "\xE2\x82\xAC";
  for (int i = 0; i < 2500; ++i) mixed += (i % 5 == 0) ? "\xC3\xA9" : (i % 7 == 0 ? "\xE2\x82\xAC" : "abc");
  for (const std::string& t : {euros, mixed, euros + "\xE2\x82", std::string(5000, 'z') + euros}) {
    int64_t length = walkLength(t.c_str());
    EXPECT_EQ(UTF8_Length(t.c_str()), length) << t.size() << " bytes";
    for (int64_t k = 0; k <= length + 1; k += 97) {
      const char* cursor = t.c_str();
      EXPECT_EQ(UTF8_Advance(&cursor, k), k < length ? k : length);
      EXPECT_EQ(cursor, walk(t.c_str(), k)) << k << " of " << t.size() << " bytes";
    }
  }
}

}  // namespace

// Character positions of the string built-ins over long texts, where the walkers skip runs of one-byte
// characters a word at a time and look at the text a window at a time: every answer is checked against a
// walk of one character at a time, in ASCII, two-, three- and four-byte text, malformed text and text
// whose last sequence is cut by the terminator.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Base/UTF8.h"
#include "engine/core/Platform/MemoryManager.h"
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
  // Short texts, measured as they are read: a longer character at the start, at the end of 8 and of 9
  // bytes and past a word boundary of 16, and one-byte texts about the 64 bytes a copy reads near the start.
  for (const char* shortText : {"\xC3\xA9w12 w5 ", "abcdef\xC3\xA9", "abcdefg\xC3\xA9", "abcdefghijklmno\xE2\x82\xAC",
                                "w3 w17 ", "abcdefghijklmnopq\xC3\xA9rs"})
    out.push_back(shortText);
  // Needles of a few one-byte characters, read near the start: one that ends the text partly matched, one
  // found past a partial match, one past the bytes read near the start, and longer characters that a
  // search decodes into one-byte ones (an over-long 'a', a lone continuation byte taking the 'a' after it).
  for (const char* near : {"aaab w12 w5", "k\xC1\xA1x", "x\x80" "ab"}) out.push_back(near);
  out.push_back(std::string(40, 'n') + "ab");
  out.push_back(std::string(63, 'n'));
  out.push_back(std::string(64, 'm'));
  out.push_back(std::string(60, 'p') + "\xD0\xAF" + "tt");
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
      for (int64_t count : {-1, 0, 1, 3, 63, 300}) {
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
    std::vector<std::string> subs = {"\xE2\x82\xAC", "\xC3\xA9" "A", "zzz-none", "\x80", "r\xE2\x82", " ", "w5 ",
                                     "aab", "ka", "ab", "nab", "abcdefgh", "abcdefghi", "nnnnnnnnn"};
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

// Texts of one length whose characters are of each width, so that a block written over or handed out
// again holds the same number of bytes with other characters.
std::vector<std::string> sameSizedTexts() {
  std::string one(240, 'o'), two, three, four, mixed;
  for (int i = 0; i < 120; ++i) two += "\xC3\xA9";
  for (int i = 0; i < 80; ++i) three += "\xE2\x82\xAC";
  for (int i = 0; i < 60; ++i) four += "\xF0\x9F\x98\x80";
  for (int i = 0; i < 40; ++i) mixed += "a\xC3\xA9\xE2\x82\xAC";
  return {two, one, three, four, mixed, two};
}

}  // namespace

// The tests below call the built-ins with values whose blocks they hold themselves, as the interpreter
// lends a variable's text: the built-ins then see the same address again and again.
namespace {

class BuiltInArgs : public MathFamilyTest {
 protected:
  // Calls a built-in with the values as they are: none is released by the call.
  static std::string charAt(const SValue& v, int64_t i) {
    SValue args[2] = {v, Real(static_cast<double>(i))};
    SValue result{};
    Code_Function_Get(builtintest::IndexOf("string_char_at"))->fn(result, nullptr, nullptr, 2, args);
    std::string out = Value_Kind(&result) == KIND_STRING && result.value.text ? result.value.text : "<none>";
    Value_Free(&result);
    return out;
  }
  static double byteAt(const SValue& v, int64_t i) {
    SValue args[2] = {v, Real(static_cast<double>(i))};
    SValue result{};
    Code_Function_Get(builtintest::IndexOf("string_byte_at"))->fn(result, nullptr, nullptr, 2, args);
    return result.value.real;
  }
  static double length(const SValue& v) {
    SValue args[1] = {v};
    SValue result{};
    Code_Function_Get(builtintest::IndexOf("string_length"))->fn(result, nullptr, nullptr, 1, args);
    return result.value.real;
  }
  static void expectAll(const SValue& v, const std::string& what) {
    const char* s = v.value.text;
    int64_t n = walkLength(s);
    EXPECT_EQ(length(v), static_cast<double>(n)) << what;
    for (int64_t i = 1; i <= n + 1; ++i) {
      const char* at = walk(s, i - 1);
      EXPECT_EQ(charAt(v, i), *at ? between(at, walk(at, 1)) : "<none>") << what << " at " << i;
    }
  }
};

// One block written over in place with texts of the same byte length and other characters, as a copy into
// a variable that holds a long enough text does: each is read as itself, forwards, backwards and at
// random, never by what was known of the text before.
TEST_F(BuiltInArgs, ABlockWrittenOverInPlaceIsReadAsItsNewText) {
  std::vector<std::string> texts = sameSizedTexts();
  SValue held{};
  Value_SetString(&held, texts[0].c_str());
  char* block = held.value.text;
  for (size_t k = 0; k < texts.size(); ++k) {
    SValue src{};
    Value_SetString(&src, texts[k].c_str());
    Value_Copy(&held, &src);  // the copy reuses the held block
    Value_Free(&src);
    ASSERT_EQ(held.value.text, block);
    std::string what = "text " + std::to_string(k);
    int64_t n = walkLength(block);
    // Half way in first, so that a cursor stands in the middle of the old text when the new one comes.
    EXPECT_EQ(charAt(held, n / 2), between(walk(block, n / 2 - 1), walk(block, n / 2))) << what;
    expectAll(held, what);
    for (int64_t i = n; i >= 1; i -= 7) EXPECT_EQ(charAt(held, i), between(walk(block, i - 1), walk(block, i))) << what;
  }
  // Characters deleted where they lie.
  String_DeleteChars(block, 0, 30);
  expectAll(held, "after the delete");
  Value_Free(&held);
}

// string_byte_at near and far into one held block, measured as a whole first, while it is written over
// in place and shortened where it lies: each answer is a byte of the text as it is now, and a position
// past its end gives its last byte.
TEST_F(BuiltInArgs, ByteAtReadsAHeldTextAsItIsNow) {
  std::vector<std::string> texts = sameSizedTexts();
  SValue held{};
  Value_SetString(&held, texts[0].c_str());
  char* block = held.value.text;
  auto expectBytes = [&](const std::string& what) {
    auto n = static_cast<int64_t>(std::strlen(block));
    EXPECT_EQ(length(held), static_cast<double>(walkLength(block))) << what;
    for (int64_t i : {int64_t{1}, int64_t{64}, int64_t{65}, n / 2, n - 1, n, n + 1, n + 500}) {
      double want = n ? static_cast<double>(static_cast<int8_t>(block[std::min(std::max(i, int64_t{1}), n) - 1])) : 0;
      EXPECT_EQ(byteAt(held, i), want) << what << " at " << i;
    }
  };
  for (size_t k = 0; k < texts.size(); ++k) {
    SValue src{};
    Value_SetString(&src, texts[k].c_str());
    Value_Copy(&held, &src);  // the copy reuses the held block
    Value_Free(&src);
    ASSERT_EQ(held.value.text, block);
    expectBytes("text " + std::to_string(k));
  }
  String_DeleteChars(block, 0, 30);
  expectBytes("after a delete");
  String_DeleteChars(block, 10, 1000);
  expectBytes("cut to 10 characters");
  Value_Free(&held);
}

// Blocks freed and made again of the same size (the allocator mostly hands the same address back; a
// checking build may not), each with text of other characters: every answer is the new text's.
TEST_F(BuiltInArgs, ABlockMadeAgainAtTheSameAddressIsReadAsItsNewText) {
  std::vector<std::string> texts = sameSizedTexts();
  size_t size = texts[0].size() + 1;
  int sameAddress = 0;
  void* previous = nullptr;
  for (size_t k = 0; k < texts.size(); ++k) {
    auto* block = static_cast<char*>(MEM_ALLOC(size));
    if (block == previous) ++sameAddress;
    std::memcpy(block, texts[k].c_str(), size);
    SValue v{};
    Value_SetStringOwned(&v, block);
    int64_t n = walkLength(block);
    EXPECT_EQ(charAt(v, n / 2), between(walk(block, n / 2 - 1), walk(block, n / 2)));
    expectAll(v, "text " + std::to_string(k));
    previous = block;
    Value_Free(&v);
  }
  RecordProperty("same_address", sameAddress);
}

// Two texts and then more texts than there are cursors, read a character of each in turn: each keeps
// its own positions.
TEST_F(BuiltInArgs, TextsReadInTurnKeepTheirOwnPositions) {
  std::vector<std::string> texts = sameSizedTexts();
  for (size_t count : {size_t{2}, texts.size()}) {
    std::vector<SValue> values(count);
    for (size_t k = 0; k < count; ++k) Value_SetString(&values[k], (texts[k] + std::to_string(k)).c_str());
    for (int64_t i = 1; i <= 122; ++i) {
      for (size_t k = 0; k < count; ++k) {
        const char* s = values[k].value.text;
        const char* at = walk(s, i - 1);
        EXPECT_EQ(charAt(values[k], i), *at ? between(at, walk(at, 1)) : "<none>") << "text " << k << " at " << i;
      }
    }
    for (size_t k = 0; k < count; ++k) {
      EXPECT_EQ(length(values[k]), static_cast<double>(walkLength(values[k].value.text)));
      Value_Free(&values[k]);
    }
  }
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

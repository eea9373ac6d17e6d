// String built-ins that build edited texts: string_delete, string_insert, string_lower, string_upper,
// string_repeat, the letter and digit filters, string_replace, string_replace_all and string_count.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

class StringEdit : public MathFamilyTest {};

struct TextCase {
  const char* text;
  double a, b;
  const char* expected;
};

TEST_F(StringEdit, StringDeleteCountsCharacters) {
  const TextCase cases[] = {
      {"hello", 2, 2, "hlo"},   {"hello", 4, 10, "hel"},  {"hello", 3, 0, "hello"},
      {"hello", 0, 2, "hello"}, {"hello", 6, 1, "hello"}, {"hello", 5, 1, "hell"},
      {"hello", 1.5, 1.5, "hlo"}, {"a\xC3\xA9\xE2\x82\xAC" "b", 2, 2, "ab"}, {"", 1, 1, ""},
      // A range of one-byte characters before longer ones, and ranges up to and past a short text's end.
      {"ab\xC3\xA9" "cd", 1, 2, "\xC3\xA9" "cd"}, {"ab\xC3\xA9" "cd", 2, 1, "a\xC3\xA9" "cd"},
      {"ab\xC3\xA9" "cd", 2, 2, "acd"}, {"abc", 2, 5, "a"}, {"abc", 3, 1, "ab"}, {"abc", 4, 1, "abc"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Call("string_delete", {Text(c.text), Real(c.a), Real(c.b)}).text(), c.expected)
        << c.text << ", " << c.a << ", " << c.b;
  }
  EXPECT_TRUE(Call("string_delete", {NoText(), Real(1), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_delete", {Real(12), Real(1), Real(1)}).isEmptyResult());
}

TEST_F(StringEdit, StringInsertHoldsThePositionInTheText) {
  struct Case {
    const char* sub;
    const char* text;
    double index;
    const char* expected;
  } cases[] = {
      {"XY", "abc", 1, "XYabc"},  {"XY", "abc", 99, "abcXY"}, {"XY", "abc", -5, "XYabc"},
      {"XY", "abc", 3, "abXYc"},  {"XY", "abc", 4, "abcXY"},  {"\xC3\xA9", "a\xE2\x82\xAC", 2, "a\xC3\xA9\xE2\x82\xAC"},
      {"", "abc", 2, "abc"},      {"X", "", 1, "X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call("string_insert", {Text(c.sub), Text(c.text), Real(c.index)}).text(), c.expected)
        << c.sub << " into " << c.text << " at " << c.index;
  }
  EXPECT_EQ(Call("string_insert", {Text("X"), NoText(), Real(1)}).text(), "X");
  EXPECT_TRUE(Call("string_insert", {Text(""), NoText(), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_insert", {Real(1), Text("abc"), Real(1)}).isEmptyResult());
  EXPECT_TRUE(Call("string_insert", {Text("X"), Real(1), Real(1)}).isEmptyResult());
}

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value ? value : "", value != nullptr});
      unsetenv(name);
    }
    setenv("LANG", lang, 1);
  }
  ~LocaleEnvironment() {
    for (const Saved& s : m_saved) {
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> m_saved;
};

TEST_F(StringEdit, CaseFollowsTheUsersLocaleWithoutSwitchingTheProcess) {
  {
    LocaleEnvironment env("C.UTF-8");
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9\xE2\x82\xAC\xC3\x9F" "z1")}).text(),
              "A\xC3\x89\xE2\x82\xAC\xC3\x9F" "Z1");
    EXPECT_EQ(Call("string_lower", {Text("\xC3\x80" "B\xCE\xA3")}).text(), "\xC3\xA0" "b\xCF\x83");
    EXPECT_EQ(Call("string_lower", {Text("\xC4\xB0")}).text(), "i") << "a character may change its length";
    EXPECT_EQ(Call("string_upper", {Text("a\xF0\x9F\x98\x80")}).text(), "A\xF0\x9F\x98\x80")
        << "characters without a case keep their bytes";
    // A long run of one-byte characters, alone and then with a longer character after it.
    std::string words, upperWords, lowerWords;
    for (int i = 0; i < 40; ++i) words += "Word ", upperWords += "WORD ", lowerWords += "word ";
    EXPECT_EQ(Call("string_upper", {Text(words.c_str())}).text(), upperWords);
    EXPECT_EQ(Call("string_lower", {Text(words.c_str())}).text(), lowerWords);
    EXPECT_EQ(Call("string_upper", {Text((words + "\xC3\xA9z").c_str())}).text(), upperWords + "\xC3\x89Z");
    // The variable changed in place, then back: each call reads the classification the variables name now.
    setenv("LANG", "C", 1);
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9");
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\x89");
    // The C library closes up what it removes and appends what it adds, in place where its table has
    // room: another variable removed and LC_ALL added keep the table's length, then LC_ALL goes, then two
    // are added.
    char path[] = "PATH=/bin", lang[] = "LANG=C.UTF-8", other[] = "KESTRUN_CASE_TEST=1", all[] = "LC_ALL=C";
    char* table[] = {path, lang, other, nullptr, nullptr, nullptr};
    char** saved = environ;
    environ = table;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\x89");
    // LANG's entry replaced, then its text changed where it lies, with another entry after it.
    char langC[] = "LANG=C";
    table[1] = langC;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9");
    table[1] = lang;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\x89");
    lang[6] = '\0';
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9");
    lang[6] = '.';
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\x89");
    table[2] = all;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9");
    table[2] = nullptr;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\x89");
    table[2] = other;
    table[3] = all;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9");
    environ = saved;
    EXPECT_EQ(Call("string_lower", {Text((words + "\xC3\x89Z").c_str())}).text(), lowerWords + "\xC3\xA9z");
  }
  {
    LocaleEnvironment env("C");
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9") << "the C locale maps ASCII only";
  }
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  EXPECT_EQ(Call("string_upper", {Text("")}).text(), "");
  EXPECT_EQ(Call("string_upper", {NoText()}).text(), "");
  EXPECT_TRUE(Call("string_lower", {Real(65)}).isEmptyResult());
}

// Every one-byte character, in texts of 1 to 24 bytes and in one of all of them, mapped both ways by the
// UTF-8 classification and by the C one: only the letters change, whatever lies beside them.
TEST_F(StringEdit, CaseMapsEachOneByteCharacterAtAnyLength) {
  for (const char* name : {"C.UTF-8", "C"}) {
    LocaleEnvironment env(name);
    std::string all;
    for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
    std::vector<std::string> texts{all};
    for (size_t length = 1; length <= 24; ++length)
      for (size_t from = 0; from + length <= all.size(); from += 11) texts.push_back(all.substr(from, length));
    for (const std::string& text : texts) {
      std::string upper = text, lower = text;
      for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      EXPECT_EQ(Call("string_upper", {Text(text.c_str())}).text(), upper) << name << ": " << text;
      EXPECT_EQ(Call("string_lower", {Text(text.c_str())}).text(), lower) << name << ": " << text;
    }
  }
}

// Any byte of a variable's value written over where it lies, one at a time, is seen by the next call;
// a name that is not installed falls back to the UTF-8 classification, which maps what the C one does not.
TEST_F(StringEdit, CaseNoticesEachByteOfTheValueWrittenOverInPlace) {
  LocaleEnvironment env("C");
  for (const char* name : {"C", "POSIX"}) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "LANG=%s", name);
    char other[] = "KESTRUN_CASE_TEST=1";
    char* table[] = {other, entry, nullptr};
    char** saved = environ;
    environ = table;
    EXPECT_EQ(Call("string_upper", {Text("a\xC3\xA9")}).text(), "A\xC3\xA9") << name;
    for (size_t i = 5; entry[i]; ++i) {
      char kept = entry[i];
      entry[i] = 'Z';
      EXPECT_EQ(Call("string_lower", {Text("\xC3\x89")}).text(), "\xC3\xA9") << entry;
      entry[i] = kept;
      EXPECT_EQ(Call("string_lower", {Text("\xC3\x89")}).text(), "\xC3\x89") << entry;
    }
    environ = saved;
  }
}

TEST_F(StringEdit, StringRepeat) {
  const TextCase cases[] = {
      {"ab", 3, 0, "ababab"}, {"ab", 0, 0, ""}, {"ab", -2, 0, ""}, {"ab", 2.5, 0, "abab"},
      {"ab", 1, 0, "ab"},     {"abc", 1e10, 0, ""},   {"abc", 7, 0, "abcabcabcabcabcabcabc"},
      {"\xE2\x82\xAC", 5, 0, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"ab", 2e9, 0, ""},     // 4e9 bytes cannot be held: an empty text instead of an overflowed length
      {"a", 2147483635, 0, ""},  // fits 31 bits, but not with its terminator in one block of the memory manager
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Call("string_repeat", {Text(c.text), Real(c.a)}).text(), c.expected) << c.text << " x " << c.a;
  EXPECT_TRUE(Call("string_repeat", {Text(""), Real(3)}).isEmptyResult());
  EXPECT_TRUE(Call("string_repeat", {NoText(), Real(3)}).isEmptyResult());
  EXPECT_TRUE(Call("string_repeat", {Real(1), Real(3)}).isEmptyResult());
}

TEST_F(StringEdit, LetterAndDigitFilters) {
  const char* mixed = "a-1 \xC3\xA9_Z9";
  EXPECT_EQ(Call("string_lettersdigits", {Text(mixed)}).text(), "a1Z9");
  EXPECT_EQ(Call("string_letters", {Text(mixed)}).text(), "aZ");
  EXPECT_EQ(Call("string_digits", {Text(mixed)}).text(), "19");
  EXPECT_EQ(Call("string_digits", {Text("abc")}).text(), "");
  EXPECT_TRUE(Call("string_digits", {Text("a1"), Text("b2")}).isEmptyResult());
  EXPECT_TRUE(Call("string_letters", {Real(1)}).isEmptyResult());
}

TEST_F(StringEdit, ReplaceFirstAndAll) {
  struct Case {
    const char* name;
    const char* text;
    const char* sub;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"string_replace_all", "aaaa", "aa", "b", "bb"},
      {"string_replace_all", "abc", "b", "bb", "abbc"},
      {"string_replace", "abab", "b", "", "aab"},
      {"string_replace", "abab", "x", "y", "abab"},
      {"string_replace_all", "abc", "", "x", "abc"},
      {"string_replace_all", "aa", "aa", "", ""},
      {"string_replace_all", "a\xC3\xA9\xE2\x82\xAC\xC3\xA9", "\xC3\xA9", "e", "ae\xE2\x82\xAC" "e"},
      {"string_replace", "a\xC3\xA9\xE2\x82\xAC\xC3\xA9", "\xE2\x82\xAC", "E", "a\xC3\xA9" "E\xC3\xA9"},
      {"string_replace_all", "xyx", "x", "x", "xyx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.name, {Text(c.text), Text(c.sub), Text(c.replacement)}).text(), c.expected)
        << c.name << "(" << c.text << ", " << c.sub << ", " << c.replacement << ")";
  }
  EXPECT_EQ(Call("string_replace", {Text("abab"), Text("b"), NoText()}).text(), "aab");
  EXPECT_TRUE(Call("string_replace_all", {Text(""), Text("a"), Text("b")}).isEmptyResult());
  EXPECT_TRUE(Call("string_replace_all", {Real(11), Text("1"), Text("2")}).isEmptyResult());
  EXPECT_TRUE(Call("string_replace", {Text("11"), Real(1), Text("2")}).isEmptyResult());
  EXPECT_TRUE(Call("string_replace", {Text("11"), Text("1"), Real(2)}).isEmptyResult());
}

TEST_F(StringEdit, StringCountOverlapsByteWise) {
  struct Case {
    SValue sub, text;
    double expected;
  } cases[] = {
      {Text("aa"), Text("aaaa"), 3}, {Text("ab"), Text("abcab"), 2}, {Text(""), Text("abc"), 0},
      {Text("a"), Text(""), 0},      {Text("\xC3\xA9"), Text("\xC3\xA9\xC3\xA9"), 2},
      {Real(1), Text("111"), 0},     {Text("1"), NoText(), 0},
  };
  for (auto& c : cases) EXPECT_EQ(Call("string_count", {c.sub, c.text}).real(), c.expected);
}

TEST(StringHelpers, DeleteCharsInPlace) {
  char* text = static_cast<char*>(MEM_ALLOC(16));
  std::strcpy(text, "a\xC3\xA9" "bcd");
  String_DeleteChars(text, 1, 2);
  EXPECT_STREQ(text, "acd");
  String_DeleteChars(text, 3, 1);
  EXPECT_STREQ(text, "acd");
  String_DeleteChars(text, -1, 1);
  EXPECT_STREQ(text, "acd");
  MEM_FREE(text);
}

}  // namespace

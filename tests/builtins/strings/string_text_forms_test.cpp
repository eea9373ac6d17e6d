// The text forms of string_char_at, string_copy, string_delete and the case changes, which store their
// result straight into a variable: each gives what the built-in gives, into a variable that held a longer
// text (its block written over), a shorter one, a real, no text, or the very text it reads; and the text
// written over a block is read as itself afterwards, never by what was known of the old text.
#include <string>
#include <vector>

#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Base/UTF8.h"
#include "engine/core/Platform/MemoryManager.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

class TextForms : public MathFamilyTest {};

std::string textOf(const SValue& v) {
  if (Value_Kind(&v) != KIND_STRING) return "<not a string>";
  return v.value.text ? v.value.text : "<no text>";
}

// What a variable may hold before the store: the text read itself is added by the test.
std::vector<SValue> holders() {
  std::vector<SValue> out;
  out.push_back(Text(std::string(100, 'q').c_str()));
  out.push_back(Text("a"));
  out.push_back(Real(7));
  out.push_back(NoText());
  return out;
}

// Runs form over every holder and the argument text itself, each result against the built-in's.
void expectSameAsBuiltIn(const char* name, bool (*form)(SValue*, int32_t, const SValue*),
                         const std::vector<SValue>& rest) {
  const std::vector<std::string> texts = {std::string(80, 'x') + "yz", "a\xC3\xA9\xE2\x82\xAC" + std::string(70, 'b') + "\xF0\x9F\x98\x80",
                                          "short", ""};
  for (const std::string& t : texts) {
    std::vector<SValue> args{Text(t.c_str())};
    for (const SValue& r : rest) args.push_back(r);
    std::string expected;
    {
      std::vector<SValue> copies;
      for (const SValue& a : args) {
        SValue c{};
        Value_Copy(&c, &a);
        copies.push_back(c);
      }
      Call call(name, copies);
      expected = call.textOrMark();
    }
    // A copy from past the end is left to the built-in, which reports it; so is a delete of nothing.
    double length = UTF8_Length(t.c_str());
    bool pastEnd = std::string(name) == "string_copy" ? args[1].value.real > length + 1
                   : std::string(name) == "string_delete"
                       ? args[1].value.real < 0.5 || args[2].value.real < 0.5 || args[1].value.real > length
                       : false;
    std::vector<SValue> targets = holders();
    for (SValue& into : targets) {
      std::string before = textOf(into);
      EXPECT_EQ(form(&into, static_cast<int32_t>(args.size()), args.data()), !pastEnd) << name;
      EXPECT_EQ(textOf(into), pastEnd ? before : expected) << name << " of " << t;
      Value_Free(&into);
    }
    // The variable read is the one stored into.
    EXPECT_EQ(form(&args[0], static_cast<int32_t>(args.size()), args.data()), !pastEnd) << name;
    EXPECT_EQ(textOf(args[0]), pastEnd ? t : expected) << name << " of itself, " << t;
    for (SValue& a : args) Value_Free(&a);
  }
}

TEST_F(TextForms, GiveWhatTheBuiltInsGive) {
  for (double at : {-3.0, 1.0, 2.0, 3.0, 4.0, 40.5, 73.0, 82.0, 83.0, 500.0})
    expectSameAsBuiltIn("string_char_at", F_StringCharAt_Text, {Real(at)});
  for (double at : {1.0, 2.0, 3.0, 70.0, 82.0})
    for (double count : {-1.0, 0.0, 1.0, 3.0, 10.0, 1000.0})
      expectSameAsBuiltIn("string_copy", F_StringCopy_Text, {Real(at), Real(count)});
  for (double at : {0.0, 1.0, 2.0, 3.0, 70.0, 82.0, 83.0})
    for (double count : {0.0, 1.0, 3.0, 10.0, 1000.0})
      expectSameAsBuiltIn("string_delete", F_StringDelete_Text, {Real(at), Real(count)});
}

// The case forms take short texts of one-byte characters that stay one byte and leave every other text to
// the built-in; what they store is what the built-in gives, into any holder and into the text read.
TEST_F(TextForms, CaseFormsGiveWhatTheBuiltInsGiveForTheTextsTheyTake) {
  struct Case {
    std::string text;
    bool taken;
  };
  const Case cases[] = {{"a", true},          {"Q", true},  {"MiXeD 12, cases!", true}, {std::string(63, 'k'), true},
                        {std::string(64, 'k'), false}, {"", false}, {"a\xC3\xA9", false}};
  for (const char* name : {"string_lower", "string_upper"}) {
    auto form = std::string(name) == "string_lower" ? F_StringLower_Text : F_StringUpper_Text;
    for (const Case& c : cases) {
      std::string expected;
      {
        Call call(name, {Text(c.text.c_str())});
        expected = call.textOrMark();
      }
      std::vector<SValue> targets = holders();
      for (SValue& into : targets) {
        SValue arg = Text(c.text.c_str());
        std::string before = textOf(into);
        EXPECT_EQ(form(&into, 1, &arg), c.taken) << name << " of " << c.text;
        EXPECT_EQ(textOf(into), c.taken ? expected : before) << name << " of " << c.text;
        EXPECT_EQ(form(&arg, 1, &arg), c.taken);
        EXPECT_EQ(textOf(arg), c.taken ? expected : c.text);
        Value_Free(&arg);
        Value_Free(&into);
      }
    }
  }
  SValue into = Text("kept"), real = Real(5);
  EXPECT_FALSE(F_StringLower_Text(&into, 1, &real));
  EXPECT_FALSE(F_StringUpper_Text(&into, 0, &real));
  EXPECT_EQ(textOf(into), "kept");
  Value_Free(&into);
}

TEST_F(TextForms, LeaveOtherArgumentsToTheBuiltIn) {
  SValue into = Text("kept");
  std::vector<SValue> charAt{Real(1), Real(1)};
  EXPECT_FALSE(F_StringCharAt_Text(&into, 2, charAt.data()));
  std::vector<SValue> copy{Text("abc"), Real(5), Real(1)};
  EXPECT_FALSE(F_StringCopy_Text(&into, 3, copy.data()));  // past the end: the built-in reports it
  EXPECT_FALSE(F_StringCopy_Text(&into, 2, copy.data()));
  EXPECT_EQ(textOf(into), "kept");
  for (SValue& a : copy) Value_Free(&a);
  Value_Free(&into);
}

// A built-in's real result for a text read where it lies, as a lent variable is read.
double readInPlace(const char* name, char* text) {
  const SBuiltInFunction* entry = builtintest::Find(name);
  if (!entry) return -1;
  SValue lent{};
  Value_SetStringOwned(&lent, text);
  SValue result{};
  entry->fn(result, nullptr, nullptr, 1, &lent);
  return Value_Kind(&result) == KIND_REAL ? result.value.real : -1;
}

TEST_F(TextForms, AShorterResultIsWrittenOverTheBlockAndReadAsItself) {
  SValue into = Text(std::string(100, 'q').c_str());
  char* block = into.value.text;
  // The long one-byte text is measured, so that its block records it.
  EXPECT_EQ(readInPlace("string_length", block), 100);
  SValue args[] = {Text("a\xC3\xA9\xE2\x82\xAC" "bc"), Real(2), Real(3)};
  ASSERT_TRUE(F_StringCopy_Text(&into, 3, args));
  EXPECT_EQ(into.value.text, block);
  EXPECT_EQ(textOf(into), "\xC3\xA9\xE2\x82\xAC" "b");
  EXPECT_EQ(readInPlace("string_length", block), 3);
  EXPECT_EQ(readInPlace("string_byte_length", block), 6);
  // What the block records (an append reads it) speaks of the new text, or of nothing.
  bool oneByte = false;
  size_t recorded = TextRecord_Bytes(block, MemoryManager::BlockSize(block), &oneByte);
  EXPECT_TRUE(recorded == TEXT_RECORD_NONE || recorded == 6) << recorded;
  // A character stored over a text of two.
  SValue at[] = {Text("xy\xE2\x82\xAC"), Real(3)};
  ASSERT_TRUE(F_StringCharAt_Text(&into, 2, at));
  EXPECT_EQ(into.value.text, block);
  EXPECT_EQ(textOf(into), "\xE2\x82\xAC");
  EXPECT_EQ(readInPlace("string_length", block), 1);
  Value_Free(&at[0]);
  Value_Free(&args[0]);
  Value_Free(&into);
}

TEST_F(TextForms, ADeleteFromTheVariableItReadsStaysInItsBlock) {
  // A front of 10 is dropped where the text lies; one of 60 outgrows the rest, which moves back to the
  // block's start; a delete inside the text closes it up in place.
  struct Case {
    double at, count;
    size_t offset;
  };
  for (Case c : {Case{1, 10, 10}, Case{1, 60, 0}, Case{5, 10, 0}}) {
    SValue v = Text((std::string(100, 'x') + "yz").c_str());
    char* block = v.value.text;
    EXPECT_EQ(readInPlace("string_length", block), 102);
    SValue args[] = {v, Real(c.at), Real(c.count)};
    ASSERT_TRUE(F_StringDelete_Text(&v, 3, args));
    EXPECT_EQ(v.value.text, block + c.offset);
    EXPECT_EQ(textOf(v), std::string(100 - static_cast<size_t>(c.count), 'x') + "yz");
    EXPECT_EQ(readInPlace("string_length", v.value.text), 102 - c.count);
    bool oneByte = false;
    size_t recorded = TextRecord_Bytes(v.value.text, MemoryManager::BlockSize(v.value.text), &oneByte);
    EXPECT_TRUE(recorded == TEXT_RECORD_NONE || recorded == 102 - c.count) << recorded;
    Value_Free(&v);
  }
}

TEST_F(TextForms, AFrontCutFromTheVariableItReadsCountsTheCharactersItKeeps) {
  // Of 64 characters, one of them longer: the rest keeps 64 bytes or fewer, read where it lies either way.
  const std::string text = std::string(62, 'm') + "\xC3\xA9" + "n";
  for (double count : {1.0, 2.0, 3.0}) {
    SValue v = Text(text.c_str());
    SValue args[] = {v, Real(1), Real(count)};
    ASSERT_TRUE(F_StringDelete_Text(&v, 3, args));
    EXPECT_EQ(textOf(v), text.substr(static_cast<size_t>(count)));
    EXPECT_EQ(readInPlace("string_length", v.value.text), 64 - count) << count;
    EXPECT_EQ(readInPlace("string_byte_length", v.value.text), 65 - count) << count;
    Value_Free(&v);
  }
}

TEST_F(TextForms, ABlockReleasedAndHandedOutAgainIsAskedItsSizeAfresh) {
  // A character stored over a block of eight bytes, which is released and handed out again (most
  // likely at the same address) for a text of one character: five characters no longer fit there.
  SValue into = Text("abcdefg");
  SValue at[] = {Text("xyz"), Real(2)};
  ASSERT_TRUE(F_StringCharAt_Text(&into, 2, at));
  EXPECT_EQ(textOf(into), "y");
  Value_Free(&into);
  SValue again = Text("k");
  SValue copy[] = {Text("12345"), Real(1), Real(5)};
  ASSERT_TRUE(F_StringCopy_Text(&again, 3, copy));
  EXPECT_EQ(textOf(again), "12345");
  EXPECT_GT(MemoryManager::BlockSize(again.value.text), 5u);
  for (SValue* v : {&at[0], &copy[0], &again}) Value_Free(v);
}

// A built-in's result as text: a real's digits, a text (or its mark).
std::string shown(const SValue& v) {
  return Value_Kind(&v) == KIND_REAL ? std::to_string(v.value.real) : textOf(v);
}

// The result of a built-in for a text read where it lies, as a lent variable is read, and reals after it.
std::string callInPlace(const char* name, char* text, const std::vector<double>& rest) {
  const SBuiltInFunction* entry = builtintest::Find(name);
  if (!entry) return "<none>";
  std::vector<SValue> args(1);
  Value_SetStringOwned(&args[0], text);
  for (double r : rest) args.push_back(Real(r));
  SValue result{};
  entry->fn(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
  std::string out = shown(result);
  Value_Free(&result);
  return out;
}

TEST_F(TextForms, TheLongTextMeasuredLastIsCutAndReadAsAFreshCopyIs) {
  // Ranges, characters and bytes at and past the end of a long one-byte text that string_length has just
  // measured (then read by its record), each against the same call on a fresh copy (measured anew), with
  // the same report.
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
  SValue s = Text(text.c_str());
  const struct {
    const char* name;
    std::vector<double> rest;
  } cases[] = {
      {"string_copy", {95, 10}},  {"string_copy", {100, 1}},  {"string_copy", {101, 3}},
      {"string_copy", {102, 1}},  {"string_copy", {70, 0}},   {"string_copy", {66, 30}},
      {"string_char_at", {100}},  {"string_char_at", {101}},  {"string_char_at", {99.5}},
      {"string_byte_at", {100}},  {"string_byte_at", {101}},  {"string_byte_at", {65}},
  };
  for (const auto& c : cases) {
    std::vector<SValue> copied{Text(text.c_str())};
    for (double r : c.rest) copied.push_back(Real(r));
    std::string expected = shown(Call(c.name, copied).value());
    std::string expectedReport = TakeError();
    EXPECT_EQ(readInPlace("string_length", s.value.text), 100);
    size_t known = 0;
    EXPECT_TRUE(Math_KnownOneByteLength(s.value.text, &known)) << "read by its record";
    EXPECT_EQ(callInPlace(c.name, s.value.text, c.rest), expected) << c.name << " " << c.rest[0];
    EXPECT_EQ(TakeError(), expectedReport) << c.name << " " << c.rest[0];
  }
  Value_Free(&s);
}

TEST_F(TextForms, EachCharacterOfALongTextInTurnIntoOneVariable) {
  // As a loop reads a text: every position in turn into the same variable, the text measured between.
  std::string text;
  for (int i = 0; i < 90; ++i) text += static_cast<char>('a' + i % 26);
  // What the built-in gives, asked first: nothing is released between the reads below.
  const std::vector<double> positions = {1.0, 2.0, 3.0, 4.0, 45.0, 89.0, 90.0, 91.0, 2.5, 0.0, -1.0, 1.0, 2.0};
  std::vector<std::string> expected;
  for (double at : positions) expected.push_back(Call("string_char_at", {Text(text.c_str()), Real(at)}).textOrMark());
  SValue s = Text(text.c_str());
  SValue c = Text("");
  for (size_t k = 0; k < positions.size(); ++k) {
    EXPECT_EQ(readInPlace("string_length", s.value.text), 90);
    SValue args[] = {s, Real(positions[k])};
    ASSERT_TRUE(F_StringCharAt_Text(&c, 2, args));
    EXPECT_EQ(textOf(c), expected[k]) << positions[k];
  }
  // A text written over in place is read as itself.
  s.value.text[0] = 'Z';
  *TextRecord_Word(s.value.text) = 0;
  SValue args[] = {s, Real(1)};
  ASSERT_TRUE(F_StringCharAt_Text(&c, 2, args));
  EXPECT_EQ(textOf(c), "Z");
  Value_Free(&s);
  Value_Free(&c);
}

}  // namespace

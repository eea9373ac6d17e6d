/*
 * Checks the arithmetic helpers on SValue operands and the growth of CStringBuilder. The
 * arithmetic tests are tables of HelperCase rows, each wrapping one helper in a lambda, and
 * runCases applies them and compares result, error and operand. With reals the helpers compute;
 * with other kinds they mostly hand back the left operand, and the operator decides whether a
 * fatal error is recorded. Errors gather in the shared fatalErrors list, which runCases empties
 * before each case.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/Base/ValueOps.h"
#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

class ValueOpsTest : public ValueTest {};

// SAME_AS_A means that the helper did no arithmetic and dst holds its own equal of the value
// operand.
enum Expect { REAL_RESULT, STRING_RESULT, SAME_AS_A };

// Only the result field that matches expect is read; the other one is filled with 0 or nullptr.
struct HelperCase {
  const char* name;
  std::function<SValue*(SValue*, const SValue*)> apply;  // dst, value operand
  // A maker rather than a value, because every case frees its operand and so needs a new one.
  std::function<SValue()> operand;
  Expect expect;
  double real;       // REAL_RESULT
  const char* text;  // STRING_RESULT
  const char* error; // fatal error or null
};

// Operand makers, one per kind class the helpers tell apart.
SValue r6() { return real(6); }
SValue s6() { return str("six"); }
// An int32 stands for the kinds that are neither real nor string. Although it is a number, the
// helpers do not calculate with it.
SValue other() { return i32(6); }
// Separates helpers that ignore flag bits from those that compare the whole kind word:
// multiplication treats this as a plain 6, while subtraction gives it back uncalculated.
SValue flaggedReal() {
  SValue v = real(6);
  v.kind |= VALUE_FLAG_DS_MAP;
  return v;
}

void runCases(const HelperCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const HelperCase& c = cases[i];
    SCOPED_TRACE(c.name);
    fatalErrors().clear();
    SValue a = c.operand();
    // A plain struct copy, used only to compare kind and payload bits afterwards. It shares any
    // text pointer with a and must not be freed.
    SValue before = a;
    SValue dst = undefinedValue();
    // Each helper returns its destination pointer, which is checked along with the result.
    EXPECT_EQ(c.apply(&dst, &a), &dst);
    if (c.error) {
      EXPECT_EQ(fatalErrors(), std::vector<std::string>{c.error});
    } else {
      // The streamed part is evaluated only when the check fails, so element 0 exists whenever it
      // is read.
      EXPECT_TRUE(fatalErrors().empty()) << fatalErrors()[0];
    }
    switch (c.expect) {
      case REAL_RESULT:
        EXPECT_EQ(Value_Kind(&dst), static_cast<uint32_t>(KIND_REAL));
        EXPECT_EQ(dst.value.real, c.real);
        break;
      case STRING_RESULT:
        // A failed ASSERT returns from runCases at once, so the text below is never read from a
        // value of another kind, and the remaining cases are skipped.
        ASSERT_EQ(dst.kind, static_cast<uint32_t>(KIND_STRING));
        EXPECT_STREQ(dst.value.text, c.text);
        break;
      case SAME_AS_A:
        EXPECT_EQ(dst.kind, a.kind);
        // Strings are compared by content since dst has its own copy; for other kinds the raw
        // payload bits must agree.
        EXPECT_TRUE(Value_Kind(&a) == KIND_STRING ? std::strcmp(dst.value.text, a.value.text) == 0
                                                  : dst.value.bits == a.value.bits);
        break;
    }
    EXPECT_EQ(a.kind, before.kind) << "the operand is left unchanged";
    EXPECT_EQ(a.value.bits, before.value.bits);
    // Both values are freed below. If they shared one text pointer, it would be released twice.
    if (Value_Kind(&a) == KIND_STRING) {
      EXPECT_NE(dst.value.text, a.value.text);
    }
    Value_Free(&dst);
    Value_Free(&a);
  }
}

// With a value on the left, an unsuitable kind is copied to dst and reported. With a plain number
// on the left, that number is the result: 0.5 times "six" gives 0.5 plus the error. Dividing a
// real by zero follows floating-point rules, so 6 / 0 is infinity and no error.
TEST_F(ValueOpsTest, MultiplyAndDivideTakeRealsAndReportEverythingElse) {
  SValue two = real(2), zero = real(0);
  const HelperCase cases[] = {
      {"Mul real", [&](SValue* d, const SValue* a) { return Value_Mul(d, a, &two); }, r6, REAL_RESULT, 12, nullptr, nullptr},
      {"Mul flagged real", [&](SValue* d, const SValue* a) { return Value_Mul(d, a, &two); }, flaggedReal, REAL_RESULT, 12, nullptr, nullptr},
      {"Mul string", [&](SValue* d, const SValue* a) { return Value_Mul(d, a, &two); }, s6, SAME_AS_A, 0, nullptr, "invalid type for *="},
      {"Mul other", [&](SValue* d, const SValue* a) { return Value_Mul(d, a, &two); }, other, SAME_AS_A, 0, nullptr, "invalid type for *="},
      {"MulInt real", [](SValue* d, const SValue* a) { return Value_MulInt(d, a, -3); }, r6, REAL_RESULT, -18, nullptr, nullptr},
      {"MulInt string", [](SValue* d, const SValue* a) { return Value_MulInt(d, a, -3); }, s6, SAME_AS_A, 0, nullptr, "invalid type for *="},
      {"RealMul real", [](SValue* d, const SValue* a) { return Value_RealMul(d, 0.5, a); }, r6, REAL_RESULT, 3, nullptr, nullptr},
      {"RealMul string", [](SValue* d, const SValue* a) { return Value_RealMul(d, 0.5, a); }, s6, REAL_RESULT, 0.5, nullptr, "invalid type for *="},
      {"RealMul other", [](SValue* d, const SValue* a) { return Value_RealMul(d, 0.5, a); }, other, REAL_RESULT, 0.5, nullptr, "invalid type for *="},
      {"Div real", [&](SValue* d, const SValue* a) { return Value_Div(d, a, &two); }, r6, REAL_RESULT, 3, nullptr, nullptr},
      {"Div by zero", [&](SValue* d, const SValue* a) { return Value_Div(d, a, &zero); }, r6, REAL_RESULT, INFINITY, nullptr, nullptr},
      {"Div string", [&](SValue* d, const SValue* a) { return Value_Div(d, a, &two); }, s6, SAME_AS_A, 0, nullptr, "invalid type for /="},
      {"Div other", [&](SValue* d, const SValue* a) { return Value_Div(d, a, &two); }, other, SAME_AS_A, 0, nullptr, "invalid type for /="},
      {"DivReal real", [](SValue* d, const SValue* a) { return Value_DivReal(d, a, -4); }, r6, REAL_RESULT, -1.5, nullptr, nullptr},
      {"DivReal string", [](SValue* d, const SValue* a) { return Value_DivReal(d, a, -4); }, s6, SAME_AS_A, 0, nullptr, "invalid type for /="},
  };
  runCases(cases, std::size(cases));
}

// Unlike the other operators, subtraction records no error. If either side is not a plain real,
// the left operand comes back: 6 minus the string "2" stays 6, and the plain number 5 minus "six"
// stays 5.
TEST_F(ValueOpsTest, SubtractionGivesTheOperandBackSilentlyForNonReals) {
  SValue two = real(2), text = str("2");
  const HelperCase cases[] = {
      {"Sub reals", [&](SValue* d, const SValue* a) { return Value_Sub(d, a, &two); }, r6, REAL_RESULT, 4, nullptr, nullptr},
      {"Sub string minus real", [&](SValue* d, const SValue* a) { return Value_Sub(d, a, &two); }, s6, SAME_AS_A, 0, nullptr, nullptr},
      {"Sub real minus string", [&](SValue* d, const SValue* a) { return Value_Sub(d, a, &text); }, r6, SAME_AS_A, 0, nullptr, nullptr},
      {"Sub flagged real (exact test)", [&](SValue* d, const SValue* a) { return Value_Sub(d, a, &two); }, flaggedReal, SAME_AS_A, 0, nullptr, nullptr},
      {"Sub other", [&](SValue* d, const SValue* a) { return Value_Sub(d, a, &two); }, other, SAME_AS_A, 0, nullptr, nullptr},
      {"SubInt real", [](SValue* d, const SValue* a) { return Value_SubInt(d, a, 10); }, r6, REAL_RESULT, -4, nullptr, nullptr},
      {"SubInt string", [](SValue* d, const SValue* a) { return Value_SubInt(d, a, 10); }, s6, SAME_AS_A, 0, nullptr, nullptr},
      {"SubReal real", [](SValue* d, const SValue* a) { return Value_SubReal(d, a, 0.5); }, r6, REAL_RESULT, 5.5, nullptr, nullptr},
      {"SubReal other", [](SValue* d, const SValue* a) { return Value_SubReal(d, a, 0.5); }, other, SAME_AS_A, 0, nullptr, nullptr},
      {"RealSub real", [](SValue* d, const SValue* a) { return Value_RealSub(d, 5, a); }, r6, REAL_RESULT, -1, nullptr, nullptr},
      {"RealSub string", [](SValue* d, const SValue* a) { return Value_RealSub(d, 5, a); }, s6, REAL_RESULT, 5, nullptr, nullptr},
      {"RealSub other", [](SValue* d, const SValue* a) { return Value_RealSub(d, 5, a); }, other, REAL_RESULT, 5, nullptr, nullptr},
  };
  runCases(cases, std::size(cases));
  // The lambdas only borrow the right operand, so it outlives all cases and is released here once.
  Value_Free(&text);
}

// The left operand chooses the path and the message. Real plus string complains about adding a
// string to a number, string plus real about adding a number to a string, and both return the left
// side. A left operand of any other kind comes back without an error. A string without text adds
// nothing, so "ab" stays "ab".
TEST_F(ValueOpsTest, AdditionSumsOrConcatenatesAndReportsMixedKinds) {
  SValue two = real(2), cd = str("cd"), none = str(nullptr);
  auto ab = [] { return str("ab"); };
  const HelperCase cases[] = {
      {"Add reals", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &two); }, r6, REAL_RESULT, 8, nullptr, nullptr},
      {"Add real and string", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &cd); }, r6, SAME_AS_A, 0, nullptr, "unable to add a string to a number"},
      {"Add strings", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &cd); }, ab, STRING_RESULT, 0, "abcd", nullptr},
      {"Add string and no text", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &none); }, ab, STRING_RESULT, 0, "ab", nullptr},
      {"Add string and real", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &two); }, ab, SAME_AS_A, 0, nullptr, "unable to add a number to string"},
      {"Add other", [&](SValue* d, const SValue* a) { return Value_Add(d, a, &two); }, other, SAME_AS_A, 0, nullptr, nullptr},
      {"AddInt real", [](SValue* d, const SValue* a) { return Value_AddInt(d, a, 4); }, r6, REAL_RESULT, 10, nullptr, nullptr},
      {"AddInt string", [](SValue* d, const SValue* a) { return Value_AddInt(d, a, 4); }, s6, SAME_AS_A, 0, nullptr, "unable to add a number to string"},
      {"AddInt other", [](SValue* d, const SValue* a) { return Value_AddInt(d, a, 4); }, other, SAME_AS_A, 0, nullptr, nullptr},
      {"AddReal real", [](SValue* d, const SValue* a) { return Value_AddReal(d, a, 0.25); }, r6, REAL_RESULT, 6.25, nullptr, nullptr},
      {"AddReal string", [](SValue* d, const SValue* a) { return Value_AddReal(d, a, 0.25); }, s6, SAME_AS_A, 0, nullptr, "unable to add a number to string"},
      {"IntAdd real", [](SValue* d, const SValue* a) { return Value_IntAdd(d, 1, a); }, r6, REAL_RESULT, 7, nullptr, nullptr},
      {"IntAdd string", [](SValue* d, const SValue* a) { return Value_IntAdd(d, 1, a); }, s6, REAL_RESULT, 1, nullptr, "unable to add a string to a number"},
      {"IntAdd other", [](SValue* d, const SValue* a) { return Value_IntAdd(d, 1, a); }, other, REAL_RESULT, 1, nullptr, nullptr},
      {"RealAdd real", [](SValue* d, const SValue* a) { return Value_RealAdd(d, 1.5, a); }, r6, REAL_RESULT, 7.5, nullptr, nullptr},
      {"RealAdd string", [](SValue* d, const SValue* a) { return Value_RealAdd(d, 1.5, a); }, s6, REAL_RESULT, 1.5, nullptr, "unable to add a string to a number"},
  };
  runCases(cases, std::size(cases));
  Value_Free(&cd);
}

// NaN is not equal even to itself, so this case cannot go through the equality check in runCases.
TEST_F(ValueOpsTest, ZeroOverZeroIsNaNWithoutAnError) {
  SValue zero = real(0), dst = undefinedValue();
  Value_Div(&dst, &zero, &zero);
  EXPECT_TRUE(std::isnan(dst.value.real));
  EXPECT_TRUE(fatalErrors().empty());
}

// The missing text survives as null instead of turning into an empty string, so code that uses the
// result of an addition has to allow for a null text.
TEST_F(ValueOpsTest, AddOfTwoStringsWithoutTextGivesAStringWithoutText) {
  SValue a = str(nullptr), b = str(nullptr), dst = undefinedValue();
  Value_Add(&dst, &a, &b);
  EXPECT_EQ(dst.kind, static_cast<uint32_t>(KIND_STRING));
  EXPECT_EQ(dst.value.text, nullptr);
}

TEST_F(ValueOpsTest, RealResultsCarryTheExtraWordArraysAreShared) {
  SValue a = real(1);
  // An arbitrary mark in the extra word, to see whether it travels with the computed result.
  a.extra = 0xBEEF;
  SValue dst = undefinedValue();
  Value_AddInt(&dst, &a, 1);
  EXPECT_EQ(dst.extra, 0xBEEFu) << "all sixteen bytes are moved";
  SValue arr = realArray({{1}});
  SValue two = real(2), out = undefinedValue();
  // An array is no real, so subtraction gives the left operand back. That copy shares the record,
  // which is why refCount is 2 and both values have to be freed.
  Value_Sub(&out, &arr, &two);
  EXPECT_EQ(out.value.array, arr.value.array);
  EXPECT_EQ(arr.value.array->refCount, 2);
  Value_Free(&out);
  Value_Free(&arr);
}

TEST_F(ValueOpsTest, StringBuilderGrowsByHalfAgainAndChains) {
  CStringBuilder b = {};
  // Append returns the builder, which allows chaining, and a null text adds nothing. The length 5
  // + 2 + 5 = 12 leaves out the ending zero, but capacity has to have room for it.
  b.Append("hello").Append(nullptr).Append(", ").Append("world");
  EXPECT_STREQ(b.text, "hello, world");
  EXPECT_EQ(b.length, 12);
  EXPECT_GE(b.capacity, b.length + 1);
  // The test releases the text itself, with the function that pairs with the builder's allocation.
  Code_Free(b.text);

  // New capacity is one and a half times the bytes needed, ending zero included, rounded down: ten
  // letters need 11 and get 16. "k" and "lmn" then fit, needing 12 and 15. Adding "o" needs 16,
  // and reaching the capacity is already enough to grow, to 24.
  struct Step {
    const char* text;
    int32_t capacity;
  } steps[] = {{"", 1}, {"abcdefghij", 16}, {"k", 16}, {"lmn", 16}, {"o", 24}};
  CStringBuilder g = {};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    g.Append(s.text);
    EXPECT_EQ(g.capacity, s.capacity);
  }
  EXPECT_STREQ(g.text, "abcdefghijklmno");
  Code_Free(g.text);
}

TEST_F(ValueOpsTest, StringBuilderTenInTwelveGrowsOnOneMore) {
  CStringBuilder b = {};
  b.text = static_cast<char*>(Code_Alloc(12));
  // Eleven bytes are the ten digits and the ending zero. Together with the fields set by hand this
  // makes a builder one character short of its growth limit.
  std::memcpy(b.text, "0123456789", 11);
  b.capacity = 12;
  b.length = 10;
  b.Append("x");
  // One more character needs 12 bytes, which equals the capacity, so the builder grows to 12 * 3 /
  // 2 = 18.
  EXPECT_EQ(b.capacity, 18);
  EXPECT_STREQ(b.text, "0123456789x");
  Code_Free(b.text);
}

TEST_F(ValueOpsTest, StringBuilderMayAppendItsOwnText) {
  CStringBuilder b = {};
  b.Append("abc");
  // The source is the builder's own buffer, which may move when it grows and whose ending zero is
  // overwritten by the copy. Each round doubles the text, so four rounds turn one "abc" into
  // sixteen.
  for (int i = 0; i < 4; ++i) b.Append(b.text);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "abc";
  EXPECT_EQ(std::string(b.text), expected);
  Code_Free(b.text);
}

}  // namespace

/*
 * Runs the binary and unary operators of the value tree on tables of operands and checks the
 * result or the error text. An operator writes its result into the left (or sole) operand and
 * returns true; on a wrong kind, a zero divisor or an unknown operator it returns false, leaves
 * the operands as they were and records an error. Since only the first error is kept, the error
 * state has to be cleared before each case.
 */
#include <cmath>
#include <functional>
#include <string>

#include "engine/code/ValueTreeOps.h"
#include "engine/code/Code_ErrorEntry.h"
#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

// Adds a clean error state to the value fixture. It is cleared on both sides of a test, because an
// error left by an earlier test would hide the first one of the next.
class TreeOpsTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Error_FreeState();
  }
  void TearDown() override {
    Error_FreeState();
    ValueTest::TearDown();
  }
};

// One row of the binary table. Error is looked at first, then text, then real, so a row that sets
// one of the first two has a real of 0 that is not compared.
struct BinaryCase {
  const char* name;
  int op;
  // Makers rather than values: each is called twice per row, once for the operand and once for an
  // untouched twin to compare with afterwards.
  std::function<SValue()> left, right;
  const char* error;     // null when the operator succeeds
  double real;           // the real result
  const char* text;      // the string result instead, when set
};

SValue R(double x) { return real(x); }
SValue S(const char* t) { return str(t); }

// Some rows worked out: 5 | 2.5 rounds 2.5 to 2 and gives 7; 6 & 3.5 rounds 3.5 to 4 and gives 4;
// 1 << 33 shifts by 33 mod 32 = 1 and gives 2. In 7 div 0.5 the divisor becomes the integer 0,
// hence the error. The smallest 32-bit number div -1 gives 2147483648, which does not fit in 32
// bits, so the quotient must be formed in a wider type. The sign of mod follows the left operand:
// -7 mod 3 is -1, 7 mod -2 is 1.
const BinaryCase kBinary[] = {
    // Comparisons: exact for reals, byte-wise for strings.
    {"abc < abd", 204, [] { return S("abc"); }, [] { return S("abd"); }, nullptr, 1, nullptr},
    {"b > abc", 209, [] { return S("b"); }, [] { return S("abc"); }, nullptr, 1, nullptr},
    {"no text == empty", 206, [] { return S(nullptr); }, [] { return S(""); }, nullptr, 1, nullptr},
    {"high byte sorts after", 204, [] { return S("a"); }, [] { return S("\xC3\xA9"); }, nullptr, 1, nullptr},
    {"= compares", 101, [] { return R(2); }, [] { return R(2); }, nullptr, 1, nullptr},
    {"no epsilon", 206, [] { return R(0.1 + 0.2); }, [] { return R(0.3); }, nullptr, 0, nullptr},
    {"!=", 207, [] { return R(1); }, [] { return R(2); }, nullptr, 1, nullptr},
    {"<=", 205, [] { return R(2); }, [] { return R(2); }, nullptr, 1, nullptr},
    {">=", 208, [] { return R(1); }, [] { return R(2); }, nullptr, 0, nullptr},
    {"> strings equal", 209, [] { return S("x"); }, [] { return S("x"); }, nullptr, 0, nullptr},
    {"real vs string", 206, [] { return R(1); }, [] { return S("1"); }, "Cannot compare arguments.", 0, nullptr},
    {"flagged real vs real", 204, [] { SValue v = R(1); v.kind |= VALUE_FLAG_DS_MAP; return v; }, [] { return R(2); },
     "Cannot compare arguments.", 0, nullptr},
    // Logic: true at 0.5 and above.
    {"0.5 && 0.7", 201, [] { return R(0.5); }, [] { return R(0.7); }, nullptr, 1, nullptr},
    {"0.49 || 0", 202, [] { return R(0.49); }, [] { return R(0); }, nullptr, 0, nullptr},
    {"1 ^^ 1", 216, [] { return R(1); }, [] { return R(1); }, nullptr, 0, nullptr},
    {"1 ^^ 0", 216, [] { return R(1); }, [] { return R(0); }, nullptr, 1, nullptr},
    {"&& string", 201, [] { return S("a"); }, [] { return R(1); }, "Wrong type of arguments for &&.", 0, nullptr},
    {"|| string", 202, [] { return R(1); }, [] { return S("a"); }, "Wrong type of arguments for ||.", 0, nullptr},
    {"^^ string", 216, [] { return S("a"); }, [] { return S("b"); }, "Wrong type of arguments for ^^.", 0, nullptr},
    // Arithmetic.
    {"1 + 2", 210, [] { return R(1); }, [] { return R(2); }, nullptr, 3, nullptr},
    {"ab + cd", 210, [] { return S("ab"); }, [] { return S("cd"); }, nullptr, 0, "abcd"},
    {"ab + no text", 210, [] { return S("ab"); }, [] { return S(nullptr); }, nullptr, 0, "ab"},
    {"no text + cd", 210, [] { return S(nullptr); }, [] { return S("cd"); }, nullptr, 0, "cd"},
    {"real + string", 210, [] { return R(1); }, [] { return S("cd"); }, "Wrong type of arguments to +.", 0, nullptr},
    {"5 - 7", 211, [] { return R(5); }, [] { return R(7); }, nullptr, -2, nullptr},
    {"string - real", 211, [] { return S("a"); }, [] { return R(7); }, "Wrong type of arguments to -.", 0, nullptr},
    {"3 * 4", 212, [] { return R(3); }, [] { return R(4); }, nullptr, 12, nullptr},
    {"3 * ab", 212, [] { return R(3); }, [] { return S("ab"); }, nullptr, 0, "ababab"},
    {"2.5 * ab rounds to even", 212, [] { return R(2.5); }, [] { return S("ab"); }, nullptr, 0, "abab"},
    {"-1 * ab", 212, [] { return R(-1); }, [] { return S("ab"); }, nullptr, 0, ""},
    {"ab * 3", 212, [] { return S("ab"); }, [] { return R(3); }, "Wrong type of arguments to *.", 0, nullptr},
    {"7 / 2", 213, [] { return R(7); }, [] { return R(2); }, nullptr, 3.5, nullptr},
    {"7 / 0", 213, [] { return R(7); }, [] { return R(0); }, "Division by 0.", 0, nullptr},
    {"string / real", 213, [] { return S("a"); }, [] { return R(2); }, "Wrong type of arguments to /.", 0, nullptr},
    {"7 div 2", 214, [] { return R(7); }, [] { return R(2); }, nullptr, 3, nullptr},
    {"-7 div 2", 214, [] { return R(-7); }, [] { return R(2); }, nullptr, -3, nullptr},
    {"7 div 0.5", 214, [] { return R(7); }, [] { return R(0.5); }, "Division by 0.", 0, nullptr},
    {"min div -1", 214, [] { return R(-2147483648.0); }, [] { return R(-1); }, nullptr, 2147483648.0, nullptr},
    {"div string", 214, [] { return R(7); }, [] { return S("2"); }, "Wrong type of arguments to div.", 0, nullptr},
    {"-7 mod 3", 215, [] { return R(-7); }, [] { return R(3); }, nullptr, -1, nullptr},
    {"5.5 mod 2", 215, [] { return R(5.5); }, [] { return R(2); }, nullptr, 1.5, nullptr},
    {"7 mod -2", 215, [] { return R(7); }, [] { return R(-2); }, nullptr, 1, nullptr},
    {"mod 0", 215, [] { return R(7); }, [] { return R(0); }, "Modulo by 0.", 0, nullptr},
    {"mod string", 215, [] { return S("7"); }, [] { return R(2); }, "Wrong type of arguments to mod.", 0, nullptr},
    // Bits: operands rounded to even, shifts modulo 32.
    {"5 | 2.5", 217, [] { return R(5); }, [] { return R(2.5); }, nullptr, 7, nullptr},
    {"6 & 3.5", 218, [] { return R(6); }, [] { return R(3.5); }, nullptr, 4, nullptr},
    {"6 ^ 3", 219, [] { return R(6); }, [] { return R(3); }, nullptr, 5, nullptr},
    {"1 << 33", 221, [] { return R(1); }, [] { return R(33); }, nullptr, 2, nullptr},
    {"1 << 31", 221, [] { return R(1); }, [] { return R(31); }, nullptr, -2147483648.0, nullptr},
    {"-8 >> 1", 222, [] { return R(-8); }, [] { return R(1); }, nullptr, -4, nullptr},
    {"| string", 217, [] { return S("a"); }, [] { return R(1); }, "Wrong type of arguments for |.", 0, nullptr},
    {"& string", 218, [] { return R(1); }, [] { return S("a"); }, "Wrong type of arguments for &.", 0, nullptr},
    {"^ string", 219, [] { return S("a"); }, [] { return R(1); }, "Wrong type of arguments for ^.", 0, nullptr},
    {"<< string", 221, [] { return S("a"); }, [] { return R(1); }, "Wrong type of arguments for <<.", 0, nullptr},
    {">> string", 222, [] { return R(1); }, [] { return S("a"); }, "Wrong type of arguments for >>.", 0, nullptr},
    {"unknown", 230, [] { return R(1); }, [] { return R(1); }, "Internal error: unknown binary operator.", 0, nullptr},
};

// Equality here differs from Value_Equal: operator 206 finds 0.1 + 0.2 and 0.3 different and a
// null text equal to an empty one, while Value_Equal says the opposite in both cases. A flagged
// real is refused too, although Value_Equal accepts it.
TEST_F(TreeOpsTest, BinaryOperatorsOnEveryPairOfKinds) {
  for (const BinaryCase& c : kBinary) {
    SCOPED_TRACE(c.name);
    Error_FreeState();
    SValue left = c.left(), right = c.right();
    SValue leftBefore = c.left(), rightBefore = c.right();
    bool ok = Code_Operator_Binary(nullptr, 3, c.op, &left, &right);
    EXPECT_EQ(ok, c.error == nullptr);
    // Value_Equal can serve as the check because the table holds only strings and reals that are
    // not NaN; an array would never equal its twin.
    EXPECT_TRUE(Value_Equal(&right, &rightBefore)) << "right is not changed";
    if (c.error) {
      ASSERT_NE(Error_LastText(), nullptr);
      EXPECT_STREQ(Error_LastText(), c.error);
      EXPECT_TRUE(Value_Equal(&left, &leftBefore)) << "left keeps what it held";
    } else if (c.text) {
      // The kind is asserted before the payload is read, since the text pointer and the real mean
      // something only under their own kind.
      ASSERT_EQ(left.kind, static_cast<uint32_t>(KIND_STRING));
      ASSERT_NE(left.value.text, nullptr);
      EXPECT_STREQ(left.value.text, c.text);
    } else {
      ASSERT_EQ(left.kind, static_cast<uint32_t>(KIND_REAL));
      EXPECT_EQ(left.value.real, c.real);
    }
    // Left may hold a new string by now, and the twins own their texts as well, so all four are
    // freed.
    for (SValue* v : {&left, &right, &leftBefore, &rightBefore}) Value_Free(v);
  }
}

// Joining two empty texts leaves a null pointer, not an empty block, so callers must check the
// text of a successful result before they read it.
TEST_F(TreeOpsTest, TwoEmptyTextsGiveAStringWithoutText) {
  SValue left = str(""), right = str("");
  EXPECT_TRUE(Code_Operator_Binary(nullptr, 0, 210, &left, &right));
  EXPECT_EQ(left.kind, static_cast<uint32_t>(KIND_STRING));
  EXPECT_EQ(left.value.text, nullptr);
  // Left has no text left to give back; right still owns its empty one.
  Value_Free(&right);
}

// Both operands are the same value, so the joined text has to be complete before the old one is
// released or overwritten. Otherwise the second "ab" would be read from memory already given up.
TEST_F(TreeOpsTest, ConcatenationOfAValueWithItself) {
  SValue s = str("ab");
  EXPECT_TRUE(Code_Operator_Binary(nullptr, 0, 210, &s, &s));
  EXPECT_STREQ(s.value.text, "abab");
  Value_Free(&s);
}

TEST_F(TreeOpsTest, OnlyTheFirstErrorIsKept) {
  SValue a = str("a"), b = real(1);
  EXPECT_FALSE(Code_Operator_Binary(nullptr, 0, 211, &a, &b));
  // The operands are swapped, and this call fails with an error of its own for /. The text checked
  // below is still the one for -, recorded first. Both values can be used again because a failed
  // operator leaves them unchanged.
  EXPECT_FALSE(Code_Operator_Binary(nullptr, 0, 213, &b, &a));
  EXPECT_STREQ(Error_LastText(), "Wrong type of arguments to -.");
  Value_Free(&a);
}

// Codes 210 and 211 are shared with binary + and -, while 212, a valid binary operator, is unknown
// here. In ~ 2.5 the operand first rounds to 2, whose complement is -3.
TEST_F(TreeOpsTest, UnaryOperators) {
  struct Case {
    const char* name;
    int op;
    std::function<SValue()> value;
    const char* error;
    double real;
  } cases[] = {
      {"! 0.5", 203, [] { return R(0.5); }, nullptr, 0},
      {"! 0.49", 203, [] { return R(0.49); }, nullptr, 1},
      {"+", 210, [] { return R(-3); }, nullptr, -3},
      {"- 3", 211, [] { return R(3); }, nullptr, -3},
      {"- 0", 211, [] { return R(0); }, nullptr, -0.0},
      {"~ 2.5", 220, [] { return R(2.5); }, nullptr, -3},
      {"~ 0", 220, [] { return R(0); }, nullptr, -1},
      {"- string", 211, [] { return S("a"); }, "Wrong type of arguments to unary operator.", 0},
      {"! undefined", 203, [] { return undefinedValue(); }, "Wrong type of arguments to unary operator.", 0},
      {"unknown", 212, [] { return R(1); }, "Internal error: unknown unary operator.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error_FreeState();
    SValue v = c.value(), before = c.value();
    bool ok = Code_Operator_Unary(nullptr, 0, c.op, &v);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(Error_LastText(), c.error);
      // The operand must survive a refused operator, as the left one does in the binary case.
      EXPECT_TRUE(Value_Equal(&v, &before));
    } else {
      EXPECT_EQ(v.value.real, c.real);
      // The sign is compared separately because -0.0 == 0.0 holds: without this check, negating 0
      // could return plain 0 and still pass.
      EXPECT_EQ(std::signbit(v.value.real), std::signbit(c.real));
    }
    Value_Free(&v);
    Value_Free(&before);
  }
}

}  // namespace

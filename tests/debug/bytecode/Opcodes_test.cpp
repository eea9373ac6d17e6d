// What each handler computes over its type pairs and the messages of its errors, on hand-made words
// (a result is shown as its kind and text form; an execution error as "vm error: ").
#include "debug/bytecode/BytecodeTestSupport.h"
#include "engine/code/Code_Interpreter_Internal.h"

#include <cmath>

namespace {

using namespace bytecodetest;

// Each interpreter test is a table of small word programs. Cat joins the push helpers' words with
// raw W words, RunWords executes them against a per-test string table, and the text it returns is
// compared with the expected text, with Listing printing the program on a mismatch. Values that no
// push word makes (int32, int64, array, undefined) come from built-ins, which the fixture must
// register before a table is built, because the call words embed their indices. The last test
// bypasses the interpreter and calls VM_RealModOrDiv directly, comparing it with the C library.
constexpr uint32_t D = VM_TYPE_DOUBLE, F = VM_TYPE_FLOAT, I = VM_TYPE_INT, L = VM_TYPE_LONG, B = VM_TYPE_BOOL,
                   V = VM_TYPE_VARIABLE, S = VM_TYPE_STRING;

class Opcodes : public BytecodeTest {
 protected:
  // The base set-up runs first, then the registrations. Each registration's return value is one
  // above the index a call word carries, hence the subtraction.
  void SetUp() override {
    BytecodeTest::SetUp();
    int32Index = Code_Function_Register("int32", MakeInt32, 1) - 1;
    int64Index = Code_Function_Register("int64", MakeInt64, 1) - 1;
    arrayIndex = Code_Function_Register("array", MakeArray, 0) - 1;
    undefinedIndex = Code_Function_Register("undefined", MakeUndefined, 0) - 1;
  }
  // Reads the argument as a real, so callers must pass a v converted from a number; Int32V and
  // Int64V do that with conv before the call.
  static BUILTIN(MakeInt32) { Value_SetInt32(&result, static_cast<int32_t>(args[0].value.real)); }
  static BUILTIN(MakeInt64) { Value_SetInt64(&result, static_cast<int64_t>(args[0].value.real)); }
  // Writing element 0 is what turns the result into an array, the kind that arithmetic and not
  // refuse with "illegal array use".
  static BUILTIN(MakeArray) {
    SValue one{};
    Value_SetReal(&one, 1);
    Value_WriteElement(&result, &one, 0);
  }
  static BUILTIN(MakeUndefined) { Value_SetUndefined(&result); }

  // A v of kind int32 or int64 made by a built-in.
  std::vector<uint32_t> Int32V(int32_t n) { return Cat({PushI(n), {W(VM_CONV, I, V), W(VM_CALL, I, 0, 1), static_cast<uint32_t>(int32Index)}}); }
  // The int is first converted to v because the built-in reads a v argument. The low field of the
  // call word is the argument count, 1 here, and the word after it is the function index.
  std::vector<uint32_t> Int64V(int32_t n) { return Cat({PushI(n), {W(VM_CONV, I, V), W(VM_CALL, I, 0, 1), static_cast<uint32_t>(int64Index)}}); }
  // Calls a built-in without arguments, leaving its result as the v on top of the stack.
  std::vector<uint32_t> Call0(int32_t index) { return {W(VM_CALL, I, 0, 0), static_cast<uint32_t>(index)}; }

  // Stays -1 until SetUp fills it in, so the word builders above give usable calls only inside a
  // running test.
  int32_t int32Index = -1, int64Index = -1, arrayIndex = -1, undefinedIndex = -1;
};

// The left operand is pushed first, while the word names the type of the top (right) operand
// first: PushD(7), PushI(2), W(VM_DIV, I, D) is 7 / 2 = 3.50. With two ints div drops the fraction
// and gives 3.
TEST_F(Opcodes, Arithmetic) {
  struct Case {
    std::vector<uint32_t> words;
    const char* result;
  };
  // rem truncates both operands before dividing: 7.9 by -2.9 becomes 7 / -2 = -3, where the
  // untruncated quotient -2.72 would give -2. A divisor of 0.99 therefore becomes 0 and is
  // refused, though mod accepts fractions. Shift counts wrap at the operand width: an int shifted
  // by 33 moves 1 bit, a long moves 33. Bool and works on the raw words, so 1 and 2 share no bit
  // and give 0. A string is repeated only when the count lies below it, and a negative count gives
  // an empty string.
  const Case cases[] = {
      {Cat({PushI(7), PushI(2), {W(VM_REM, I, I)}}), "real 3"},
      {Cat({PushI(7), PushI(2), {W(VM_DIV, I, I)}, {W(VM_CONV, I, V)}}), "real 3"},
      {Cat({PushD(7), PushI(2), {W(VM_DIV, I, D)}}), "real 3.50"},
      {Cat({PushI(-7), PushI(3), {W(VM_MOD, I, I)}}), "real -1"},
      {Cat({PushD(7.5), PushD(2), {W(VM_MOD, D, D)}}), "real 1.50"},
      {Cat({PushI(1), PushI(0), {W(VM_DIV, I, I)}}), "vm error: DoDiv :: Divide by zero"},
      {Cat({PushD(1), PushD(1e-11), {W(VM_DIV, D, D)}}), "vm error: DoDiv :: Divide by zero"},
      {Cat({PushI(5), PushD(0.5), {W(VM_REM, D, I)}}), "vm error: DoRem :: Divide by zero"},
      {Cat({PushI(5), PushI(0), {W(VM_MOD, I, I)}}), "vm error: DoMod :: Divide by zero"},
      // mod and div of reals, by reals and by ints, and where a divisor is refused.
      {Cat({PushD(-7.5), PushD(2), {W(VM_REM, D, D)}}), "real -3"},
      {Cat({PushD(7.9), PushD(-2.9), {W(VM_REM, D, D)}}), "real -3"},
      {Cat({PushD(-7.5), PushD(-2.25), {W(VM_MOD, D, D)}}), "real -0.75"},
      {Cat({PushD(7.5), PushI(2), {W(VM_REM, I, D)}}), "real 3"},
      {Cat({PushD(7.5), PushI(-2), {W(VM_MOD, I, D)}}), "real 1.50"},
      {Cat({PushD(-9223372036854775808.0), PushD(-1), {W(VM_REM, D, D)}, {W(VM_CONV, D, V)}}),
       "real -9223372036854775808"},
      {Cat({PushD(7), PushD(1e-11), {W(VM_MOD, D, D)}}), "vm error: DoMod :: Divide by zero"},
      {Cat({PushD(7), PushD(0.99), {W(VM_REM, D, D)}}), "vm error: DoRem :: Divide by zero"},
      {Cat({PushD(7), PushI(0), {W(VM_REM, I, D)}}), "vm error: DoRem :: Divide by zero"},
      {Cat({Int32V(7), PushD(2), {W(VM_CONV, D, V), W(VM_REM, V, V)}}), "real 3"},
      {Cat({PushS(0), PushS(1), {W(VM_ADD, S, S)}}), "string abcd"},
      {Cat({PushI(3), PushS(0), {W(VM_MUL, S, I)}}), "string ababab"},
      {Cat({PushD(2.9), PushS(0), {W(VM_MUL, S, D)}}), "string abab"},
      {Cat({PushI(-1), PushS(0), {W(VM_MUL, S, I)}}), "string "},
      {Cat({PushS(0), PushI(3), {W(VM_MUL, I, S)}}), "vm error: DoMul :: Execution Error"},
      {Cat({PushS(0), PushD(3), {W(VM_ADD, D, S)}}), "vm error: DoAdd :: Execution Error"},
      {Cat({PushS(0), PushS(1), {W(VM_SUB, S, S)}}), "vm error: DoSub :: Execution Engine - Cannot operate on string type"},
      {Cat({PushB(1), PushB(1), {W(VM_SUB, B, B)}}), "vm error: DoSub:: Execution Error"},
      {Cat({PushS(0), PushI(1), {W(VM_SHL, I, S)}}), "vm error: DoShl :: Execution Engine - Cannot operate on string type"},
      {Cat({Int32V(5), PushD(0.5), {W(VM_CONV, D, V), W(VM_ADD, V, V)}}), "real 5.50"},
      {Cat({Int32V(5), PushI(2), {W(VM_MUL, I, V)}}), "int32 10"},
      {Cat({Int64V(5), PushI(2), {W(VM_SUB, I, V)}}), "int64 3"},
      {Cat({PushI(1), PushI(33), {W(VM_SHL, I, I), W(VM_CONV, I, V)}}), "real 2"},
      {Cat({PushL(1), PushL(33), {W(VM_SHL, L, L)}}), "real 8589934592"},
      {Cat({PushL(-8), PushL(70), {W(VM_SHR, L, L)}}), "real -1"},
      {Cat({PushI(2147483647), PushI(1), {W(VM_ADD, I, I)}}), "real -2147483648"},
      {Cat({PushI(6), PushD(3.5), {W(VM_AND, D, I)}}), "real 2"},
      {Cat({PushB(1), PushB(2), {W(VM_AND, B, B)}}), "real 0"},
      {Cat({PushB(0), PushB(2), {W(VM_XOR, B, B)}}), "real 1"},
      {Cat({Call0(arrayIndex), PushI(1), {W(VM_ADD, I, V)}}), "vm error: illegal array use"},
      {Cat({Call0(undefinedIndex), PushI(1), {W(VM_MUL, I, V)}}), "vm error: undefined value"},
      // An int constant taken by the operation right after its push, on each kind of v.
      {Cat({PushI(-7), {W(VM_CONV, I, V)}, PushI(3), {W(VM_MOD, I, V)}}), "real -1"},
      {Cat({Int32V(-7), PushI(3), {W(VM_MOD, I, V)}}), "int32 -1"},
      {Cat({PushI(5), {W(VM_CONV, I, V)}, PushI(0), {W(VM_MOD, I, V)}}), "vm error: DoMod :: Divide by zero"},
      {Cat({PushS(0), {W(VM_CONV, S, V)}, PushI(3), {W(VM_MOD, I, V)}}), "vm error: DoMod :: Execution Engine - Cannot operate on string type"},
      {Cat({PushD(2.5), {W(VM_CONV, D, V)}, PushI(3), {W(VM_SUB, I, V)}}), "real -0.50"},
  };
  // PushS operands index this table, so 0 is "ab" and 1 is "cd".
  for (const Case& c : cases) EXPECT_EQ(RunWords(c.words, {"ab", "cd", nullptr}), c.result) << Listing(c.words);
}

// Equality of reals has a tolerance: 0.1 + 0.2 is slightly more than 0.3 as a double, yet seq
// gives 1. Unlike the C++ operator, sne of not-a-number and 1 gives 0.
TEST_F(Opcodes, Comparisons) {
  struct Case {
    std::vector<uint32_t> words;
    const char* result;
  };
  // The type pair decides how a bool compares. Against a real, 0.5 counts as false and equals 0;
  // against an int the bool is a number, so 3 > 1 holds. A bool with a long, or a string with a
  // number, is refused.
  const Case cases[] = {
      {Cat({PushD(0.1), PushD(0.2), {W(VM_ADD, D, D)}, PushD(0.3), {W(VM_SEQ, D, D)}}), "real 1"},
      {Cat({PushI(1), PushI(1), {W(VM_SLT, I, I)}}), "real 0"},
      {Cat({PushI(1), PushI(1), {W(VM_SLE, I, I)}}), "real 1"},
      {Cat({PushD(0.5), PushB(0), {W(VM_SEQ, B, D)}}), "real 1"},
      {Cat({PushI(3), PushB(1), {W(VM_SGT, B, I)}}), "real 1"},
      {Cat({PushL(5), PushI(7), {W(VM_SGE, I, L)}}), "real 0"},
      {Cat({PushS(0), PushS(2), {W(VM_SGT, S, S)}}), "real 1"},
      {Cat({PushS(2), PushS(0), {W(VM_SGT, S, S)}}), "real 1"},
      {Cat({PushS(2), PushS(3), {W(VM_SEQ, S, S)}}), "real 1"},
      {Cat({PushS(0), PushS(1), {W(VM_SLT, S, S)}}), "real 1"},
      {Cat({PushS(0), PushS(0), {W(VM_SEQ, S, S)}}), "real 1"},
      {Cat({PushD(std::nan("")), PushD(1), {W(VM_SNE, D, D)}}), "real 0"},
      {Cat({PushS(0), PushI(1), {W(VM_SEQ, I, S)}}), "vm error: DoSet :: Invalid comparison type"},
      {Cat({PushL(1), PushB(1), {W(VM_SEQ, B, L)}}), "vm error: DoSet :: Invalid comparison type"},
      {Cat({PushI(2), {W(VM_CONV, I, V)}, PushI(3), {W(VM_SLT, I, V)}}), "real 1"},
      {Cat({Int32V(3), PushI(3), {W(VM_SGE, I, V)}}), "real 1"},
      {Cat({Int64V(4), PushI(3), {W(VM_SLE, I, V)}}), "real 0"},
      {Cat({PushS(0), {W(VM_CONV, S, V)}, PushI(1), {W(VM_SEQ, I, V)}}), "vm error: DoSet :: Invalid comparison type"},
  };
  // Entry 2 is a null string and entry 3 an empty one. They compare equal, and sgt between null
  // and "a" gives 1 in either order, so null has no fixed place in the ordering.
  for (const Case& c : cases) EXPECT_EQ(RunWords(c.words, {"a", "b", nullptr, ""}), c.result) << Listing(c.words);
}

// Conversions to int drop the fraction toward zero (-2.7 gives -2), and not on a real works on
// that whole part: 2.5 becomes 2, whose complement is -3. neg keeps an int32 v as int32, whereas
// conv from v to v turns an int64 into a real.
TEST_F(Opcodes, ConversionsAndUnary) {
  struct Case {
    std::vector<uint32_t> words;
    const char* result;
  };
  const Case cases[] = {
      {Cat({PushS(0), {W(VM_CONV, S, B), W(VM_CONV, B, V)}}), "real 0"},
      {Cat({PushS(1), {W(VM_CONV, S, B), W(VM_CONV, B, V)}}), "real 1"},
      {Cat({PushI(5), {W(VM_CONV, I, B), W(VM_CONV, B, S)}}), "string true"},
      {Cat({PushD(-2.7), {W(VM_CONV, D, I), W(VM_CONV, I, V)}}), "real -2"},
      {Cat({PushD(0.5), {W(VM_CONV, D, B), W(VM_CONV, B, V)}}), "real 0"},
      // A truth word other than 0 or 1 (as a data file's push.b may carry) is 1 as a v.
      {Cat({PushB(2), {W(VM_CONV, B, V)}}), "real 1"},
      {Cat({PushD(1e300), {W(VM_CONV, D, I), W(VM_CONV, I, V)}}), "real -2147483648"},
      {Cat({PushD(0.25), {W(VM_CONV, D, S)}}), "string 0.25"},
      {Cat({PushL(-5), {W(VM_CONV, L, S)}}), "string -5"},
      {Cat({PushS(2), {W(VM_CONV, S, D), W(VM_CONV, D, V)}}), "real 12.50"},
      {Cat({PushS(2), {W(VM_CONV, S, I), W(VM_CONV, I, V)}}), "real 12"},
      {Cat({PushS(3), {W(VM_CONV, S, D)}}), "real 0"},
      {Cat({Int64V(7), {W(VM_CONV, V, V)}}), "real 7"},
      {Cat({PushS(0), {W(VM_CONV, S, V), W(VM_CONV, V, S)}}), "string True"},
      {Cat({PushD(1), {W(VM_CONV, D, D)}}), "vm error: DoConv :: Execution Error"},
      {Cat({PushI(5), {W(VM_NEG, I)}}), "real -5"},
      {Cat({PushI(5), {W(VM_NOT, I)}}), "real -6"},
      {Cat({PushB(0), {W(VM_NOT, B)}}), "real 1"},
      {Cat({PushD(2.5), {W(VM_NOT, D)}}), "real -3"},
      {Cat({Int32V(4), {W(VM_NEG, V)}}), "int32 -4"},
      {Cat({PushS(0), {W(VM_NEG, S)}}), "vm error: DoNeg :: Execution Engine - Cannot operate on string type"},
      {Cat({PushS(0), {W(VM_CONV, S, V), W(VM_NOT, V)}}), "vm error: DoNot :: Execution Engine - Cannot operate on string type"},
      {Cat({Call0(arrayIndex), {W(VM_NOT, V)}}), "vm error: illegal array use"},
      {Cat({Call0(undefinedIndex), {W(VM_NOT, V)}}), "vm error: Malformed variable"},
  };
  // The entries probe string parsing. "true" converts to 1 but "True" to 0, so case matters; "
  // 12.5x" skips the leading space and stops at the x, giving 12.5; "x" has no digits and gives 0.
  for (const Case& c : cases) EXPECT_EQ(RunWords(c.words, {"True", "true", " 12.5x", "x"}), c.result) << Listing(c.words);
}

TEST_F(Opcodes, DataAndChecks) {
  int32_t x = Code_Variable_Resolve("x");
  // The variable id shares its word with flag bits. VM_VAR_NO_INDEX means no array index is taken
  // from the stack; the scope travels separately, in the low 16 bits of the instruction word.
  uint32_t xSelf = static_cast<uint32_t>(x) | VM_VAR_FIELD_TARGET | VM_VAR_NO_INDEX;
  // Without VM_VAR_NO_INDEX, push and pop of this variable take an array index from the stack, so
  // each use needs one pushed beforehand.
  uint32_t aLocal = static_cast<uint32_t>(Code_Variable_Resolve("a")) | VM_VAR_FIELD_TARGET;
  struct Case {
    std::vector<uint32_t> words;
    const char* result;
  };
  // Scopes are masked with 0xFFFF because a negative one would otherwise set the opcode and type
  // bits too: -4 must become 0xFFFC. The break cases pin the index range at both ends, with 31999
  // the last accepted value, which stays on the stack as the result. Reading through SCOPE_NOONE
  // yields 0, while storing through it is an error.
  const Case cases[] = {
      // dup.v with the count field 1 pushes two copies.
      {Cat({PushS(0), {W(VM_CONV, S, V), W(VM_DUP, V, 0, 1), W(VM_ADD, V, V), W(VM_ADD, V, V)}}), "string ababab"},
      {Cat({PushI(4), {W(VM_DUP, I, 0, 0), W(VM_ADD, I, I), W(VM_CONV, I, V)}}), "real 8"},
      {{W(VM_PUSH, V, 0, static_cast<uint32_t>(SCOPE_NOONE) & 0xFFFF), xSelf}, "real 0"},
      {Cat({PushI(-1), {W(VM_BREAK, VM_TYPE_NONE, 0, 0xFFFF)}}), "vm error: Array index must be +'ve"},
      {Cat({PushI(32000), {W(VM_BREAK, VM_TYPE_NONE, 0, 0xFFFF)}}), "vm error: Array index must be < 32000"},
      {Cat({PushI(31999), {W(VM_BREAK, VM_TYPE_NONE, 0, 0xFFFF), W(VM_CONV, I, V)}}), "real 31999"},
      {Cat({PushI(1), {W(VM_POP, D, I, static_cast<uint32_t>(SCOPE_SELF) & 0xFFFF), 0u, 0u}}),
       "vm error: Pop :: Execution Error - Instruction malformed"},
      {Cat({PushI(1), {W(VM_POP, V, I, static_cast<uint32_t>(SCOPE_NOONE) & 0xFFFF), xSelf}}),
       "vm error: Pop :: Execution Error - Variable references invalid object (-4).x"},
      {Cat({PushI(1), {W(VM_CONV, I, V), W(VM_CALL, D, 0, 1), static_cast<uint32_t>(int32Index), 0u}}),
       "vm error: DoCall :: Execution Engine type error"},
      {Cat({PushI(1), {W(VM_CONV, I, V), W(VM_CALL, I, 0, 1), static_cast<uint32_t>(FUNCTION_SCRIPT_BASE + 77)}}),
       "vm error: call to non-existent script\n"},
      // pop.i with a popped index: the value lies above the index.
      {Cat({PushI(3), PushD(2.5), {W(VM_POP, I, D, static_cast<uint32_t>(SCOPE_LOCAL) & 0xFFFF), aLocal}, PushI(3),
            {W(VM_PUSH, V, 0, static_cast<uint32_t>(SCOPE_LOCAL) & 0xFFFF), aLocal}}),
       "real 2.50"},
      // The move form of pop exchanges the top two values.
      {Cat({PushS(0), PushS(1), {W(VM_POP, VM_TYPE_NONE, S, 1), W(VM_ADD, S, S)}}), "string cdab"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunWords(c.words, {"ab", "cd"}), c.result) << Listing(c.words);
  // pop.v.d into all sets the variable in every live instance of the room.
  EXPECT_EQ(RunWords(Cat({PushD(2.5), {W(VM_POP, V, D, static_cast<uint32_t>(SCOPE_ALL) & 0xFFFF), xSelf}, PushI(0)})),
            "real 0");
  // The "real 0" above comes from the trailing PushI(0), so the store itself is visible only by
  // reading both instances afterwards.
  EXPECT_EQ(VariableOf(self, "x"), "2.50");
  EXPECT_EQ(VariableOf(other, "x"), "2.50");
}


// The real mod gives fmod's result bit for bit: whole operands (the sign of a zero remainder the left's),
// fractions, magnitudes at and past 2^53, not-a-number and the refused divisors.
TEST(RealMod, GivesWhatFmodGivesBitForBit) {
  // From here on doubles no longer hold every whole number, so big - 1, big and big * 4 + 8 test
  // both sides of that limit.
  const double big = 9007199254740992.0;  // 2^53
  // Sample results: 5 mod 0.75 is 5 - 6 * 0.75 = 0.5, 400000 mod 632 is 576, and -6 mod 3 is
  // negative zero. An infinite left side gives not-a-number, while 3 by infinity stays 3.
  const std::pair<double, double> cases[] = {
      {7, 3},        {-7, 3},     {7, -3},          {-7, -3},       {-6, 3},      {6, -3},  {-0.0, 5}, {0, -5},
      {-12, -1},     {12, 1},     {7.5, 2},         {-7.5, 2},      {5, 0.75},    {big - 1, 10}, {-(big - 1), 7},
      {big, 10},     {big * 4 + 8, 3}, {1e300, 7},  {7, big},       {-2147483648.0, -1}, {NAN, 3}, {3, NAN},
      {INFINITY, 3}, {3, INFINITY}, {1e-300, 1},    {400000, 632},  {399999, 632},
  };
  for (auto [left, right] : cases) {
    // None of the cases has 12345 as its remainder, so a call that reports success without writing
    // its output fails the comparison.
    double got = 12345;
    ASSERT_TRUE(VM_RealModOrDiv(VM_MOD, left, right, &got)) << left << " mod " << right;
    double want = std::fmod(left, right);
    // Not-a-number never equals itself, so EXPECT_EQ would fail even on a correct result.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << left << " mod " << right;
    } else {
      EXPECT_EQ(got, want) << left << " mod " << right;
      // 0.0 and -0.0 compare equal, so the sign needs its own check.
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << left << " mod " << right;
    }
  }
  double untouched = 12345;
  // The divisor is judged by magnitude: -1e-11 is refused just like 0.
  EXPECT_FALSE(VM_RealModOrDiv(VM_MOD, 5, 0, &untouched));
  EXPECT_FALSE(VM_RealModOrDiv(VM_MOD, 5, -1e-11, &untouched));
  // A refusal must leave the caller's output as it was.
  EXPECT_EQ(untouched, 12345);
}

}  // namespace

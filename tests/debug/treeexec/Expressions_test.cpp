/*
 * Runs short sources and compares the text they print, or the error they end with, to what each
 * operator and assignment should give. Most cases go through the fixture's Run, which returns
 * printed output and errors alike as one string, so a failure shows up as a differing text.
 * Expression code takes another way: it is compiled and executed directly, and its value is read
 * from the result. Variables set without var stay on the instance between runs of one test, which
 * some cases rely on.
 */
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

using Expressions = TreeExecTest;

TEST_F(Expressions, EveryOperator) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // Some rows pin rules that are easy to lose. Division by div goes toward zero and mod keeps the
  // sign: -3 * 2 + -1 is -7. Bit operators round halves to the even number, so 2.5 gives 2 and 3.5
  // gives 4. A real of 0.4 counts as false. In a < b == 1 the comparison binds first: (1 < 2) == 1
  // is 1, where 1 < (2 == 1) would be 0.
  const Case cases[] = {
      {"a = 7; b = 2; print(a + b, a - b, a * b, a / b, a div b, a mod b, a % b)", "9 5 14 3.50 3 1 1\n"},
      {"a = -7; b = 2; print(a div b, a mod b)", "-3 -1\n"},
      {"a = 2; b = 3; print(a < b, a <= b, a == b, a != b, a <> b, a >= b, a > b, a = b)", "1 1 0 1 1 0 0 0\n"},
      {"a = 6; b = 3; z = 0; print(a && b, a and z, z || z, a or z, a ^^ b, a xor z)", "1 0 0 1 0 1\n"},
      {"a = 6; b = 3; print(a | b, a & b, a ^ b, a << 2, a >> 1)", "7 2 5 24 3\n"},
      {"a = 6; print(!a, not 0.4, -a, +a, ~a, - -a)", "0 1 -6 6 -7 6\n"},
      {"a = 2.5; print(a | 0, 3.5 | 0)", "2 4\n"},
      {"s = 'ab'; t = s + 'cd'; n = 3; print(t, n * s, s < t, s == 'ab', s > 'b')", "abcd ababab 1 1 0\n"},
      {"e = ''; print(e + e, 'x' + e)", " x\n"},
      {"a = 1; b = 2; c = 3; print(a + b * c, (a + b) * c, a - b - c, a < b == 1, -a * b)", "7 9 -4 1 -2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), c.printed) << c.source;
}

TEST_F(Expressions, BothOperandsOfLogicalOperatorsAreEvaluated) {
  // The left operands, 0 for && and 1 for ||, already decide both results, yet tick must run each
  // time. A short circuit would leave the printed text the same and show in the tick count alone.
  EXPECT_EQ(Run("x = 0 && tick(); y = 1 || tick(); print(x, y)"), "0 1\n");
  EXPECT_EQ(gTicks, 2);
  // The first counted call makes the count 0.
  EXPECT_EQ(Code_Function_Get(tickIndex)->callCount, 1);
  EXPECT_EQ(Code_Function_Get(printIndex)->callCount, 0);
}

// Positions count characters from 1: in the first source b is the 25th. Binary operators report
// their right operand even when the left one has the wrong type. The last two rows differ: the
// unary minus reports its own sign, at 14, and += the variable it assigns to, at 10.
TEST_F(Expressions, OperatorErrorsAtTheRightOperand) {
  struct Case {
    const char* source;
    int position;
    const char* message;
  };
  const Case cases[] = {
      {"a = 1; b = 'x'; c = a + b", 25, "Wrong type of arguments to +."},
      {"a = 1; b = 0; c = a / b", 23, "Division by 0."},
      {"a = 1; b = 0; c = a mod b", 25, "Modulo by 0."},
      {"a = 1; b = 0; c = a div b", 25, "Division by 0."},
      {"a = 'x'; c = a - 1", 18, "Wrong type of arguments to -."},
      {"a = 'x'; c = 1 < a", 18, "Cannot compare arguments."},
      {"a = 'x'; c = a && 1", 19, "Wrong type of arguments for &&."},
      {"a = 'x'; c = a | 1", 18, "Wrong type of arguments for |."},
      {"a = 'x'; c = -a", 14, "Wrong type of arguments to unary operator."},
      {"a = 'x'; a += 1", 10, "Wrong type of arguments to +."},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), RunError(c.source, c.position, c.message)) << c.source;
}

TEST_F(Expressions, TheDeepestTreesRun) {
  std::string chain = "a = 1; x = a";
  std::string negations = "x = ";
  // Each +a makes the tree so far the left operand of a new one, one level deeper. With a limit of
  // 100 there would be 90 additions to the first a, so a sum of 91, which is the limit less 9.
  for (int i = 0; i < kCodeMaxNesting - 10; ++i) {
    chain += "+a";
    negations += "-";
  }
  EXPECT_EQ(Run((chain + "; print(x)").c_str()), std::to_string(kCodeMaxNesting - 9) + "\n");
  // Reads the a that the run above set to 1, so the two runs must keep their order. The result is
  // 1 because the number of signs is even.
  EXPECT_EQ(Run((negations + "a; print(x)").c_str()), "1\n");
}

// The sources put the failing addition in each place that evaluates an expression by its own path,
// such as a with target, an index, an owner, a case label or a later argument, where values
// already made must be released on the way out.
TEST_F(Expressions, FailedEvaluationsLeaveNoValueBehind) {
  // Each fails after its left operand made a string; the memory check of the test catches any leak.
  const char* sources[] = {
      "s = 'a'; with (s + 1) x = 1",         "s = 'a'; switch (s + 1) { }",
      "s = 'a'; a[s + 1] = 1",               "s = 'a'; (s + 1).b[0] = 1",
      "s = 'a'; x = s + 1",                  "s = 'a'; x = s + (s + 1)",
      "s = 'a'; print(s, s + 1)",            "s = 'a'; switch (1) { case s + 1: }",
      "s = 'a'; if (s + 1) x = 1",           "s = 'a'; return s + 1",
  };
  for (const char* source : sources) {
    std::string out = Run(source);
    // Looks for the message within the output, since its position differs from source to source.
    EXPECT_NE(out.find("Wrong type of arguments to +."), std::string::npos) << source << "\n" << out;
  }
}

TEST_F(Expressions, CompoundAssignments) {
  // Step by step, a goes 15, 12, 24, 6 and b goes 15, 6, 3.
  EXPECT_EQ(Run("a = 10; a += 5; a -= 3; a *= 2; a /= 4; print(a); b = 12; b |= 3; b &= 6; b ^= 5; print(b)"),
            "6\n3\n");
  EXPECT_EQ(Run("s = 'a'; s += 'b'; print(s)"), "ab\n");
}

TEST_F(Expressions, ExpressionCodeEvaluatesIntoTheResult) {
  // The true marks the text as an expression instead of statements: it has no return, and its
  // value becomes the result.
  CCode* code = CCode::ConstructFromText("v * 2 + 1", true);
  ASSERT_TRUE(code->Compile("watch"));
  EXPECT_EQ(code->bytecode, nullptr);
  SValue v{};
  Value_SetReal(&v, 20);
  self->vars->Write(Code_Variable_Lookup("v"), -1, &v);
  SValue result{};
  // The result holds a text beforehand, so the run must replace both its kind and its value.
  Value_SetString(&result, "old");
  ASSERT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  ASSERT_EQ(Value_Kind(&result), KIND_REAL);
  EXPECT_EQ(result.value.real, 41);
  delete code;

  code = CCode::ConstructFromText("1 + missing_function_free(", true);
  EXPECT_FALSE(code->Compile("watch"));
  delete code;

  // v still holds the 20 written above, so this is a text plus a number and fails at v, the
  // seventh character.
  code = CCode::ConstructFromText("'a' + v", true);
  ASSERT_TRUE(code->Compile("watch"));
  EXPECT_FALSE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(compilertest::LastError(), "Error in expression: 'a' + v\n position 7: Wrong type of arguments to +.");
  Value_Free(&result);
  delete code;
}

}  // namespace

namespace treeexectest {

TEST_F(Expressions, AppendingToATextVariableKeepsEveryPiece) {
  // Appends to a local and to an instance variable, as the two are stored apart.
  EXPECT_EQ(Run("var t; t = \"\"; repeat (3) { t += \"ab\"; } print(t); x = \"q\"; x += \"r\"; x += \"\"; print(x);"),
            "ababab\nqr\n");
  // A text and a number still refuse to add.
  EXPECT_NE(Run("var t; t = \"a\"; t += 1;").find("run error: "), std::string::npos);
}

}  // namespace treeexectest

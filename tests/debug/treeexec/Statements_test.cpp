/*
 * Checks loops, branches, switch and run-time errors by running short programs and comparing the
 * printed lines, with the error text after them. Most tests go through the fixture's Run, which
 * compiles, executes and deletes the code in one step. The last test makes those calls itself,
 * because it has to look at the compiled code and at the returned value.
 */
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

using Statements = TreeExecTest;

TEST_F(Statements, ControlFlow) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // Repeat counts round halves to the even number, so 2.5 gives 2 passes and 3.5 gives 4, while -2
  // gives none. In a for loop, continue still runs the step: i == 1 is skipped and 2 is printed
  // next. The do loop ends after one pass on 0.4999999999, so until takes that value as true, as
  // while does.
  const Case cases[] = {
      // 0.5 is false for "if" but keeps "while" going (0.5 as a float is not below 0.5).
      {"if (0.5) print('then') else print('else')", "else\n"},
      {"n = 0; while (0.5) { n += 1; if (n >= 3) break }; print(n)", "3\n"},
      {"n = 0; if (0.4999999999) print('if'); while (0.4999999999) { n += 1; break }; print(n)", "1\n"},
      {"if 1 then print(1) else print(2); if 0 print(3)", "1\n"},
      {"n = 0; while n < 5 do { n += 1; if n == 2 continue; print(n) }", "1\n3\n4\n5\n"},
      {"n = 0; do n += 1 until n >= 3; print(n)", "3\n"},
      {"n = 0; do { n += 1; if n < 3 continue; break } until 0; print(n)", "3\n"},
      {"n = 0; do n += 1 until 0.4999999999; print(n)", "1\n"},
      {"for (i = 0; i < 6; i += 1) { if (i == 1) continue; if (i == 4) break; print(i) }", "0\n2\n3\n"},
      {"for (i = 0; i < 0; i += 1) print(i); print(i)", "0\n"},
      {"n = 0; repeat (2.5) n += 1; print(n); n = 0; repeat (3.5) n += 1; print(n); repeat (-2) print('x')",
       "2\n4\n"},
      {"n = 0; repeat 10 { n += 1; if n == 2 continue; if n == 4 break; print(n) }", "1\n3\n"},
      {"begin print(1); print(2) end", "1\n2\n"},
      {"while (1) { print('a'); exit; }; print('never')", "a\n"},
      {"for (i = 0; i < 3; i += 1) { print(i); return 5 } print('never')", "0\n"},
      {"var a, b; globalvar g; print('ran')", "ran\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), c.printed) << c.source;
  // The opening brace makes the block the whole program, so the second print at column 14 is left
  // over. This fails in compilation, which is why not even the first print shows.
  EXPECT_EQ(Run("{ print(1) } print(2)"),
            "compile error: " + compilertest::ProgramError(1, "{ print(1) } print(2)", 14,
                                                           "Program ends before end of the code."));
}

TEST_F(Statements, Switch) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // In the first case i = 0 falls through from zero to one, i = 1 prints one, i = 2 matches 1 + 1
  // and its continue goes on with the for loop, and 3 and 4 reach default. A default is taken
  // where it stands: switch (5) enters it before the later case 5, then falls through and prints
  // five too.
  const Case cases[] = {
      {"for (i = 0; i < 5; i += 1) switch (i) { case 0: print('zero'); case 1: print('one'); break; "
       "case 1 + 1: continue; default: print('other') }",
       "zero\none\none\nother\nother\n"},
      {"k = 3; switch (k) { case k - 1: print('a'); case k: print('b') }", "b\n"},
      {"s = 'x'; switch (s) { case 1: print(1); case 'x': print('x') }", "x\n"},
      {"e = ''; switch (e + e) { case 'a': print('a'); case '': print('empty') }", "empty\n"},
      {"switch (5) { default: print('d'); case 5: print('five') }", "d\nfive\n"},
      {"switch (7) { case 1: print(1) }; print('after')", "after\n"},
      {"switch (2) { case 1: print(1); case 2: case 3: print(3); exit; case 4: print(4) } print('never')", "3\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), c.printed) << c.source;
}

TEST_F(Statements, ErrorsWithTheirPositions) {
  struct Case {
    const char* source;
    int position;
    const char* message;
  };
  // These texts all compile and fail only when the statement runs, including the misplaced labels.
  // Positions count from 1, and for a string they point past the opening quote: in "if ('a')" the
  // a is at 6. The last case fails because the inner braces form a block of their own, so case 2
  // is not directly in the switch.
  const Case cases[] = {
      {"{ ; a = 1 }", 3, "Statement expected."},
      {"if ('a') x = 1", 6, "Expression expected"},
      {"while ('a') x = 1", 9, "bool expression expected"},
      {"do x = 1 until 'a'", 17, "bool expression expected"},
      {"for (i = 0; 'a'; i += 1) x = 1", 14, "Expression expected"},
      {"repeat ('a') x = 1", 10, "Repeat count must be a number"},
      {"case 1: x = 1", 6, "Case statement only allowed inside switch statement."},
      {"c = 2; case c: x = 1", 13, "Case statement only allowed inside switch statement."},
      {"default: x = 1", 8, "Default statement only allowed inside switch statement."},
      {"switch (1) { case 1: { case 2: x = 1 } }", 29, "Case statement only allowed inside switch statement."},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), RunError(c.source, c.position, c.message)) << c.source;
}

TEST_F(Statements, AnErrorEndsTheRun) {
  // What was printed before the failure stays in the output, and print(2) is never reached.
  // Position 26 is the divisor b.
  EXPECT_EQ(Run("print(1); b = 0; x = 1 / b; print(2)"),
            "1\n" + RunError("print(1); b = 0; x = 1 / b; print(2)", 26, "Division by 0."));
  // Later errors of the same run are not kept: the first one stands.
  EXPECT_EQ(Run("a = 1;\nwhile ('x') a = 2"),
            "run error: " + compilertest::ProgramError(2, "while ('x') a = 2", 9, "bool expression expected"));
}

TEST_F(Statements, OnlyOldexecRunsTextOnTheTree) {
  // Without -oldexec code text compiles to bytecode; with it, the tree is the back end.
  Runner_Settings().runtimeCodeOnBytecode = 1;
  // Run would delete the code before it could be inspected, so it is built and executed by hand
  // here.
  CCode* code = CCode::ConstructFromText("print('bytecode')", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  EXPECT_FALSE(code->RunsOnTree());
  EXPECT_NE(code->bytecode, nullptr);
  SValue result{};
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  delete code;

  Runner_Settings().runtimeCodeOnBytecode = 0;
  code = CCode::ConstructFromText("print('oldexec')", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  EXPECT_EQ(code->bytecode, nullptr);
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  delete code;
  // Nothing clears the printed text between the two executions, so both lines must be there, in
  // this order.
  EXPECT_EQ(gPrinted, "bytecode\noldexec\n");

  // The result of a program is what "return" left there.
  code = CCode::ConstructFromText("a = 4; return a * 10", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  // The kind is asserted first, because the real member of the payload is only meaningful for a
  // real.
  ASSERT_EQ(Value_Kind(&result), KIND_REAL);
  EXPECT_EQ(result.value.real, 40);
  delete code;
  Value_Free(&result);
}

}  // namespace

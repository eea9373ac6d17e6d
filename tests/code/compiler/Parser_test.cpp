/*
 * Runs code texts through the parser and compares what comes out, either a textual dump of the
 * tree or the exact error message. The fixture registers a handful of functions and one built-in
 * variable first, because argument counts and redeclaration are checked against those tables. Most
 * tests are rows of source and expected result passed to Parse; NodePositions instead compiles a
 * real code object and walks its tree. Nothing compiled here is run.
 */
#include <string>

#include "code/compiler/CompilerTestSupport.h"

namespace {

using namespace compilertest;

// Stands in as the getter that registration takes; these tests parse and compile but run no code,
// so its result plays no part.
bool readNothing(CInstance*, int32_t, SValue*) { return false; }

class ParserTest : public CompilerTest {
 protected:
  // The last argument is the argument count: two takes exactly 2, none takes 0, and f and g with
  // -1 take varying numbers. The error cases for wrong counts and for redeclaring speed depend on
  // these entries.
  void SetUp() override {
    CompilerTest::SetUp();
    Code_Function_Register("f", NoOp, -1);
    Code_Function_Register("g", NoOp, -1);
    Code_Function_Register("two", NoOp, 2);
    Code_Function_Register("none", NoOp, 0);
    Variable_RegisterBuiltIn("speed", readNothing, nullptr);
  }
};

// In the dump a variable is written as its name with its object in braces, and -6 stands where the
// text puts no object before a dot. So a.b.c is read from the inside out as c{b{a{-6}}}. The
// outermost braces belong to the program itself, which is why "{ a = 1; }" and a bare assignment
// look alike.
TEST_F(ParserTest, TreesOfPrograms) {
  struct Case {
    const char* source;
    const char* tree;
  };
  // Operators of one level group from the left, and levels are coarser than in C: and, or and xor
  // share one, as do |, & and ^. Hence 1 | 2 & 3 ^ 4 << 1 >> 2 becomes ((1 | 2) & 3) ^ ((4 << 1)
  // >> 2), with shifts binding tighter. Inside an expression a single = compares. A semicolon at
  // the start of a block leaves an empty statement, while extra ones after a statement vanish.
  const Case cases[] = {
      {"", "<program>"},
      {" // only a comment", "<program>"},
      {"x = 1 + 2 * 3", "{x{-6} = (1 + (2 * 3))}"},
      {"x = 1 - 2 - 3", "{x{-6} = ((1 - 2) - 3)}"},
      {"x = a < b == c", "{x{-6} = ((a{-6} < b{-6}) == c{-6})}"},
      {"x = -2*3", "{x{-6} = ((-2) * 3)}"},
      {"x = -a.b", "{x{-6} = (-b{a{-6}})}"},
      {"x = !a = b", "{x{-6} = ((!a{-6}) = b{-6})}"},
      {"x = ~(1 + 2)", "{x{-6} = (~(1 + 2))}"},
      {"x = 1 and 2 or 3 xor 4", "{x{-6} = (((1 && 2) || 3) xor 4)}"},
      {"x = 1 | 2 & 3 ^ 4 << 1 >> 2", "{x{-6} = (((1 | 2) & 3) ^ ((4 << 1) >> 2))}"},
      {"x = 7 div 2 mod 3 % 4 / 5", "{x{-6} = ((((7 div 2) mod 3) mod 4) / 5)}"},
      {"x = 1 + 2 < 3 | 4", "{x{-6} = ((1 + 2) < (3 | 4))}"},
      {"if a b = 1 else b = 2", "{if(a{-6}; b{-6} = 1; b{-6} = 2)}"},
      {"if (a) then b = 1;;; c = 2", "{if(a{-6}; b{-6} = 1); c{-6} = 2}"},
      {"{ a = 1; }", "{a{-6} = 1}"},
      {"begin a = 1 end;", "{a{-6} = 1}"},
      {"{ ; a = 1 }", "{<empty>; a{-6} = 1}"},
      {"while a do b += 1", "{while(a{-6}; b{-6} += 1)}"},
      {"do a -= 1 until a <= 0", "{do(a{-6} -= 1; (a{-6} <= 0))}"},
      {"for (i = 0; i < 10; i += 1) f(i)", "{for(i{-6} = 0; (i{-6} < 10); i{-6} += 1; f(i{-6}))}"},
      {"for (i = 0 i < 10 i += 1) {}", "{for(i{-6} = 0; (i{-6} < 10); i{-6} += 1; {})}"},
      {"repeat 3 x *= 2", "{repeat(3; x{-6} *= 2)}"},
      {"with (o) do { exit; break; continue }", "{with(o{-6}; {exit; break; continue})}"},
      {"return a; b /= 2", "{return(a{-6}); b{-6} /= 2}"},
      {"switch x { case 1: y = 2; break; default: y = 3 }",
       "{switch(x{-6}; case(1); y{-6} = 2; break; default; y{-6} = 3)}"},
      {"var a, b c; globalvar g", "{var(a,b,c); globalvar(g)}"},
      {"a[1] = b[1,2] + c[]", "{a{-6}[1] = (b{-6}[1,2] + c{-6})}"},
      {"a.b.c |= 1; d &= 2; e ^= 3", "{c{b{a{-6}}} |= 1; d{-6} &= 2; e{-6} ^= 3}"},
      {"(a).b[0] := 1", "{b{a{-6}}[0] = 1}"},
      {"f(1, \"s\", g()); none()", "{f(1, \"s\", g()); none()}"},
      {"two(1, 2)", "{two(1, 2)}"},
      {"x = f(1).y", "{x{-6} = y{f(1)}}"},
  };
  for (const Case& c : cases) {
    ParseResult r = Parse(c.source);
    EXPECT_TRUE(r.ok) << c.source << "\n" << r.error;
    EXPECT_EQ(r.tree, c.tree) << c.source;
  }
}

TEST_F(ParserTest, TreesOfExpressions) {
  // An empty expression yields the constant 0, whereas an empty program yields a program node with
  // no statements.
  EXPECT_EQ(Parse("", true).tree, "0");
  EXPECT_EQ(Parse("1 2", true).tree, "1") << "items after the expression are not examined";
  EXPECT_EQ(Parse("(1 + 2) * a[3]", true).tree, "((1 + 2) * a{-6}[3])");
  EXPECT_EQ(Parse("'text'", true).tree, "\"text\"");
}

TEST_F(ParserTest, NodePositions) {
  Runner_Settings().runtimeCodeOnBytecode = 0;  // the tree stays as the code's back end
  CCode* code = CCode::ConstructFromText("if a b = c + 1", false);
  ASSERT_TRUE(code->Compile("t"));
  // The if node holds its condition as child 0 and the statement to run as child 1; an assignment
  // likewise holds its target first and its value second. Positions in the tree are offsets from
  // 0, so in this text a is at 3, b at 5, c at 9 and the final 1 at 13. As c is a variable, the
  // sum cannot fold and its node is still there to examine.
  const STreeNode& ifNode = code->tree.children[0];
  EXPECT_EQ(ifNode.position, 3) << "a keyword statement takes the position of the token after the keyword";
  const STreeNode& assign = ifNode.children[1];
  EXPECT_EQ(assign.position, 5);
  EXPECT_EQ(assign.children[1].position, 9) << "an operator node takes the position of its first token";
  EXPECT_EQ(assign.children[1].children[1].position, 13);
  delete code;
}

TEST_F(ParserTest, ErrorsWithLineAndPosition) {
  struct Case {
    const char* source;
    int line;
    // Only the line that holds the error, not the whole source; the two differ in the case with a
    // line break.
    const char* lineText;
    // Counted from 1 within that line, unlike the offsets in tree nodes: in "{ a = 1; } b = 2;"
    // the b has offset 11 and is reported as 12.
    int position;
    const char* message;
  };
  // The position is that of the token at which the parser gave up, often one past the culprit. In
  // "a = b c;" the c starts a new statement, so the complaint falls on the semicolon at 8. When
  // the text runs out, the end token is reported, as in "f(1" with position 4. Seventeen arguments
  // are refused even for f, which is registered with -1.
  const Case cases[] = {
      {"{ a = 1; } b = 2;", 1, "{ a = 1; } b = 2;", 12, "Program ends before end of the code."},
      {"a = b c;", 1, "a = b c;", 8, "Assignment operator expected."},
      {"a = 1;\nb = c d", 2, "b = c d", 8, "Assignment operator expected."},
      {"a[1,2,3] = 0", 1, "a[1,2,3] = 0", 10, "Only 1- and 2-dimensional arrays are supported."},
      {"var speed", 1, "var speed", 5, "Cannot redeclare a builtin variable."},
      {"globalvar a, speed", 1, "globalvar a, speed", 14, "Cannot redeclare a builtin variable."},
      {"f(1", 1, "f(1", 4, "Symbol ) expected."},
      {"f(1 2)", 1, "f(1 2)", 5, "Symbol , or ) expected."},
      {"two(1)", 1, "two(1)", 6, "Wrong number of arguments to function or script."},
      {"none(1)", 1, "none(1)", 7, "Wrong number of arguments to function or script."},
      {"f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", 1, "f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", 44,
       "Wrong number of arguments to function or script."},
      {"x = a[1", 1, "x = a[1", 8, "Symbol ] expected."},
      {"x = a[1 2]", 1, "x = a[1 2]", 9, "Symbol , or ] expected."},
      {"x = (1", 1, "x = (1", 7, "Symbol ) expected."},
      {"x = )", 1, "x = )", 5, "Unexpected symbol in expression."},
      {"a = ;", 1, "a = ;", 5, "Unexpected symbol in expression."},
      {"x = ", 1, "x = ", 5, "Unexpected symbol in expression."},
      {"5 = 1", 1, "5 = 1", 3, "Variable name expected."},
      {"-a = 1", 1, "-a = 1", 4, "Variable name expected."},
      {"x = a.(b)", 1, "x = a.(b)", 7, "Variable name expected."},
      {"a", 1, "a", 2, "Assignment operator expected."},
      {"a == 1", 1, "a == 1", 3, "Assignment operator expected."},
      {"switch x y", 1, "switch x y", 10, "Symbol {  expected."},
      {"switch x { case 1: ", 1, "switch x { case 1: ", 20, "Symbol  } expected."},
      {"{ a = 1", 1, "{ a = 1", 8, "Symbol  } expected."},
      {"case 1 x = 1", 1, "case 1 x = 1", 8, "Symbol : expected."},
      {"default x", 1, "default x", 9, "Symbol : expected."},
      {"do a = 1", 1, "do a = 1", 9, "Keyword until expected."},
      {"for i = 0", 1, "for i = 0", 5, "Symbol ( expected."},
      {"for (i = 0; i < 1; i += 1 x = 1", 1, "for (i = 0; i < 1; i += 1 x = 1", 27, "Symbol ) expected."},
      {"if a", 1, "if a", 5, "Unexpected end of code reached."},
  };
  for (const Case& c : cases) {
    ParseResult r = Parse(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, ProgramError(c.line, c.lineText, c.position, c.message)) << c.source;
  }
}

// Expressions have their own message form without a line number; the position still counts from 1,
// so the ) at offset 4 is given as 5.
TEST_F(ParserTest, ExpressionErrorsUseTheExpressionForm) {
  ParseResult r = Parse("1 + )", true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Error in expression: 1 + )\n position 5: Unexpected symbol in expression.");
}

TEST_F(ParserTest, NestingIsLimited) {
  // Ten levels under the limit must pass and one over must fail; the exact boundary is left open,
  // as parentheses need not be the only thing that counts towards it.
  std::string deep = "x = " + std::string(kCodeMaxNesting - 10, '(') + "1" + std::string(kCodeMaxNesting - 10, ')');
  EXPECT_TRUE(Parse(deep.c_str()).ok);
  std::string tooDeep = "x = " + std::string(kCodeMaxNesting + 1, '(') + "1" + std::string(kCodeMaxNesting + 1, ')');
  ParseResult r = Parse(tooDeep.c_str());
  EXPECT_FALSE(r.ok);
  // Searching for the message alone leaves out the position and the very long source line.
  EXPECT_NE(r.error.find("Code is nested too deeply."), std::string::npos);

  // The braces balance, so depth is the only reason for this text to be refused.
  std::string blocks = std::string(kCodeMaxNesting + 5, '{') + std::string(kCodeMaxNesting + 5, '}');
  EXPECT_FALSE(Parse(blocks.c_str()).ok);

  // Each operator of a chain nests the tree one level deeper.
  std::string chain = "x = 1";
  // Chains group from the left, so 1+1+1 is ((1+1)+1) and the tree deepens without a single
  // parenthesis.
  for (int i = 0; i < kCodeMaxNesting + 5; ++i) chain += "+1";
  EXPECT_FALSE(Parse(chain.c_str()).ok);
  std::string shortChain = "x = 1";
  // Half the limit must still compile, so that ordinary long sums are not refused.
  for (int i = 0; i < kCodeMaxNesting / 2; ++i) shortChain += "+1";
  EXPECT_TRUE(Parse(shortChain.c_str()).ok);
}

}  // namespace

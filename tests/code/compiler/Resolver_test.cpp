/*
 * Checks the step that gives names and numbers their meaning, and the folding of constant parts
 * that follows parsing. The early tests tokenize and resolve a text and compare the flat item
 * list; the later ones compare folded trees, the errors folding can raise, and the kind of code a
 * whole compile ends with. User variable ids come from a table that outlives a single text, so the
 * expected ids within a test depend on the order of its calls.
 */
#include <string>

#include "code/compiler/CompilerTestSupport.h"

namespace {

using namespace compilertest;

// Only fills the getter's place in the registration of x; resolving and folding need the name and
// id, not a value.
bool readNothing(CInstance*, int32_t, SValue*) { return false; }

class ResolverTest : public CompilerTest {
 protected:
  // The constants have distinct values so that they can be recognised in results: obj_player.x
  // folds to x@3 and global.a to a@-5.
  void SetUp() override {
    CompilerTest::SetUp();
    Code_Function_Register("f", NoOp, -1);
    Variable_RegisterBuiltIn("x", readNothing, nullptr);
    Code_Constant_AddReal("obj_player", 3);
    Code_Constant_AddReal("c_red", 255);
    Code_Constant_AddReal("global", -5);
  }
};

// The resolved items of a text as "kind:detail" (5 with the value, 6 and 7 with the id, others bare).
std::string Resolve(const char* source) {
  CCode* code = CCode::ConstructFromText(source, false);
  STokenList tokens;
  SResolvedList resolved;
  std::string out;
  // Resolving is tried only on a text that tokenized. A failure of either step returns the error
  // text instead, so one comparison serves both good and bad sources.
  if (Code_Tokenize(code, &tokens) && Code_Resolve(code, &tokens, &resolved)) {
    for (int32_t i = 0; i < resolved.count; ++i) {
      const SResolvedToken& r = resolved.items[i];
      if (i) out += " ";
      out += std::to_string(r.kind);
      if (r.kind == RESOLVED_CONSTANT) out += ":" + ValueText(r.value);
      if (r.kind == RESOLVED_FUNCTION || r.kind == RESOLVED_VARIABLE) out += ":" + std::to_string(r.id);
      out += "@" + std::to_string(r.position);
    }
  } else {
    out = LastError();
  }
  // Both lists are released on every path, including the one where resolving was never reached.
  Code_FreeTokens(&tokens);
  Code_FreeResolved(&resolved);
  delete code;
  return out;
}

TEST_F(ResolverTest, NumbersAreComputedDigitByDigit) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"$1F", 31}, {"$ff", 255}, {"$", 0}, {"0.25", 0.25}, {"12", 12}, {"1.", 1},
                        {".5", 0.5}, {"0.1", 0.1}, {"$7fffffff", 2147483647.0}, {"007", 7}};
  // The comparison is exact, so 0.1 must come out as the very double that the C++ literal gives. A
  // $ starts hexadecimal, $1F being 1 * 16 + 15 = 31, and a lone $ is 0; leading zeros do not mean
  // octal, so 007 is 7.
  for (const Case& c : cases) EXPECT_EQ(Code_NumberValue(c.text), c.value) << c.text;
}

TEST_F(ResolverTest, NamesBecomeFunctionsConstantsOrVariables) {
  // A name before '(' is a function; obj_player and c_red are constants; x is built-in variable 0;
  // other names are user variables from 100000 up, the same name keeping its id.
  EXPECT_EQ(Resolve("f(obj_player, x) + a*a - c_red + 'hi'"),
            "6:0@0 106@1 5:3@2 109@12 7:0@14 107@15 210@17 7:100000@19 212@20 7:100000@21 211@23 5:255@25 "
            "210@31 5:\"hi\"@34 -2@37");
  // The a of the text before took 100000, so b, first met here, gets 100001.
  EXPECT_EQ(Resolve("if b = 1.5 then"), "13@0 7:100001@3 101@5 5:1.5@7 14@11 -2@15");
  EXPECT_EQ(Code_Variable_Lookup("b"), 100001);
}

TEST_F(ResolverTest, UnknownFunctionStopsResolution) {
  // The 7 counts from the start of the second line, whose two leading spaces are included.
  EXPECT_EQ(Resolve("a = 1;\n  b = nothing(2)"),
            ProgramError(2, "  b = nothing(2)", 7, "Unknown function or script: nothing"));
  EXPECT_EQ(Code_Variable_Lookup("b"), 100001) << "names before the error were resolved";
  // Only a name directly followed by '(' is a call: f alone is a variable.
  EXPECT_EQ(Resolve("f = 1"), "7:100002@0 101@2 5:1@4 -2@5");
}

TEST_F(ResolverTest, FoldingOfConstants) {
  struct Case {
    const char* source;
    const char* tree;
  };
  // After folding, name@number means the object is settled: -6 by default, -7 once var has
  // declared the name. The declaration works from its place onwards, so i before var i stays at
  // -6. An indexed variable keeps its braces but gets the same number. A fractional object is
  // rounded, 1.5 giving 2, and case# marks a label that folded. The long sum is 3 + 3 + 16 + 255 =
  // 277.
  const Case cases[] = {
      {"y = 3 + 4", "{y@-6 = 7}"},
      {"y = 3 + z", "{y@-6 = (3 + z@-6)}"},
      {"y = -(2)", "{y@-6 = -2}"},
      {"y = !0; y = not 1", "{y@-6 = 1; y@-6 = 0}"},
      {"y = ~0", "{y@-6 = -1}"},
      {"y = 'a' + 'b'", "{y@-6 = \"ab\"}"},
      {"y = 3 * 'ab'", "{y@-6 = \"ababab\"}"},
      // A repeat too long to fold (here 4 GB) is left for the run, which makes it only if it gets there.
      {"y = 2000000000 * 'ab'", "{y@-6 = (2000000000 * \"ab\")}"},
      {"y = 2 + 3 * 4 - 1 < 14", "{y@-6 = 1}"},
      {"y = 7 div 2 + 7 mod 4 + (1 << 4) + ($f0 | $0f)", "{y@-6 = 277}"},
      {"y = obj_player.x + obj_player.z", "{y@-6 = (x@3 + z@3)}"},
      {"y = (1.5).z", "{y@-6 = z@2}"},
      {"global.a = 1", "{a@-5 = 1}"},
      {"y = a[1 + 1]", "{y@-6 = a{-6}[2]}"},
      {"switch y { case 2 + 3: case z: }", "{switch(y@-6; case#(5); case(z@-6))}"},
      {"i = 0; var i; i = 1", "{i@-6 = 0; var(i); i@-7 = 1}"},
      {"var i; i[2] = i", "{var(i); i{-7}[2] = i@-7}"},
  };
  for (const Case& c : cases) {
    // The last argument asks for the folded tree; the parser's own tests leave it out and see 1 +
    // 2 unchanged.
    ParseResult r = Parse(c.source, false, true);
    EXPECT_TRUE(r.ok) << c.source << "\n" << r.error;
    EXPECT_EQ(r.tree, c.tree) << c.source;
  }
}

TEST_F(ResolverTest, FoldingErrors) {
  struct Case {
    const char* source;
    int position;
    const char* message;
  };
  // A faulty constant operation already fails while compiling. Binary operators point at their
  // right operand, so 1 / 0 gives 9, the place of the 0; a unary operator points at itself, and a
  // dot at its left side. A string's position is that of its first character after the quote.
  const Case cases[] = {
      {"y = 1 / 0", 9, "Division by 0."},
      {"y = 1 mod 0", 11, "Modulo by 0."},
      {"y = 'a' - 1", 11, "Wrong type of arguments to -."},
      {"y = 1 < 'a'", 10, "Cannot compare arguments."},
      {"y = -'a'", 5, "Wrong type of arguments to unary operator."},
      {"y = \"abc\".z", 6, "Left hand side must be a real value."},
  };
  for (const Case& c : cases) {
    ParseResult r = Parse(c.source, false, true);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, ProgramError(1, c.source, c.position, c.message)) << c.source;
  }
}

TEST_F(ResolverTest, ExpressionsThatFoldBecomeConstantCodes) {
  CCode* seven = CCode::ConstructFromText("3 + 4", true);
  ASSERT_TRUE(seven->Compile("watch"));
  EXPECT_EQ(seven->kind, CODE_KIND_CONSTANT);
  // The value is a union, so its kind has to be certain before the real member is read.
  ASSERT_EQ(Value_Kind(&seven->constant), KIND_REAL);
  EXPECT_EQ(seven->constant.value.real, 7);

  Runner_Settings().runtimeCodeOnBytecode = 0;  // the tree stays as the code's back end
  CCode* open = CCode::ConstructFromText("3 + z", true);
  ASSERT_TRUE(open->Compile("watch"));
  // z is unknown until the run, so the code stays an expression with a tree instead of shrinking
  // to a single value.
  EXPECT_EQ(open->kind, CODE_KIND_EXPRESSION);
  EXPECT_EQ(Dump(open->tree), "(3 + z@-6)");

  CCode* text = CCode::ConstructFromText("'a' + 'b'", true);
  ASSERT_TRUE(text->Compile("watch"));
  EXPECT_EQ(text->kind, CODE_KIND_CONSTANT);
  EXPECT_STREQ(text->constant.value.text, "ab");
  delete text;
  delete open;
  delete seven;
}

TEST_F(ResolverTest, CompileReportsTheFirstErrorOfEachPhase) {
  struct Case {
    const char* source;
    int position;
    const char* message;
  };
  // One row for each phase in the order they run: tokenizing, resolving, parsing, folding. A phase
  // that fails ends the compile, so the message is that of the earliest one.
  const Case cases[] = {
      {"y = 1 @ 2", 7, "Unexpected symbol."},
      {"y = g(1)", 5, "Unknown function or script: g"},
      {"y = (1", 7, "Symbol ) expected."},
      {"y = 1 / 0", 9, "Division by 0."},
  };
  for (const Case& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    EXPECT_FALSE(code->Compile("Script.s"));
    EXPECT_FALSE(code->compiled);
    EXPECT_EQ(LastError(), ProgramError(1, c.source, c.position, c.message)) << c.source;
    delete code;
  }
}

}  // namespace

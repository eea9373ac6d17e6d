// The generator's words for a table of snippets, in the disassembler's notation (first type first;
// a variable as target.name, [stack] when its target is popped, [] when an index is popped).
#include "debug/bytecode/BytecodeTestSupport.h"

#include "engine/code/Code_Tree.h"

namespace {

using namespace bytecodetest;

using Generator = BytecodeTest;

TEST_F(Generator, WordLayouts) {
  struct Case {
    const char* source;
    const char* words;
  };
  const Case cases[] = {
      {"x = 100000", "push.i 100000; pop.v.i -6.x"},
      {"x = 4294967296", "push.l 4294967296; pop.v.l -6.x"},
      {"x = 0.5", "push.d 0.5; pop.v.d -6.x"},
      {"x = -32768; y = 32768", "push.e -32768; pop.v.i -6.x; push.i 32768; pop.v.i -6.y"},
      {"x = 'ab'", "push.s \"ab\"; pop.v.s -6.x"},
      {"var a; a[2,3] = 1",
       "push.e 1; push.e -7; push.e 2; push.i 32000; mul.i.i; push.e 3; add.i.i; pop.v.i [stack].a[]"},
      {"var a; x = a[y]", "push.e -7; push.v -6.y; conv.v.i; push.v [stack].a[]; pop.v.v -6.x"},
      {"x = y + 2.5", "push.v -6.y; push.d 2.5; add.d.v; pop.v.v -6.x"},
      {"var i; x = i * 1.5 + 2", "push.v -7.i; push.d 1.5; mul.d.v; push.e 2; add.i.v; pop.v.v -6.x"},
      {"print(1, 2)", "push.e 2; conv.i.v; push.e 1; conv.i.v; call.i 0(2); popz.v"},
      {"x = -x; y = !x; z = ~x",
       "push.v -6.x; neg.v; pop.v.v -6.x; push.v -6.x; conv.v.b; not.b; pop.v.b -6.y; push.v -6.x; conv.v.i; not.i; "
       "pop.v.i -6.z"},
      {"x += 1; y |= 2; z *= (a < b)",
       "push.v -6.x; push.e 1; add.i.v; pop.v.v -6.x; push.v -6.y; push.e 2; or.i.v; pop.v.v -6.y; push.v -6.z; "
       "push.v -6.a; push.v -6.b; slt.v.v; conv.b.i; mul.i.v; pop.v.v -6.z"},
      {"x = a && b", "push.v -6.a; conv.v.b; push.v -6.b; conv.v.b; and.b.b; pop.v.b -6.x"},
      {"x = a | 1.5", "push.v -6.a; conv.v.i; push.d 1.5; conv.d.i; or.i.i; pop.v.i -6.x"},
      {"x = a < 'q'", "push.v -6.a; push.s \"q\"; slt.s.v; pop.v.b -6.x"},
      {"x = a div 2 mod 3", "push.v -6.a; push.e 2; rem.i.v; push.e 3; mod.i.v; pop.v.v -6.x"},
      {"if (x) y = 1 else y = 2", "push.v -6.x; conv.v.b; bf 5; push.e 1; pop.v.i -6.y; b 4; push.e 2; pop.v.i -6.y"},
      {"while (x < 3) x += 1",
       "push.v -6.x; push.e 3; slt.i.v; bf 8; push.v -6.x; push.e 1; add.i.v; pop.v.v -6.x; b -11"},
      {"do x += 1 until x > 3", "push.v -6.x; push.e 1; add.i.v; pop.v.v -6.x; push.v -6.x; push.e 3; sgt.i.v; bf -10"},
      {"for (i = 0; i < 3; i += 1) continue",
       "push.e 0; pop.v.i -6.i; push.v -6.i; push.e 3; slt.i.v; bf 9; b 1; push.v -6.i; push.e 1; add.i.v; "
       "pop.v.v -6.i; b -12"},
      {"repeat (3) { if (x) continue; x = 1 }",
       "push.e 3; dup.i 0; push.i 0; sle.i.i; bt 15; push.v -6.x; conv.v.b; bf 2; b 4; push.e 1; pop.v.i -6.x; "
       "push.i 1; sub.i.i; dup.i 0; conv.i.b; bt -13; popz.i"},
      // A body with "break" leaves through the popenv form that ends the iteration at once.
      {"with (other) { x = 1; break }", "push.e -2; pushenv 5; push.e 1; pop.v.i -6.x; b 3; popenv -4; b 2; popenv break"},
      {"with (other) x = 1", "push.e -2; pushenv 4; push.e 1; pop.v.i -6.x; popenv -3"},
      // The default label ends the tests; case 3 is never tested.
      {"switch (x) { case 1: a = 1; default: a = 2; case 3: a = 3 }",
       "push.v -6.x; dup.v 0; push.e 1; seq.i.v; bt 7; b 9; dup.v 0; push.e 3; seq.i.v; bt 8; b 10; push.e 1; "
       "pop.v.i -6.a; push.e 2; pop.v.i -6.a; push.e 3; pop.v.i -6.a; popz.v"},
      {"exit", "exit.i"},
      {"return 3", "push.e 3; conv.i.v; ret.v"},
      {"other.x = 1; (100005).x = 2", "push.e 1; pop.v.i -2.x; push.e 2; pop.v.i 100005.x"},
      {"x = self.y[1]", "push.e -1; push.e 1; push.v [stack].y[]; pop.v.v -6.x"},
      // Targets that do not fit the 16-bit field go on the stack instead of addressing another target.
      {"(40000).x = 1; (140000).y = 2", "push.e 1; push.i 40000; pop.v.i [stack].x; push.e 2; push.i 140000; pop.v.i [stack].y"},
      // "continue" without a loop ends the code, as on the tree executor.
      {"x = 1; continue; x = 2", "push.e 1; pop.v.i -6.x; exit.i; push.e 2; pop.v.i -6.x"},
      // "continue" out of a switch drops the switch value first.
      {"while (1) switch (x) { case 1: continue }",
       "push.e 1; conv.i.b; bf 12; push.v -6.x; dup.v 0; push.e 1; seq.i.v; bt 2; b 3; popz.v; b -11; popz.v; b -13"},
      // Result types follow what the interpreter leaves: a d with an l gives a d, a count times a text a text.
      {"x = 4294967296 + y * 0.5", "push.l 4294967296; push.v -6.y; push.d 0.5; mul.d.v; add.v.l; pop.v.v -6.x"},
      {"x = 4294967296 + 0.5 * 2.5", "push.d 4.29497e+09; pop.v.d -6.x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.source), c.words) << c.source;
}

TEST_F(Generator, ExpressionsEndAsAValue) {
  EXPECT_EQ(Words("x + 1", true), "push.v -6.x; push.e 1; add.i.v");
  EXPECT_EQ(Words("x < 1", true), "push.v -6.x; push.e 1; slt.i.v; conv.b.v");
  // A constant expression folds to a constant code, which needs no words; the generator alone gives
  // one word and the conversion.
  VMCodeGenerator generator;
  STreeNode five{};
  five.kind = NODE_CONSTANT;
  Value_SetReal(&five.value, 5);
  generator.GenerateExpression(&five);
  VMBuffer* words = nullptr;
  VMBuffer* debug = nullptr;
  generator.Finish(&words, &debug);
  EXPECT_EQ(Disassemble(words), "push.e 5; conv.i.v");
  EXPECT_EQ(debug->size, 0);
  delete words;
  delete debug;
}

TEST_F(Generator, GlobalvarTakesEffectAtCompile) {
  CCode* code = CCode::ConstructFromText("globalvar gq; gq = 1", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  EXPECT_TRUE(Variable_IsGlobalVar(Code_Variable_Lookup("gq")));
  EXPECT_EQ(Disassemble(code->bytecode), "push.e 1; pop.v.i -6.gq");
  delete code;
}

TEST_F(Generator, DeepValueStacksHaveNoFixedLimit) {
  // Each call level keeps 15 arguments on the stack while the 16th nests: 100 levels stand 1500 deep.
  std::string text = "x = ";
  for (int i = 0; i < 100; ++i) text += "max(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,";
  text += "2";
  for (int i = 0; i < 100; ++i) text += ")";
  Code_Function_Register("max", treeexectest::Tick, -1);
  CCode* code = CCode::ConstructFromText(text.c_str(), false);
  ASSERT_TRUE(code->Compile("Script.s")) << compilertest::LastError();
  const char* why = nullptr;
  EXPECT_TRUE(VM_CheckBytecode(code->bytecode, &why)) << why;
  delete code;
}

}  // namespace

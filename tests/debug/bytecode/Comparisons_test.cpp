// The comparisons of reals in the forms the interpreter fuses them into, at the edges of the tolerance:
// differences of exactly the tolerance either way, within it, beyond it, and no number at all.
#include "debug/bytecode/BothExecutors.h"

#include <string>

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

using bothtest::Both;

// Each of the six operators between v and 3 as a truth and as a branch, between two locals, between a
// computed value and a constant, on a call's value stored into a local and tested at once, and in a
// script's arguments (scr_cmp6).
std::string comparingProgram() {
  const char* const ops[] = {"<", "<=", "==", "!=", ">=", ">"};
  std::string truths, branches, locals, computed, stored;
  for (const char* op : ops) {
    truths += std::string(truths.empty() ? "" : " + ") + "string(v " + op + " 3)";
    branches += std::string("if (v ") + op + " 3) s += '" + op + "'; ";
    locals += std::string("if (v ") + op + " w) s += 'l'; else s += 'm'; ";
    computed += std::string("if (v * 1 ") + op + " 3) s += 'p'; else s += 'q'; ";
    stored += std::string("st = scr_id(v); if (st ") + op + " 3) s += 'n'; else s += 'o'; ";
  }
  return "var k, v, w, s, st; w = 3; s = ''; for (k = 0; k < 7; k += 1) { v = 3 + (k - 2) * 0.25; "
         "if (k == 6) v = not_a_number(); s += " + truths + " + ' '; " + branches + locals + computed + stored +
         "s += ' ' + scr_cmp6(v, v) + ' | '; } print(s)";
}

// Under a tolerance e: a == b where |a - b| < e, a != b where |a - b| > e, a < b where a - b < -e, a <= b
// where a - b <= e, and the others mirrored; so at exactly +-e neither == nor != holds, and nothing but
// those that fail holds for no number. (The tree executor keeps a tolerance of its own.)
TEST_F(Both, RealsCompareAtTheEdgesOfTheTolerance) {
  const double kept = MathEpsilon;
  const std::string source = comparingProgram();
  Runner_Settings().runtimeCodeOnBytecode = 1;
  ASSERT_TRUE(Script_Prepare());
  MathEpsilon = 0.25;
  std::string printed = RunBytecode(source.c_str());
  MathEpsilon = kept;
  EXPECT_EQ(printed,
            "110100 <<=!=llmlmmppqpqqnnonoo 110100abd | 010010 <=>=mlmmlmqpqqpqonoono 010010be | "
            "011010 <===>=mllmlmqppqpqonnono 011010bce | 010010 <=>=mlmmlmqpqqpqonoono 010010be | "
            "000111 !=>=>mmmlllqqqpppooonnn 000111def | 000111 !=>=>mmmlllqqqpppooonnn 000111def | "
            "000000 mmmmmmqqqqqqoooooo 000000 | \n")
      << source;
}

// A call's value stored into a local and tested against a constant right after (`st = f(); if (st == 3)`),
// which the interpreter does in one step: each of the six operators on both sides of the constant and at
// it, a built-in's value and a script's run by index, a loop's test at its end, and the values it takes
// apart (a local that held a text, a text stored) give what the tree executor gives, and the local holds
// the value after its test; a test of another local after the store is its own.
TEST_F(Both, ACallsValueStoredAndTestedAtOnce) {
  std::string tests;
  for (const char* op : {"<", "<=", "==", "!=", ">=", ">"})
    tests += std::string("st = scr_id(v); if (st ") + op + " 3) s += '" + op + "'; else s += string(st); ";
  const std::string source =
      "var k, v, st, s, t; s = ''; t = scr_id; for (k = 0; k < 6; k += 1) { v = 2 + k * 0.5; " + tests +
      "st = twice(v); if (st == 6) s += 'z'; st = is_undefined(v); if (st == 0) s += 'y'; "
      "st = script_execute(t, v); if (st > 3) s += string(st); st = scr_id(v); if (k == 2) s += 'k'; s += ' '; } "
      "st = 'a text held before'; st = scr_id(3); if (st == 3) s += 'held'; k = 0; "
      "do { k += 1; st = scr_id(k); } until (st >= 4); print(s, k, st)";
  std::string tree = RunOn(false, source.c_str());
  EXPECT_EQ(tree.find("error"), std::string::npos) << tree;
  EXPECT_EQ(RunOn(true, source.c_str()), tree);
  EXPECT_EQ(RunWithoutErrorHook(source.c_str()), tree);
  // The stores and tests above are the fused ones, the four of equality in their own kind.
  CCode* code = CCode::ConstructFromText(source.c_str(), false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  EXPECT_EQ(Printed(code), tree);
  int fused = 0, equal = 0;
  for (int32_t i = 0; i < code->bytecode->program->count; ++i) {
    fused += code->bytecode->program->ops[i].kind == K_POP_LOCAL_CMP_BRANCH;
    equal += code->bytecode->program->ops[i].kind == K_POP_LOCAL_EQ_BRANCH;
  }
  EXPECT_EQ(fused, 7);
  EXPECT_EQ(equal, 4);
  delete code;
  // A text stored is tested as the general comparison tests it, which refuses it.
  EXPECT_EQ(RunOn(true, "var st; st = 0; st = scr_id('p'); if (st < 3) print('less'); print(st)"),
            "vm error: DoSet :: Invalid comparison type");
}

// A text that a local held before a call's value is stored and tested in one step is let go: the blocks a
// loop of such stores leaves do not grow with its turns.
TEST_F(Both, ATextHeldBeforeAValueStoredAndTestedIsLetGo) {
  RunOn(true, "");
  auto blocksLeft = [&](int turns) {
    std::string source = "var k, st, n; n = 0; for (k = 0; k < " + std::to_string(turns) +
                         "; k += 1) { st = 'a text longer than a slot holds inside' + string(k); st = scr_id(k); "
                         "if (st == 3) n += 1; } print(n)";
    int64_t before = MemoryManager::TotalBlocks();
    EXPECT_EQ(RunBytecode(source.c_str()), "1\n");
    return MemoryManager::TotalBlocks() - before;
  };
  blocksLeft(20);
  EXPECT_EQ(blocksLeft(200), blocksLeft(20));
}

}  // namespace

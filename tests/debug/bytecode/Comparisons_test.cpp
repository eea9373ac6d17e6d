// The comparisons of reals in the forms the interpreter fuses them into, at the edges of the tolerance:
// differences of exactly the tolerance either way, within it, beyond it, and no number at all.
#include "debug/bytecode/BothExecutors.h"

#include <string>

namespace {

using bothtest::Both;

// Each of the six operators between v and 3 as a truth and as a branch, between two locals, between a
// computed value and a constant, and in a script's arguments (scr_cmp6).
std::string comparingProgram() {
  const char* const ops[] = {"<", "<=", "==", "!=", ">=", ">"};
  std::string truths, branches, locals, computed;
  for (const char* op : ops) {
    truths += std::string(truths.empty() ? "" : " + ") + "string(v " + op + " 3)";
    branches += std::string("if (v ") + op + " 3) s += '" + op + "'; ";
    locals += std::string("if (v ") + op + " w) s += 'l'; else s += 'm'; ";
    computed += std::string("if (v * 1 ") + op + " 3) s += 'p'; else s += 'q'; ";
  }
  return "var k, v, w, s; w = 3; s = ''; for (k = 0; k < 7; k += 1) { v = 3 + (k - 2) * 0.25; "
         "if (k == 6) v = not_a_number(); s += " + truths + " + ' '; " + branches + locals + computed +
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
            "110100 <<=!=llmlmmppqpqq 110100abd | 010010 <=>=mlmmlmqpqqpq 010010be | "
            "011010 <===>=mllmlmqppqpq 011010bce | 010010 <=>=mlmmlmqpqqpq 010010be | "
            "000111 !=>=>mmmlllqqqppp 000111def | 000111 !=>=>mmmlllqqqppp 000111def | "
            "000000 mmmmmmqqqqqq 000000 | \n")
      << source;
}

}  // namespace

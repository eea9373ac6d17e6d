// Instance variables of self and other stepped by a constant (`v += 2`) and computed from two of them
// (`a += b`, `b = a - b`) in one step: the results on both executors, the fused forms the decoder chose,
// and the single instructions' way where a value is no real or a variable is missing.
#include "debug/bytecode/BothExecutors.h"

#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter_Internal.h"

#include <string>
#include <utility>

namespace {

using namespace bytecodetest;
using bothtest::Both;

struct Case {
  const char* source;
  const char* printed;
  int steps;       // the K_VAR_STEPs its code decodes to
  int arithmetic;  // the K_VAR_ARITH_VARs
};

const Case kCases[] = {
    // Int and real constants added, taken and multiplied, on self and on other (a division by an int is not
    // stepped).
    {"a = 1.5; other.b = 4; a += 2; a -= 1; a *= 3; a += 0.25; a /= 2; a /= 0.5; other.b -= 3; other.b *= -2; "
     "print(a, other.b)",
     "7.75 -2\n", 7, 0},
    // Stored into the first and into the second operand, the same name on self and on other, one variable twice.
    {"x = 2; y = 5; other.x = 10; x += y; y = x - y; other.x = x - other.x; x = x * other.x; x += x; "
     "print(x, y, other.x)",
     "-42 2 -3\n", 0, 5},
    // Inside a `with`, where self is the other instance.
    {"q = 1; other.q = 5; other.r = 2; with (other) { q += 2; q = q * r; r -= q; } print(q, other.q, other.r)",
     "1 14 -12\n", 1, 2},
    // Texts: the single instructions add them.
    {"t = 'ab'; u = 'c'; t += u; u += t; print(t, u)", "abc cabc\n", 0, 2},
    // A variable not set yet, stepped, read first and read second: the single instructions read it as 0.
    {"zz += 1; print(zz)", "1\n", 1, 0},
    {"x = 1; x += zz; print(x)", "1\n", 0, 1},
    {"x = 1; x = zz - x; print(x)", "-1\n", 0, 1},
};

// The fused forms of the variables a code's text decodes to: {steps, arithmetic}.
std::pair<int, int> fusedForms(const char* source) {
  CCode* code = CCode::ConstructFromText(source, false);
  std::pair<int, int> counts{-1, -1};
  const VMProgram* program = code->Compile("Steps") ? VM_Decode(code->bytecode, nullptr) : nullptr;
  if (program) {
    counts = {0, 0};
    for (int32_t i = 0; i < program->count; ++i) {
      counts.first += program->ops[i].kind == K_VAR_STEP;
      counts.second += program->ops[i].kind == K_VAR_ARITH_VAR;
    }
  }
  delete code;
  return counts;
}

TEST_F(Both, VariablesSteppedAndComputedFromTwoAgree) {
  for (const Case& c : kCases) {
    EXPECT_EQ(RunOn(false, c.source), c.printed) << c.source;
    EXPECT_EQ(RunOn(true, c.source), c.printed) << c.source;
    EXPECT_EQ(fusedForms(c.source), std::make_pair(c.steps, c.arithmetic)) << c.source;
  }
}

}  // namespace

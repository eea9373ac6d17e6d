// Instance variables of self and other stepped by a constant (`v += 2`) and computed from two of them
// (`a += b`, `b = a - b`), and a coordinate of the position added to by one (`px += v`), in one step: the
// results on both executors, the fused forms the decoder chose, and the single instructions' way where a
// value is no real or a variable is missing. A coordinate added to by an argument (`px += argument0`) likewise.
#include "debug/bytecode/BothExecutors.h"

#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Script.h"

#include <array>
#include <string>

namespace {

using namespace bytecodetest;
using bothtest::Both;

struct Case {
  const char* source;
  const char* printed;
  int steps;       // the K_VAR_STEPs its code decodes to
  int arithmetic;  // the K_VAR_ARITH_VARs
  int moves = 0;   // the K_FIELD_ADD_VARs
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
    // A name declared globalvar, which the scope of self's names reaches in the globals.
    {"globalvar gw; gw = 1; gw += 2; gw *= 3; x = 4; gw = gw - x; print(gw, global.gw)", "5 5\n", 2, 1},
    // Texts: the single instructions add them.
    {"t = 'ab'; u = 'c'; t += u; u += t; print(t, u)", "abc cabc\n", 0, 2},
    // A variable not set yet, stepped, read first and read second: the single instructions read it as 0.
    {"zz += 1; print(zz)", "1\n", 1, 0},
    {"x = 1; x += zz; print(x)", "1\n", 0, 1},
    {"x = 1; x = zz - x; print(x)", "-1\n", 0, 1},
    // Coordinates moved by variables of self and other: a move marks the box unless it is marked already, a move
    // by 0 does not; a missing variable takes the single instructions' way.
    {"var b, c; px = 1; py = 2; b = boxes; vx = 0.5; other.vy = -3; px += vx; py += other.vy; c = boxes; vx = 0; "
     "px += vx; print(px, py, b, c, boxes); with (other) { px = 2; px += vy; } print(other.px, px)",
     "1.50 -1 0 1 1\n-1 1.50\n", 0, 0, 3},
    {"px = 1; px += zz; print(px)", "1\n", 0, 0, 1},
};

// The fused forms of the variables a code's text decodes to: {steps, arithmetic, moves}.
std::array<int, 3> fusedForms(const char* source) {
  CCode* code = CCode::ConstructFromText(source, false);
  std::array<int, 3> counts{-1, -1, -1};
  const VMProgram* program = code->Compile("Steps") ? VM_Decode(code->bytecode, nullptr) : nullptr;
  if (program) {
    counts = {0, 0, 0};
    for (int32_t i = 0; i < program->count; ++i) {
      counts[0] += program->ops[i].kind == K_VAR_STEP;
      counts[1] += program->ops[i].kind == K_VAR_ARITH_VAR;
      counts[2] += program->ops[i].kind == K_FIELD_ADD_VAR;
    }
  }
  delete code;
  return counts;
}

TEST_F(Both, VariablesSteppedAndComputedFromTwoAgree) {
  for (const Case& c : kCases) {
    EXPECT_EQ(RunOn(false, c.source), c.printed) << c.source;
    EXPECT_EQ(RunOn(true, c.source), c.printed) << c.source;
    EXPECT_EQ(fusedForms(c.source), (std::array<int, 3>{c.steps, c.arithmetic, c.moves})) << c.source;
  }
  // A text added to a coordinate fails as the add of the single instructions fails.
  EXPECT_EQ(RunOn(true, "t = 'a'; px = 1; px += t; print(px)"), "vm error: DoAdd :: Execution Error");
}

}  // namespace

// The coordinates of self and other moved by a script's arguments: the values and the boxes marked on both
// executors, a missing argument read as 0, a text argument failing as the single instructions' add fails, and
// both moves and the return of the coordinate taking their fused forms, at depth 0 too.
TEST_F(Both, CoordinatesMovedByArgumentsAgree) {
  const struct {
    const char* source;
    const char* printed;
  } cases[] = {
      {"var r; px = 1; py = 2; other.px = 5; print(boxes); r = scr_move_by(2.5, -1); print(r, px, other.px, boxes); "
       "r = scr_move_by(3, 0); print(r, px, other.px, boxes); r = scr_move_by(0, 0); print(r, boxes)",
       "0\n3.50 3.50 4 1\n2.50 2.50 4 2\n2.50 3\n"},
      {"var r; px = 3; other.px = 1; other.py = 2; r = scr_move_by(0.5); print(r, other.px, py, other.py)",
       "3.50 1 2.50 2\n"},
      {"var r; with (other) { px = 1; r = scr_move_by(1, 2); print(r, px, other.px) }", "2 2 2\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunOn(false, c.source), c.printed) << c.source;
    EXPECT_EQ(RunOn(true, c.source), c.printed) << c.source;
  }
  EXPECT_EQ(RunOn(true, "px = 1; print(scr_move_by('a', 0))"), "vm error: DoAdd :: Execution Error");
  // {the moves, the returns of the coordinate} the script's code took.
  std::array<int, 2> forms{-1, -1};
  for (int32_t k = 0; k < Script_Count(); ++k) {
    if (std::string(Script_GetName(k)) != "scr_move_by") continue;
    const VMProgram* program = VM_Decode(Script_Get(k)->GetCode()->bytecode, nullptr);
    forms = {0, 0};
    for (int32_t i = 0; program && i < program->count; ++i) {
      forms[0] += program->ops[i].kind == K_FIELD_ADD_ARG;
      forms[1] += program->ops[i].kind == K_RETURN_FIELD;
    }
  }
  EXPECT_EQ(forms, (std::array<int, 2>{2, 1}));
  // At depth 0 the coordinate returned is the code's result.
  CCode* code = CCode::ConstructFromText("px = 2.5; return px", false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  EXPECT_EQ(RealOf(code), 2.5);
  delete code;
}

// Script calls whose callee computes a real from its real arguments alone (its locals, forward branches on
// them and a built-in's form for reals): the values they give, which callees are computed so, and what the
// debugger, the call trace and the message pump see of such calls.
#include "debug/bytecode/BytecodeTestSupport.h"
#include "debug/bytecode/ScriptCallKinds.h"

#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Interpreter_Machine_Internal.h"
#include "engine/code/Script.h"
#include "engine/core/Profiler/Profiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bytecodetest;

// The lesser of two reals, as a built-in with a form for reals (which only computes its value).
BUILTIN(Smaller) { Value_SetReal(&result, std::min(args[0].value.real, args[1].value.real)); }
bool smallerOfReals(double* out, int32_t, const SValue* args) {
  *out = std::min(args[0].value.real, args[1].value.real);
  return true;
}

// The kind the last script call of a compiled code took after it ran.
int lastCallKind(const CCode* code) {
  std::vector<int> kinds = ScriptCallKinds(code);
  return kinds.empty() ? -1 : kinds.back();
}

// The same built-in, whose form gives 1000 more than its whole call: which of the two ran shows.
BUILTIN(Marked) { Value_SetReal(&result, std::min(args[0].value.real, args[1].value.real)); }
bool markedOfReals(double* out, int32_t, const SValue* args) {
  *out = 1000 + std::min(args[0].value.real, args[1].value.real);
  return true;
}

// Built-ins of one real and of three, with forms for reals (clamp changes nothing, by its name).
BUILTIN(Magnitude) { Value_SetReal(&result, std::fabs(args[0].value.real)); }
double magnitudeOfReal(double x) { return std::fabs(x); }
BUILTIN(Signum) { Value_SetReal(&result, args[0].value.real > 0 ? 1 : args[0].value.real < 0 ? -1 : 0); }
double signumOfReal(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
BUILTIN(Clamp) { Value_SetReal(&result, std::clamp(args[0].value.real, args[1].value.real, args[2].value.real)); }
bool clampOfReals(double* out, int32_t, const SValue* args) {
  *out = std::clamp(args[0].value.real, args[1].value.real, args[2].value.real);
  return true;
}
// A built-in that counts its calls, by either way: a run that calls it must not give up after it.
int gCounted = 0;
BUILTIN(Counted) {
  ++gCounted;
  Value_SetReal(&result, args[0].value.real);
}
bool countedOfReals(double* out, int32_t, const SValue* args) {
  ++gCounted;
  *out = args[0].value.real;
  return true;
}

const char* const kGap = "var d; d = argument0 - argument1; if (d < 0) d = -d; return smaller(d, argument2);";

class RealCallees : public BytecodeTest {
 protected:
  static bool LoadRealCallees();
};

bool RealCallees::LoadRealCallees() {
  Code_Function_Register("smaller", Smaller, 2);
  Code_Function_SetRealsForm("smaller", smallerOfReals);
  Code_Function_Register("marked", Marked, 2);
  Code_Function_SetRealsForm("marked", markedOfReals);
  Code_Function_Register("abs", Magnitude, 1);
  Code_Function_SetRealForm("abs", magnitudeOfReal);
  Code_Function_Register("sign", Signum, 1);
  Code_Function_SetRealForm("sign", signumOfReal);
  Code_Function_Register("clamp", Clamp, 3);
  Code_Function_SetRealsForm("clamp", clampOfReals);
  Code_Function_Register("counted", Counted, 2);
  Code_Function_SetRealsForm("counted", countedOfReals);
  GameDescription game;
  game.scripts = {
      ScriptDesc{"gap", {kGap, -1}},
      ScriptDesc{"far", {"var d; d = argument0 * argument1; if (d >= 4) d = -d; return smaller(d, argument0);", -1}},
      ScriptDesc{"pair",
                 {"var d, e; d = argument0 + argument1; e = argument1 - argument0; if (d == 3) e = -e; "
                  "return smaller(e, argument1);",
                  -1}},
      ScriptDesc{"marked_gap", {"var d; d = argument0 - argument1; if (d < 0) d = -d; return marked(d, argument2);", -1}},
      // e is stored on one way to its read only: the call runs, which reads it on the other way as unset.
      ScriptDesc{"unset",
                 {"var d, e; d = argument0 - argument1; if (d < 0) e = argument0 + argument1; "
                  "return smaller(e, argument1);",
                  -1}},
      ScriptDesc{"shape", {"return clamp(argument0 * 2 - 1, -1, 1) * abs(argument1) + sign(argument0 - 1);", -1}},
      ScriptDesc{"ratio", {"var t; t = 3 - argument1 * argument0; if (t > 1) t = t / 2; return t;", -1}},
      ScriptDesc{"share", {"return (argument0 + 1) / argument1;", -1}},
      ScriptDesc{"counted_share", {"return counted(argument0, argument1) / argument1;", -1}},
      ScriptDesc{"deep", {"if (argument0 < 1) return 0; return deep(argument0 - 1) + 0.5;", -1}},
  };
  return BytecodeTest::LoadScripts(game);
}

// Each case runs twice (the first run of a call finds its callee, the second takes the kind found) and
// gives the callee's value either way; a value that is no real goes to the call, which reports it.
TEST_F(RealCallees, CallsGiveTheCalleesValueOrRunTheCall) {
  ASSERT_TRUE(LoadRealCallees());
  struct Case {
    const char* source;
    const char* printed;  // by each run
    int kind;             // the kind the call took
  };
  const Case cases[] = {
      {"print(gap(3, 10, 5) + gap(10, 3, 9), gap(2, 2, 1), gap(1.5, 1, 4))", "12 0 0.50\n", K_CALL_OF_REALS},
      {"print(far(1, 3), far(2, 3), far(-1, 2))", "1 -6 -2\n", K_CALL_OF_REALS},
      {"print(pair(1, 2), pair(2, 5))", "-1 3\n", K_CALL_OF_REALS},
      {"print(unset(1, 5), unset(0, 0))", "5 0\n", K_CALL_IN_PLACE},
      // Constants, arguments in any order, built-ins of one and three reals, a division, a return of an
      // expression.
      {"print(shape(0.5, -3), shape(2, 2), shape(0.75, 1))", "-1 3 -0.50\n", K_CALL_OF_REALS},
      {"print(ratio(1, 1), ratio(2, 2), ratio(0, 5))", "1 -1 1.50\n", K_CALL_OF_REALS},
      {"print(share(3, 2), share(0, 4))", "2 0.25\n", K_CALL_OF_REALS},
      // A script calling a script (itself) is no such callee.
      {"print(deep(0), deep(3))", "0 1.50\n", K_CALL_IN_PLACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(KindAfterTwoRuns(c.source, c.printed, [&](CCode* code) { return Printed(code); }), c.kind);
  }
  // The callee replaced after the call found it: the call finds it again, computed so or not.
  CCode* caller = CCode::ConstructFromText("var s, i; s = 0; for (i = 0; i < 3; i += 1) s += gap(i, 1, 5); return s", false);
  ASSERT_TRUE(caller->Compile("Script.s"));
  EXPECT_EQ(RealOf(caller), 2);
  EXPECT_EQ(lastCallKind(caller), K_CALL_OF_REALS);
  const std::pair<const char*, double> replacements[] = {
      // Longer than the code it replaces, so that its ops lie elsewhere.
      {"var d, e; d = argument0 + argument1; e = argument0 * argument2; if (d > 2) d = -d; if (e >= 4) e = -e; "
       "return smaller(d, argument2);",
       0},
      {"return argument0 * 10 + argument1", 33},
      {kGap, 2},
  };
  for (auto [text, sum] : replacements) {
    CScript* script = Script_Get(0);
    CCode* replaced = CCode::ConstructFromText(text, false);
    ASSERT_TRUE(replaced->Compile("Script.gap"));
    delete script->code;
    script->code = replaced;
    EXPECT_EQ(RealOf(caller), sum) << text;
    EXPECT_EQ(RealOf(caller), sum) << text;
  }
  EXPECT_EQ(lastCallKind(caller), K_CALL_OF_REALS);
  delete caller;
  // A text among the arguments after the kind was found.
  EXPECT_EQ(RunBytecode("var k, a; a = 3; for (k = 0; k < 3; k += 1) { if (k == 2) a = 'a'; print(gap(a, 1, 5)); }"),
            "2\n2\nvm error: DoSub :: Execution Engine - Cannot operate on string type");
}

// A run gives up, for the call to run, only before it called a built-in that may change something: a division
// by zero is the call's own error, and a built-in called before a division is called once a call.
TEST_F(RealCallees, ARunGivesUpBeforeItChangesAnything) {
  ASSERT_TRUE(LoadRealCallees());
  EXPECT_EQ(RunBytecode("var k; for (k = 2; k >= 0; k -= 1) print(share(3, k));"), "2\n4\nvm error: DoDiv :: Divide by zero");
  CCode* code = CCode::ConstructFromText("var s, i; s = 0; for (i = 0; i < 3; i += 1) s += counted_share(4, 2); print(s)", false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  gCounted = 0;
  EXPECT_EQ(Printed(code), "6\n");
  EXPECT_EQ(Printed(code), "6\n");
  EXPECT_EQ(gCounted, 6);
  EXPECT_EQ(lastCallKind(code), K_CALL_IN_PLACE);
  delete code;
}

// While the profiler or the call trace is on, the callee runs as its instructions, its built-in a whole call.
TEST_F(RealCallees, AWatchedCallRunsTheCalleeAndItsBuiltIn) {
  ASSERT_TRUE(LoadRealCallees());
  CCode* code = CCode::ConstructFromText("print(marked_gap(1, 3, 5), marked_gap(9, 3, 4))", false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  EXPECT_EQ(Printed(code), "1002 1004\n");
  EXPECT_EQ(lastCallKind(code), K_CALL_OF_REALS);
  CProfiler::Init();
  CProfiler::SetEnabled(true);
  CProfiler::BeginFrame();
  EXPECT_EQ(Printed(code), "2 4\n");
  CProfiler::Shutdown();
  std::string traced = CallTraceOf([&] { EXPECT_EQ(Printed(code), "2 4\n"); });
  EXPECT_NE(traced.find("script call = Script.marked_gap"), std::string::npos) << traced;
  EXPECT_EQ(Printed(code), "1002 1004\n");
  delete code;
}

// The names of the codes a step stopped in; each stop steps into the next line again.
std::vector<std::string> gRealStops;
void stepIntoNaming(VMExecContext* context) {
  gRealStops.push_back(context->name ? context->name : "<null>");
  VM_StepFromContext(VM_STEP_INTO, context);
}

// The branches such a call counts (also seen in the message pump's turns) are those of the callee run as its
// instructions under a breakpoint, which stops every call; the call trace shows every call, and a step goes
// into every one.
TEST_F(RealCallees, CallsCountStopStepAndTraceAsTheCallee) {
  static int pumps = 0;
  VM_SetMessagePump([] { ++pumps; });
  ASSERT_TRUE(LoadRealCallees());
  CCode* callee = Script_Get(0)->code;
  // Stepped: the call found first, then run with a step pending from its start.
  CCode* stepped = CCode::ConstructFromText("var s, i; s = 0; for (i = 0; i < 4; i += 1) s += gap(i, 2, 3); print(s)", false);
  ASSERT_TRUE(stepped->Compile("Object.obj.Step.0"));
  EXPECT_EQ(Printed(stepped), "4\n");
  EXPECT_EQ(lastCallKind(stepped), K_CALL_OF_REALS);
  VMDebugHooks stepping{serverRunning, stepIntoNaming, nullptr};
  VM_SetDebugHooks(&stepping);
  VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
  EXPECT_EQ(Printed(stepped), "4\n");
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  EXPECT_EQ(std::count(gRealStops.begin(), gRealStops.end(), std::string(callee->name)), 4);
  delete stepped;
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  constexpr int kTurns = 9000;
  char source[128];
  std::snprintf(source, sizeof source,
                "var i, s; s = 0; for (i = 0; i < %d; i += 1) s += gap(i mod 9, 4, 3) * 0.5 + 1; print(s)", kTurns);
  double sum = 0;
  for (int i = 0; i < kTurns; ++i) sum += std::min(std::abs(i % 9 - 4), 3) * 0.5 + 1;
  char printed[64];
  std::snprintf(printed, sizeof printed, "%g\n", sum);
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  // The trace while the callee is fused, before any breakpoint was armed in it.
  VM_Init();
  EXPECT_EQ(Printed(code), printed);
  EXPECT_EQ(lastCallKind(code), K_CALL_OF_REALS);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(Printed(code), printed); });
  int shown = 0;
  const std::string line = "script call = Script.gap\n";
  for (size_t at = traced.find(line); at != std::string::npos; at = traced.find(line, at + 1)) ++shown;
  EXPECT_EQ(shown, kTurns);
  FusedAndStopped counted =
      RunFusedThenStopped(callee, pumps, [&] { EXPECT_EQ(Printed(code), printed); }, [] { gStops.clear(); });
  EXPECT_EQ(gStops.size(), static_cast<size_t>(kTurns));
  EXPECT_EQ(counted.branches[0], counted.branches[1]);
  EXPECT_GT(counted.pumped[0], 3);
  EXPECT_EQ(counted.pumped[0], counted.pumped[1]);
  VM_SetMessagePump(nullptr);
  VM_SetDebugHooks(nullptr);
  delete code;
}

}  // namespace

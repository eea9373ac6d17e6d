// Breakpoints by code and offset, single stepping and the debugger's table: every fused form stops at each
// of its instructions and gives, while a step is pending, what its single instructions give.
#include "debug/bytecode/BytecodeTestSupport.h"
#include "debug/bytecode/ScriptCallKinds.h"

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Interpreter_Machine_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Script.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/debug/Debug_Dump.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bytecodetest;
using treeexectest::gPrinted;

using Interpreter = BytecodeTest;


void quietHook(const char*) {}

// Runs `run` once with a breakpoint at `offset` of `code` armed under the debugger's hooks: the offsets it
// stopped at.
std::vector<int32_t> StopsOfARun(CCode* code, int32_t offset, const std::function<void()>& run) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  EXPECT_TRUE(VM_AddBreakpoint(code, offset));
  VM_ArmBreakpoints();
  gStops.clear();
  run();
  VM_DisarmBreakpoints();
  VM_ClearBreakpoints();
  VM_SetDebugHooks(nullptr);
  return gStops;
}

// Makes each text in turn the code of script `index` (compiled as `name`), of which `run` gives the sum
// beside it twice: the call finds its replaced callee, then runs it as found.
void ExpectSumsOfReplacedCallees(int32_t index, const char* name,
                                 std::initializer_list<std::pair<const char*, double>> codes,
                                 const std::function<double()>& run) {
  for (auto [text, sum] : codes) {
    CScript* script = Script_Get(index);
    CCode* replaced = CCode::ConstructFromText(text, false);
    ASSERT_TRUE(replaced->Compile(name));
    delete script->code;
    script->code = replaced;
    EXPECT_EQ(run(), sum) << text;
    EXPECT_EQ(run(), sum) << text;
  }
}

// Each watcher of the running code keeps the one word that the fast paths test (Runner_Watched): its
// setter switches it on, and each way of switching it off clears it again.
TEST_F(Interpreter, EachWatcherKeepsTheWordOfWatchers) {
  CCode* code = CCode::ConstructFromText("print(1); print(2)", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto profile = [] {
    CProfiler::Init();
    CProfiler::SetEnabled(true);
    CProfiler::BeginFrame();
  };
  auto step = [] { VM_SetStep(VM_STEP_OVER, -1, nullptr, 0); };
  auto breakpoint = [code] { EXPECT_TRUE(VM_AddBreakpoint(code, 28)); };
  struct Watcher {
    const char* name;
    std::function<void()> on, off;
  };
  const Watcher watchers[] = {
      {"call trace", [] { Runner_Settings().callTrace = 1; }, [] { Runner_Settings().callTrace = 0; }},
      {"profiler shut down", profile, [] { CProfiler::Shutdown(); }},
      {"profiler disabled", profile, [] { CProfiler::SetEnabled(false); }},
      {"profiler paused", profile, [] {
         CProfiler::SetPaused(true);
         CProfiler::SetPaused(false);
         CProfiler::Shutdown();
       }},
      {"evaluation", [] { Error_SetDebuggerEvaluating(true); }, [] { Error_SetDebuggerEvaluating(false); }},
      {"step", step, [] { VM_SetStep(VM_STEP_NONE, -1, nullptr, 0); }},
      {"breakpoint removed", breakpoint, [code] { VM_RemoveBreakpoint(code, 28); }},
      {"breakpoints cleared", breakpoint, [] { VM_ClearBreakpoints(); }},
      {"error hook", [] { VM_SetErrorHook(quietHook); }, [] { VM_SetErrorHook(nullptr); }},
  };
  VMErrorHook hook = VM_SetErrorHook(nullptr);
  EXPECT_FALSE(Runner_Watched(Runner_Settings()));
  for (const Watcher& w : watchers) {
    w.on();
    EXPECT_TRUE(Runner_Watched(Runner_Settings())) << w.name;
    w.off();
    EXPECT_FALSE(Runner_Watched(Runner_Settings())) << w.name;
  }
  // A breakpoint held and a step pending each keep the word while the other goes.
  breakpoint();
  step();
  VM_ClearBreakpoints();
  EXPECT_TRUE(Runner_Watched(Runner_Settings()));
  breakpoint();
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  EXPECT_TRUE(Runner_Watched(Runner_Settings()));
  // A code that goes away takes its breakpoints and their watch with it.
  delete code;
  EXPECT_FALSE(Runner_Watched(Runner_Settings()));
  VM_SetErrorHook(hook);
}

TEST_F(Interpreter, BreakpointsByCodeAndOffset) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  gStops.clear();
  CCode* code = CCode::ConstructFromText("print(1); print(2)", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  ASSERT_EQ(Disassemble(code->bytecode), "push.e 1; conv.i.v; call.i " + std::to_string(printIndex) +
                                             "(1); popz.v; push.e 2; conv.i.v; call.i " + std::to_string(printIndex) +
                                             "(1); popz.v");
  uint32_t callWord = code->bytecode->data[7];
  EXPECT_FALSE(VM_AddBreakpoint(code, 12)) << "an operand word is no instruction";
  EXPECT_FALSE(VM_AddBreakpoint(code, 40)) << "outside the code";
  EXPECT_TRUE(VM_AddBreakpoint(code, 28));
  EXPECT_TRUE(VM_AddBreakpoint(code, 28));
  EXPECT_EQ(VM_BreakpointCount(), 1);
  VM_ArmBreakpoints();
  EXPECT_EQ(code->bytecode->data[7], VM_BREAK_WORD);
  SValue result{};
  for (int run = 1; run <= 2; ++run) {
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    // The call under the breakpoint runs once per stop, and the breakpoint is armed again after it.
    EXPECT_EQ(gPrinted, "1\n2\n");
    EXPECT_EQ(gStops.size(), static_cast<size_t>(run));
    EXPECT_EQ(gStops.back(), 28);
    EXPECT_EQ(code->bytecode->data[7], VM_BREAK_WORD);
  }
  VM_DisarmBreakpoints();
  EXPECT_EQ(code->bytecode->data[7], callWord);
  // Code that changed underneath is not written over.
  code->bytecode->data[7] = 0x12345678;
  VM_ArmBreakpoints();
  EXPECT_EQ(code->bytecode->data[7], 0x12345678u);
  code->bytecode->data[7] = callWord;
  // Clearing while armed puts the code back: it runs as if it never had a breakpoint.
  VM_ArmBreakpoints();
  VM_ClearBreakpoints();
  EXPECT_EQ(code->bytecode->data[7], callWord);
  gPrinted.clear();
  gStops.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "1\n2\n");
  EXPECT_TRUE(gStops.empty());
  EXPECT_TRUE(VM_AddBreakpoint(code, 28));
  // A code that goes away takes its breakpoints with it.
  delete code;
  EXPECT_EQ(VM_BreakpointCount(), 0);

  // At most 255 at a time.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "x = 1;";
  code = CCode::ConstructFromText(text.c_str(), false);
  ASSERT_TRUE(code->Compile("Script.s"));
  int32_t added = 0;
  for (int32_t offset = 0; offset < code->bytecode->size; offset += 4) added += VM_AddBreakpoint(code, offset);
  EXPECT_EQ(added, 255);
  EXPECT_EQ(VM_BreakpointCount(), 255);
  VM_RemoveBreakpoint(code, 0);
  EXPECT_EQ(VM_BreakpointCount(), 254);
  VM_ClearBreakpoints();
  EXPECT_EQ(VM_BreakpointCount(), 0);
  // Another code going away leaves a held breakpoint alone; its own code going away takes it, also
  // after the slots were cleared and filled again.
  CCode* bystander = CCode::ConstructFromText("x = 2;", false);
  ASSERT_TRUE(bystander->Compile("Script.t"));
  EXPECT_TRUE(VM_AddBreakpoint(code, 0));
  delete bystander;
  EXPECT_EQ(VM_BreakpointCount(), 1);
  delete code;
  EXPECT_EQ(VM_BreakpointCount(), 0);
  VM_SetDebugHooks(nullptr);
}

// The byte offset of the n-th instruction (from 0) whose listing line is line.
int32_t OffsetOf(const VMBuffer* buffer, const std::string& line, int32_t n = 0) {
  for (int32_t at = 0; at < buffer->size / 4;) {
    uint32_t w = buffer->data[at];
    int32_t length = 1 + (VM_HasOperand(w) ? VM_OperandSize(VM_Type1(w)) / 4 : 0);
    auto* one = new VMWriteBuffer(16);
    for (int32_t k = 0; k < length; ++k) one->Emit(buffer->data[at + k]);
    one->size = one->position;
    one->strings = buffer->strings;
    one->stringCount = buffer->stringCount;
    bool match = Disassemble(one) == line;
    one->strings = nullptr;
    one->stringCount = 0;
    delete one;
    if (match && n-- == 0) return at * 4;
    at += length;
  }
  return -1;
}

// What a code prints run as decoded and fused, then by its single instructions (a breakpoint armed at its
// first `op`), and what each run left in counter (zeroed before each) when one is given.
struct FusedAndSingle {
  std::string printed[2];
  int counted[2] = {};
};
FusedAndSingle RunFusedAndSingle(CCode* code, const char* op, const std::function<std::string()>& run,
                                 int* counter = nullptr) {
  FusedAndSingle out;
  for (int single = 0; single < 2; ++single) {
    if (single) {
      EXPECT_TRUE(VM_AddBreakpoint(code, OffsetOf(code->bytecode, op)));
      VM_ArmBreakpoints();
    }
    VM_Init();
    if (counter) *counter = 0;
    out.printed[single] = run();
    if (counter) out.counted[single] = *counter;
  }
  VM_ClearBreakpoints();
  return out;
}

TEST_F(Interpreter, BreakpointsInsideLoopStepsAndElementAccesses) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  struct Case {
    const char* source;
    const char* line;  // the instruction under the breakpoint
    const char* printed;
    size_t stops;
  };
  const Case cases[] = {
      {"var a, i; for (i = 0; i < 3; i += 1) a[i] = i * 2; print(a[2])", "pop.v.v [stack].a[]", "4\n", 3},
      {"var a, i; for (i = 0; i < 3; i += 1) a[i] = i * 2; print(a[2])", "b -21", "4\n", 3},
      {"var a, i; for (i = 0; i < 3; i += 1) a[i] = i * 2; print(a[2])", "bf 18", "4\n", 4},
      {"var a, i, s; s = 0; a[0] = 5; a[1] = 6; for (i = 0; i < 2; i += 1) s += a[i]; print(s)", "conv.v.i", "11\n", 2},
      {"var a, i; for (i = 0; i < 3; i += 1) a[i] = i; print(a[2])", "pop.v.v [stack].a[]", "2\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i; print(s)", "add.v.v", "3\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i; print(s)", "b -18", "3\n", 3},
      {"var i, s, n; n = 3; s = 0; for (i = 0; i < n; i += 1) s += i; print(s)", "slt.v.v", "3\n", 4},
      {"var i, s, n; n = 3; s = 0; for (i = 0; i < n; i += 1) s += i; print(s)", "add.v.v", "3\n", 3},
      {"var i, s; s = 0; for (i = 1; i <= 3; i += 1) s += i; print(s)", "sle.i.v", "6\n", 4},
      {"var s; s = 0; repeat (3) s += 2; print(s)", "sub.i.i", "6\n", 3},
      {"var s; s = 0; repeat (3) s += 2; print(s)", "conv.i.b", "6\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) switch (i) { case 1: s += 10; break; case 2: s += 1; } print(s)",
       "dup.v 0", "11\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) switch (i) { case 1: s += 10; break; case 2: s += 1; } print(s)",
       "seq.i.v", "11\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 4; i += 1) if (i mod 2 == 0) s += i; print(s)", "seq.i.v", "2\n", 4},
      {"var i; for (i = 0; i < 3; i += 1) arr[i] = i * 2; print(arr[2])", "pop.v.v [stack].arr[]", "4\n", 3},
      {"var i, s; s = 0; arr[0] = 5; arr[1] = 6; for (i = 0; i < 2; i += 1) s += arr[i]; print(s)",
       "push.v [stack].arr[]", "11\n", 2},
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j; "
       "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[j, i] * j; print(s)",
       "pop.v.v [stack].g[]", "3\n", 4},
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j; "
       "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[j, i] * j; print(s)",
       "push.v [stack].g[]", "3\n", 4},
      {"var i; for (i = 0; i < 3; i += 1) print(2)", "conv.i.v", "2\n2\n2\n", 3},
      // Loops of one 2-D element statement: on the arithmetic stored, the element's load and the sum's pop.
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j; "
       "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[j, i]; print(s)",
       "add.v.v", "4\n", 4},
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j; "
       "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[j, i]; print(s)",
       "push.v [stack].g[]", "4\n", 4},
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j; "
       "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[j, i]; print(s)",
       "pop.v.v -7.s", "4\n", 4},
      // 2-D elements by locals plus constants, of a local and of an instance: on the access, inside an
      // index and on the row's stride.
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j * 3; "
       "for (i = 1; i < 3; i += 1) for (j = 1; j < 3; j += 1) s += g[i - 1, j - 1] * j; print(s)",
       "push.v [stack].g[]", "15\n", 4},
      {"var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) g[i, j] = i + j * 3; "
       "for (i = 1; i < 3; i += 1) for (j = 1; j < 3; j += 1) s += g[i - 1, j - 1] * j; print(s)",
       "sub.i.v", "15\n", 4},
      {"var i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) ig[i, j + 1] = 1 + j; "
       "for (i = 1; i < 3; i += 1) for (j = 0; j < 2; j += 1) s += ig[i - 1, j + 1]; print(s)",
       "pop.v.v [stack].ig[]", "6\n", 4},
      {"var i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) ig[i, j + 1] = 1 + j; "
       "for (i = 1; i < 3; i += 1) for (j = 0; j < 2; j += 1) s += ig[i - 1, j + 1]; print(s)",
       "push.v [stack].ig[]", "6\n", 4},
      {"var i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) ig[i, j + 1] = 1 + j; "
       "for (i = 1; i < 3; i += 1) for (j = 0; j < 2; j += 1) s += ig[i - 1, j + 1]; print(s)",
       "mul.i.i", "6\n", 4},
      // A sum of 2-D elements of one array by the same two locals: on the first read, an index and an add.
      {"var g, i, j, n, s; g[0, 0] = 1; g[0, 1] = 2; g[1, 0] = 3; g[1, 1] = 4; s = 0; i = 1; "
       "for (j = 0; j < 2; j += 1) { n = g[i - 1, j] + g[i, j] + g[i - 1, j]; s += n; } print(s)",
       "push.v [stack].g[]", "13\n", 2},
      {"var g, i, j, n, s; g[0, 0] = 1; g[0, 1] = 2; g[1, 0] = 3; g[1, 1] = 4; s = 0; i = 1; "
       "for (j = 0; j < 2; j += 1) { n = g[i - 1, j] + g[i, j] + g[i - 1, j]; s += n; } print(s)",
       "sub.i.v", "13\n", 2},
      {"var j, n, s; ig[0, 0] = 1; ig[0, 1] = 2; ig[1, 0] = 3; ig[1, 1] = 4; s = 0; i = 1; "
       "for (j = 0; j < 2; j += 1) { n = ig[i - 1, j] + ig[i, j] + ig[i - 1, j]; s += n; } print(s)",
       "add.v.v", "13\n", 2},
      // A swap of an instance's elements through a local: on the local's store and on the second element's.
      {"var i, j, t; arr[0] = 1; arr[1] = 2; i = 0; j = 1; repeat (3) { t = arr[i]; arr[i] = arr[j]; arr[j] = t; } "
       "print(arr[0], arr[1])", "pop.v.v -7.t", "2 1\n", 3},
      {"var i, j, t; arr[0] = 1; arr[1] = 2; i = 0; j = 1; repeat (3) { t = arr[i]; arr[i] = arr[j]; arr[j] = t; } "
       "print(arr[0], arr[1])", "push.v -7.t", "2 1\n", 3},
      // Loops of one statement on an instance's and the global array by the counter: on the store, the
      // element's load and the sum's add.
      {"var i; for (i = 0; i < 3; i += 1) arr[i] = i; print(arr[2])", "pop.v.v [stack].arr[]", "2\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) global.ga[i] = i; for (i = 0; i < 3; i += 1) s += global.ga[i]; "
       "print(s)", "push.v [stack].ga[]", "3\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) other.oa[i] = i; for (i = 0; i < 3; i += 1) s += other.oa[i]; "
       "print(s)", "add.v.v", "3\n", 3},
      // A scan comparing an instance's element with a local.
      {"var i, p; arr[0] = 1; arr[1] = 2; arr[2] = 9; p = 5; i = 0; while (arr[i] < p) i += 1; print(i)", "slt.v.v",
       "2\n", 3},
      // The store of a sum straight into an instance variable: on the store itself and on the sum.
      {"var i; iv = 0; for (i = 0; i < 3; i += 1) iv += i * 0.5; print(iv)", "pop.v.v -6.iv", "1.50\n", 3},
      {"var i; iv = 0; for (i = 0; i < 3; i += 1) iv += 1; print(iv)", "pop.v.v -6.iv", "3\n", 3},
      {"var i; iv = 0; for (i = 0; i < 3; i += 1) iv += 1; print(iv)", "add.i.v", "3\n", 3},
      {"var i; iv = 2; for (i = 0; i < 3; i += 1) iv *= 1.5; print(iv)", "pop.v.v -6.iv", "6.75\n", 3},
      // A branch on two locals' sum taken modulo a constant, and a local added the product of two: on the mod,
      // on the branch and on the product.
      {"var i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) if ((i + j) mod 3 == 0) s += i * j; "
       "print(s)", "mod.i.v", "4\n", 9},
      {"var i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) if ((i + j) mod 3 == 0) s += i * j; "
       "print(s)", "bf 11", "4\n", 9},
      {"var i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) if ((i + j) mod 3 == 0) s += i * j; "
       "print(s)", "mul.v.v", "4\n", 3},
      // A loop of one local added the product of two: on the product, on the sum's pop and on the step's branch.
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i * i; print(s)", "mul.v.v", "5\n", 3},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i * i; print(s)", "pop.v.v -7.s", "5\n", 3},
      {"var i, s, n; n = 3; s = 0; for (i = 0; i < n; i += 1) s += i * i; print(s)", "slt.v.v", "5\n", 4},
      // A local copied into a local and a local plus a constant stored into a local: on each pop and push.
      {"var a, b, i; a = 0; for (i = 0; i < 3; i += 1) { b = i; a = b + 2; } print(a, b)", "pop.v.v -7.b", "4 2\n", 3},
      {"var a, b, i; a = 0; for (i = 0; i < 3; i += 1) { b = i; a = b + 2; } print(a, b)", "push.v -7.b", "4 2\n", 3},
      {"var a, b, i; a = 0; for (i = 0; i < 3; i += 1) { b = i; a = b + 2; } print(a, b)", "pop.v.v -7.a", "4 2\n", 3},
      {"var a, b, i; a = 0; for (i = 0; i < 3; i += 1) { b = i; a = b + 2; } print(a, b)", "push.e 2", "4 2\n", 3},
      // A branch on two arguments compared.
      {"argument0 = 1; argument1 = 0; if (argument0 < argument1) print(1) else print(2); argument1 = 3; "
       "if (argument0 < argument1) print(3)",
       "slt.v.v", "2\n3\n", 1},
  };
  for (const Case& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    ASSERT_TRUE(code->Compile("Script.s"));
    SValue result{};
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));  // decoded and fused
    EXPECT_EQ(gPrinted, c.printed) << c.source;
    int32_t offset = OffsetOf(code->bytecode, c.line);
    ASSERT_GE(offset, 0) << c.source << " has no " << c.line << ": " << Disassemble(code->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(code, offset));
    VM_ArmBreakpoints();
    gStops.clear();
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, c.printed) << c.source;
    EXPECT_EQ(gStops.size(), c.stops) << c.source << " at " << c.line;
    VM_ClearBreakpoints();
    Value_Free(&result);
    delete code;
  }
  VM_SetDebugHooks(nullptr);
}

// head(text): the text's first two bytes, as a built-in that only reads its argument and as a text form
// that counts its runs.
int64_t gHeadFormRuns = 0;
BUILTIN(Head) {
  std::string text = Value_Kind(&args[0]) == KIND_STRING && args[0].value.text ? args[0].value.text : "";
  Value_SetString(&result, text.substr(0, 2).c_str());
}
bool headForm(SValue* into, int32_t, const SValue* args) {
  ++gHeadFormRuns;
  std::string text = Value_Kind(&args[0]) == KIND_STRING && args[0].value.text ? args[0].value.text : "";
  Value_Free(into);
  Value_SetString(into, text.substr(0, 2).c_str());
  return true;
}

// Texts stored into and compared in instance variables: a breakpoint on the store after the call, on the
// variable's push before a comparison or on the comparison stops there on every turn and runs the plain
// instructions, the text form never; with a step pending the results stay those of the fused run.
TEST_F(Interpreter, BreakpointsAndStepsOnTextsOfInstanceVariables) {
  Code_Function_Register("head", Head, 1);
  Code_Function_SetReadsOnly("head");
  Code_Function_SetTextForm("head", headForm);
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* source = "var i, n; n = 0; u = 'x'; w = 'abc'; for (i = 0; i < 3; i += 1) { u = head(w); "
                       "if (u == 'ab') n += 1; w = 'b' + w; } print(n, u, w)";
  const char* const lines[] = {"pop.v.v -6.u", "push.v -6.u", "seq.s.v", "push.v -6.w"};
  // A fresh code for each, as the debugger clears breakpoints only while they are out of the code.
  auto compile = [source] {
    CCode* code = CCode::ConstructFromText(source, false);
    EXPECT_TRUE(code->Compile("Script.s"));
    return code;
  };
  SValue result{};
  for (const char* line : lines) {
    CCode* code = compile();
    gPrinted.clear();
    gHeadFormRuns = 0;
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));  // decoded and fused
    EXPECT_EQ(gPrinted, "1 bb bbbabc\n");
    EXPECT_EQ(gHeadFormRuns, 3);
    int32_t offset = OffsetOf(code->bytecode, line);
    ASSERT_GE(offset, 0) << line << ": " << Disassemble(code->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(code, offset));
    VM_ArmBreakpoints();
    gStops.clear();
    gPrinted.clear();
    gHeadFormRuns = 0;
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, "1 bb bbbabc\n") << line;
    EXPECT_EQ(gStops.size(), 3u) << line;
    EXPECT_EQ(gHeadFormRuns, 0) << line;
    VM_ClearBreakpoints();
    Value_Free(&result);
    delete code;
  }
  CCode* code = compile();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
  gPrinted.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  EXPECT_EQ(gPrinted, "1 bb bbbabc\n");
  Value_Free(&result);
  delete code;
  VM_SetDebugHooks(nullptr);
}

// The values of the running call's locals, in their order, at each stop.
std::vector<std::string> gLocalsSeen;
void noteLocals(VMExecContext* context) {
  gStops.push_back(context->pc);
  std::string seen;
  for (int32_t p = 0; context->locals && p < context->locals->count; ++p)
    seen += (p ? " " : "") + std::to_string(static_cast<int32_t>(context->locals->At(p)->value.value.real));
  gLocalsSeen.push_back(seen);
}

// A breakpoint on a script's return stops there once a call, and the call still gives its value, also
// where the value would go straight to the caller (a sum, a product or an argument returned at once). At
// the stop the call shows its own locals only, none that the call before it at its depth left.
TEST_F(Interpreter, ABreakpointOnAScriptsReturnStopsAndKeepsTheValue) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  GameDescription game;
  game.scripts = {ScriptDesc{"both", {"return argument0 + argument1", -1}}, ScriptDesc{"first", {"return argument0", -1}},
                  ScriptDesc{"kept", {"var t, u; t = argument0 * 2; if (t > 5) u = t; t = -t; return t", -1}},
                  ScriptDesc{"product", {"return argument0 * argument1", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* source =
      "print(both(1, 2), first(5), kept(4), product(3, 5)); print(both(3, 4), first(6), kept(1), product(2, -1))";
  EXPECT_EQ(RunBytecode(source), "3 5 -8 15\n7 6 -2 -2\n");
  // Each return, and the right operand of the two whose left one is an argument too.
  const std::pair<int32_t, const char*> stops[] = {{0, "ret.v"}, {1, "ret.v"}, {2, "ret.v"}, {3, "ret.v"},
                                                   {0, "push.v -6.argument1"}, {3, "push.v -6.argument1"}};
  for (auto [script, line] : stops) {
    CCode* callee = Script_Get(script)->code;
    int32_t offset = OffsetOf(callee->bytecode, line);
    ASSERT_GE(offset, 0) << line << ": " << Disassemble(callee->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(callee, offset));
    VM_ArmBreakpoints();
    gStops.clear();
    EXPECT_EQ(RunBytecode(source), "3 5 -8 15\n7 6 -2 -2\n") << "script " << script << ", " << line;
    EXPECT_EQ(gStops, (std::vector<int32_t>{offset, offset})) << "script " << script << ", " << line;
    // As the debugger does: the table is cleared while its words are out of the code.
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
  }
  VMDebugHooks noting{serverRunning, noteLocals, nullptr};
  VM_SetDebugHooks(&noting);
  CCode* kept = Script_Get(2)->code;
  ASSERT_TRUE(VM_AddBreakpoint(kept, OffsetOf(kept->bytecode, "ret.v")));
  VM_ArmBreakpoints();
  gLocalsSeen.clear();
  EXPECT_EQ(RunBytecode(source), "3 5 -8 15\n7 6 -2 -2\n");
  EXPECT_EQ(gLocalsSeen, (std::vector<std::string>{"-8 8", "-2"}));
  VM_DisarmBreakpoints();
  VM_ClearBreakpoints();
  VM_SetDebugHooks(nullptr);
}

// The running call's locals at each stop or error: reals as ints, an array as the count of its record's holders.
std::vector<std::string> gHoldersSeen;
std::string holdersOf(const VMExecContext* context) {
  std::string seen;
  for (int32_t p = 0; context && context->locals && p < context->locals->count; ++p) {
    const SValue* v = &context->locals->At(p)->value;
    seen += p ? " " : "";
    seen += Value_Kind(v) == KIND_ARRAY && v->value.array ? "array/" + std::to_string(v->value.array->refCount)
                                                          : std::to_string(static_cast<int32_t>(v->value.real));
  }
  return seen;
}
void holdersAtStop(VMExecContext* context) {
  gStops.push_back(context->pc);
  gHoldersSeen.push_back(holdersOf(context));
}
void holdersAtError(const char* message) {
  gVMErrors += message;
  gHoldersSeen.push_back(holdersOf(VM_CurrentContext()));
}

// A callee that reads its arguments' records only by elements of locals stored from them shows those locals
// as the plain stores leave them, in their order, each one more holder of its record: at an error inside the
// call (also beside a local of its own stored after them, and none where the store was passed over), and at a breakpoint that the message pump arms
// while the call runs (at its branch), after which it gives its value.
TEST_F(Interpreter, LocalsOfArgumentsRecordsShowAtAnErrorAndAStopInsideTheCall) {
  GameDescription game;
  game.scripts = {
      ScriptDesc{"pair", {"var p, q; p = argument0; q = argument1; if (p[0] > q[0]) return p[1] - q[1]; return q[1]", -1}},
      ScriptDesc{"past", {"var p, q; p = argument0; q = argument1; return p[0] + q[3]", -1}},
      ScriptDesc{"later", {"var p, t; p = argument0; t = 5; return p[9] + t", -1}},
      ScriptDesc{"maybe", {"var p; if (argument1 > 0) p = argument0; return p[0] + argument0[7]", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* records = "var r, s; r[0] = 1; r[1] = 2; s[0] = 0; s[1] = 5; ";
  VMErrorHook previous = VM_SetErrorHook(holdersAtError);
  gHoldersSeen.clear();
  EXPECT_EQ(RunBytecode((std::string(records) + "print(past(r, s))").c_str()).substr(0, 9), "vm error:");
  EXPECT_EQ(RunBytecode((std::string(records) + "print(later(r))").c_str()).substr(0, 9), "vm error:");
  EXPECT_EQ(RunBytecode((std::string(records) + "print(maybe(r, 0))").c_str()).substr(0, 9), "vm error:");
  EXPECT_EQ(gHoldersSeen, (std::vector<std::string>{"array/3 array/3", "array/3 5", ""}));
  VM_SetErrorHook(previous);

  VMDebugHooks noting{serverRunning, holdersAtStop, nullptr};
  VM_SetDebugHooks(&noting);
  static CCode* pair = nullptr;
  pair = Script_Get(0)->code;
  VM_SetMessagePump([] {
    if (VM_BreakpointCount() > 0) return;
    VM_AddBreakpoint(pair, OffsetOf(pair->bytecode, "ret.v"));
    VM_ArmBreakpoints();
  });
  gStops.clear();
  gHoldersSeen.clear();
  vmloop::gVM.branches = 4095;  // the pump's turn comes at the next branch: the callee's
  EXPECT_EQ(RunBytecode((std::string(records) + "print(pair(r, s))").c_str()), "-3\n");
  EXPECT_EQ(gStops.size(), 1u);
  EXPECT_EQ(gHoldersSeen, (std::vector<std::string>{"array/3 array/3"}));
  VM_SetMessagePump(nullptr);
  VM_DisarmBreakpoints();
  VM_ClearBreakpoints();
  VM_SetDebugHooks(nullptr);
}

// A callee whose whole code is a run of argument operations gives its value at the call once the call
// found it (from a call's second run on): a breakpoint in the callee, a pending step and the call trace
// still meet every call, text arguments run the code, and so does a callee replaced by other code.
std::vector<std::string> gStopNames;
void stepNaming(VMExecContext* context) {
  gStopNames.push_back(context->name ? context->name : "<null>");
  VM_StepFromContext(VM_STEP_INTO, context);
}

TEST_F(Interpreter, ACalleeOfOneRunOfArgumentOperationsIsWatchedAsItsCode) {
  GameDescription game;
  game.scripts = {ScriptDesc{"sq", {"return argument0 * argument0", -1}},
                  ScriptDesc{"join", {"return argument0 + argument1 - argument2", -1}},
                  ScriptDesc{"cat", {"return argument0 + argument1", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* source = "var s, i; s = 0; for (i = 0; i < 4; i += 1) s += sq(i) + join(i, 0.5, 1); print(s)";
  EXPECT_EQ(RunBytecode(source), "18\n");
  // The same calls with texts from their third run on, and with an argument fewer than the code reads.
  const char* texts = "var a, b, i; for (i = 0; i < 4; i += 1) { a = i; b = 1; if (i >= 2) { a = 'a'; b = 'b'; } "
                      "print(cat(a, b)); print(join(a, b, 0)); }";
  EXPECT_EQ(RunBytecode(texts),
            "1\n1\n2\n2\nab\nvm error: DoSub :: Execution Engine - Cannot operate on string type");
  EXPECT_EQ(RunBytecode("var t, i; t = 0; for (i = 0; i < 3; i += 1) t += join(i, 1); print(t)"), "6\n");
  VMDebugHooks stepping{serverRunning, stepNaming, nullptr};
  VM_SetDebugHooks(&stepping);
  gStopNames.clear();
  VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
  EXPECT_EQ(RunBytecode(source), "18\n");
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  EXPECT_EQ(std::count(gStopNames.begin(), gStopNames.end(), std::string(Script_Get(0)->code->name)), 4);
  VM_SetDebugHooks(nullptr);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(RunBytecode(source), "18\n"); });
  size_t calls = 0;
  const std::string line = "script call = Script.sq\n";
  for (size_t at = traced.find(line); at != std::string::npos; at = traced.find(line, at + 1)) ++calls;
  EXPECT_EQ(calls, 4u);
  // One caller run again: a breakpoint armed in a callee after the call found it stops each call, the
  // replaced callee's code runs, and a callee of a form again gives its value.
  CCode* caller =
      CCode::ConstructFromText("var s, i; s = 0; for (i = 0; i < 3; i += 1) s += sq(i + 1); return s", false);
  ASSERT_TRUE(caller->Compile("Script.s"));
  auto run = [&] { return RealOf(caller); };
  // Found first (a buffer forgotten, as those OffsetOf makes, sends every call to find its target again).
  CCode* callee = Script_Get(0)->code;
  int32_t offset = OffsetOf(callee->bytecode, "ret.v");
  ASSERT_GE(offset, 0) << Disassemble(callee->bytecode);
  EXPECT_EQ(run(), 14);
  EXPECT_EQ(StopsOfARun(callee, offset, [&] { EXPECT_EQ(run(), 14); }), std::vector<int32_t>(3, offset));
  ExpectSumsOfReplacedCallees(0, "Script.sq",
                              {{"return argument0 * argument0", 14},
                               {"return argument0 - 1", 3},
                               {"return argument0 * argument0 + 1", 17},
                               {"return argument0 + argument0", 12}},
                              run);
  delete caller;
}

// A callee whose whole code orders two records of the caller's array (through locals, or through its arguments
// with a third one passed beside them) gives its truth at once from the call that found it on (its target so
// marked): a breakpoint armed in it after that stops each call, the call trace meets each call, and a callee
// replaced by other code runs, or gives its truth again where it orders them.
TEST_F(Interpreter, ACalleeOrderingTwoRecordsIsWatchedAsItsCode) {
  const char* byLocals = "var p, q; p = argument0; q = argument1; return p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])";
  const char* byFields =
      "return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] < argument1[1])";
  struct Case {
    const char* ordering;
    const char* call;
    std::initializer_list<std::pair<const char*, double>> replaced;
  };
  const Case cases[] = {
      {byLocals, "before(a[q], a[p])",
       {{"return 1", 16},
        {"var p, q; q = argument0; p = argument1; return p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])", 6},
        {"var p, q; p = argument0; q = argument1; return p[1] < q[1] || (p[1] == q[1] && p[0] < q[0])", 6},
        {"var p, q; p = argument0; q = argument1; return p[0] < q[0] || (p[0] == q[0] && p[1] > q[1])", 6},
        {byLocals, 6}}},
      {byFields, "before(a[q], a[p], 0)",
       {{"return 1", 16},
        {"return argument1[0] < argument0[0] || (argument1[0] == argument0[0] && argument1[1] < argument0[1])", 6},
        {"return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] < argument1[argument2])", 4},
        {byFields, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    GameDescription game;
    game.scripts = {ScriptDesc{"rec", {"var r; r[0] = argument0; r[1] = argument1; return r", -1}},
                    ScriptDesc{"before", {c.ordering, -1}}};
    ASSERT_TRUE(LoadScripts(game));
    std::string source = "var a, k, p, q, s; for (k = 0; k < 4; k += 1) a[k] = rec(k mod 2, k); s = 0; "
                         "for (p = 0; p < 4; p += 1) for (q = 0; q < 4; q += 1) if (" +
                         std::string(c.call) + ") s += 1; return s";
    CCode* caller = CCode::ConstructFromText(source.c_str(), false);
    ASSERT_TRUE(caller->Compile("Script.s"));
    auto run = [&] { return RealOf(caller); };
    CCode* callee = Script_Get(1)->code;
    int32_t offset = OffsetOf(callee->bytecode, "ret.v");
    ASSERT_GE(offset, 0) << Disassemble(callee->bytecode);
    EXPECT_EQ(run(), 6);
    const VMProgram* program = VM_Decode(caller->bytecode, nullptr);
    ASSERT_NE(program, nullptr);
    int32_t marked = 0;
    for (int32_t i = 0; i + 8 < program->count; ++i) {
      if (program->ops[i].kind != K_LOAD_ELEMENTS_TWO) continue;
      const auto* target = static_cast<const VMCallTarget*>(program->ops[i + 8].x.p);
      marked += target->orders != 0 || target->fieldOrders != 0;
    }
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(StopsOfARun(callee, offset, [&] { EXPECT_EQ(run(), 6); }), std::vector<int32_t>(16, offset));
    std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), 6); });
    size_t calls = 0;
    const std::string line = "script call = Script.before\n";
    for (size_t at = traced.find(line); at != std::string::npos; at = traced.find(line, at + 1)) ++calls;
    EXPECT_EQ(calls, 16u);
    ExpectSumsOfReplacedCallees(1, "Script.before", c.replaced, run);
    delete caller;
  }
}

// A merge by a callee ordering two records (through locals, or through its arguments with a third one beside them)
// whose branches land on copies of one of the two: the branches counted and the messages' turns are those of the
// callee run as its instructions under a breakpoint, and a breakpoint on a copy stops each time a branch lands on it.
TEST_F(Interpreter, ACopyOfAnOrderedRecordCountsItsBranchAndStops) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  static int pumps = 0;
  VM_SetMessagePump([] { ++pumps; });
  const char* byLocals = "var p, q; p = argument0; q = argument1; return p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])";
  const char* byFields =
      "return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] < argument1[1])";
  for (auto [ordering, call] : {std::pair{byLocals, "before(a[q], a[p])"}, std::pair{byFields, "before(a[q], a[p], 0)"}}) {
    SCOPED_TRACE(call);
    GameDescription game;
    game.scripts = {ScriptDesc{"rec", {"var r; r[0] = argument0; r[1] = argument1; return r", -1}},
                    ScriptDesc{"before", {ordering, -1}}};
    ASSERT_TRUE(LoadScripts(game));
    std::string source =
        "var a, b, t, w, lo, mid, hi, p, q, k, n, s, c; n = 2000; c = 0; "
        "for (k = 0; k < n; k += 1) a[k] = rec((k * 37) mod 11, k); b[n - 1] = 0; w = 1; while (w < n) { "
        "for (lo = 0; lo < n; lo += 2 * w) { mid = lo + w; if (mid > n) mid = n; hi = mid + w; if (hi > n) hi = n; "
        "p = lo; q = mid; for (k = lo; k < hi; k += 1) { if (p >= mid) { b[k] = a[q]; q += 1; } "
        "else if (q >= hi) { b[k] = a[p]; p += 1; } else if (" + std::string(call) + ") { b[k] = a[q]; q += 1; c += 1; } "
        "else { b[k] = a[p]; p += 1; } } } t = a; a = b; b = t; w *= 2; } s = 0; "
        "for (k = 0; k < n; k += 1) { t = a[k]; s = (s * 31 + t[0] * 1000 + t[1]) mod 1000003; } return s * 100000 + c";
    CCode* code = CCode::ConstructFromText(source.c_str(), false);
    ASSERT_TRUE(code->Compile("Script.s"));
    auto run = [&] { return RealOf(code); };
    const double sorted = run();
    const auto landings = static_cast<size_t>(std::fmod(sorted, 100000));
    ASSERT_GT(landings, 1000u);
    // Run with the callee found, then with a breakpoint at its first instruction, which runs it as its
    // instructions: the same value, branches and turns from the same start.
    FusedAndStopped counted = RunFusedThenStopped(Script_Get(1)->code, pumps, [&] { EXPECT_EQ(run(), sorted); }, [] {});
    EXPECT_EQ(counted.branches[0], counted.branches[1]);
    EXPECT_GT(counted.pumped[0], 10);
    EXPECT_EQ(counted.pumped[0], counted.pumped[1]);
    // The copy the branch lands on where the order holds: the first instruction after the call's test.
    const std::string called = std::string("call.i 100001(") + (ordering == byLocals ? "2)" : "3)");
    int32_t after = OffsetOf(code->bytecode, called);
    int32_t landing = -1;
    for (int32_t n = 0; landing <= after; ++n) {
      landing = OffsetOf(code->bytecode, "push.e -7", n);
      ASSERT_GE(landing, 0) << Disassemble(code->bytecode);
    }
    EXPECT_EQ(StopsOfARun(code, landing, [&] { EXPECT_EQ(run(), sorted); }), std::vector<int32_t>(landings, landing));
    delete code;
  }
  VM_SetMessagePump(nullptr);
  VM_SetDebugHooks(nullptr);
}

// A branch on two arguments that falls through to returning an argument: a breakpoint on each of its
// instructions stops at each call that runs it (and on either of two argument pushes in a row), a pending
// step runs it as its instructions, and the outermost code returns through it too.
TEST_F(Interpreter, ABranchReturningAnArgumentStopsAndStepsAsItsInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  GameDescription game;
  game.scripts = {ScriptDesc{"pick", {"if (argument0 >= argument1) return argument2; return -1", -1}},
                  ScriptDesc{"swap", {"return pick(argument1, argument0, argument2)", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* source = "print(pick(2, 1, 7), pick(1, 2, 7), pick(3, 3, 'x'), swap(1, 2, 8))";
  const std::string printed = "7 -1 x 8\n";
  EXPECT_EQ(RunBytecode(source), printed);
  struct Stop {
    int32_t script;
    const char* line;
    size_t stops;
  };
  for (Stop at : {Stop{0, "sge.v.v", 4}, Stop{0, "bf 4", 4}, Stop{0, "push.v -6.argument2", 3}, Stop{0, "ret.v", 3},
                  Stop{1, "push.v -6.argument0", 1}, Stop{1, "push.v -6.argument1", 1}}) {
    CCode* callee = Script_Get(at.script)->code;
    int32_t offset = OffsetOf(callee->bytecode, at.line);
    ASSERT_GE(offset, 0) << at.line << ": " << Disassemble(callee->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(callee, offset));
    VM_ArmBreakpoints();
    gStops.clear();
    EXPECT_EQ(RunBytecode(source), printed) << at.line;
    EXPECT_EQ(gStops.size(), at.stops) << at.line;
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
  }
  EXPECT_EQ(RunBytecode(source), printed);
  VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
  EXPECT_EQ(RunBytecode(source), printed);
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  CCode* code = CCode::ConstructFromText(
      "argument0 = 4; argument1 = 3; argument2 = 5.5; if (argument0 >= argument1) return argument2; return 0", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  for (int run = 0; run < 2; ++run) {  // the second run in the decoded form
    SValue result{};
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    ASSERT_EQ(Value_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.value.real, 5.5);
  }
  delete code;
  VM_SetDebugHooks(nullptr);
}

// Calls of callees that begin by returning an argument on a test of two arguments, whose test is made
// at the call from the sites' second run on (either outcome, the argument returned not always the last
// one): what they give and the branches counted (also seen in the message pump's turns) are those of the
// callee run as its instructions under a breakpoint, which stops every call, and the trace shows them all.
TEST_F(Interpreter, ATestReturningAnArgumentAtTheCallCountsAndStopsAsTheCallee) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  static int pumps = 0;
  VM_SetMessagePump([] { ++pumps; });
  GameDescription game;
  game.scripts = {ScriptDesc{"tak",
                             {"if (argument1 >= argument0) return argument2; "
                              "return tak(tak(argument0 - 1, argument1, argument2), "
                              "tak(argument1 - 1, argument2, argument0), tak(argument2 - 1, argument0, argument1));",
                              -1}},
                  ScriptDesc{"low", {"if (argument0 < argument1) return argument0; return argument1 - 0.5", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* source = "var i, s; s = 0; for (i = 0; i < 400; i += 1) s += tak(i mod 9, 3, 1) * 10 + low(i mod 5, 2); "
                       "print(s)";
  std::function<int(int, int, int, int*)> tak = [&](int x, int y, int z, int* calls) {
    ++*calls;
    if (y >= x) return z;
    return tak(tak(x - 1, y, z, calls), tak(y - 1, z, x, calls), tak(z - 1, x, y, calls), calls);
  };
  int calls = 0, sum = 0;
  for (int i = 0; i < 400; ++i) sum += tak(i % 9, 3, 1, &calls) * 10;
  double lows = 0;
  for (int i = 0; i < 400; ++i) lows += i % 5 < 2 ? i % 5 : 1.5;
  char printed[64];
  std::snprintf(printed, sizeof printed, "%g\n", sum + lows);
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  // Run with the callees fused, then with a breakpoint at tak's first instruction, which stops every call
  // and runs tak as its instructions: the branches counted from the same start are the same.
  // The first run of each finds every call site's callee, which reads in place if it can.
  FusedAndStopped counted = RunFusedThenStopped(Script_Get(0)->code, pumps, [&] { EXPECT_EQ(Printed(code), printed); },
                                                [] { gStops.clear(); });
  EXPECT_EQ(gStops.size(), static_cast<size_t>(calls));
  EXPECT_EQ(counted.branches[0], counted.branches[1]);
  EXPECT_GT(counted.pumped[0], 3);
  EXPECT_EQ(counted.pumped[0], counted.pumped[1]);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(Printed(code), printed); });
  int shown = 0;
  const std::string line = "script call = Script.tak\n";
  for (size_t at = traced.find(line); at != std::string::npos; at = traced.find(line, at + 1)) ++shown;
  EXPECT_EQ(shown, calls);
  VM_SetMessagePump(nullptr);
  VM_SetDebugHooks(nullptr);
  delete code;
}

TEST_F(Interpreter, ABreakpointInsideAFusedFormStops) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  gStops.clear();
  CCode* code = CCode::ConstructFromText("var i; i = 0; i += 1; i += 1; print(i)", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  ASSERT_EQ(Disassemble(code->bytecode).substr(0, 74),
            "push.e 0; pop.v.i -7.i; push.v -7.i; push.e 1; add.i.v; pop.v.v -7.i; push");
  SValue result{};
  // Run once first, so that the code runs in its decoded form with `i += 1` as one step.
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "2\n");
  // A breakpoint on the store of the first `i += 1`.
  EXPECT_TRUE(VM_AddBreakpoint(code, 28));
  VM_ArmBreakpoints();
  gPrinted.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "2\n");
  EXPECT_EQ(gStops, (std::vector<int32_t>{28}));
  VM_ClearBreakpoints();
  delete code;
  VM_SetDebugHooks(nullptr);
}

void stepAgain(VMExecContext* context) {
  gStops.push_back(VM_LineOf(context->debugInfo, context->text, context->pc));
  VM_StepFromContext(VM_STEP_INTO, context);
}

TEST_F(Interpreter, SteppingStopsAtEachNewLine) {
  VMDebugHooks hooks{serverRunning, stepAgain, nullptr};
  VM_SetDebugHooks(&hooks);
  gStops.clear();
  const char* text = "print(1);\nprint(2);\nprint(3)";
  CCode* code = CCode::ConstructFromText(text, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  // Debug words: each statement's first instruction (5 words each) and its position in the text.
  auto* debug = new VMWriteBuffer(16);
  for (uint32_t line = 0; line < 3; ++line) {
    debug->Emit(line * 20);
    debug->Emit(line * 10);
  }
  debug->size = debug->position;
  delete code->debugInfo;
  code->debugInfo = debug;
  VM_SetStep(VM_STEP_INTO, 1, code->text, 0);
  SValue result{};
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "1\n2\n3\n");
  EXPECT_EQ(gStops, (std::vector<int32_t>{2, 3}));
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  // A step over from a deeper origin stops at once at a different line of a shallower depth; a code
  // without text is never stopped in.
  gStops.clear();
  VM_SetStep(VM_STEP_OUT, 7, "other text", 3);
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gStops.size(), 3u);
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  delete code;
  VM_SetDebugHooks(nullptr);
}

// While a step is pending every instruction runs through the debugger's table, fused forms as their single
// instructions: the results are those of the fused run.
TEST_F(Interpreter, FusedFormsGiveTheirResultsWhileAStepIsPending) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* const sources[] = {
      "var g, i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) g[i, j] = i * 3 + j; "
      "for (i = 1; i < 3; i += 1) for (j = 1; j < 3; j += 1) { s += g[i - 1, j - 1] * j; g[i, j - 1] = s; } "
      "print(s, g[2, 0])",
      "var g, i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) g[i, j] = i * j; "
      "for (j = 0; j < 4; j += 1) for (i = 0; i < 3; i += 1) s += g[i, j]; print(s, g[2, 3])",
      "var i, j; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) ig[i, j + 1] = 1 + j; ig[i - 1, j] = 7; "
      "print(ig[0, 1] + ig[1, 2], ig[1, 2])",
      "var i, n; n = 0; for (i = 0; i < 6; i += 1) if (i > 1 && i < 4 || i == 5) n += 1; print(n, (n > 2) xor (n < 9))",
      "argument0 = 2; argument1 = 5; if (argument0 < argument1) print('lt'); if (argument1 <= argument0) print('ge')",
      "var i; iv = 2; other.ov = 1; global.gv = 0; for (i = 0; i < 3; i += 1) { iv *= 1.5; iv += i * 0.5; "
      "other.ov -= 3; global.gv += i; } print(iv, other.ov, global.gv)",
      "var i, s; s = 0; for (i = 0; i < 4; i += 1) arr[i] = i; for (i = 0; i < 4; i += 1) other.oa[i] = s; "
      "for (i = 3; i >= 0; i -= 1) s += arr[i]; for (i = 0; i < 4; i += 1) s += other.oa[i]; print(s, other.oa[3])",
      "var i, p; arr[0] = 1; arr[1] = 2; arr[2] = 9; p = 5; i = 0; while (arr[i] < p) i += 1; print(i)",
      "var a, i; a = 3; for (i = 0; i < 3; i += 1) { a = -a; a -= 1; } print(a)",
      "var i, j, s, t; s = 0; t = 'a'; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { if ((i + j) mod 3 == 0) "
      "s += i * j; if ((i - j / 2) mod 2 != 0) s += j - i; } t += t + t; print(s, t)",
      "var a, b, c, i; a = 7; for (i = -3; i < 4; i += 1) { b = a; c = b + 1; a = c mod 5 + c div 2 - i div 2 + i mod 2; } "
      "b = 'x'; a = b; c = a; print(a, b, c); a = 3000000000; b = -7; c = 2.5; print(a div b, a mod b, b div 2, b mod 2, "
      "c div 2, c mod 2, b mod 7, (b + 1) div -3)",
      // Across the first row's end (a second row of a 1-D array), where the tree executor stops.
      "var i, p, s; for (i = 31990; i < 32010; i += 1) far[i] = i; s = 0; for (i = 31995; i < 32005; i += 1) "
      "s += far[i]; p = 32003.5; i = 31990; while (far[i] < p) i += 1; print(s, i, far[32009])",
  };
  for (const char* source : sources) {
    CCode* code = CCode::ConstructFromText(source, false);
    ASSERT_TRUE(code->Compile("Script.s"));
    SValue result{};
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));  // decoded and fused
    std::string fused = gPrinted;
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, fused) << source;
    VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
    EXPECT_EQ(gPrinted, fused) << source;
    Value_Free(&result);
    delete code;
  }
  VM_SetDebugHooks(nullptr);
}

// The fused tests of two locals' arithmetic modulo a constant give what their single instructions give
// (run so while a breakpoint is armed in the code) under the tolerance of the moment: with none at all an
// equality and an inequality of equal values are both false, and so are both for a value that is no number.
TEST_F(Interpreter, ModuloTestsKeepTheToleranceOfNow) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* const sources[] = {
      "var i, j, s, n; s = 0; n = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { if ((i + j) mod 2 == 0) "
      "s += i * j; if ((i - j) mod 3 != 0) n += i + j; } print(s, n); s = 0; for (i = 0; i < 9; i += 1) "
      "if ((i * j) mod 2 != 1) s += i - j; print(s); for (i = 0; i < 9; i += 1) if ((i * j) mod 2 == 1) s += i - j; "
      "print(s)",
      "var i, a, s, n; a = 1; repeat (320) a *= 10; s = 0; n = 0; for (i = 0; i < 3; i += 1) if ((a - a) mod 2 != 1) s += i * i; "
      "for (i = 0; i < 3; i += 1) if ((a - a) mod 2 == 1) n += i * i; print(s, n); if ((a - a) mod 2 != 1) print('ne'); "
      "if ((a * i) mod 2 == 0) print('eq')",
  };
  const double kept = MathEpsilon;
  for (double e : {0.0, 0.25, kept}) {
    MathEpsilon = e;
    for (const char* source : sources) {
      CCode* code = CCode::ConstructFromText(source, false);
      ASSERT_TRUE(code->Compile("Script.s"));
      FusedAndSingle runs = RunFusedAndSingle(code, "mod.i.v", [&] { return Printed(code); });
      EXPECT_EQ(runs.printed[0], runs.printed[1]) << source << " at " << e;
      delete code;
    }
  }
  MathEpsilon = kept;
  VM_SetDebugHooks(nullptr);
}

// A switch's case tests run as one chain give the case, the output and the count of branches (seen in the
// turns of the message pump, some of which fall inside a chain) that its single instructions give, run so
// while a breakpoint is armed in the code, under the tolerance of the moment: real and int constants mixed,
// a constant twice, the default among the cases or first (which the compiler makes a branch to it alone),
// clauses falling through, and texts.
TEST_F(Interpreter, SwitchChainsFindTheCaseAndCountTheTestsOfTheirSingleInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  static int pumps = 0;
  VM_SetMessagePump([] { ++pumps; });
  const char* const sources[] = {
      "var i, v, s, n; s = 0; n = 0; for (i = 0; i < 5000; i += 1) { v = (i mod 9) * 0.5 - 1; switch (v) { "
      "case 2: s += 1; break; case -1: case 3: s += 10; break; case 2: s += 100; break; case 0.5: s += 1000; "
      "case 1.5: n += 7; break; default: n += 1; case 1: s += 3; } switch (v) { default: n += 2; case 0: s += 5; } } "
      "print(s, n)",
      "var i, v, s; s = 0; for (i = 0; i < 3000; i += 1) { v = i mod 6; switch (v) { case 4: s += 1; break; "
      "case 1: case 5: s += 3; } } print(s)",
      "var i, t, w, s; s = 0; w[0] = '1'; w[1] = ''; w[2] = '2'; w[3] = '12'; for (i = 0; i < 3000; i += 1) { "
      "t = w[i mod 4]; switch (t) { case '1': s += 1; break; case '': s += 5; case '2': s += 2; break; "
      "case '1': s += 50; default: s += 10; } } print(s)",
  };
  const double kept = MathEpsilon;
  for (double e : {0.0, 0.6, kept}) {
    MathEpsilon = e;
    for (const char* source : sources) {
      CCode* code = CCode::ConstructFromText(source, false);
      ASSERT_TRUE(code->Compile("Script.s"));
      FusedAndSingle runs = RunFusedAndSingle(code, "dup.v 0", [&] { return Printed(code); }, &pumps);
      EXPECT_EQ(runs.printed[0], runs.printed[1]) << source << " at " << e;
      EXPECT_EQ(runs.counted[0], runs.counted[1]) << source << " at " << e;
      EXPECT_GT(runs.counted[0], 2) << source;
      delete code;
    }
  }
  MathEpsilon = kept;
  VM_SetMessagePump(nullptr);
  VM_SetDebugHooks(nullptr);
}

// A built-in float of the instance, read and stored as one of its float fields.
template <float FakeInstance::*field>
bool readFloatField(CInstance* self, int32_t, SValue* out) {
  if (!self) return false;
  Value_SetReal(out, AsFake(self)->*field);
  return true;
}
template <float FakeInstance::*field>
bool writeFloatField(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!self || !Value_Number(value, &x)) return false;
  AsFake(self)->*field = Variable_ToSingle(x);
  return true;
}
void markFieldBox(CInstance* self) { AsFake(self)->boxDirty = true; }

// Runs source decoded and fused, then with a step pending, then with a breakpoint on each of lines in turn
// (a fresh code for each): the same output every time, and `stops` stops at each breakpoint.
void expectRunsStepsAndStops(CInstance* self, CInstance* other, const char* source,
                             std::initializer_list<const char*> lines, const std::string& printed, size_t stops) {
  for (const char* line : lines) {
    CCode* code = CCode::ConstructFromText(source, false);
    ASSERT_TRUE(code->Compile("Script.s"));
    SValue result{};
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(self, other, code, &result));
    EXPECT_EQ(gPrinted, printed);
    VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(self, other, code, &result));
    VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
    EXPECT_EQ(gPrinted, printed) << "stepped";
    int32_t offset = OffsetOf(code->bytecode, line);
    ASSERT_GE(offset, 0) << line << ": " << Disassemble(code->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(code, offset));
    VM_ArmBreakpoints();
    gStops.clear();
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(self, other, code, &result));
    EXPECT_EQ(gPrinted, printed) << line;
    EXPECT_EQ(gStops.size(), stops) << line;
    VM_ClearBreakpoints();
    Value_Free(&result);
    delete code;
  }
}

// A branch on a built-in float compared with a constant, and a sum stored into a coordinate, stop at each
// of their instructions, and give the same results while a step is pending.
TEST_F(Interpreter, ABranchOnAFloatFieldStopsAndStepsAsItsInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Variable_RegisterBuiltIn("fx", readFloatField<&FakeInstance::plain>, writeFloatField<&FakeInstance::plain>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, plain));
  Variable_MarkBuiltInStore(BUILTIN_STORE_FLOAT, offsetof(FakeInstance, plain));
  Variable_RegisterBuiltIn("fp", readFloatField<&FakeInstance::posX>, writeFloatField<&FakeInstance::posX>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, posX));
  Variable_MarkBuiltInStore(BUILTIN_STORE_POSITION, offsetof(FakeInstance, posX), offsetof(FakeInstance, posY),
                            offsetof(FakeInstance, boxDirty), markFieldBox);
  const char* source =
      "var i, s; s = 0; fp = 0; for (i = 0; i < 4; i += 1) { fx = i; if (fx > 1) s += 1; other.fx = i; "
      "if (other.fx <= 2) s += 10; fp += i; } print(s, fp)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source,
                          {"push.v -6.fx", "sgt.i.v", "sle.i.v", "add.v.v", "pop.v.v -6.fp"}, "32 6\n", 4);
  VM_SetDebugHooks(nullptr);
}

// Self's and other's float field added into a local (`s += fx`), and built-ins called for nothing (a text
// and a real dropped), stop at each of their instructions and give the same results while a step is pending.
TEST_F(Interpreter, AFieldAddedIntoALocalAndADroppedCallStopAndStepAsTheirInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Variable_RegisterBuiltIn("fx", readFloatField<&FakeInstance::plain>, writeFloatField<&FakeInstance::plain>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, plain));
  Code_Function_Register("head", Head, 1);
  const char* source =
      "var i, s; s = 0; fx = 1.5; other.fx = 2; for (i = 0; i < 3; i += 1) { s += fx; s += other.fx; "
      "head('abc'); fx += 1; } print(s, fx)";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  const VMProgram* program = VM_Decode(code->bytecode, nullptr);
  ASSERT_NE(program, nullptr);
  int32_t sums = 0, drops = 0;
  for (int32_t i = 0; i < program->count; ++i) {
    sums += program->ops[i].kind == K_LOCAL_ADD_FIELD;
    drops += program->ops[i].kind == K_CALL_BUILTIN_DROPPED;
  }
  EXPECT_EQ(sums, 2);
  EXPECT_EQ(drops, 2);  // head and print
  delete code;
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source,
                          {"push.v -6.fx", "push.v -2.fx", "add.v.v", "popz.v"}, "13.50 4.50\n", 3);
  VM_SetDebugHooks(nullptr);
  // The texts the calls give for nothing are released: the blocks left do not grow with the turns.
  auto blocksLeft = [this](int turns) {
    int64_t before = MemoryManager::TotalBlocks();
    RunBytecode(("repeat (" + std::to_string(turns) + ") head('abc');").c_str());
    return MemoryManager::TotalBlocks() - before;
  };
  blocksLeft(1);
  EXPECT_EQ(blocksLeft(60), blocksLeft(10));
}

// Variables of self and other stepped by a constant (`a += 2`, `other.c *= 3`) and computed from two of
// them (`b = a - b`), and a coordinate moved by one (`fp += a`), which run as one form each: they stop at
// each of their instructions and give the same results while a step is pending.
TEST_F(Interpreter, VariablesSteppedAndComputedFromTwoStopAndStepAsTheirInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Variable_RegisterBuiltIn("fp", readFloatField<&FakeInstance::posX>, writeFloatField<&FakeInstance::posX>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, posX));
  Variable_MarkBuiltInStore(BUILTIN_STORE_POSITION, offsetof(FakeInstance, posX), offsetof(FakeInstance, posY),
                            offsetof(FakeInstance, boxDirty), markFieldBox);
  const char* source = "var i; a = 0; b = 1; other.c = 1; fp = 0; for (i = 0; i < 3; i += 1) { a += 2; b = a - b; "
                       "other.c *= 3; fp += a; } print(a, b, other.c, fp)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source,
                          {"push.v -6.a", "push.v -6.b", "sub.v.v", "push.v -2.c", "mul.i.v", "push.v -6.fp", "add.v.v"},
                          "6 3 27 12\n", 3);
  VM_SetDebugHooks(nullptr);
}

// Reads and stores through an id held in a local (`o.hv`, `o.fx`, `o.hv = s`), which run as one form once
// the id names the instance the interpreter kept: they stop at each of their instructions and give the same
// results while a step is pending.
TEST_F(Interpreter, AccessesThroughAnIdInALocalStopAndStepAsTheirInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Variable_RegisterBuiltIn("fx", readFloatField<&FakeInstance::plain>, writeFloatField<&FakeInstance::plain>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, plain));
  const char* source = "var o, i, s; s = 0; o = 100002; o.hv = 1; other.fx = 2; for (i = 0; i < 3; i += 1) "
                       "{ s += o.hv + o.fx; o.hv = s; } print(s, other.hv)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source,
                          {"push.v [stack].hv", "push.v [stack].fx", "pop.v.v [stack].hv"}, "18 18\n", 3);
  // `o.hv += c` changed where it lies and `s += o.x` added into the local, as one form each.
  const char* stepped = "var o, i, s; s = 0; o = 100002; o.hv = 1; other.fx = 2; for (i = 0; i < 3; i += 1) "
                        "{ o.hv += 2; s += o.hv; s += o.fx; o.hv *= 2; o.hv -= 4; } print(s, other.hv)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), stepped,
                          {"push.v [stack].hv", "push.v [stack].fx", "pop.v.v [stack].hv"}, "19 8\n", 3);
  VM_SetDebugHooks(nullptr);
}

// Whatever the local holds when the access through it comes again (the instance kept for the id, another
// live instance, an object's index, the constants for none, self, other and all, a text, a destroyed or a
// deactivated instance's id, or nothing yet), the fused run prints and fails as the single instructions do.
TEST_F(Interpreter, AccessesThroughAnIdInALocalGiveWhatTheirInstructionsGive) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Variable_RegisterBuiltIn("fx", readFloatField<&FakeInstance::plain>, writeFloatField<&FakeInstance::plain>);
  Variable_MarkBuiltInFloat(offsetof(FakeInstance, plain));
  FakeInstance* asleep = world->Add(100003, 1);
  world->Deactivate(asleep);
  SValue three = Real(3);
  const char* const changes[] = {"o = 100002;", "o = 100001;", "o = 1;", "o = 0;", "o = noone;", "o = self;",
                                 "o = other;", "o = all;", "o = 'x';", "destroy(o);", "o = 100003;", "o = 100009;"};
  // The reads and the store apart, then `o.hv += c` (and -=, *=) and `s += o.x` as their own forms.
  const char* const bodies[] = {" } s += o.hv + o.fx; o.hv = s; print(s); } print(other.hv, hv)",
                                " } o.hv += 3; s += o.hv; s += o.fx; o.hv -= 0.5; o.hv *= 2; print(s, o.hv); } "
                                "print(other.hv, hv)"};
  for (const char* body : bodies) {
    for (const char* change : changes) {
      std::string source = std::string("var o, i, s; s = 0; o = 100002; o.hv = 1; hv = 5; fx = 7; other.fx = 2; "
                                       "for (i = 0; i < 4; i += 1) { if (i == 2) { ") +
                           change + body;
      for (const char* line : {"push.v [stack].hv", "pop.v.v [stack].hv"}) {
        CCode* code = CCode::ConstructFromText(source.c_str(), false);
        ASSERT_TRUE(code->Compile("Script.s"));
        FusedAndSingle runs = RunFusedAndSingle(code, line, [&] {
          // Each run finds the world as the first did.
          for (FakeInstance* f : world->owned) f->destroyed = false;
          asleep->vars->Write(Code_Variable_Resolve("hv"), -1, &three);
          asleep->plain = 4;
          gVMErrors.clear();
          std::string printed = Printed(code);
          return printed + gVMErrors;
        });
        EXPECT_EQ(runs.printed[0], runs.printed[1]) << source << " at " << line;
        delete code;
      }
    }
  }
  // A local declared and not set: it reads as 0, the index of self's object.
  CCode* code = CCode::ConstructFromText("var o, i; for (i = 0; i < 2; i += 1) { o.hv = i; print(o.hv, hv); }", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  FusedAndSingle runs = RunFusedAndSingle(code, "push.v [stack].hv", [&] {
    gVMErrors.clear();
    return Printed(code) + gVMErrors;
  });
  EXPECT_EQ(runs.printed[0], runs.printed[1]);
  EXPECT_EQ(runs.printed[0], "0 0\n1 1\n");
  delete code;
  VM_SetDebugHooks(nullptr);
}

// A switch on an element by `i mod n` whose cases break: the index, the case tests and the drop each break
// leaves for stop at each of their instructions, and give the same results while a step is pending.
TEST_F(Interpreter, ASwitchOnAnElementByAModIndexStopsAndStepsAsItsInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* source =
      "var t, i, s; t[0] = 'ab'; t[1] = 'ac'; t[2] = 'b'; s = 0; for (i = 0; i < 6; i += 1) switch (t[i mod 3]) { "
      "case 'ac': s += 1; break; case 'b': s += 10; break; default: s += 100; } print(s)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source, {"mod.i.v", "conv.v.i", "seq.s.v", "popz.v"},
                          "222\n", 6);
  VM_SetDebugHooks(nullptr);
}

// A text element read by a computed index and added to a text stops at the read and at the add, and gives
// the same sums while a step is pending.
TEST_F(Interpreter, ASumOfTextElementsByComputedIndicesStopsAndStepsAsItsInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* source = "var t, i, s; t[0] = 'ab'; t[1] = 'c'; t[2] = ''; s = ''; for (i = 0; i < 3; i += 1) "
                       "s = s + t[(i + 1) mod 3]; print(s)";
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source, {"add.v.v", "mod.i.v"}, "cab\n", 3);
  VM_SetDebugHooks(nullptr);
}

// The length of an array's first row (0 for anything else).
BUILTIN(FirstRowLength) {
  const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
  Value_SetReal(&result, record && record->rows ? record->rows->length : 0);
}

// A sum of an argument's elements up to a count, and a loop up to the argument's length testing its elements
// against a local, stop at each of their instructions and give the same results while a step is pending.
TEST_F(Interpreter, ASumOfAnArgumentsElementsAndItsLengthStopAndStepAsTheirInstructions) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Code_Function_Register("first_row_length", FirstRowLength, 1);
  Code_Function_SetReadsOnly("first_row_length");
  Code_Function_SetMeasuresFirstRow("first_row_length");
  const char* source = "var a, i, s, m, t; a[0] = 1; a[1] = 2.5; a[2] = 4; argument0 = a; argument1 = 3; s = 0; m = -1; "
                       "for (i = 0; i < argument1; i += 1) s += argument0[i]; "
                       "for (i = 0; i < first_row_length(argument0); i += 1) if (argument0[i] > m) { s *= 2; t = argument0[i]; } "
                       "print(s, t)";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  const VMProgram* program = VM_Decode(code->bytecode, nullptr);
  ASSERT_NE(program, nullptr);
  int32_t sums = 0, lengths = 0, tests = 0, stores = 0;
  for (int32_t i = 0; i < program->count; ++i) {
    sums += program->ops[i].kind == K_LOOP_ADD_ARGUMENT_ELEMENT;
    lengths += program->ops[i].kind == K_ARGUMENT_LENGTH;
    tests += program->ops[i].kind == K_ARGUMENT_ELEMENT_BRANCH;
    stores += program->ops[i].kind == K_ARGUMENT_ELEMENT_TO_LOCAL;
  }
  EXPECT_EQ(sums, 1);
  EXPECT_EQ(lengths, 1);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(stores, 1);
  delete code;
  expectRunsStepsAndStops(AsInstance(self), AsInstance(other), source, {"add.v.v", "sgt.v.v", "mul.i.v", "pop.v.v -7.t"}, "60 4\n", 3);
  VM_SetDebugHooks(nullptr);
}

// Breakpoints cleared while armed, on plain and fused instructions, leave the code as it was written:
// a run with a step pending and a plain run after it give what the first run gave.
TEST_F(Interpreter, BreakpointsClearedWhileArmedLeaveTheCodeAsWritten) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  const char* source = "var i, s; s = 0; for (i = 0; i < 4; i += 1) { iv = i; if (iv > 1) s += 1; } print(s)";
  for (const char* line : {"pop.v.v -6.iv", "push.v -6.iv", "sgt.i.v", "add.i.v", "bf 7", "push.v -7.i"}) {
    CCode* code = CCode::ConstructFromText(source, false);
    ASSERT_TRUE(code->Compile("Script.s"));
    SValue result{};
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    int32_t offset = OffsetOf(code->bytecode, line);
    ASSERT_GE(offset, 0) << line << ": " << Disassemble(code->bytecode);
    EXPECT_TRUE(VM_AddBreakpoint(code, offset));
    VM_ArmBreakpoints();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    VM_ClearBreakpoints();
    VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, "2\n2\n2\n2\n") << line;
    Value_Free(&result);
    delete code;
  }
  VM_SetDebugHooks(nullptr);
}

}  // namespace

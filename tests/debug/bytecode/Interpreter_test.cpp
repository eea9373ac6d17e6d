// The interpreter's checks of bytecode it did not generate, `with` order, the message pump, deep
// recursion, breakpoints by code and offset, single stepping and the error console.
#include "debug/bytecode/BytecodeTestSupport.h"

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/code/Script.h"
#include "app/debugger/DebuggerTestSupport.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/debug/Debug_Dump.h"
#include "engine/debug/Debug_Wire.h"
#include "support/CaptureConsole.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bytecodetest;
using treeexectest::gPrinted;

using Interpreter = BytecodeTest;

constexpr uint32_t I = VM_TYPE_INT, V = VM_TYPE_VARIABLE, S = VM_TYPE_STRING;

TEST_F(Interpreter, BytecodeFromOutsideIsCheckedBeforeItRuns) {
  uint32_t x = static_cast<uint32_t>(Code_Variable_Resolve("x")) | VM_VAR_FIELD_TARGET | VM_VAR_NO_INDEX;
  std::vector<uint32_t> seventeen;
  for (int k = 0; k < 17; ++k) seventeen.insert(seventeen.end(), {W(VM_PUSH, VM_TYPE_NONE, 0, 1), W(VM_CONV, I, V)});
  seventeen.insert(seventeen.end(), {W(VM_CALL, I, 0, 17), static_cast<uint32_t>(printIndex)});
  // Each dup piles up 65536 values: a few dozen words whose recorded stacks would take gigabytes.
  std::vector<uint32_t> deep = Cat({PushS(0), {W(VM_CONV, S, V)}});
  for (int k = 0; k < 15; ++k) deep.push_back(W(VM_DUP, V, 0, 0xFFFF));
  for (int k = 0; k < 10; ++k) deep = Cat({deep, PushI(1)});
  struct Case {
    std::vector<uint32_t> words;
    const char* why;
  };
  const Case cases[] = {
      {seventeen, "more than 16 arguments"},
      {{VM_BranchWord(VM_B, 5)}, "the branch target is not an instruction of the code"},
      {{VM_BranchWord(VM_B, -1)}, "the branch target is not an instruction of the code"},
      {Cat({PushI(1), {VM_BranchWord(VM_B, -1)}}), "the branch target is not an instruction of the code"},
      {PushS(9), "the string index lies outside the string list"},
      {{W(VM_PUSH, V, 0, 0xFFFF), 0x20000000u | 0x1FFFFFFu | VM_VAR_NO_INDEX}, "the variable id lies outside the variable tables"},
      {{W(VM_PUSH, V, 0, 0xFFFF), VM_VAR_FIELD_TARGET | VM_VAR_NO_INDEX | 9999u}, "the variable id lies outside the variable tables"},
      {{W(VM_CALL, I, 0, 0), 99999u}, "the function id lies outside the function tables"},
      {{W(VM_PUSH, I)}, "the operand lies outside the code"},
      {{W(VM_POPZ, V)}, "the stack does not hold the type the instruction takes"},
      {Cat({PushI(1), {W(VM_POP, V, V, 0xFFFF), x}}), "the stack does not hold the type the instruction takes"},
      {Cat({PushI(1), {VM_BranchWord(VM_BT, 3)}, PushI(2)}), "the stack differs between paths"},
      {{0x01000000u}, "unknown opcode"},
      {{W(VM_POPENV, 0)}, "popenv without a with record"},
      {Cat({PushS(0), {W(VM_DUP, I, 0, 0)}}), "dup copies values it cannot copy"},
      {{W(VM_PUSH, 7), 0u}, "no debugger string table is installed"},
      {deep, "the stack grows without bound"},
  };
  for (const Case& c : cases) {
    VMBuffer* buffer = MakeBuffer(c.words, {"a"});
    const char* why = nullptr;
    EXPECT_FALSE(VM_CheckBytecode(buffer, &why)) << Listing(c.words);
    EXPECT_NE(std::string(why ? why : "").find(c.why), std::string::npos) << Listing(c.words) << "\n" << (why ? why : "");
    delete buffer;
  }
  // A refused buffer never runs: its execution is an execution error naming the code.
  EXPECT_EQ(RunWords({W(VM_POPZ, V)}), "vm error: Bytecode of Words refused: the stack does not hold the type the "
                                       "instruction takes (at byte 0)");
}

// A stack deeper than the checker keeps in place (a sum nested 70 deep, each level waiting for the one
// inside it, between two texts) is checked and runs like a shallow one.
TEST_F(Interpreter, ADeepStackIsCheckedAndRuns) {
  std::string sum = "a";
  for (int k = 1; k < 70; ++k) sum = "a + (" + sum + ")";
  EXPECT_EQ(RunBytecode(("var a, t; a = 2; t = \"x\"; print(t, " + sum + ", t + t)").c_str()), "x 140 xx\n");
}

// A `with` of 3 to 40 instances (past the record's inline slots, through several growths of its block)
// visits each once, from the last made back to the first, and reaches each one's own variables, which
// the instances made in three orders (so where one held a variable the next may not).
TEST_F(Interpreter, AWithOfManyInstancesVisitsEachOnceAndReachesItsOwnVariables) {
  const int32_t n = Code_Variable_Resolve("n"), t = Code_Variable_Resolve("t"), u = Code_Variable_Resolve("u");
  const int sizes[] = {3, 4, 5, 9, 17, 40};
  std::vector<std::vector<FakeInstance*>> objects;
  int32_t id = 100600;
  for (int k = 0; k < 6; ++k) {
    objects.emplace_back();
    for (int i = 0; i < sizes[k]; ++i, ++id) {
      FakeInstance* f = world->Add(id, 20 + k);
      objects.back().push_back(f);
      SValue value{};
      const int32_t orders[3][3] = {{n, t, u}, {t, n, u}, {u, t, n}};
      for (int32_t var : orders[i % 3]) {
        Value_SetReal(&value, var == n ? id : var == t ? i : -1);
        f->vars->Write(var, -1, &value);
      }
    }
  }
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(sizes[k]);
    std::string code = "with (" + std::to_string(20 + k) + ") { t += n; print(n - 100600) }";
    std::string expected;
    for (auto f = objects[k].rbegin(); f != objects[k].rend(); ++f) expected += std::to_string((*f)->id - 100600) + "\n";
    EXPECT_EQ(RunBytecode(code.c_str()), expected);
    for (int i = 0; i < sizes[k]; ++i)
      EXPECT_EQ(VariableOf(objects[k][i], "t"), std::to_string(i + objects[k][i]->id)) << "instance " << i;
  }
}

// Reads and writes through an instance id reach that instance's own variables (made in other orders by
// each): reals read and stored in place, a new one added; a text, a missing variable and a destroyed
// instance go the general way, with its messages.
TEST_F(Interpreter, VariablesThroughAnInstanceIdAreThatInstancesOwn) {
  FakeInstance* a = world->Add(100700, 30);
  FakeInstance* b = world->Add(100701, 30);
  const int32_t p = Code_Variable_Resolve("p"), q = Code_Variable_Resolve("q"), w = Code_Variable_Resolve("w");
  auto write = [](FakeInstance* f, int32_t var, double number) {
    SValue value{};
    Value_SetReal(&value, number);
    f->vars->Write(var, -1, &value);
  };
  write(a, p, 1);
  write(a, q, 2);
  write(b, w, 0);
  write(b, q, 5);
  write(b, p, 7);
  EXPECT_EQ(RunBytecode("var i, o, s; s = 0; for (i = 0; i < 2; i += 1) { o = 100700 + i; o.p += 10; "
                        "s += o.p * 100 + o.q; } print(s)"),
            "2807\n");
  EXPECT_EQ(VariableOf(a, "p") + " " + VariableOf(b, "p") + " " + VariableOf(a, "q"), "11 17 2");
  EXPECT_EQ(RunBytecode("var o; o = 100701; o.w = \"te\"; o.w += \"xt\"; o.q = o.w; print(o.q, o.p)"), "text 17\n");
  EXPECT_EQ(RunBytecode("var o; o = 100701; o.q = 3; o.nv = o.q + 1; print(o.q, o.nv)"), "3 4\n");
  EXPECT_EQ(VariableOf(b, "nv"), "4");
  EXPECT_EQ(RunBytecode("var o; o = 100700; destroy(o); print(o.p)"),
            "vm error: Push :: Execution Error - Variable Get 100700.p(" + std::to_string(p) + ", -1)");
  EXPECT_EQ(RunBytecode("var o; o = 100700; o.p = 4"),
            "vm error: Pop :: Execution Error - Variable set failed p - read only variable?");
  EXPECT_EQ(VariableOf(a, "p"), "11");
}

TEST_F(Interpreter, WithOrderAndTheMessagePump) {
  world->Add(100010, 5);
  world->Add(100011, 5);
  world->Add(100012, 6);
  world->Add(100013, 6);
  world->Add(100014, 6);
  int32_t n = Code_Variable_Resolve("n");
  for (FakeInstance* f : world->owned) {
    SValue id{};
    Value_SetReal(&id, f->id);
    f->vars->Write(n, -1, &id);
  }
  // One or two instances are visited in order, three or more from the last back to the first.
  EXPECT_EQ(RunBytecode("with (5) print(n)"), "100010\n100011\n");
  EXPECT_EQ(RunBytecode("with (6) print(n)"), "100014\n100013\n100012\n");
  EXPECT_EQ(RunBytecode("with (6) { print(n); break } print(n)"), "100014\n100001\n");
  EXPECT_EQ(RunBytecode("with (noone) print(n); with (9) print(n); print(n, other.n)"), "100001 100002\n");

  static int pumps = 0;
  pumps = 0;
  VM_SetMessagePump([] { ++pumps; });
  VM_Init();
  // repeat (n) runs n + 1 branch instructions.
  EXPECT_EQ(RunBytecode("repeat (4094) {}"), "");
  EXPECT_EQ(pumps, 0);
  VM_Init();
  EXPECT_EQ(RunBytecode("repeat (4095) {}"), "");
  EXPECT_EQ(pumps, 1);
  VM_Init();
  pumps = 0;
  EXPECT_EQ(RunBytecode("var s; s = 0; repeat (4094) s += 1; print(s)"), "4094\n");
  EXPECT_EQ(pumps, 0);
  VM_Init();
  EXPECT_EQ(RunBytecode("var s; s = 0; repeat (4095) s += 1; print(s)"), "4095\n");
  EXPECT_EQ(pumps, 1);
  // A counted loop of one statement runs its test once, then two branches a turn: 1 + 2n, whether its
  // turns run one by one or as one loop.
  // The same with the limit in a local, with <= and counting down (each prints what the loop of the
  // same number does).
  const struct {
    const char* source;
    int printed;
  } loops[] = {{"var i, s; s = 0; for (i = 0; i < %d; i += 1) s += i; print(s)", 0},
               {"var a, i; for (i = 0; i < %d; i += 1) a[i] = i; print(a[i - 1])", 1},
               {"var a, i, j, s; a[0] = 2; j = 0; s = 0; for (i = 0; i < %d; i += 1) s += a[j]; print(s)", 2},
               {"var i, s, n; s = 0; n = %d; for (i = 0; i < n; i += 1) s += i; print(s)", 0},
               {"var i, s, n; s = 0; n = %d - 1; for (i = 0; i <= n; i += 1) s += i; print(s)", 0},
               {"var a, i, n; n = %d; for (i = 0; i < n; i += 1) a[i] = i; print(a[i - 1])", 1},
               {"var a, i, j, s; a[0] = 2; j = 0; s = 0; for (i = %d; i > 0; i -= 1) s += a[j]; print(s)", 2}};
  const struct {
    int turns, pumps;
    const char* printed[3];
  } counts[] = {{2047, 0, {"2094081\n", "2046\n", "4094\n"}},
                {2048, 1, {"2096128\n", "2047\n", "4096\n"}},
                {10000, 4, {"49995000\n", "9999\n", "20000\n"}}};
  for (const auto& count : counts) {
    for (const auto& loop : loops) {
      char source[160];
      std::snprintf(source, sizeof source, loop.source, count.turns);
      VM_Init();
      pumps = 0;
      EXPECT_EQ(RunBytecode(source), count.printed[loop.printed]) << source;
      EXPECT_EQ(pumps, count.pumps) << source;
    }
  }
  VM_SetMessagePump(nullptr);
}

TEST_F(Interpreter, DeepRecursionEndsInAnOrderlyWay) {
  GameDescription game;
  game.scripts = {ScriptDesc{"deep", {"if (argument0 <= 0) return 0; return deep(argument0 - 1) + 1", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("print(deep(20000))"), "20000\n");
  // Far deeper than the stack allows: the "Stack overflow..." box, then the run is abandoned.
  EXPECT_EQ(RunBytecode("print(deep(10000000)); print('never')"), "");
  EXPECT_EQ(RunBytecode("print(deep(3))"), "3\n");
}

// With the call trace on, each script call gives its line before the callee runs, also the calls that
// make the regions grow first; with it off, none.
TEST_F(Interpreter, TheCallTraceNamesEveryScriptCall) {
  GameDescription game;
  game.scripts = {ScriptDesc{"leaf", {"return argument0 + 1", -1}},
                  ScriptDesc{"down", {"if (argument0 <= 0) return leaf(0); return down(argument0 - 1)", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  auto count = [](const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  std::string printed;
  std::string traced = CallTraceOf([&] { printed = RunBytecode("print(down(2)); print(down(5000))"); });
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  EXPECT_EQ(RunBytecode("print(down(3))"), "1\n");
  DebugConsole = saved;
  EXPECT_EQ(printed, "1\n1\n");
  EXPECT_EQ(count(traced, "script call = Script.down\n"), 3u + 5001u);
  EXPECT_EQ(count(traced, "script call = Script.leaf\n"), 2u);
  EXPECT_LT(traced.find("= Script.down\nscript call = Script.down\nscript call = Script.down\nscript call = Script.leaf\n"),
            traced.find("func call = print"));
  EXPECT_EQ(console.text.find("script call"), std::string::npos);
}

// The running code's name and its callers' as the error report walks them, innermost first, and
// where the innermost caller resumes.
std::vector<std::string> gPlaces;
std::vector<int32_t> gResumes;
// The running context's call frames, innermost first, at most `most` of them, as the walkers outside
// the loop read them.
std::vector<VMCallFrame> framesOf(const VMExecContext* context, int32_t most) {
  std::vector<VMCallFrame> frames;
  const uint8_t* end = context->stackBase + context->stackSize;
  const uint8_t* at = context->frame;
  for (int32_t i = 0; i < context->depth && i < most; ++i) {
    VMCallFrame frame;
    std::memcpy(&frame, at, sizeof frame);
    frames.push_back(frame);
    at = end - frame.frameOffset;
  }
  return frames;
}
BUILTIN(Where) {
  const VMExecContext* context = VM_CurrentContext();
  std::string place = context->name ? context->name : "<null>";
  std::vector<VMCallFrame> frames = framesOf(context, context->depth);
  for (size_t i = 0; i < frames.size(); ++i) {
    place += std::string(" < ") + (frames[i].name ? frames[i].name : "<null>");
    if (i == 0) gResumes.push_back(frames[i].pc);
  }
  gPlaces.push_back(place);
  Value_SetReal(&result, 0);
}

TEST_F(Interpreter, TheRunningCodeAndItsCallersAreNamedAtEveryDepth) {
  Code_Function_Register("where", Where, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"leaf", {"where()", -1}}, ScriptDesc{"twig", {"where()", -1}},
                  ScriptDesc{"mid", {"leaf(); where(); twig(); leaf()", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  gPlaces.clear();
  gResumes.clear();
  EXPECT_EQ(RunBytecode("mid(); where()"), "");
  auto named = [](int32_t script) { return std::string(Script_Get(script)->code->name); };
  std::string root = "Object.obj.Step.0", mid = named(2) + " < " + root;
  EXPECT_EQ(gPlaces,
            (std::vector<std::string>{named(0) + " < " + mid, mid, named(1) + " < " + mid, named(0) + " < " + mid, root}));
  // The frames of leaf, twig and leaf again resume mid after its script calls.
  std::vector<int32_t> afterCalls;
  VMProgram* program = VM_Decode(Script_Get(2)->code->bytecode, nullptr);
  for (int32_t i = 0; i < program->count; ++i)
    if (program->ops[i].kind == K_CALL_SCRIPT) afterCalls.push_back(program->ops[i + 1].pc);
  ASSERT_EQ(afterCalls.size(), 3u);
  ASSERT_EQ(gResumes.size(), 4u);  // the second is where the top code resumes after mid
  EXPECT_EQ((std::vector<int32_t>{gResumes[0], gResumes[2], gResumes[3]}), afterCalls);
}

// Recursion deep enough to move both the value stack and the frames: values waiting below a call,
// the callee's local cache and the frames' names all come back right, and an error at the bottom
// unwinds to the caller's own arguments.
TEST_F(Interpreter, DeepCallsSurviveTheStacksMoving) {
  Code_Function_Register("where", Where, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"sum", {"if (argument0 <= 0) return 0; return argument0 + sum(argument0 - 1)", -1}},
                  ScriptDesc{"down", {"var k; k = argument0; if (k <= 0) { where(); return 0; } return down(k - 1) + k", -1}},
                  ScriptDesc{"bad", {"if (argument0 <= 0) with (global) x = 1; return bad(argument0 - 1)", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("print(sum(5000))"), "12502500\n");
  gPlaces.clear();
  EXPECT_EQ(RunBytecode("print(down(3000))"), "4501500\n");
  ASSERT_EQ(gPlaces.size(), 1u);
  std::string expected = Script_Get(1)->code->name;
  for (int i = 0; i < 3000; ++i) expected += std::string(" < ") + Script_Get(1)->code->name;
  EXPECT_EQ(gPlaces[0], expected + " < Object.obj.Step.0");
  std::string out = RunBytecode("argument0 = 'mine'; argument1 = 2; bad(3000); print('never')");
  EXPECT_EQ(out, "vm error: Cannot use global in with statement");
  EXPECT_EQ(RunBytecode("print(argument0, argument1, sum(3))"), "mine 2 6\n");
}

// A call keeps what it found for its script until a buffer is forgotten: a script whose code is replaced
// between two runs of one caller is called in its new form, also from a call that ran before.
TEST_F(Interpreter, ACallFindsAScriptsCodeAgainAfterItWasReplaced) {
  GameDescription game;
  game.scripts = {ScriptDesc{"twice", {"return argument0 * 2", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  CCode* caller = CCode::ConstructFromText("return twice(21) + twice(1)", false);
  ASSERT_TRUE(caller->Compile("Script.s"));
  auto run = [&] {
    SValue result{};
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), caller, &result));
    double value = Value_Kind(&result) == KIND_REAL ? result.value.real : -1;
    Value_Free(&result);
    return value;
  };
  EXPECT_EQ(run(), 44);
  EXPECT_EQ(run(), 44);
  CScript* script = Script_Get(0);
  CCode* replaced = CCode::ConstructFromText("return argument0 + 100", false);
  ASSERT_TRUE(replaced->Compile("Script.twice"));
  delete script->code;
  script->code = replaced;
  EXPECT_EQ(run(), 222);
  delete caller;
}

// The arguments each frame holds as its caller's, as the debugger's call stack reads them (the two
// innermost frames): a caller that is itself a script call shows its own arguments, texts included,
// also after deep recursion moved the frames.
std::vector<std::string> gShown;
BUILTIN(ShowArguments) {
  std::string shown;
  for (const VMCallFrame& frame : framesOf(VM_CurrentContext(), 2)) {
    shown += "(";
    for (int32_t a = 0; a < frame.arguments.count; ++a) {
      const SValue& v = frame.arguments.slots[a];
      shown += a ? "," : "";
      shown += Value_Kind(&v) == KIND_STRING ? v.value.text : std::to_string(static_cast<int>(v.value.real));
    }
    shown += ")";
  }
  gShown.push_back(shown);
  Value_SetReal(&result, 0);
}

TEST_F(Interpreter, EachFrameShowsItsCallersArguments) {
  Code_Function_Register("show_arguments", ShowArguments, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"leaf", {"show_arguments(); return argument0", -1}},
                  ScriptDesc{"mid", {"show_arguments(); return leaf(argument0 + 1, 'x') + argument1", -1}},
                  ScriptDesc{"down", {"if (argument0 > 0) return down(argument0 - 1, argument1); "
                                      "show_arguments(); return argument1", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  gShown.clear();
  Code_SetArgumentCount(1);  // the code's own: one argument
  EXPECT_EQ(RunBytecode("argument0 = 'top'; print(mid(1, 10), mid(5, 20))"), "12 26\n");
  Code_SetArgumentCount(0);
  // print's arguments are computed last first.
  EXPECT_EQ(gShown, (std::vector<std::string>{"(top)", "(5,20)(top)", "(top)", "(1,10)(top)"}));
  gShown.clear();
  EXPECT_EQ(RunBytecode("print(down(3000, 'deep'))"), "deep\n");
  EXPECT_EQ(gShown, (std::vector<std::string>{"(1,deep)(2,deep)"}));
}

// Deep calls move the frames while callers wait: each caller reads its own arguments again after its
// call returns, deeper than the other tests reach (so the frames grow here whatever ran before).
TEST_F(Interpreter, CallersReadTheirArgumentsAfterTheFramesGrew) {
  GameDescription game;
  game.scripts = {ScriptDesc{"sum", {"if (argument0 <= 0) return 0; return sum(argument0 - 1, argument1) + argument0 * argument1",
                                     -1}}};
  ASSERT_TRUE(LoadScripts(game));
  Code_SetArgumentCount(1);
  EXPECT_EQ(RunBytecode("argument0 = 'top'; print(sum(8000, 2), argument0)"), "64008000 top\n");
  Code_SetArgumentCount(0);
}

// The debugger's call stack of the running code, as its server writes it.
std::vector<uint8_t> gCallStack;
BUILTIN(DumpCallStack) {
  DebugWriter out;
  Debug_WriteCallStack(&out, VM_CurrentContext());
  gCallStack = out.bytes;
  Value_SetReal(&result, 0);
}

// A count beyond the outermost code's slots in use: the call stack shows those slots as the zeros they
// hold, not what an earlier call's frame kept there.
TEST_F(Interpreter, TheCallStackShowsSlotsOutOfUseAsZero) {
  Code_Function_Register("dump_call_stack", DumpCallStack, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"leaf", {"dump_call_stack()", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("argument1 = 'an old text'; leaf()"), "");
  Code_FreeArguments();
  Code_ArgumentsInUse()->high = 0;  // every slot holds zero bytes again
  Code_SetArgumentCount(3);
  EXPECT_EQ(RunBytecode("leaf()"), "");
  Code_SetArgumentCount(0);
  DebugWriter zeros;
  zeros.S32(3);
  const SValue zero{};
  for (int i = 0; i < 3; ++i) Debug_WriteValue(&zero, &zeros);
  auto at = std::search(gCallStack.begin(), gCallStack.end(), zeros.bytes.begin(), zeros.bytes.end());
  EXPECT_NE(at, gCallStack.end()) << "the outermost code's three arguments, all zero";
}

TEST_F(Interpreter, AnArgumentsLessThanTestKeepsTheTolerance) {
  GameDescription game;
  game.scripts = {ScriptDesc{"fib", {"if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)", -1}},
                  ScriptDesc{"below", {"if (argument0 < 0) return 1; return 0", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  // -1e-17 lies within the default tolerance (1e-16) of 0: not below it.
  EXPECT_EQ(RunBytecode("print(fib(15), fib(2.5), below(-1), below(0), below(-0.00000000000000001), below('a' == 'a'))"),
            "610 2 1 0 0 0\n");
}

// A run of adds, subs and muls on one value that takes its operands where they lie stops at an operand
// that is no real (an int64 here, which the tree executor refuses beside a real) and leaves it to the
// general way with the value computed so far.
BUILTIN(Int64Of) { Value_SetInt64(&result, static_cast<int64_t>(args[0].value.real)); }
TEST_F(Interpreter, ARunOfOperandsStopsAtOneThatIsNoReal) {
  Code_Function_Register("int64", Int64Of, 1);
  GameDescription game;
  game.scripts = {ScriptDesc{"sum3", {"return argument0 + argument1 + argument2", -1}},
                  ScriptDesc{"mix", {"return argument0 * argument1 - argument2 + argument0", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("var a, b, c; a = 3; b = int64(2); c = 8; x = 5; print(sum3(1, 2, int64(3)), mix(2, int64(3), 1), "
                        "x + a + b + c, x * a - b, x - a * b)"),
            "6 7 18 13 -1\n");
}

// A local index that is no whole number reaches the element its truncation names, in the fused
// element forms as in the single instructions; beyond the int range it names no element.
TEST_F(Interpreter, ElementIndicesAreTruncated) {
  std::string out = RunBytecode("var a, i, s; a[0] = 1; a[1] = 2; i = 1.7; s = 0; s += a[i]; print(a[i], s); i = -0.5; "
                                "print(a[i]); i = 0.5; a[i] = 9; print(a[0]); i = 2.99; a[i] = 3; print(a[2]); "
                                "i = 5000000000; s += a[i]");
  EXPECT_EQ(out.substr(0, 89), "2 2\n1\n9\n3\nvm error: Push :: Execution Error - Variable Index [-67108,-27648] out of range");
}

// The debugger's side for the tests: a running server whose wait records where it stopped.
std::vector<int32_t> gStops;
bool serverRunning() { return true; }
void waitWhilePaused(VMExecContext* context) { gStops.push_back(context->pc); }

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

// A breakpoint on a script's return stops there once a call, and the call still gives its value, also
// where the value would go straight to the caller (a sum, a product or an argument returned at once).
TEST_F(Interpreter, ABreakpointOnAScriptsReturnStopsAndKeepsTheValue) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  GameDescription game;
  game.scripts = {ScriptDesc{"both", {"return argument0 + argument1", -1}}, ScriptDesc{"first", {"return argument0", -1}},
                  ScriptDesc{"kept", {"var t; t = argument0 * 2; return t", -1}},
                  ScriptDesc{"product", {"return argument0 * argument1", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  const char* source =
      "print(both(1, 2), first(5), kept(4), product(3, 5)); print(both(3, 4), first(6), kept(1), product(2, -1))";
  EXPECT_EQ(RunBytecode(source), "3 5 8 15\n7 6 2 -2\n");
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
    EXPECT_EQ(RunBytecode(source), "3 5 8 15\n7 6 2 -2\n") << "script " << script << ", " << line;
    EXPECT_EQ(gStops, (std::vector<int32_t>{offset, offset})) << "script " << script << ", " << line;
    // As the debugger does: the table is cleared while its words are out of the code.
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
  }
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
  auto run = [&] {
    SValue result{};
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), caller, &result));
    double value = Value_Kind(&result) == KIND_REAL ? result.value.real : -1;
    Value_Free(&result);
    return value;
  };
  // Found first (a buffer forgotten, as those OffsetOf makes, sends every call to find its target again).
  CCode* callee = Script_Get(0)->code;
  int32_t offset = OffsetOf(callee->bytecode, "ret.v");
  ASSERT_GE(offset, 0) << Disassemble(callee->bytecode);
  EXPECT_EQ(run(), 14);
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  EXPECT_TRUE(VM_AddBreakpoint(callee, offset));
  VM_ArmBreakpoints();
  gStops.clear();
  EXPECT_EQ(run(), 14);
  EXPECT_EQ(gStops, std::vector<int32_t>(3, offset));
  VM_DisarmBreakpoints();
  VM_ClearBreakpoints();
  VM_SetDebugHooks(nullptr);
  const std::pair<const char*, double> codes[] = {{"return argument0 * argument0", 14},
                                                  {"return argument0 - 1", 3},
                                                  {"return argument0 * argument0 + 1", 17},
                                                  {"return argument0 + argument0", 12}};
  for (auto [text, sum] : codes) {
    CScript* script = Script_Get(0);
    CCode* replaced = CCode::ConstructFromText(text, false);
    ASSERT_TRUE(replaced->Compile("Script.sq"));
    delete script->code;
    script->code = replaced;
    EXPECT_EQ(run(), sum) << text;
    EXPECT_EQ(run(), sum) << text;
  }
  delete caller;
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
  for (const char* change : changes) {
    std::string source = std::string("var o, i, s; s = 0; o = 100002; o.hv = 1; hv = 5; fx = 7; other.fx = 2; "
                                     "for (i = 0; i < 4; i += 1) { if (i == 2) { ") +
                         change + " } s += o.hv + o.fx; o.hv = s; print(s); } print(other.hv, hv)";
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

// One code entered again and again, as a Step event enters it for each instance: every run takes the
// state of that moment, whatever the runs before it found.
// Runs run inside one frame of a freshly enabled profiler and returns the profile's reply, read up to its
// count of items (the profiler stays on).
debuggertest::Reply profileOneFrame(const std::function<void()>& run) {
  CProfiler::Init();
  CProfiler::SetEnabled(true);
  CProfiler::BeginFrame();
  run();
  CProfiler::RecordFrame();
  DebugWriter out;
  CProfiler::WriteToBuffer(&out);
  debuggertest::Reply r(out.bytes);
  EXPECT_EQ(r.S32(), 1);
  r.F32(), r.F32(), r.F32();
  return r;
}

// Reads the items of a profile's reply (items of them) and gives the calls counted for the built-in or
// script of this id, 0 when no item is its.
uint32_t callsOfItem(debuggertest::Reply& r, int32_t items, int32_t of) {
  uint32_t counted = 0;
  for (int32_t i = 0; i < items; ++i) {
    uint32_t id = r.U32(), calls = r.U32();
    r.U32(), r.S32(), r.S32();
    if (id == static_cast<uint32_t>(of)) counted = calls;
  }
  return counted;
}

TEST_F(Interpreter, EachRunTakesTheDebuggerProfilerTraceAndErrorStateOfThatMoment) {
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  CCode* code = CCode::ConstructFromText("print(1); print(2)", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  SValue result{};
  auto run = [&] {
    gPrinted.clear();
    gStops.clear();
    gVMErrors.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, "1\n2\n");
  };
  run();  // decoded here; every later run enters the decoded form
  // A step set between two runs stops the next one at its first instruction.
  VM_SetStep(VM_STEP_INTO, -1, nullptr, 0);
  run();
  EXPECT_EQ(gStops, std::vector<int32_t>{0});
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  run();
  EXPECT_TRUE(gStops.empty());
  // The profiler switched on between runs counts the next one.
  debuggertest::Reply r = profileOneFrame(run);
  EXPECT_EQ(r.S32(), 3);  // root, the code run, the built-in
  CProfiler::Shutdown();
  run();
  // The call trace switched on between runs names the next one.
  std::string traced = CallTraceOf([&] {
    run();
    Runner_Settings().callTrace = 0;
    run();
  });
  EXPECT_EQ(traced, "script = Script.s\nfunc call = print\nfunc call = print\n");
  // A run clears the error flag a failure before it left set.
  Error_SetFlag();
  run();
  EXPECT_FALSE(Error_Flag());
  Value_Free(&result);
  delete code;
  VM_SetDebugHooks(nullptr);
}

// A built-in that enters another code while a code runs, with self and other swapped: the entered code
// runs one level deeper, and the code that called the built-in goes on with its own name, locals and self.
CCode* gEntered = nullptr;
BUILTIN(Enter) {
  SValue inner{};
  Code_Execute(other, self, gEntered, &inner);
  Value_Free(&inner);
  Value_SetReal(&result, 0);
}

TEST_F(Interpreter, ACodeEnteredFromABuiltInLeavesItsCallerAsItWas) {
  Code_Function_Register("where", Where, 0);
  Code_Function_Register("enter", Enter, 0);
  CCode* inner = CCode::ConstructFromText("where(); print(x)", false);
  CCode* outer = CCode::ConstructFromText("var t; t = 7; enter(); where(); print(t + x); enter()", false);
  CCode* again = CCode::ConstructFromText(
      "var k; global.depth += 1; k = global.depth; if (k < 3) enter(); where(); print(k * 10 + x)", false);
  ASSERT_TRUE(inner->Compile("Script.inner"));
  ASSERT_TRUE(outer->Compile("Script.outer"));
  ASSERT_TRUE(again->Compile("Script.again"));
  for (CCode* code : {inner, outer, again}) ASSERT_TRUE(VM_CheckBytecode(code->bytecode, nullptr));
  EXPECT_EQ(RunBytecode("x = 3; other.x = 5; global.depth = 0"), "");
  gEntered = inner;
  gPlaces.clear();
  gPrinted.clear();
  SValue result{};
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), outer, &result));
  EXPECT_EQ(gPrinted, "5\n10\n5\n");
  EXPECT_EQ(gPlaces, (std::vector<std::string>{"Script.inner", "Script.outer", "Script.inner"}));
  // The same code entered again from inside itself, three levels deep, for self, other and self.
  gEntered = again;
  gPlaces.clear();
  gPrinted.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), again, &result));
  EXPECT_EQ(gPrinted, "33\n25\n13\n");
  EXPECT_EQ(gPlaces, (std::vector<std::string>(3, "Script.again")));
  Value_Free(&result);
  delete again;
  delete outer;
  delete inner;
}

// Which `local += value` forms append to the local's text in place: only an add whose left operand is
// the pushed local itself, stored straight back into that local.
TEST_F(Interpreter, AppendsInPlaceOnlyToTheLocalThatWasPushed) {
  struct Case {
    const char* source;
    int appends;
  };
  const Case cases[] = {
      {"var t; t = 'a'; t += 'b'", 1},
      {"var t, u; t = 'a'; u = 'c'; t += u + 'b'; u += t", 2},
      {"var t; t = 'a'; t = t + 'b' + 'c'", 0},
      {"var t, u; t = 'a'; u = t + 'b'", 0},
      {"var t; t[1] = 'a'; t[1] += 'b'", 0},
      {"t = 'a'; t += 'b'", 0},
  };
  for (const Case& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    ASSERT_TRUE(code->Compile("Script.s")) << c.source;
    VMProgram* program = VM_Decode(code->bytecode, nullptr);
    ASSERT_NE(program, nullptr) << c.source;
    int pushes = 0, adds = 0;
    for (int32_t i = 0; i < program->count; ++i) {
      // `local += local` runs as one step for reals and falls back to the append for texts.
      pushes += program->ops[i].kind == K_PUSH_LOCAL_TEXT || program->ops[i].kind == K_LOCAL_APPEND_TEXT ||
                (program->ops[i].kind == K_LOCAL_ADD_LOCAL && program->ops[i].t1 != 0);
      adds += program->ops[i].kind == K_ADD_TEXT;
    }
    EXPECT_EQ(pushes, c.appends) << c.source;
    EXPECT_EQ(adds, c.appends) << c.source;
    delete code;
  }
}

// Code with no locals of its own runs without a list of locals; a local written through a scope
// computed at run time still gets one, and reads back.
TEST_F(Interpreter, CodeWithoutLocalsTakesALocalWrittenThroughAComputedScope) {
  uint32_t x = static_cast<uint32_t>(Code_Variable_Resolve("x")) | VM_VAR_NO_INDEX;
  std::vector<uint32_t> scope = {W(VM_PUSH, VM_TYPE_NONE, 0, 0xFFF8), W(VM_PUSH, VM_TYPE_NONE, 0, 1), W(VM_ADD, I, I)};
  std::vector<uint32_t> words = Cat({PushI(5), {W(VM_CONV, I, V)}, scope, {W(VM_POP, V, V), x}, scope,
                                     {W(VM_PUSH, V), x}});
  for (int k = 0; k < 3; ++k) EXPECT_EQ(RunWords(words), "real 5") << Listing(words);
  // Nothing was written: the read is the error of a missing variable.
  std::vector<uint32_t> readOnly = Cat({scope, {W(VM_PUSH, V), x}});
  EXPECT_NE(RunWords(readOnly).find("vm error: "), std::string::npos) << Listing(readOnly);
}

// Local array elements at local indices that are no whole numbers (truncated toward zero), in the
// second row, or just past the end of the first, read and added to a local and written from one.
// One compiled code run again and again: each variable access finds the variable it names now, after the
// instance it ran for changed, after that instance's list was emptied and after the name was declared
// globalvar by other code; elements of instance and global arrays too.
TEST_F(Interpreter, CodeRunAgainFindsTheVariablesOfNow) {
  CCode* code = CCode::ConstructFromText("q += 1; r[1] = q; global.g[0] = q; print(q, r[1], global.g[0], other.q)", false);
  ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
  auto runFor = [&](FakeInstance* me, FakeInstance* him) {
    gPrinted.clear();
    SValue result{};
    Code_Execute(AsInstance(me), AsInstance(him), code, &result);
    Value_Free(&result);
    return gPrinted;
  };
  EXPECT_EQ(runFor(self, other), "1 1 1 0\n");
  EXPECT_EQ(runFor(self, other), "2 2 2 0\n");
  EXPECT_EQ(runFor(other, self), "1 1 1 2\n");
  self->vars->Clear();
  EXPECT_EQ(runFor(self, other), "1 1 1 1\n");
  EXPECT_EQ(VariableOf(self, "q"), "1");
  EXPECT_EQ(VariableOf(self, "r"), "{ 0,1 }");
  EXPECT_EQ(Run("globalvar q; q = 10"), "");
  EXPECT_EQ(runFor(self, other), "11 11 11 1\n");
  EXPECT_EQ(VariableOf(self, "q"), "1");
  delete code;
}

// One code run for instances in turn, as a Step event runs: each access remembers where it found its
// variable in the last list, and must not take that place in a list that holds another variable there
// (made in another order, or shorter), nor lose a node it found when the same list grows past the
// nodes it keeps inside (into chunks and an index) between two runs of the access.
TEST_F(Interpreter, RememberedPlacesServeOnlyListsThatHoldTheVariableThere) {
  struct Case {
    const char* made;  // run first for the instance, to make its list in this order
    double a, b;       // what a and b hold then
  } cases[] = {
      {"a = 1; b = 2;", 1, 2},
      {"b = 2; a = 1;", 1, 2},
      {"a = 1;", 1, 0},
      {"b = 2;", 0, 2},
      {"c = 5; d = 6; e = 7; b = 2; f = 8; a = 1;", 1, 2},
      {"", 0, 0},
  };
  std::string grow;
  for (int k = 0; k < 40; ++k) grow += "g" + std::to_string(k) + " = " + std::to_string(k) + "; ";
  std::string source = "var oa, ob, k; oa = a; ob = b; for (k = 0; k < 2; k += 1) { a += 5; b += 5; if (k == 0) { " +
                       grow + "} } print(oa, ob, a, b)";
  CCode* step = CCode::ConstructFromText(source.c_str(), false);
  ASSERT_TRUE(step->Compile("Object.obj.Step.0"));
  std::vector<FakeInstance*> made;
  for (const Case& c : cases) {
    FakeInstance* f = world->Add(100100 + static_cast<int32_t>(made.size()), 0);
    made.push_back(f);
    CCode* create = CCode::ConstructFromText(c.made, false);
    ASSERT_TRUE(create->Compile("Object.obj.Create.0"));
    SValue result{};
    Code_Execute(AsInstance(f), AsInstance(f), create, &result);
    delete create;
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < made.size(); ++i) {
      gPrinted.clear();
      SValue result{};
      Code_Execute(AsInstance(made[i]), AsInstance(made[i]), step, &result);
      Value_Free(&result);
      double a = cases[i].a + 10 * round, b = cases[i].b + 10 * round;
      std::ostringstream expected;
      expected << a << " " << b << " " << a + 10 << " " << b + 10 << "\n";
      EXPECT_EQ(gPrinted, expected.str()) << cases[i].made << " round " << round;
    }
  }
  EXPECT_EQ(VariableOf(made[1], "g39"), "39");
  delete step;
}

// A name declared globalvar after instances made variables of that name: one code run for each instance
// in turn reaches the global for every one of them, never the instance's own variable that happens to lie
// where the global was found in the global list.
TEST_F(Interpreter, AGlobalvarNameReachesTheGlobalForEveryInstance) {
  std::vector<FakeInstance*> made;
  for (int i = 0; i < 3; ++i) {
    FakeInstance* f = world->Add(100300 + i, 0);
    made.push_back(f);
    CCode* create = CCode::ConstructFromText("gw = 5;", false);
    ASSERT_TRUE(create->Compile("Object.obj.Create.0"));
    SValue result{};
    Code_Execute(AsInstance(f), AsInstance(f), create, &result);
    delete create;
  }
  EXPECT_EQ(Run("globalvar gw; gw = 1"), "");
  CCode* step = CCode::ConstructFromText("print(gw); gw += 1", false);
  ASSERT_TRUE(step->Compile("Object.obj.Step.0"));
  for (size_t i = 0; i < made.size(); ++i) {
    gPrinted.clear();
    SValue result{};
    Code_Execute(AsInstance(made[i]), AsInstance(made[i]), step, &result);
    Value_Free(&result);
    EXPECT_EQ(gPrinted, std::to_string(1 + i) + "\n") << "instance " << i;
    EXPECT_EQ(VariableOf(made[i], "gw"), "5");
  }
  delete step;
}

// One code run over instances in turn, each holding its variables in an order of its own (some past the
// first nodes of its list), reading and writing the same variables several times a run, its own and
// another instance's.
TEST_F(Interpreter, ACodeOverManyInstancesReachesEachInstancesOwnVariables) {
  const char* creates[] = {"p = 1; q = 2;", "q = 2; p = 1;", "r = 0; p = 1; q = 2;", "q = 2; r = 0; p = 1;", ""};
  std::string many;
  for (int k = 0; k < 20; ++k) many += "f" + std::to_string(k) + " = " + std::to_string(k) + "; ";
  many += "q = 2; p = 1;";
  creates[4] = many.c_str();
  std::vector<FakeInstance*> made;
  for (int i = 0; i < 10; ++i) {
    FakeInstance* f = world->Add(100400 + i, 0);
    made.push_back(f);
    CCode* create = CCode::ConstructFromText(creates[i % 5], false);
    ASSERT_TRUE(create->Compile("Object.obj.Create.0"));
    SValue result{};
    Code_Execute(AsInstance(f), AsInstance(f), create, &result);
    delete create;
  }
  CCode* step = CCode::ConstructFromText("p += 1; q += p; p = q - p; q += other.p; other.q += p", false);
  ASSERT_TRUE(step->Compile("Object.obj.Step.0"));
  std::vector<double> p(made.size(), 1), q(made.size(), 2);
  for (int turn = 0; turn < 3; ++turn) {
    for (size_t i = 0; i < made.size(); ++i) {
      size_t o = (i + 3) % made.size();
      SValue result{};
      Code_Execute(AsInstance(made[i]), AsInstance(made[o]), step, &result);
      Value_Free(&result);
      p[i] += 1;
      q[i] += p[i];
      p[i] = q[i] - p[i];
      q[i] += p[o];
      q[o] += p[i];
    }
  }
  for (size_t i = 0; i < made.size(); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g %g", p[i], q[i]);
    EXPECT_EQ(VariableOf(made[i], "p") + " " + VariableOf(made[i], "q"), expected) << "instance " << i;
  }
  delete step;
}

TEST_F(Interpreter, ElementsAtRealIndices) {
  EXPECT_EQ(RunBytecode("var a, i, s, v; for (i = 0; i < 4; i += 1) a[i] = i; a[1, 2] = 7; s = 0; v = 5; "
                        "i = 2.9; s += a[i]; a[i] = v; i = -0.5; s += a[i]; a[i] = v; i = 32002; s += a[i]; "
                        "i = 31999.5; a[i] = v; print(s, a[0], a[2], a[1, 2], a[31999])"),
            "9 5 5 7 5\n");
  EXPECT_EQ(RunBytecode("var a, i, s; a[0] = 1; s = 0; i = -1.5; s += a[i]; print(s)"),
            "vm error: illegal array use");
}

TEST_F(Interpreter, ErrorConsoleKeepsEverything) {
  TErrStreamConsole console;
  EXPECT_EQ(console.capacity, 102400);
  std::string piece(1000, 'a');
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    piece[0] = static_cast<char>('a' + i % 26);
    console.Output("%s", piece.c_str());
    expected += piece;
  }
  EXPECT_EQ(std::string(console.text), expected);
  EXPECT_GE(console.capacity, 200001);
}

}  // namespace

namespace {

// An append remembers the length it left in the text's block; a block freed and handed out again
// holds whatever text its new owner wrote, and the next append must go by that text.
TEST(AppendText, GoesByTheTextTheBlockHoldsNow) {
  SValue t{};
  Value_SetString(&t, "");
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    VM_AppendText(&t, "abcd", 4);
    expected += "abcd";
  }
  EXPECT_EQ(std::string(t.value.text), expected);
  size_t capacity = MemoryManager::BlockSize(t.value.text);
  for (int round = 0; round < 8; ++round) {
    Value_Free(&t);
    // Same size as the grown block, so the allocator is likely to hand the same block back.
    auto* text = static_cast<char*>(MEM_ALLOC(capacity));
    std::memcpy(text, "short", 6);
    Value_SetStringOwned(&t, text);
    VM_AppendText(&t, "er", 2);
    EXPECT_STREQ(t.value.text, "shorter");
    VM_AppendText(&t, nullptr, 0);
    EXPECT_STREQ(t.value.text, "shorter");
  }
  Value_Free(&t);
}

}  // namespace

namespace {

using namespace bytecodetest;

using InterpreterProfiling = BytecodeTest;

// While a debugger profiles, each built-in the interpreter calls is an item under the code run.
TEST_F(InterpreterProfiling, BuiltInCallsAreItemsOfTheCodeRun) {
  int32_t print = -1;
  ASSERT_TRUE(Code_Function_Resolve("print", &print));
  debuggertest::Reply r =
      profileOneFrame([this] { EXPECT_EQ(RunBytecode("print(1); print(2); print(3)"), "1\n2\n3\n"); });
  ASSERT_EQ(r.S32(), 3);  // root, the code run, the built-in
  uint32_t ids[3], calls[3];
  for (int i = 0; i < 3; ++i) {
    ids[i] = r.U32(), calls[i] = r.U32();
    r.U32(), r.S32(), r.S32();
  }
  EXPECT_EQ(ids[1], 100000u + 0x0FFFFFFFu);  // kind 1; code made from text has the index -1
  EXPECT_EQ(ids[2], static_cast<uint32_t>(print));
  EXPECT_EQ(calls[2], 3u);
  CProfiler::Shutdown();
}

// Reads and stores through an id in a local between built-in calls leave the calls the call trace and the
// profiler see as they are, and give the same results while either watches.
TEST_F(InterpreterProfiling, AccessesThroughAnIdInALocalLeaveTheCallsTracedAndProfiled) {
  CCode* code = CCode::ConstructFromText(
      "var o, i, s; s = 0; o = 100002; o.hv = 1; for (i = 0; i < 3; i += 1) { s += o.hv + tick(); o.hv = s; } "
      "print(s, other.hv)",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] {
    treeexectest::gTicks = 0;
    return Printed(code);
  };
  EXPECT_EQ(run(), "15 15\n");
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), "15 15\n"); });
  EXPECT_NE(traced.find("func call = tick\nfunc call = tick\nfunc call = tick\nfunc call = print\n"), std::string::npos)
      << traced;
  int32_t tick = -1;
  ASSERT_TRUE(Code_Function_Resolve("tick", &tick));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), "15 15\n"); });
  int32_t items = r.S32();
  EXPECT_EQ(callsOfItem(r, items, tick), 3u);
  CProfiler::Shutdown();
  delete code;
}

// A built-in of one argument whose real form gives another number than its whole call, so that a run
// shows which of the two served each call.
BUILTIN(Hundredfold) {
  Value_SetReal(&result, Value_Kind(&args[0]) == KIND_REAL ? args[0].value.real * 100 : -1);
}
BUILTIN(Thousandfold) {
  Value_SetReal(&result, Value_Kind(&args[0]) == KIND_REAL ? args[0].value.real * 1000 : -2);
}
double Tenfold(double x) { return x * 10; }

// The real form serves a real argument of a call nobody watches; any other argument, the call trace and
// the profiler take the whole call, and a code decoded before the table grew or the built-in was bound
// elsewhere calls what the table holds then.
TEST_F(InterpreterProfiling, ARealFormServesOnlyARealArgumentOfAnUnwatchedCall) {
  Code_Function_Register("fold", Hundredfold, 1);
  Code_Function_Register("other_fold", Thousandfold, 1);
  Code_Function_SetRealForm("fold", Tenfold);
  CCode* code = CCode::ConstructFromText("print(fold(3), fold(\"3\"), other_fold(2))", false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  EXPECT_EQ(run(), "30 -1 2000\n");
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), "300 -1 2000\n"); });
  EXPECT_EQ(traced, "script = Script.s\nfunc call = other_fold\nfunc call = fold\nfunc call = fold\nfunc call = print\n");
  int32_t fold = -1;
  ASSERT_TRUE(Code_Function_Resolve("fold", &fold));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), "300 -1 2000\n"); });
  int32_t items = r.S32();
  EXPECT_EQ(items, 5);  // root, the code run, fold, other_fold, print
  EXPECT_EQ(callsOfItem(r, items, fold), 2u);
  CProfiler::Shutdown();
  for (int k = 0; k < 600; ++k) Code_Function_Register(("filler" + std::to_string(k)).c_str(), Hundredfold, 1);
  EXPECT_EQ(run(), "30 -1 2000\n");
  Code_Function_Rebind("other_fold", Hundredfold);
  EXPECT_EQ(run(), "30 -1 200\n");
  Code_Function_Rebind("fold", Thousandfold);
  EXPECT_EQ(run(), "3000 -2 200\n");
  delete code;
}

// Built-ins of three and four arguments whose real forms give 1000 more than their whole calls.
BUILTIN(Digits) {
  double d = 0;
  for (int32_t k = 0; k < argc; ++k) d = d * 10 + (Value_Kind(&args[k]) == KIND_REAL ? args[k].value.real : 0);
  Value_SetReal(&result, d);
}
bool ThreeDigits(double* out, double a, double b, double c) {
  *out = 1000 + a * 100 + b * 10 + c;
  return true;
}
bool FourDigits(double* out, double a, double b, double c, double d) {
  *out = 10000 + a * 1000 + b * 100 + c * 10 + d;
  return true;
}

// The three- and four-real forms serve calls of real locals nobody watches; a text among them, the call
// trace and the profiler take the whole call; the forms survive the table's growth, and a rebind drops
// them.
TEST_F(InterpreterProfiling, RealFormsOfThreeAndFourServeOnlyRealLocalsOfAnUnwatchedCall) {
  Code_Function_Register("digits3", Digits, 3);
  Code_Function_Register("digits4", Digits, 4);
  Code_Function_SetThreeRealForm("digits3", ThreeDigits);
  Code_Function_SetFourRealForm("digits4", FourDigits);
  CCode* code = CCode::ConstructFromText(
      "var a, b, c, d; a = 1; b = 2; c = 3; d = 4; print(digits3(a, b, c), digits4(a, b, c, d)); c = '3'; "
      "print(digits3(a, b, c), digits4(a, b, c, d)); c = 3; d = '4'; print(digits4(a, b, c, d))",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* formed = "1123 11234\n120 1204\n1230\n";
  const char* whole = "123 1234\n120 1204\n1230\n";
  EXPECT_EQ(run(), formed);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), whole); });
  EXPECT_NE(traced.find("func call = digits4\nfunc call = digits3\n"), std::string::npos) << traced;
  int32_t three = -1;
  ASSERT_TRUE(Code_Function_Resolve("digits3", &three));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), whole); });
  int32_t items = r.S32();
  EXPECT_EQ(callsOfItem(r, items, three), 2u);
  CProfiler::Shutdown();
  for (int k = 0; k < 600; ++k) Code_Function_Register(("filler" + std::to_string(k)).c_str(), Digits, 3);
  EXPECT_EQ(run(), formed);
  Code_Function_Rebind("digits3", Digits);
  Code_Function_Rebind("digits4", Digits);
  EXPECT_EQ(run(), whole);
  delete code;
}

// A form for real arguments that gives 1000 more than the whole call of Digits, and leaves a negative
// first argument to it.
bool DigitsOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc > 0 && args[0].value.real < 0) return false;
  double d = 0;
  for (int32_t k = 0; k < argc; ++k) d = d * 10 + args[k].value.real;
  *out = 1000 + d;
  return true;
}

// The form for real arguments serves calls of any count whose arguments are all reals, however they were
// pushed, while nobody watches; a text among them, an argument it declines, the call trace and the
// profiler take the whole call; the form survives the table's growth, and a rebind drops it.
TEST_F(InterpreterProfiling, AFormForRealsServesOnlyRealArgumentsOfAnUnwatchedCall) {
  Code_Function_Register("digits2", Digits, 2);
  Code_Function_Register("digits_any", Digits, -1);
  Code_Function_SetRealsForm("digits2", DigitsOfReals);
  Code_Function_SetRealsForm("digits_any", DigitsOfReals);
  CCode* code = CCode::ConstructFromText(
      "var a, b; a = 1; b = 2; print(digits2(a, b), digits2(3, a + b), digits_any(a), digits_any(a, b, 4, 5), "
      "digits_any()); b = '2'; print(digits2(a, b), digits2(-1, 5), digits_any(-1, a), digits2(a, digits2(2, 3)))",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* formed = "1012 1033 1001 2245 1000\n10 -5 -9 2033\n";
  const char* whole = "12 33 1 1245 0\n10 -5 -9 33\n";
  EXPECT_EQ(run(), formed);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), whole); });
  EXPECT_NE(traced.find("func call = digits_any\nfunc call = digits2\nfunc call = digits2\n"), std::string::npos)
      << traced;
  int32_t two = -1;
  ASSERT_TRUE(Code_Function_Resolve("digits2", &two));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), whole); });
  int32_t items = r.S32();
  EXPECT_EQ(callsOfItem(r, items, two), 6u);
  CProfiler::Shutdown();
  for (int k = 0; k < 600; ++k) Code_Function_Register(("filler" + std::to_string(k)).c_str(), Digits, 2);
  EXPECT_EQ(run(), formed);
  Code_Function_Rebind("digits2", Digits);
  EXPECT_EQ(run(), "12 33 1001 2245 1000\n10 -5 -9 33\n");
  delete code;
}

// A measure of an array's first row that gives 1000 more than the length, so that a run shows whether the
// length was read from the array (the length) or the built-in was called (its figure).
BUILTIN(Measure) {
  const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
  Value_SetReal(&result, 1000 + (record && record->rows ? record->rows->length : 0));
}

// The length of a measured local, instance variable or global is read from its array, as a loop's bound, as
// an append's index and as a value; the call trace, the profiler, a rebind and an armed breakpoint take the call.
TEST_F(InterpreterProfiling, AMarkedMeasureIsReadFromTheArrayUnlessTheCallIsWatched) {
  Code_Function_Register("measure", Measure, 1);
  Code_Function_SetReadsOnly("measure");
  Code_Function_SetMeasuresFirstRow("measure");
  CCode* code = CCode::ConstructFromText(
      "var a, i, s, n; a = 0; n = 0; for (i = 0; i < 3; i += 1) a[measure(a)] = i * 2; iv[2] = 1; global.gv[4] = 0; "
      "s = 0; for (i = 0; i < measure(iv); i += 1) n += 1; print(measure(a), measure(iv), measure(global.gv), "
      "measure(s), n, a[2]); for (i = 0; i < measure(a); i += 1) s += a[1]; print(s, i)",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* read = "3 3 5 0 3 4\n6 3\n";
  const char* called = "4003 1003 1005 1000 1003 0\n0 4003\n";
  EXPECT_EQ(run(), read);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), called); });
  EXPECT_NE(traced.find("func call = measure\n"), std::string::npos) << traced;
  int32_t measure = -1;
  ASSERT_TRUE(Code_Function_Resolve("measure", &measure));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), called); });
  int32_t items = r.S32();
  EXPECT_EQ(callsOfItem(r, items, measure), 5015u);  // 3 appends, 1004 and 4004 loop tests, 4 values
  CProfiler::Shutdown();
  EXPECT_EQ(run(), read);
  VMDebugHooks hooks{serverRunning, waitWhilePaused, nullptr};
  VM_SetDebugHooks(&hooks);
  Code_Function_Rebind("measure", Measure);
  EXPECT_EQ(run(), called);
  Code_Function_SetMeasuresFirstRow("measure");
  EXPECT_EQ(run(), read);
  // A breakpoint armed in the code: its instructions run as written, the call among them.
  EXPECT_TRUE(VM_AddBreakpoint(code, 0));
  VM_ArmBreakpoints();
  EXPECT_EQ(run(), called);
  VM_ClearBreakpoints();
  VM_SetDebugHooks(nullptr);
  delete code;
}

}  // namespace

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

namespace {

// The length of an array's first row, as the engine's measure gives it.
BUILTIN(ArrayLength) {
  const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
  Value_SetReal(&result, record && record->rows ? record->rows->length : 0);
}

}  // namespace

// The decoder's forms for loops, repeats, argument tests, 2-D elements, grids, switch cases and measured
// arrays are made in code that has what they need, and code without it keeps its plain forms.
TEST_F(Interpreter, EachFormIsMadeWhereItsInstructionsAreAndNowhereElse) {
  struct Case {
    const char* source;
    uint8_t kind;
    bool made;
  };
  const Case cases[] = {
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i", K_LOOP_ADD_LOCAL, true},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i", K_LOCAL_STEP_LOOP_LT, true},
      {"var s; s = 0; repeat (3) s += 2", K_REPEAT_STEP, true},
      {"if (argument0 < 3) return 1; return 0", K_ARG_CMP_BRANCH_LT, true},
      {"if (argument0 < argument1) return 1; return 0", K_ARG_CMP_ARG_BRANCH, true},
      {"var g, s, i, j; i = 1; j = 2; g[i, j] = 3; s = g[i, j]", K_LOAD_ELEMENT_2D, true},
      {"var i, j, g, s; s = 0; g[1, 1] = 2; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[i, j]",
       K_LOOP_ADD_ELEMENT_2D, true},
      {"var i, s; s = 0; i = 2; switch (i) { case 1: s = 1; break; case 2: s = 2; }", K_CASE_BRANCH, true},
      {"var v, s; s = 0; v = 0.5; switch (v) { case 1.5: s = 1; break; case 0.5: s = 2; }", K_CASE_BRANCH, true},
      {"var v, s; s = 0; v = 1; switch (v) { case 3000000000: s = 1; break; case s: s = 2; }", K_CASE_BRANCH, false},
      {"var t, s; s = 0; t = 'b'; switch (t) { case 'a': s = 1; break; case 'b': s = 2; }", K_TEXT_CASE_BRANCH, true},
      {"var t, s; s = 0; t = 'b'; if (t == 'b') s = 2", K_TEXT_CASE_BRANCH, false},
      {"var t, s, i; s = 0; i = 1; t[1] = 'b'; switch (t[i]) { case 'a': s = 1; break; case 'b': s = 2; }",
       K_PUSH_ELEMENT_CASES, true},
      {"var t, s, i; s = 0; i = 1; t[1] = 'b'; switch (t[i]) { case 'a': s = 1; break; case s: s = 2; }",
       K_PUSH_ELEMENT_CASES, false},
      {"var i, s; s = 0; i = 1; if (i < 3) s += i", K_LOCAL_STEP_LOOP_LT, false},
      {"var i, s; s = 0; i = 2; switch (i) { case 1: s = 1; break; case 2: s = 2; }", K_B_POPZ, true},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i", K_B_POPZ, false},
      {"var a, i, s; i = 4; a[1] = 2; s = a[i mod 3]", K_LOCAL_MOD_INDEX, true},
      {"var a, i, s; i = 4; a[1] = 2; s = a[i + 3]; s = i mod 3", K_LOCAL_MOD_INDEX, false},
      {"var i, s; s = 0; i = 9; switch (i mod 4) { case 1: s = 1; break; case 2: s = 2; }", K_LOCAL_MOD_INDEX, true},
      {"var s; s = 0; s -= 1", K_REPEAT_STEP, false},
      {"var g, s; g[2] = 3; s = g[2]", K_LOAD_ELEMENT_2D, false},
      {"var a, b; a = 1; b = 2; a += b", K_LOCAL_ADD_LOCAL, true},
      {"var a, b; a = 1; b = 2; if (a < b) a = 3", K_LOCAL_CMP_LOCAL_BRANCH, true},
      {"var a; a = 1; a += 2", K_LOCAL_ADD_CONST, true},
      {"var a, b; a = 5; b = 3; if ((a - b) mod 2 == 0) a = 1", K_LOCALS_MOD_BRANCH, true},
      {"var a, b, c; a = 1; b = 2; c = a * b", K_LOCAL_ARITH, true},
      {"return argument0 * argument1", K_ARG_ARITH, true},
      {"return argument0 * argument1", K_PUSH_ARGUMENT_ARITH, true},
      {"var t; t = 2; return argument0 * t", K_PUSH_ARGUMENT_ARITH, false},
      {"var a, i; for (i = 0; i < 3; i += 1) a[length_of(a)] = i", K_ARRAY_LENGTH, true},
      {"var i; for (i = 0; i < length_of(iv); i += 1) global.gv[length_of(global.gv)] = i", K_ARRAY_LENGTH, true},
      {"var a, i; for (i = 0; i < 3; i += 1) a[length_unmarked(a)] = i", K_ARRAY_LENGTH, false},
      {"var g, i, j; g[1, 1] = 2; i = 1; for (j = 0; j < row_of(g, i); j += 1) g[i, j] = j", K_ARRAY_LENGTH, true},
      {"var g, i, j; g[1, 1] = 2; i = 1; for (j = 0; j < row_unmarked(g, i); j += 1) g[i, j] = j", K_ARRAY_LENGTH,
       false},
      // Through an id in a local: a whole read of a variable of the lists or of a float built-in, a whole store
      // of a v; not an element, not a store of a typed slot, not a built-in without a float read.
      {"var o, s; o = 100002; s = o.hv", K_LOCAL_ID_PUSH_VAR, true},
      {"var o, s; o = 100002; s = o.fps", K_LOCAL_ID_PUSH_VAR, false},
      {"var o, s; o = 100002; s = o.hv[1]", K_LOCAL_ID_PUSH_VAR, false},
      {"var o, s; o = 100002; s = 2; o.hv = s", K_LOCAL_ID_POP_VAR, true},
      {"var o; o = 100002; o.hv = 2", K_LOCAL_ID_POP_VAR, false},
      {"var o, s; o = 100002; s = 2; o.hv[0] = s", K_LOCAL_ID_POP_VAR, false},
  };
  Code_Function_Register("length_of", ArrayLength, 1);
  Code_Function_SetReadsOnly("length_of");
  Code_Function_SetMeasuresFirstRow("length_of");
  Code_Function_Register("length_unmarked", ArrayLength, 1);
  Code_Function_SetReadsOnly("length_unmarked");
  Code_Function_Register("row_of", ArrayLength, 2);
  Code_Function_SetReadsOnly("row_of");
  Code_Function_SetMeasuresRow("row_of");
  Code_Function_Register("row_unmarked", ArrayLength, 2);
  Code_Function_SetReadsOnly("row_unmarked");
  for (const Case& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    ASSERT_TRUE(code->Compile("Script.s")) << c.source;
    VMProgram* program = VM_Decode(code->bytecode, nullptr);
    ASSERT_NE(program, nullptr) << c.source;
    bool made = false;
    for (int32_t i = 0; i < program->count; ++i) made = made || program->ops[i].kind == c.kind;
    EXPECT_EQ(made, c.made) << c.source << "\n" << Disassemble(code->bytecode);
    delete code;
  }
}

// The interpreter's checks of bytecode it did not generate, `with` order, the message pump, deep
// recursion, calls and their frames, variables through ids and the error console.
#include "debug/bytecode/BytecodeTestSupport.h"

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/code/Script.h"
#include "app/debugger/DebuggerTestSupport.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Platform/MemoryManager.h"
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
  // A real stored through the id over a text frees the text: the blocks left do not grow with the turns.
  auto blocksLeft = [this](int turns) {
    int64_t before = MemoryManager::TotalBlocks();
    std::string code = "var o, i; o = 100701; for (i = 0; i < " + std::to_string(turns) +
                       "; i += 1) { o.tx = \"ab\"; o.tx = i; }";
    RunBytecode(code.c_str());
    return MemoryManager::TotalBlocks() - before;
  };
  blocksLeft(1);
  EXPECT_EQ(blocksLeft(60), blocksLeft(10));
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
               {"var a, i, j, s; a[0] = 2; j = 0; s = 0; for (i = %d; i > 0; i -= 1) s += a[j]; print(s)", 2},
               {"var i, j, s; j = 2; s = 0; for (i = 0; i < %d; i += 1) s += i * j; print(s)", 3},
               {"var i, s, n; s = 0; n = %d; for (i = 0; i < n; i += 1) s += i + i; print(s)", 3},
               {"var i, s, n; s = 0; n = %d; for (i = 0; i < first_of(n); i += 1) s += first_of(i, n); print(s)", 0}};
  // A built-in whose form for reals gives its first argument, for a loop tested and summed by calls.
  Code_Function_Register(
      "first_of",
      [](SValue& result, CInstance*, CInstance*, int, SValue* args) { Value_SetReal(&result, args[0].value.real); },
      -1);
  Code_Function_SetRealsForm("first_of", [](double* out, int32_t, const SValue* args) {
    *out = args[0].value.real;
    return true;
  });
  const struct {
    int turns, pumps;
    const char* printed[4];
  } counts[] = {{2047, 0, {"2094081\n", "2046\n", "4094\n", "4188162\n"}},
                {2048, 1, {"2096128\n", "2047\n", "4096\n", "4192256\n"}},
                {10000, 4, {"49995000\n", "9999\n", "20000\n", "99990000\n"}}};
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

// A call at a depth finds none of the locals that the call before it at that depth left: neither after a
// return, nor after an error in the middle of that call (a text held in a local is released once), nor
// beside the caller's own locals one depth above; reading one before it is set reads as missing.
TEST_F(Interpreter, EachCallStartsWithoutTheLocalsTheCallBeforeItAtItsDepthLeft) {
  GameDescription game;
  game.scripts = {ScriptDesc{"keep", {"var u; if (argument0) u = argument0; return u", -1}},
                  ScriptDesc{"fail", {"var u, t; u = argument0; t = 'a'; t += 'b'; x = 1 / argument1", -1}},
                  ScriptDesc{"nest", {"var u; u = argument0; return keep(0) * 100 + keep(u) * 10 + u", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("print(keep(7), keep(0), keep(3), keep(0))"), "7 0 3 0\n");
  EXPECT_EQ(RunBytecode("var i, s; s = 0; for (i = 0; i < 4; i += 1) s += keep(i mod 2); print(s)"), "2\n");
  EXPECT_EQ(RunBytecode("var i, s; s = 0; for (i = 0; i < 4; i += 1) s = s * 10 + keep(i mod 2); print(s)"), "101\n");
  EXPECT_EQ(RunBytecode("print(fail(5, 0))"), "vm error: DoDiv :: Divide by zero");
  EXPECT_EQ(RunBytecode("print(keep(0), nest(4), keep(0))"), "0 44 0\n");
  SetUninitialisedAreErrors(true);
  std::string out = RunBytecode("print(keep(2)); fail(6, 0)");
  std::string unset = RunBytecode("print(keep(0))");
  SetUninitialisedAreErrors(false);
  EXPECT_EQ(out, "2\nvm error: DoDiv :: Divide by zero");
  EXPECT_NE(unset.find("vm error: "), std::string::npos) << unset;
}

// A call keeps what it found for its script until a buffer is forgotten: a script whose code is replaced
// between two runs of one caller is called in its new form, also from a call that ran before.
TEST_F(Interpreter, ACallFindsAScriptsCodeAgainAfterItWasReplaced) {
  GameDescription game;
  game.scripts = {ScriptDesc{"twice", {"return argument0 * 2", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  CCode* caller = CCode::ConstructFromText("return twice(21) + twice(1)", false);
  ASSERT_TRUE(caller->Compile("Script.s"));
  auto run = [&] { return RealOf(caller); };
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

// A local array's element that holds a text or an array is pushed as a copy of its own, an argument
// included: what the callee does to it leaves the array as it was, texts are released once, and an
// element out of range still reports.
TEST_F(Interpreter, ATextOrArrayElementOfALocalIsPushedAsItsOwnCopy) {
  GameDescription game;
  game.scripts = {ScriptDesc{"grow", {"argument0 += \"!\"; return argument0", -1}},
                  ScriptDesc{"poke", {"var r; r = argument0; r[0] = 9; return r[0] + r[1]", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("var a, i, s; a[0] = \"red\"; a[1] = \"blue\"; a[1, 2] = \"grey\"; s = \"\"; "
                        "for (i = 0; i < 4; i += 1) s += grow(a[i mod 2]); s += a[1, 2]; print(s, a[0], a[1])"),
            "red!blue!red!blue!grey red blue\n");
  EXPECT_EQ(RunBytecode("var a, b, i, s; b[0] = 1; b[1] = 2; a[0] = b; a[1] = b; s = 0; "
                        "for (i = 0; i < 3; i += 1) s += poke(a[i mod 2]); print(s, b[0])"),
            "33 1\n");
  std::string out = RunBytecode("var a, i; a[0] = \"red\"; i = 3; print(grow(a[i]))");
  EXPECT_EQ(out.substr(0, 50), "vm error: Push :: Execution Error - Variable Index");
}

// A text element passed to a script is copied into a block that an earlier call at the same depth gave
// back: the callee's copy stays its own whatever it does with it, for texts of any length (one past the
// size that is kept among them), from a recursion deeper than the depths kept, and through an error.
TEST_F(Interpreter, TextArgumentsWrittenIntoBlocksOfEarlierCallsStayTheCalleesOwn) {
  GameDescription game;
  game.scripts = {ScriptDesc{"grow", {"argument0 += \"!\"; return argument0", -1}},
                  ScriptDesc{"keep", {"global.g = argument0; argument0 = \"zz\"; return 0", -1}},
                  ScriptDesc{"deep", {"var a; if (argument1 <= 0) return argument0; a[0] = argument0 + \"-\"; "
                                      "return deep(a[0], argument1 - 1) + argument0", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  struct Case {
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"var a, i, s, l, n; l = \"\"; for (i = 0; i < 260; i += 1) l += \"y\"; a[0] = \"a\"; a[1] = \"abcdefghijkl\"; "
       "a[2] = \"\"; a[3] = l; s = \"\"; n = 0; for (i = 0; i < 12; i += 1) { if (i mod 4 == 3) n += grow(a[3]) == l + "
       "\"!\"; else s += grow(a[i mod 4]); } print(s, n, a[0], a[1], a[2] == \"\", a[3] == l)",
       "a!abcdefghijkl!!a!abcdefghijkl!!a!abcdefghijkl!! 3 a abcdefghijkl 1 1\n"},
      {"var a, t; a[0] = \"first\"; a[1] = \"more\"; a[2] = \"x\"; keep(a[0]); t = global.g; keep(a[1]); "
       "print(t, global.g, a[0], a[1]); keep(a[2]); print(global.g, grow(a[0]), a[0])",
       "first more first more\nx first! first\n"},
      {"var a; a[0] = \"x\"; print(deep(a[0], 3), deep(a[0], 9), a[0], grow(a[0]))",
       "x---x--x-x x---------x--------x-------x------x-----x----x---x--x-x x x!\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBytecode(c.program), c.expected) << c.program;
  std::string out = RunBytecode("var a, i, s; a[0] = \"red\"; a[1] = \"blue\"; s = \"\"; for (i = 0; i < 4; i += 1) s += grow(a[i]);");
  EXPECT_EQ(out.substr(0, 50), "vm error: Push :: Execution Error - Variable Index");
}

// A built-in that enters another code while a code runs, with self and other swapped: the entered code
// runs one level deeper, and the code that called the built-in goes on with its own name, locals and self.
CCode* gEntered = nullptr;
BUILTIN(Enter) {
  SValue inner{};
  const VMExecContext* running = VM_CurrentContext();
  Code_Execute(other, self, gEntered, &inner);
  // The built-in's caller is the running code again once the entered one ends.
  if (VM_CurrentContext() != running) gPlaces.push_back("<the caller's context not put back>");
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
  const VMExecContext* before = VM_CurrentContext();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), outer, &result));
  EXPECT_EQ(VM_CurrentContext(), before);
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

// A loop of one `local += local op local` over a value that is no real fails or goes on as its single
// instructions do: a text sum, a text counter, a text limit, a text operand, an array operand.
TEST_F(Interpreter, ALoopOfOneSumOfArithmeticOnValuesThatAreNoRealsRunsAsItsInstructions) {
  const struct {
    const char* source;
    const char* printed;
  } cases[] = {
      {"var i, s; s = 'a'; for (i = 0; i < 3; i += 1) s += i * i; print(s)", "vm error: DoAdd :: Execution Error"},
      {"var i, s; s = 0; for (i = 'a'; i < 3; i += 1) s += i * i; print(s)", "vm error: DoSet :: Invalid comparison type"},
      {"var i, s, n; s = 0; n = 'x'; for (i = 0; i < n; i += 1) s += i * i; print(s, i)",
       "vm error: DoSet :: Invalid comparison type"},
      {"var i, s, k; s = 0; k = 'x'; for (i = 0; i < 3; i += 1) s += i * k; print(s)", "vm error: DoAdd :: Execution Error"},
      {"var i, s, k; s = 0; k[0] = 1; for (i = 0; i < 3; i += 1) s += k + i; print(s)", "vm error: illegal array use"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunBytecode(c.source), c.printed) << c.source;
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

// The length of an array's first row, as the engine's measure gives it.
BUILTIN(ArrayLength) {
  const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
  Value_SetReal(&result, record && record->rows ? record->rows->length : 0);
}

bool FirstOfReals(double* out, int32_t, const SValue* args) {
  *out = args[0].value.real;
  return true;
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
      {"var i, s; i = 7; s = 1 + (i mod 3) * 2", K_LOCAL_MOD_INDEX, true},
      {"var t, s, i; s = 0; i = 4; t[1] = 'b'; switch (t[i mod 3]) { case 'a': s = 1; break; case 'b': s = 2; }",
       K_MOD_ELEMENT_CASES, true},
      {"var t, s, i; s = 0; i = 1; t[1] = 'b'; switch (t[i]) { case 'a': s = 1; break; case 'b': s = 2; }",
       K_MOD_ELEMENT_CASES, false},
      {"var t, s, i; i = 4; t[1] = 'b'; s = t[i mod 3]", K_MOD_ELEMENT_CASES, false},
      {"var s; s = pair_of(2, 3)", K_CONST_REALS_TWO, true},
      {"var a, s; a = 2; s = pair_of(a, 3)", K_CONST_REALS_TWO, false},
      {"var s; s = pair_of(0.5, -2.5)", K_CONST_REALS_TWO, true},
      {"var s; s = one_of(0.25)", K_CONST_REAL, true},
      {"var s; s = 0; s -= 1", K_REPEAT_STEP, false},
      {"var g, s; g[2] = 3; s = g[2]", K_LOAD_ELEMENT_2D, false},
      {"var a, b; a = 1; b = 2; a += b", K_LOCAL_ADD_LOCAL, true},
      {"var a, b; a = 1; b = 2; if (a == b) a = 3", K_LOCAL_CMP_LOCAL_BRANCH, true},
      {"var a, b; a = 1; b = 2; if (a < b) a = 3", K_LOCAL_CMP_LOCAL_BRANCH, false},
      {"var a, b; a = 1; b = 2; if (a < b) a = 3", K_LOCAL_LT_LOCAL_BRANCH, true},
      {"var a, b; a = 1; b = 2; if (a <= b) a = 3", K_LOCAL_LE_LOCAL_BRANCH, true},
      {"var a, b; a = 1; b = 2; if (a >= argument0) a = 3", K_LOCAL_GE_LOCAL_BRANCH, true},
      {"var a, b; a = 1; b = 2; if (a > b) a = 3", K_LOCAL_GT_LOCAL_BRANCH, true},
      {"var a; a = 1; a += 2", K_LOCAL_ADD_CONST, true},
      {"var a; a = 1; a = -a", K_LOCAL_NEGATE, true},
      {"var a, b; a = 1; b = -a", K_LOCAL_NEGATE, false},
      {"var a, b; a = 5; b = 3; if ((a - b) mod 2 == 0) a = 1", K_LOCALS_MOD_BRANCH, true},
      {"var a, b, c; a = 1; b = 2; c = a * b", K_LOCAL_ARITH, true},
      {"var i, t; t = 0; for (i = 0; i < argument0; i += 1) t += i * i", K_LOOP_ADD_ARITH, true},
      {"var i, k, t; t = 0; k = 2; for (i = 5; i > 0; i -= 1) t += k - i", K_LOOP_ADD_ARITH, true},
      {"var i, t; t = 0; for (i = 0; i < 4; i += 1) { t += i * i; t += 1; }", K_LOOP_ADD_ARITH, false},
      {"var i, t; t = 0; i = 2; t += i * i", K_LOOP_ADD_ARITH, false},
      {"var i, k, t; t = 1; k = 2; for (i = 0; i < 4; i += 1) t += t * k", K_LOOP_ADD_ARITH, false},
      {"var i, n; n = 9; for (i = 0; i < n; i += 1) n += i - i", K_LOOP_ADD_ARITH, false},
      {"var i, k; k = 2; for (i = 0; i < 9; i += 1) i += k * k", K_LOOP_ADD_ARITH, false},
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
      // A call of one or two arguments to a built-in with a form for reals; not one of three, not one without it.
      {"var a, s; a = 1; s = pair_of(a, 2)", K_CALL_REALS_FORM, true},
      {"var a, s; a = 1; s = trio_of(a, 2, 3)", K_CALL_REALS_FORM, false},
      {"var a, s; a = 1; s = pair_unformed(a, 2)", K_CALL_REALS_FORM, false},
      {"var a, s; a = 'x'; s = one_read(a)", K_CALL_REALS_FORM, true},
      {"var a, s; a = 1; s = one_of(a)", K_CALL_REALS_FORM, true},
      // An argument's push with a local's right after it (the arguments of f(local, argument0)), not the other
      // way round.
      {"var a; a = 1; return pair_unformed(a, argument0)", K_PUSH_ARGUMENT_LOCAL, true},
      {"var a; a = 1; return pair_unformed(argument0, a)", K_PUSH_ARGUMENT_LOCAL, false},
      // A local's element by a constant index of the first row; not by a local index, not past the first row.
      {"var p, s; p[1] = 2; s = p[1]", K_LOAD_CONST_ELEMENT, true},
      {"var p, s, i; i = 1; p[1] = 2; s = p[i]", K_LOAD_CONST_ELEMENT, false},
      {"var p, s; p[1] = 2; s = p[32000]", K_LOAD_CONST_ELEMENT, false},
      // Two such reads compared; not one read compared with a constant.
      {"var p, q, s; p[0] = 1; q[1] = 2; s = p[0] < q[1]", K_CONST_ELEMENTS_COMPARE, true},
      {"var p, s; p[0] = 1; s = p[0] < 2", K_CONST_ELEMENTS_COMPARE, false},
      // Three of them combined by the two logic ops right after them; not by a logic op between them.
      {"var p, q, s; p[0] = 1; q[0] = 2; s = p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])", K_CONST_ELEMENTS_LOGIC, true},
      {"var p, q, s; p[0] = 1; q[0] = 2; s = (p[0] < q[0] || p[0] == q[0]) && p[1] < q[1]", K_CONST_ELEMENTS_LOGIC, false},
      // An argument's element by a constant index of the first row, alone or through self; not by a local
      // index, not past the first row. Three such comparisons combined as a local's elements are.
      {"return argument0[1] + self.argument1[0]", K_LOAD_ARGUMENT_ELEMENT, true},
      {"var i; i = 1; return argument0[i]", K_LOAD_ARGUMENT_ELEMENT, false},
      {"return argument0[32000]", K_LOAD_ARGUMENT_ELEMENT, false},
      // By a local index, alone or through self or other; not by an index computed, not of a global.
      {"var i; i = 1; return argument0[i] + self.argument1[i] + other.argument0[i]", K_LOAD_ARGUMENT_AT_LOCAL, true},
      {"var i; i = 1; return argument0[i + 1]", K_LOAD_ARGUMENT_AT_LOCAL, false},
      {"var i; i = 1; return global.argument0[i]", K_LOAD_ARGUMENT_AT_LOCAL, false},
      // A counted loop summing such elements; not one summing them computed.
      {"var i, s; s = 0; for (i = 0; i < argument1; i += 1) s += argument0[i]; return s", K_LOOP_ADD_ARGUMENT_ELEMENT, true},
      {"var i, s; s = 0; for (i = 0; i < argument1; i += 1) s += argument0[i] * 2; return s", K_LOOP_ADD_ARGUMENT_ELEMENT,
       false},
      // Such an element compared with a local for a branch; not with a local's sum.
      {"var i, m; i = 1; m = 0; if (argument0[i] > m) m = 1; return m", K_ARGUMENT_ELEMENT_BRANCH, true},
      {"var i, m; i = 1; m = 0; if (argument0[i] > m + 1) m = 1; return m", K_ARGUMENT_ELEMENT_BRANCH, false},
      // Or stored into a local; not into a local's element.
      {"var i, m; i = 1; m = argument0[i]; return m", K_ARGUMENT_ELEMENT_TO_LOCAL, true},
      {"var i, m; i = 1; m[0] = argument0[i]; return m", K_ARGUMENT_ELEMENT_TO_LOCAL, false},
      // An argument's first row measured; not a row of it.
      {"var i, s; s = 0; for (i = 0; i < length_of(argument0); i += 1) s += i; return s", K_ARGUMENT_LENGTH, true},
      {"var i, j, s; i = 0; s = 0; for (j = 0; j < row_of(argument0, i); j += 1) s += j; return s", K_ARGUMENT_LENGTH,
       false},
      {"return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] < argument1[1])",
       K_ARGUMENT_ELEMENTS_LOGIC, true},
      {"return argument0[1] >= argument1[0] && (argument0[0] != argument1[1] || argument0[1] > argument1[1])",
       K_ARGUMENT_ELEMENTS_LOGIC, true},
      {"return (argument0[0] < argument1[0] || argument0[0] == argument1[0]) && argument0[1] < argument1[1]",
       K_ARGUMENT_ELEMENTS_LOGIC, false},
      // A whole store of an argument into a local; not of an argument's sum, not into an element.
      {"var p, s; p = argument0; s = p", K_ARGUMENT_TO_LOCAL, true},
      {"var p; p = argument0 + 1; return p", K_ARGUMENT_TO_LOCAL, false},
      {"var p; p[1] = argument0; return p", K_ARGUMENT_TO_LOCAL, false},
      // The only local an array read at constant indices: its slot is numbered by the passes, not the checker.
      {"var t; t[1] = 'b'; switch (t[1]) { case 'a': x = 1; break; case 'b': x = 2; }", K_PUSH_ELEMENT_CASES, true},
      {"if (argument0 < argument1) return argument0; return argument1", K_ARG_TEST_RETURN, true},
      // Self's variable by name: its calls of their own counts, and a name read from an element by a constant.
      {"var s; s = name_get('a') + name_set('a', 1)", K_CALL_BY_NAME, true},
      {"var s; s = name_get('a', 1)", K_CALL_BY_NAME, false},
      {"var p, s; p[1] = 'a'; s = name_get(p[1]); name_set(p[1], s)", K_CALL_BY_ELEMENT_NAME, true},
      {"var p, s, i; i = 1; p[1] = 'a'; s = name_get(p[i])", K_CALL_BY_ELEMENT_NAME, false},
      // Two truths joined for a branch, and constants returned; not a logic op's truth stored, nor a local
      // returned.
      {"if (argument0 > 1 && argument1 > 3) return 11; return 10", K_BOOL_BRANCH, true},
      {"if (argument0 > 1 && argument1 > 3) return 11; return 10", K_RETURN_REAL, true},
      {"var s; s = argument0 > 1 && argument1 > 3", K_BOOL_BRANCH, false},
      {"var s; s = argument0 + 3; return s", K_RETURN_REAL, false},
  };
  Code_Function_Register("name_get", ArrayLength, -1);
  Code_Function_Register("name_set", ArrayLength, 2);
  Code_Function_SetReadsName("name_get");
  Code_Function_SetReadsName("name_set");
  Code_Function_SetSelfByName("name_get", "name_set");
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
  Code_Function_Register("pair_of", ArrayLength, 2);
  Code_Function_SetRealsForm("pair_of", FirstOfReals);
  Code_Function_Register("trio_of", ArrayLength, 3);
  Code_Function_SetRealsForm("trio_of", FirstOfReals);
  Code_Function_Register("pair_unformed", ArrayLength, 2);
  Code_Function_Register("one_read", ArrayLength, 1);
  Code_Function_SetRealsForm("one_read", FirstOfReals);
  Code_Function_SetFormReadsAnyKind("one_read");
  Code_Function_Register("one_of", ArrayLength, 1);
  Code_Function_SetRealsForm("one_of", FirstOfReals);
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

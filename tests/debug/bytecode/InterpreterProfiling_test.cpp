// The interpreter while a debugger profiles or the call trace is on: built-in calls as items of the code
// run, the forms for reals served only to calls nobody watches, and texts appended in place.
#include "debug/bytecode/BytecodeTestSupport.h"

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/code/Script.h"
#include "app/debugger/DebuggerTestSupport.h"
#include "engine/debug/Debug_Wire.h"
#include "support/CaptureConsole.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// A short sum appended to grows where it lies while its slot has the room, as a sum of short texts
// grows its first text, and takes a block of its own past that room; the text is whole either way.
TEST(AppendText, ASumGrowsWithinItsSlotUntilTheSlotIsFull) {
  SValue t{};
  Value_SetString(&t, "Ka");
  char* block = t.value.text;
  VM_AppendToSum(&t, "ro", 2);
  EXPECT_EQ(t.value.text, block);
  VM_AppendToSum(&t, "Tan", 3);
  EXPECT_EQ(t.value.text, block);
  EXPECT_STREQ(t.value.text, "KaroTan");
  EXPECT_GE(MemoryManager::BlockSize(t.value.text), 8u);
  const std::string more(100, 'x');
  VM_AppendToSum(&t, more.c_str(), more.size());
  EXPECT_EQ(std::string(t.value.text), "KaroTan" + more);
  VM_AppendToSum(&t, "!", 1);
  EXPECT_EQ(std::string(t.value.text), "KaroTan" + more + "!");
  Value_Free(&t);
}

}  // namespace

namespace {

using namespace bytecodetest;

using InterpreterProfiling = BytecodeTest;
using Interpreter = BytecodeTest;
using treeexectest::gPrinted;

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
      "digits_any()); b = '2'; print(digits2(a, b), digits2(-1, 5), digits_any(-1, a), digits2(a, digits2(2, 3)), "
      "digits_any(-3), digits_any(b))",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* formed = "1012 1033 1001 2245 1000\n10 -5 -9 2033 -3 0\n";
  const char* whole = "12 33 1 1245 0\n10 -5 -9 33 -3 0\n";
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
  EXPECT_EQ(run(), "12 33 1001 2245 1000\n10 -5 -9 33 -3 0\n");
  delete code;
}

// A pair of figures, each argument a real or a text's length; the form for reals gives 1000 more and
// declines a negative figure. The reals' form reads reals only; the other form reads texts too.
double figureOf(const SValue& v) {
  if (Value_Kind(&v) == KIND_REAL) return v.value.real;
  return Value_Kind(&v) == KIND_STRING && v.value.text ? static_cast<double>(std::strlen(v.value.text)) : 0;
}
BUILTIN(Pair) { Value_SetReal(&result, figureOf(args[0]) * 10 + figureOf(args[1])); }
bool pairOfValues(double* out, int32_t, const SValue* args) {
  double first = figureOf(args[0]), second = figureOf(args[1]);
  if (first < 0 || second < 0) return false;
  *out = 1000 + first * 10 + second;
  return true;
}
bool pairOfReals(double* out, int32_t, const SValue* args) {
  *out = 1000 + args[0].value.real * 10 + args[1].value.real;
  return true;
}

// A call of two arguments whose form reads them where the two locals, or a local and a text constant, lie:
// each in its place, a text only for the form that reads any kind, and a declined one, the call trace, the
// profiler and a rebind as the whole call.
TEST_F(InterpreterProfiling, AFormOfTwoReadsTheLocalsAndTheConstantWhereTheyLie) {
  for (const char* name : {"pair_any", "pair_reals"}) {
    Code_Function_Register(name, Pair, 2);
    Code_Function_SetReadsOnly(name);
  }
  Code_Function_SetRealsForm("pair_any", pairOfValues);
  Code_Function_SetFormReadsAnyKind("pair_any");
  Code_Function_SetRealsForm("pair_reals", pairOfReals);
  CCode* code = CCode::ConstructFromText(
      "var a, b, t, i; a = 1; b = 2; t = 'xyz'; for (i = 0; i < 2; i += 1) print(pair_any(a, t), "
      "pair_any('pq', t), pair_any(t, b), pair_reals(a, t), pair_reals(b, t), pair_reals(a, b)); "
      "a = -1; print(pair_any(a, t), pair_any('pq', a), pair_any(b, b))",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* formed = "1013 1023 1032 13 23 1012\n1013 1023 1032 13 23 1012\n-7 19 1022\n";
  const char* whole = "13 23 32 13 23 12\n13 23 32 13 23 12\n-7 19 22\n";
  EXPECT_EQ(run(), formed);
  const VMProgram* program = code->bytecode ? code->bytecode->program : nullptr;
  int32_t fused = 0;
  for (int32_t i = 0; program && i < program->count; ++i) fused += program->ops[i].kind == K_CALL_FORM_OF_LOCAL;
  EXPECT_GE(fused, 6);
  CallTraceOf([&] { EXPECT_EQ(run(), whole); });
  int32_t any = -1;
  ASSERT_TRUE(Code_Function_Resolve("pair_any", &any));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), whole); });
  EXPECT_EQ(callsOfItem(r, r.S32(), any), 9u);
  CProfiler::Shutdown();
  EXPECT_EQ(run(), formed);
  Code_Function_Rebind("pair_any", Pair);
  EXPECT_EQ(run(), "13 23 32 13 23 1012\n13 23 32 13 23 1012\n-7 19 22\n");
  delete code;
}

// A tenth of the two figures' sum, which a branch on its truth takes as true above 0.5 only; the form counts
// its runs and declines a negative figure.
int32_t gTenthsFormed = 0;
BUILTIN(Tenth) { Value_SetReal(&result, (figureOf(args[0]) + figureOf(args[1])) / 10); }
bool tenthOfValues(double* out, int32_t, const SValue* args) {
  if (figureOf(args[0]) < 0) return false;
  ++gTenthsFormed;
  *out = (figureOf(args[0]) + figureOf(args[1])) / 10;
  return true;
}

// A branch on the truth of a form of two locals, or of a text constant and a local, takes the truth as the
// conversion to a bool does (0.5 false, 0.6 true), in both senses (if and until), past the messages' turn; a
// declined form, the call trace, the profiler and a rebind as the whole call.
TEST_F(InterpreterProfiling, ABranchOnAFormOfTwoTakesItsTruthAsTheConversionDoes) {
  Code_Function_Register("tenth_any", Tenth, 2);
  Code_Function_SetReadsOnly("tenth_any");
  Code_Function_SetRealsForm("tenth_any", tenthOfValues);
  Code_Function_SetFormReadsAnyKind("tenth_any");
  CCode* code = CCode::ConstructFromText(
      "var a, t, s, n; a = 2; t = 'xyz'; s = ''; repeat (3) { if (tenth_any(a, t)) s += 'T'; else s += 'F'; "
      "t += 'w'; } a = 0; t = 'q'; if (tenth_any(a, t)) s += 'T'; else s += 'F'; "
      "if (tenth_any('abcdef', a)) s += 'T'; else s += 'F'; do a += 1; until (tenth_any(a, t)); "
      "n = 0; repeat (5000) if (tenth_any(a, t)) n += 1; a = -6; if (tenth_any(a, t)) s += 'T'; else s += 'F'; "
      "print(s, a, n)",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  const char* printed = "FTTFTF -6 5000\n";
  auto runFormed = [&](int32_t forms) {
    gTenthsFormed = 0;
    EXPECT_EQ(Printed(code), printed);
    EXPECT_EQ(gTenthsFormed, forms);
  };
  runFormed(5010);
  const VMProgram* program = code->bytecode ? code->bytecode->program : nullptr;
  int32_t fused = 0;
  for (int32_t i = 0; program && i < program->count; ++i) fused += program->ops[i].kind == K_CALL_FORM_OF_LOCAL_BRANCH;
  EXPECT_EQ(fused, 6);
  CallTraceOf([&] { runFormed(0); });
  profileOneFrame([&] { runFormed(0); });
  CProfiler::Shutdown();
  runFormed(5010);
  Code_Function_Rebind("tenth_any", Tenth);
  runFormed(0);
  delete code;
}

// Three figures as the pair's; the last figure given, which a call dropped leaves behind.
double gTripleLast = 0;
BUILTIN(Triple) {
  gTripleLast = figureOf(args[0]) * 100 + figureOf(args[1]) * 10 + figureOf(args[2]);
  Value_SetReal(&result, gTripleLast);
}
bool tripleOfValues(double* out, int32_t, const SValue* args) {
  double f[3] = {figureOf(args[0]), figureOf(args[1]), figureOf(args[2])};
  if (f[0] < 0 || f[1] < 0 || f[2] < 0) return false;
  *out = gTripleLast = 1000 + f[0] * 100 + f[1] * 10 + f[2];
  return true;
}
bool tripleOfReals(double* out, int32_t, const SValue* args) {
  *out = 1000 + args[0].value.real * 100 + args[1].value.real * 10 + args[2].value.real;
  return true;
}
BUILTIN(TripleLast) { Value_SetReal(&result, gTripleLast); }

// A call of three arguments whose form reads any kind, two locals pushed above the third: a real, a lent
// text and a text the stack owns (freed once) read where they lie, the result in the third's place or
// dropped; a declined one, the call trace, the profiler, a rebind and a later form for reals only as the
// whole call.
TEST_F(InterpreterProfiling, AFormOfThreeReadsTheValueBelowTwoLocalsWhereItLies) {
  Code_Function_Register("triple_any", Triple, 3);
  Code_Function_SetReadsOnly("triple_any");
  Code_Function_SetRealsForm("triple_any", tripleOfValues);
  Code_Function_SetFormReadsAnyKind("triple_any");
  Code_Function_Register("triple_last", TripleLast, 0);
  CCode* code = CCode::ConstructFromText(
      "var a, b, t, i; a = 1; b = 2; t = 'xyz'; for (i = 0; i < 2; i += 1) { print(triple_any(a, t, b), "
      "triple_any(b, a, t), triple_any(a, b, t + 'w')); triple_any(b, t, a); print(triple_last()); } "
      "i = 0; repeat (3) { triple_any(b, t, a); i += 1; } print(i); a = -1; print(triple_any(a, b, 4))",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* formed = "1132 1213 1124\n1231\n1132 1213 1124\n1231\n3\n-76\n";
  const char* whole = "132 213 124\n231\n132 213 124\n231\n3\n-76\n";
  EXPECT_EQ(run(), formed);
  int64_t blocks = MemoryManager::TotalBlocks();
  EXPECT_EQ(run(), formed);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  const VMProgram* program = code->bytecode ? code->bytecode->program : nullptr;
  int32_t fused = 0;
  for (int32_t i = 0; program && i < program->count; ++i) fused += program->ops[i].kind == K_CALL_FORM_OVER_VALUE;
  EXPECT_EQ(fused, 6);
  CallTraceOf([&] { EXPECT_EQ(run(), whole); });
  int32_t triple = -1;
  ASSERT_TRUE(Code_Function_Resolve("triple_any", &triple));
  debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), whole); });
  EXPECT_EQ(callsOfItem(r, r.S32(), triple), 12u);
  CProfiler::Shutdown();
  EXPECT_EQ(run(), formed);
  Code_Function_Rebind("triple_any", Triple);
  EXPECT_EQ(run(), whole);
  // A form for reals only, given after the rebind, takes only the call of three reals.
  Code_Function_SetRealsForm("triple_any", tripleOfReals);
  EXPECT_EQ(run(), "132 213 124\n231\n132 213 124\n231\n3\n924\n");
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

// Reads and writes of self's variable by name whose figures differ from the built-ins' common case that
// the loop does itself: a read gives 1000 more, a write stores 1000 more and gives 7.
SVariableNode* namedOfSelf(CInstance* self, const SValue& name) {
  if (!self || Value_Kind(&name) != KIND_STRING) return nullptr;
  return Variable_InstanceNode(self, Code_Variable_Resolve(name.value.text));
}
BUILTIN(NamedRead) {
  SVariableNode* node = namedOfSelf(self, args[0]);
  Value_SetReal(&result, node && Value_Kind(&node->value) == KIND_REAL ? node->value.value.real + 1000 : -1);
}
BUILTIN(NamedWrite) {
  SVariableNode* node = namedOfSelf(self, args[0]);
  if (node && Value_Kind(&args[1]) == KIND_REAL) Value_SetReal(&node->value, args[1].value.real + 1000);
  Value_SetReal(&result, 7);
}

// The loop reads and writes self's variable named by a text element or constant itself while nobody
// watches; the call trace and the profiler take every call whole, and a rebind drops the built-in's mark
// (the read's, or the write's alone).
TEST_F(InterpreterProfiling, ReadsAndWritesByNameAreTheLoopsOnlyWhileNobodyWatches) {
  Code_Function_Register("named_get", NamedRead, 1);
  Code_Function_Register("named_set", NamedWrite, 2);
  Code_Function_SetReadsName("named_get");
  Code_Function_SetReadsName("named_set");
  Code_Function_SetSelfByName("named_get", "named_set");
  // The names' array kept by self, so that every run reads the same text, which the runs before resolved.
  RunBytecode("nm[0] = 'hv'");
  CCode* code = CCode::ConstructFromText(
      "var names, s; names = nm; hv = 1; repeat (3) named_set(names[0], named_get(names[0]) + 1); "
      "s = named_set('hv', hv * 2); print(hv, named_get(names[0]), named_get('hv'), s)",
      false);
  ASSERT_TRUE(code->Compile("Script.s"));
  auto run = [&] { return Printed(code); };
  const char* own = "8 8 8 0\n";
  const char* whole = "13008 14008 14008 7\n";
  EXPECT_EQ(run(), own);
  EXPECT_EQ(run(), own);
  std::string traced = CallTraceOf([&] { EXPECT_EQ(run(), whole); });
  EXPECT_NE(traced.find("func call = named_get\nfunc call = named_set\nfunc call = named_get\n"), std::string::npos)
      << traced;
  int32_t get = -1, set = -1;
  ASSERT_TRUE(Code_Function_Resolve("named_get", &get));
  ASSERT_TRUE(Code_Function_Resolve("named_set", &set));
  for (auto [id, calls] : {std::pair{get, 5u}, std::pair{set, 4u}}) {
    debuggertest::Reply r = profileOneFrame([&] { EXPECT_EQ(run(), whole); });
    int32_t items = r.S32();
    EXPECT_EQ(callsOfItem(r, items, id), calls);
    CProfiler::Shutdown();
  }
  EXPECT_EQ(run(), own);
  Code_Function_Rebind("named_get", NamedRead);
  EXPECT_EQ(run(), "6008 7008 7008 0\n");
  // Both marked again, then the write's mark dropped alone: the reads the loop's, the writes the built-in's.
  Code_Function_SetSelfByName("named_get", "named_set");
  EXPECT_EQ(run(), own);
  Code_Function_Rebind("named_set", NamedWrite);
  EXPECT_EQ(run(), "7008 7008 7008 7\n");
  delete code;
}

}  // namespace

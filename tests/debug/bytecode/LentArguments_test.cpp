// Locals and a script's arguments lent to built-ins that only read their arguments: the interpreter passes the variables' own
// values without copying them, and every path around the call (later arguments, errors, the call trace,
// the profiler, single stepping) sees the same values and frees each text once.
#include "debug/bytecode/BytecodeTestSupport.h"

#include <cstring>
#include <string>

#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/VarStore/Variable_Scope.h"
#include "support/CaptureConsole.h"

namespace {

using namespace bytecodetest;
using treeexectest::gPrinted;

int64_t gLentMarked = 0;

BUILTIN(LentMark) { gLentMarked = MemoryManager::TotalBlocks(); }

// Prints its arguments ("array" for an array) and gives the number of tracked blocks made since mark():
// the copies its arguments were given, when they were.
BUILTIN(LentBlocks) {
  double made = static_cast<double>(MemoryManager::TotalBlocks() - gLentMarked);
  for (int32_t i = 0; i < argc; ++i) {
    char* text = Value_Kind(&args[i]) == KIND_ARRAY ? nullptr : Value_ToText(&args[i]);
    gPrinted += (i ? " " : "") + std::string(text ? text : "array");
    MEM_FREE(text);
  }
  gPrinted += "\n";
  Value_SetReal(&result, made);
}

int64_t gLentSeen = -1;

// Records the number of tracked blocks made since mark() and gives the text "ab".
BUILTIN(LentSeen) {
  gLentSeen = MemoryManager::TotalBlocks() - gLentMarked;
  Value_SetString(&result, "ab");
}

// The one-character text of the letter argument0 places after 'a'.
BUILTIN(LentLetter) {
  char text[2] = {static_cast<char>('a' + static_cast<int>(args[0].value.real)), 0};
  Value_SetString(&result, text);
}

// first(text, n): the text's first n bytes, as a built-in and as a text form that stores them into a
// variable (its block reused where they fit); the form leaves a count below 0 to the built-in.
int64_t gFirstFormRuns = 0;

BUILTIN(LentFirst) {
  std::string text = Value_Kind(&args[0]) == KIND_STRING && args[0].value.text ? args[0].value.text : "";
  double n = args[1].value.real;
  Value_SetString(&result, text.substr(0, n < 0 ? std::string::npos : static_cast<size_t>(n)).c_str());
}

std::string gFirstFormCalled;  // the built-in being called when the form last ran

bool lentFirstForm(SValue* into, int32_t, const SValue* args) {
  if (args[1].value.real < 0) return false;
  ++gFirstFormRuns;
  gFirstFormCalled = VM_CurrentBuiltInName();
  std::string text = Value_Kind(&args[0]) == KIND_STRING && args[0].value.text ? args[0].value.text : "";
  text = text.substr(0, static_cast<size_t>(args[1].value.real));
  char* old = Value_Kind(into) == KIND_STRING ? into->value.text : nullptr;
  if (old && MemoryManager::BlockSize(old) > text.size()) {
    std::memcpy(old, text.c_str(), text.size() + 1);
    return true;
  }
  Value_Free(into);
  Value_SetString(into, text.c_str());
  return true;
}

// span(text, from, count): count bytes of the text from byte from (1-based), as a built-in and as a text
// form of three arguments; the form leaves a count below 0 (the rest of the text) to the built-in.
int64_t gSpanFormRuns = 0;

std::string spanOf(const SValue* args) {
  std::string text = Value_Kind(&args[0]) == KIND_STRING && args[0].value.text ? args[0].value.text : "";
  auto from = static_cast<size_t>(args[1].value.real) - 1;
  double n = args[2].value.real;
  return from > text.size() ? "" : text.substr(from, n < 0 ? std::string::npos : static_cast<size_t>(n));
}

BUILTIN(LentSpan) { Value_SetString(&result, spanOf(args).c_str()); }

bool lentSpanForm(SValue* into, int32_t, const SValue* args) {
  if (args[2].value.real < 0) return false;
  ++gSpanFormRuns;
  std::string text = spanOf(args);
  Value_Free(into);
  Value_SetString(into, text.c_str());
  return true;
}

// The address of its text argument's bytes, lent as read-only built-ins' arguments are.
BUILTIN(LentWhere) {
  const char* text = Value_Kind(&args[0]) == KIND_STRING ? args[0].value.text : nullptr;
  Value_SetReal(&result, static_cast<double>(reinterpret_cast<uintptr_t>(text)));
}

// The number of tracked blocks made since mark(), its arguments not read: a built-in that is not marked
// as reading only, so that its arguments are pushed as copies.
BUILTIN(LentLive) { Value_SetReal(&result, static_cast<double>(MemoryManager::TotalBlocks() - gLentMarked)); }

// A string without text.
BUILTIN(LentNone) { Value_SetStringOwned(&result, nullptr); }

// Prints the name of the built-in being called, as argument errors name it.
BUILTIN(LentNamed) { gPrinted += std::string(VM_CurrentBuiltInName()) + "\n"; }

// store(name, value), as a write by name: prints the name (or "none") and the blocks made since mark(),
// then stores the value into self's variable of that name.
BUILTIN(LentStore) {
  int64_t made = MemoryManager::TotalBlocks() - gLentMarked;
  const char* name = Value_Kind(&args[0]) == KIND_STRING ? args[0].value.text : nullptr;
  gPrinted += std::string(name ? name : "none") + " " + std::to_string(made) + "\n";
  if (name) Variable_WriteInstance(self, Code_Variable_Resolve(name), VALUE_WHOLE, &args[1]);
}

// pair(a, b): a's count plus ten times b's (a real counts as its value, a text as its bytes), as a built-in
// and as a form for reals that reads any kind and leaves a text second to the built-in.
double lentCount(const SValue& v) {
  if (Value_Kind(&v) == KIND_STRING) return v.value.text ? static_cast<double>(std::strlen(v.value.text)) : 0;
  return Value_Kind(&v) == KIND_REAL ? v.value.real : -1;
}
BUILTIN(LentPair) { Value_SetReal(&result, lentCount(args[0]) + 10 * lentCount(args[1])); }
bool lentPairForm(double* out, int32_t, const SValue* args) {
  if (Value_Kind(&args[1]) == KIND_STRING) return false;
  *out = lentCount(args[0]) + 10 * lentCount(args[1]);
  return true;
}

class LentArguments : public BytecodeTest {
 protected:
  // A program, what it prints, and how many times a text form ran for it.
  struct FormCase {
    const char* source;
    const char* printed;
    int64_t formRuns;
  };
  // Runs each case, the form's count of runs (`runs`) set to 0 before it.
  template <size_t N>
  void ExpectFormCases(const FormCase (&cases)[N], int64_t& runs) {
    for (const FormCase& c : cases) {
      runs = 0;
      EXPECT_EQ(RunBytecode(c.source), c.printed) << c.source;
      EXPECT_EQ(runs, c.formRuns) << c.source;
    }
  }

  void SetUp() override {
    BytecodeTest::SetUp();
    Code_Function_Register("mark", LentMark, 0);
    Code_Function_Register("blocks", LentBlocks, -1);
    Code_Function_SetReadsOnly("blocks");
    Code_Function_Register("seen", LentSeen, 0);
    Code_Function_Register("letter", LentLetter, 1);
    Code_Function_Register("none", LentNone, 0);
    Code_Function_Register("where", LentWhere, 1);
    Code_Function_SetReadsOnly("where");
    Code_Function_Register("first", LentFirst, 2);
    Code_Function_SetReadsOnly("first");
    Code_Function_SetTextForm("first", lentFirstForm);
    Code_Function_Register("span", LentSpan, 3);
    Code_Function_SetReadsOnly("span");
    Code_Function_SetTextForm("span", lentSpanForm);
    Code_Function_Register("named", LentNamed, -1);
    Code_Function_SetReadsOnly("named");
    Code_Function_Register("live", LentLive, -1);
    Code_Function_Register("store", LentStore, 2);
    Code_Function_SetReadsName("store");
    Code_Function_Register("pair", LentPair, 2);
    Code_Function_SetReadsOnly("pair");
    Code_Function_SetRealsForm("pair", lentPairForm);
    Code_Function_SetFormReadsAnyKind("pair");
  }
};

TEST_F(LentArguments, LocalsAreLentAndOtherValuesCopied) {
  // Two texts, a real and an empty text are lent: no block is made for the call.
  EXPECT_EQ(RunBytecode("var s, t, r, e; s = 'ab' + 'c'; t = s + 'def'; r = 2.5; e = '';"
                        "mark(); print(blocks(t, 1, s, r, e)); print(s, t, r, e)"),
            "abcdef 1 abc 2.50 \n0\nabc abcdef 2.50 \n");
  // An instance variable is lent too, unless a call runs between its push and the call it is given to.
  EXPECT_EQ(RunBytecode("var s; u = 'ab' + 'c'; s = u; mark(); print(blocks(u, s))"), "abc abc\n0\n");
  EXPECT_EQ(RunBytecode("u = 'ab' + 'c'; other.w = u + 'd'; mark(); print(blocks(u, other.w, u + 'e'))"),
            "abc abcd abce\n1\n");
  EXPECT_EQ(RunBytecode("u = 'ab' + 'c'; mark(); print(blocks(tick(), u))"), "1 abc\n1\n");
  // An array is passed as a plain push passes it, and stays its variable's.
  EXPECT_EQ(RunBytecode("var a, s; a[2] = 7; s = 'k' + 'l'; mark(); print(blocks(a, s)); print(a[2], s)"),
            "array kl\n0\n7 kl\n");
}

TEST_F(LentArguments, ACallReleasesEachCopyOnceAndNoLentValue) {
  // One argument, two (each lent or copied in either place) and more: after the call, the blocks in use
  // are those before it, and the lent local still holds its text.
  struct Case {
    const char* call;
    const char* printed;
  };
  const Case cases[] = {
      {"blocks(u + 'x')", "abcx\n"},
      {"blocks(s)", "ab\n"},
      {"blocks(u + 'x', s)", "abcx ab\n"},
      {"blocks(s, u + 'x')", "ab abcx\n"},
      {"blocks(u + 'x', u + 'y')", "abcx abcy\n"},
      {"blocks(s, s)", "ab ab\n"},
      {"blocks(1, s, u + 'x')", "1 ab abcx\n"},
      {"blocks(u + 'x', 2, s, u + 'y')", "abcx 2 ab abcy\n"},
      {"blocks(1, 2, u + 'x', s)", "1 2 abcx ab\n"},
      {"blocks(s, u + 'x', 3, s, u + 'y')", "ab abcx 3 ab abcy\n"},
      {"live(u + 'x')", ""},
      {"live(s, u + 'x')", ""},
      {"live(u + 'x', 1, s)", ""},
      {"live(u + 'x', 1, s, 2, u + 'y')", ""},
  };
  for (const Case& c : cases) {
    std::string source =
        std::string("var s, n; s = 'a' + 'b'; u = 'ab' + 'c'; mark(); ") + c.call + "; n = live(); print(n, s)";
    EXPECT_EQ(RunBytecode(source.c_str()), std::string(c.printed) + "0 ab\n") << c.call;
  }
}

TEST_F(LentArguments, ArgumentsAreLentAndCopiedWhereTheyArePassedOn) {
  // A script's text argument given to a read-only built-in is lent (no block made), also where the script
  // runs again with a longer text; passed on to a script it is copied, so that the callee's store into its
  // own argument leaves the caller's; an array argument is passed as a plain push passes it. The unfused
  // program copies again.
  GameDescription game;
  game.scripts = {ScriptDesc{"measure", {"mark(); return blocks(argument0, argument1, argument0)", -1}},
                  ScriptDesc{"clobber", {"argument0 += 'z'; return argument0", -1}},
                  ScriptDesc{"pass", {"print(clobber(argument0), argument0); mark(); return blocks(argument0)", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("var s, a; s = 'ab' + 'c'; print(measure(s, 2)); print(measure(s + s, 'd' + 'e')); "
                        "a[1] = 5; print(measure(a, s)); print(pass(s), s)"),
            "abc 2 abc\n0\nabcabc de abcabc\n0\narray abc array\n0\nabcz abc\nabc\n0 abc\n");
  const char* source = "print(measure('x' + 'y', 1))";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  SValue result{};
  for (const char* printed : {"xy 1 xy\n0\n", "xy 1 xy\n2\n"}) {
    if (std::strcmp(printed, "xy 1 xy\n2\n") == 0) VM_Unfuse(VM_Decode(Script_Get(0)->GetCode()->bytecode, nullptr));
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, printed);
  }
  Value_Free(&result);
  delete code;
}

TEST_F(LentArguments, ArgumentOperationsStoredIntoLocals) {
  // The sub, product or sum of two arguments stored into a local: at its first store, over a real, and over
  // a text of its own, which the store frees as any store over it frees it.
  GameDescription game;
  game.scripts = {ScriptDesc{"scr_keep", {"var t, n; t = argument2 + 'x'; mark(); t = argument0 * argument1; n = live(); "
                                      "print(t); t = argument2 + 'y'; mark(); t = argument0 + argument1; "
                                      "print(n, live(), t)", -1}},
                  ScriptDesc{"scr_into", {"var d, t; d = argument0 - argument1; t = argument0 * argument1; "
                                      "if (d < 0) d = argument1 + argument0; print(d, t)", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  EXPECT_EQ(RunBytecode("scr_keep(3, 4, 'ab'); scr_into(7, 2); scr_into(1, 4); scr_into(2.5, 0.5)"),
            "12\n-1 -1 7\n5 14\n5 4\n2 1.25\n");
}

TEST_F(LentArguments, TheLentTextStaysWithItsVariable) {
  // A later argument that calls a built-in, the variable changed after each call, and a loop that lends
  // the same variable on every turn.
  EXPECT_EQ(RunBytecode("var s, i, n; s = 'x' + 'yz'; for (i = 0; i < 3; i += 1) { n = blocks(tick(), s); "
                        "s = s + 'q'; } print(s)"),
            "1 xyz\n2 xyzq\n3 xyzqq\nxyzqqq\n");
  // The result stored back into the lent variable.
  EXPECT_EQ(RunBytecode("var s; s = 'a' + 'b'; mark(); s = blocks(s, s); print(s)"), "ab ab\n0\n");
}

TEST_F(LentArguments, AFormThatDeclinesLeavesTheLentTextsToTheCall) {
  // The form reads the lent texts where they lie; where it declines (a text second), the whole call takes
  // the same locals lent, so that none of their texts is freed or copied, whichever of the two is lent (a
  // text freed by the call would be the next one's block).
  EXPECT_EQ(RunBytecode("var m, d, s; m = 'ab' + 'cd'; d = 3; s = pair(m, m) + pair(d, m) * 100 + "
                        "pair(m, d) * 10000 + pair(m, 'xy') * 1000000; d = 'wx' + 'yz'; print(s, m, d)"),
            "24344344 abcd wxyz\n");
}

TEST_F(LentArguments, AnErrorInALaterArgumentFreesOnlyWhatWasCopied) {
  // The arguments are pushed last first: s is lent when reading the missing variable fails.
  SetUninitialisedAreErrors(true);
  std::string out = RunBytecode("var s, t; s = 'ab' + 'c'; t = 'd' + 'e'; print(blocks(missing, t, s))");
  SetUninitialisedAreErrors(false);
  EXPECT_NE(out.find("error"), std::string::npos) << out;
  EXPECT_EQ(gPrinted, "");
  EXPECT_EQ(RunBytecode("var s; s = 'ab' + 'c'; mark(); print(blocks(s, 'd'))"), "abc d\n0\n");
}

TEST_F(LentArguments, TextConstantsAreLentAndStayTheProgramsAfterEveryPath) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      // No block is made for constants, beside a lent local, a lent instance variable and a real.
      {"var s; s = 'x' + 'y'; u = 'v' + 'w'; mark(); print(blocks('ab', s, 'cd', 3, u, ''))", "ab xy cd 3 vw \n0\n"},
      // The same constant on every turn of a loop, and the call's result stored into a local.
      {"var i, n; n = 0; for (i = 0; i < 3; i += 1) { mark(); n += blocks('k', i); } print(n)", "k 0\nk 1\nk 2\n0\n"},
      // A computed text is the call's own copy; constants of comparisons are compared where they lie.
      {"mark(); print(blocks(letter(1)), 'ab' == 'a' + 'b', 'ab' < 'b')", "b\n1 1 1\n"},
      // A text form reads the lent constant; a count it leaves to the built-in reads it too.
      {"var t; t = 'xyz' + ''; t = first('abcdef', 2); print(t); t = first('pq', -1); print(t)", "ab\npq\n"},
      // An error in a later argument leaves the lent constant to the program, which runs it again.
      {"print(blocks(missing, 'ab'))", "vm error: "},
  };
  SetUninitialisedAreErrors(true);
  for (const Case& c : cases) {
    for (int turn = 0; turn < 2; ++turn) {
      std::string out = RunBytecode(c.source);
      EXPECT_EQ(out.substr(0, std::strlen(c.printed)), c.printed) << c.source;
    }
  }
  SetUninitialisedAreErrors(false);
}

TEST_F(LentArguments, AnUnfusedConstantIsPushedAsACopyAgain) {
  const char* source = "var i; for (i = 0; i < 2; i += 1) { mark(); print(blocks('ab', 'cd')); } print('ab')";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  SValue result{};
  gPrinted.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "ab cd\n0\nab cd\n0\nab\n");
  VM_Unfuse(VM_Decode(code->bytecode, nullptr));
  gPrinted.clear();
  EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
  EXPECT_EQ(gPrinted, "ab cd\n2\nab cd\n2\nab\n");  // a copy of each constant
  Value_Free(&result);
  delete code;
}

TEST_F(LentArguments, TheCallTraceSeesTheSameValues) {
  std::string out;
  std::string traced = CallTraceOf([&] { out = RunBytecode("var s; s = 'ab' + 'c'; mark(); print(blocks(s, s, 'de'))"); });
  EXPECT_EQ(out, "abc abc de\n0\n");
  EXPECT_NE(traced.find("func call = blocks"), std::string::npos) << traced;
}

TEST_F(LentArguments, AComparisonOfTwoValuesCopiesTheLocal) {
  // Only a comparison with a text for certain (a constant) lends the local: two v's are mostly reals.
  gLentSeen = -1;
  EXPECT_EQ(RunBytecode("var c; c = 'a' + 'b'; mark(); print(c == seen())"), "1\n");
  EXPECT_EQ(gLentSeen, 1);
  // A local lent to a comparison with a text that holds a number at the time: the general comparison's
  // error, on either side.
  EXPECT_EQ(RunBytecode("var c; c = 2; print(c == 'ab')"), "vm error: DoSet :: Invalid comparison type");
  EXPECT_EQ(RunBytecode("var c; c = 2; print('ab' != c)"), "vm error: DoSet :: Invalid comparison type");
}

TEST_F(LentArguments, TextComparisonsGiveTheirTruthAndFreeEachTextOnce) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      // A lent local against a constant, in every comparison, in a condition and as a value.
      {"var c; c = 'a' + 'b'; print(c == 'ab', c != 'ab', c < 'ac', c <= 'ab', c > 'aa', c >= 'b'); "
       "if (c == 'ab') print('eq'); if (c != 'ab') print('ne')",
       "1 0 1 1 1 0\neq\n"},
      // Two lent locals, the same local twice, and a local against a computed text and an instance's.
      {"var c, d; c = 'a' + 'b'; d = 'a' + 'c'; u = 'a' + 'b'; print(c == d, c < d, d > c, c == c, c == u, u == c, "
       "c == 'a' + 'b', letter(1) == 'b'); print(c, d, u)",
       "0 1 1 1 1 1 1 1\nab ac ab\n"},
      // Empty texts, two- and three-byte text, and a constant on the left.
      {"var e, w; e = ''; w = 'x\u00e9\u20ac'; print(e == '', e < 'a', w == 'x\u00e9\u20ac', w > 'x', 'x' < w, "
       "w + '' == 'x\u00e9\u20ac')",
       "1 1 1 1 1 1\n"},
      // A string without text reads as the empty text.
      {"var z; z = none(); print(z == '', z != '', '' == z, z == 'a', z < 'a', z == none(), z != 'a')",
       "1 0 1 0 0 1 1\n"},
      // A local that holds a real, and a local whose text changes on every turn.
      {"var r, c, i, n; r = 2; print(r == 2, r < 3); n = 0; for (i = 0; i < 20; i += 1) { c = letter(i mod 4); "
       "if (c == 'c') n += 1; if (c > 'a') n += 10; } print(n)",
       "1 1\n155\n"},
      // A text against a number is the error it always was, the lent text left with its variable.
      {"var c; c = 'a' + 'b'; print(c == 3)", "vm error: DoSet :: Invalid comparison type"},
      {"var c, r; c = 'a' + 'b'; r = 3; print(r < c)", "vm error: DoSet :: Invalid comparison type"},
      {"var r; r = 3; print(r == 'ab')", "vm error: DoSet :: Invalid comparison type"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBytecode(c.source), c.printed) << c.source;
}

TEST_F(LentArguments, TextElementsByLocalIndicesAreLentMovedAndComparedWithoutACopy) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      // Lent to a built-in that only reads it (a text, a real, an array element), and copied where a call
      // runs between the push and the call.
      {"var a, b, i, n; a[0] = 'ab' + ''; a[1] = 'cd' + ''; a[2] = 4; b[0] = 1; a[3] = b; n = 0; "
       "for (i = 0; i < 4; i += 1) { mark(); n += blocks(a[i], i); } print(n); i = 1; print(blocks(a[i], letter(2)) > 0, a[i])",
       "ab 0\ncd 1\n4 2\narray 3\n0\ncd c\n1 cd\n"},
      // The same for elements of the globals' and an instance's arrays, and copied where a call runs between.
      {"var i, n; global.g[0] = 'ab' + ''; global.g[1] = 4; ia[0] = 'cd' + ''; ia[1] = 'e' + ''; n = 0; "
       "for (i = 0; i < 2; i += 1) { mark(); n += blocks(global.g[i], i) + blocks(ia[i], i); } print(n); i = 0; "
       "print(blocks(ia[i], letter(2)) > 0, ia[i]); print(blocks(global.g[i], letter(3)) > 0, global.g[i])",
       "ab 0\ncd 0\n4 1\ne 1\n0\ncd c\n1 cd\nab d\n1 ab\n"},
      // Moved by local indices: into a longer text's block (no block made), over a real (one block) and an
      // array, onto itself, and from an element of the same array.
      {"var a, b, c, i, j, k; a[0] = 'abc' + ''; a[1] = 'xy' + ''; b[0] = 'qqqq' + ''; b[1] = 0; c[0] = 1; b[2] = c; "
       "i = 0; j = 1; k = 2; mark(); b[i] = a[i]; print(blocks()); mark(); b[j] = a[j]; print(blocks()); b[k] = a[i]; "
       "a[i] = a[i]; a[j] = a[i]; print(b[0], b[1], b[2], a[0], a[1], b[0] + a[j], c[0])",
       "\n0\n\n1\nabc xy abc abc abc abcabc 1\n"},
      // A text made by a call moved into elements by local indices: over a text (given back), a real and past
      // the row's end within its room, one block each made by the call.
      {"var a, k; a[0] = 'abc' + ''; a[1] = 2; a[3] = 0; a[3] = 1; k = 0; mark(); a[k] = first('xyz', 2); k = 1; "
       "a[k] = first('xyz', 1); k = 4; a[k] = first('xyz', 3); print(blocks()); print(a[0], a[1], a[2], a[4])",
       "\n2\nxy x 0 xyz\n"},
      // Compared by local indices in every comparison, an element with itself and with one of another array.
      {"var a, b, i, j, r; a[0] = 'ab' + ''; a[1] = 'b' + ''; b[0] = 'ab' + ''; i = 0; j = 1; mark(); "
       "r = (a[i] < a[j]) + (a[j] == a[i]) * 2 + (a[i] != a[j]) * 4 + (a[i] >= a[i]) * 8 + (a[j] <= a[i]) * 16 + "
       "(a[j] > a[i]) * 32 + (b[i] == a[i]) * 64; print(blocks()); print(r)",
       "\n0\n109\n"},
      // The same comparisons as the tests of branches (if, else, while, do-until, the two senses of || and
      // &&), which take the comparison's truth at once.
      {"var a, b, i, j, r, n; a[0] = 'ab' + ''; a[1] = 'b' + ''; b[0] = 'ab' + ''; i = 0; j = 1; r = 0; mark(); "
       "if (a[i] < a[j]) r += 1; if (a[j] == a[i]) r += 2; else r += 4; if (a[i] != a[j]) r += 8; "
       "if (a[i] >= a[i]) r += 16; if (a[j] <= a[i]) r += 32; if (a[j] > a[i]) r += 64; if (b[i] == a[i]) r += 128; "
       "if (a[j] < a[i] || a[i] < a[j]) r += 256; if (a[i] < a[j] && a[j] < a[i]) r += 512; print(blocks()); "
       "n = 0; while (a[i] < a[j]) { n += 1; a[i] = a[j]; } do n += 10; until (a[i] == a[j]); print(r, n, a[i])",
       "\n0\n477 11 b\n"},
      // A string without text and a real element go the general way: the empty text, and the error.
      {"var a, i, j; a[0] = none(); a[1] = '' + ''; i = 0; j = 1; print(a[i] == a[j], a[j] < a[i]); a[j] = a[i]; "
       "print(a[j] == '')",
       "1 0\n1\n"},
      {"var a, i, j; a[0] = 'ab' + ''; a[1] = 3; i = 0; j = 1; print(a[i] < a[j])",
       "vm error: DoSet :: Invalid comparison type"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBytecode(c.source), c.printed) << c.source;
}

TEST_F(LentArguments, TextFormsStoreIntoTheLocalAfterTheCall) {
  const FormCase cases[] = {
      // Into a local holding a longer text, a shorter one and a real, from a lent local and from a computed
      // text (the call's own copy, freed after it); a local not set before takes the call as it is.
      {"var s, t, u, r, n; s = 'abc' + 'def'; t = 'w' + 'xyzw'; u = 'k'; r = 2; t = first(s, 2); u = first(s, 5); "
       "r = first(s + 'g', 7); n = first(s, 1); print(t, u, r, n, s)",
       "ab abcde abcdefg a abcdef\n", 3},
      // The local read is the one stored into, on every turn of a loop.
      {"var s, i; s = 'abcdefgh' + ''; for (i = 0; i < 3; i += 1) s = first(s, 7 - i * 2); print(s)", "abc\n", 3},
      // A local holding an array, an instance's variable and a count the form leaves: the call as it is.
      {"var a, s; a[0] = 1; s = 'pq' + 'r'; a = first(s, 2); v = first(s, 1); s = first(s, -1); print(a, v, s)",
       "pq p pqr\n", 0},
  };
  ExpectFormCases(cases, gFirstFormRuns);
}

TEST_F(LentArguments, ThreeArgumentTextFormsReadLentTextsInTheirSlots) {
  const FormCase cases[] = {
      // A lent local read by the form, and the local read stored into.
      {"var s, t; s = 'abc' + 'def'; t = 'xy' + 'z'; t = span(s, 2, 3); s = span(s, 1, 2); print(t, s)",
       "bcd ab\n", 2},
      // Where the form declines, the whole call takes the same lent local (neither freed nor copied by the
      // stack), also the one stored into.
      {"var s, t; s = 'abc' + 'def'; t = 'q' + ''; t = span(s, 3, -1); s = span(s, 2, -1); print(t, s)",
       "cdef bcdef\n", 0},
      // A text the stack owns, released once after the form and once after the call the form leaves: of
      // the blocks made since mark(), only u's is left.
      {"var s, t, u; s = 'ab' + 'c'; t = 'k' + ''; mark(); t = span(s + 'd', 2, 2); u = span(s + 'd', 2, -1); "
       "print(t, u, live())",
       "bc bcd 1\n", 1},
  };
  ExpectFormCases(cases, gSpanFormRuns);
}

// The table of built-ins grown past its room (every form moved with it) after the forms were given: the
// interpreter still finds each text form and each mark where the table now keeps them.
TEST_F(LentArguments, FormsAreFoundAfterTheTableGrows) {
  const int32_t room = Code_Function_Capacity();
  for (int32_t k = Code_Function_Count(); k <= room; ++k)
    Code_Function_Register(("grown" + std::to_string(k)).c_str(), LentNone, 0);
  ASSERT_GT(Code_Function_Capacity(), room);
  const FormCase texts[] = {
      {"var s, t; s = 'abc' + 'def'; t = 'xy' + 'z'; t = span(s, 2, 3); s = span(s, 1, 2); print(t, s)",
       "bcd ab\n", 2},
  };
  ExpectFormCases(texts, gSpanFormRuns);
  const FormCase firsts[] = {{"var s; s = 'abc' + 'def'; u = 'w' + 'x'; u = first(s, 2); print(u)", "ab\n", 1}};
  ExpectFormCases(firsts, gFirstFormRuns);
}

TEST_F(LentArguments, TextFormsStoreIntoTheInstanceVariableAfterTheCall) {
  const FormCase cases[] = {
      // Into variables of self, other, the globals and a globalvar name that held a longer text, a real and
      // a text, from a lent local, a lent instance variable and a computed text.
      {"var s; s = 'abc' + 'def'; u = 'w' + 'xyzw'; other.o = 3; global.g = 'k'; globalvar gv; gv = 1; "
       "u = first(s, 2); other.o = first(s, 5); global.g = first(s + 'g', 7); gv = first(u, 1); "
       "print(u, other.o, global.g, gv, s)",
       "ab abcde abcdefg a abcdef\n", 4},
      // The variable read is the one stored into, on every turn of a loop, and from within a with.
      {"var i; u = 'abcdefgh' + ''; for (i = 0; i < 3; i += 1) u = first(u, 7 - i * 2); other.o = 'xyz' + 'w'; "
       "with (other) o = first(o, 2); print(u, other.o)",
       "abc xy\n", 4},
      // A variable not set before takes the call as it is, then the form on the next turn; one holding an
      // array and a count the form leaves: the call as it is.
      {"var i; for (i = 0; i < 3; i += 1) nv = first('pqr' + '', i + 1); ia[0] = 1; ia = first(nv, 2); "
       "nv = first(nv, -1); print(nv, ia)",
       "pqr pq\n", 2},
  };
  ExpectFormCases(cases, gFirstFormRuns);
}

TEST_F(LentArguments, GlobalsAreLentAsInstanceVariablesAre) {
  // A global's text is lent (no block made for the call); an array and a missing global take the push
  // they always took.
  EXPECT_EQ(RunBytecode("global.g = 'ab' + 'c'; global.r = 2; mark(); print(blocks(global.g, global.r)); "
                        "print(global.g)"),
            "abc 2\n0\nabc\n");
  EXPECT_EQ(RunBytecode("var n; global.ga[1] = 4; n = blocks(global.ga); print(global.ga[1])"), "array\n4\n");
  SetUninitialisedAreErrors(true);
  std::string lent = RunBytecode("print(blocks(global.never))");
  std::string plain = RunBytecode("var t; t = global.never; print(t)");
  SetUninitialisedAreErrors(false);
  EXPECT_NE(lent.find("vm error"), std::string::npos) << lent;
  EXPECT_EQ(lent, plain);
}

TEST_F(LentArguments, AppendsToAVariableOfTheListsGoWhereItsTextLies) {
  // Appends onto self's, other's and a global's text, reading the variable again, through a read-only
  // built-in, after a call that is not one, and onto a real.
  EXPECT_EQ(RunBytecode("u = 'ab' + ''; u += u; u += first(u, 3) + '!'; other.o = 'x' + ''; other.o += 'y'; "
                        "global.g = 'k' + ''; global.g += global.g + u; u += seen(); r = 5; r += 2; "
                        "print(u, other.o, global.g, r)"),
            "abababa!ab xy kkabababa! 7\n");
  // Appends of a constant within the text's room, into self's and other's variable: the text grows where
  // it lies instead of being copied (a global is not lent, so where() would see a copy of it).
  for (const char* name : {"u", "other.o"}) {
    std::string source = "var i, w, moved, t; t = ''; for (i = 0; i < 20; i += 1) t += 'aaaaaaaaaa'; V = t + ''; V += 'b'; "
                         "w = where(V); moved = 0; for (i = 0; i < 10; i += 1) { V += 'b'; if (where(V) != w) moved += 1; } "
                         "print(moved, V)";
    for (size_t at; (at = source.find('V')) != std::string::npos;) source.replace(at, 1, name);
    EXPECT_EQ(RunBytecode(source.c_str()), "0 " + std::string(200, 'a') + std::string(11, 'b') + "\n") << name;
  }
}

TEST_F(LentArguments, InstanceTextsComparedWithConstantsGiveTheirTruth) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      // Self's, other's and a global's text against a constant, in every comparison, as a condition too.
      {"u = 'a' + 'b'; other.o = 'ac'; global.g = ''; print(u == 'ab', u != 'ab', u < 'ac', u <= 'ab', u > 'aa', "
       "u >= 'b', other.o == 'ac', global.g == '', global.g < 'a'); if (u == 'ab') print('eq'); if (u != 'ab') print('ne')",
       "1 0 1 1 1 0 1 1 1\neq\n"},
      // A variable whose text changes on every turn, and one holding a real compared with a real constant.
      {"var i, n; n = 0; for (i = 0; i < 20; i += 1) { u = letter(i mod 4); if (u == 'c') n += 1; if (u > 'a') n += 10; } "
       "r = 2; print(n, r == 2, u)",
       "155 1 d\n"},
      // A real against a text, and a variable never set: the errors they always were.
      {"r = 3; print(r == 'ab')", "vm error: DoSet :: Invalid comparison type"},
      {"print(never == 'ab')", "vm error: DoSet :: Invalid comparison type"},
      {"ra[0] = 'a'; print(ra == 'a')", "vm error: illegal array use"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBytecode(c.source), c.printed) << c.source;
  SetUninitialisedAreErrors(true);
  std::string direct = RunBytecode("print(never == 'ab')");
  std::string plain = RunBytecode("var t; t = never; print(t == 'ab')");
  SetUninitialisedAreErrors(false);
  EXPECT_NE(direct.find("vm error"), std::string::npos) << direct;
  EXPECT_EQ(direct, plain);
}

TEST_F(LentArguments, TheCallTraceSeesACallWithATextForm) {
  gFirstFormRuns = 0;
  std::string out;
  std::string traced = CallTraceOf([&] {
    out = RunBytecode("var s, t; s = 'ab' + 'c'; t = 'xyz' + ''; t = first(s, 2); u = 'k' + 'l'; u = first(s, 1); print(t, u)");
  });
  EXPECT_EQ(out, "ab a\n");
  EXPECT_EQ(gFirstFormRuns, 0);
  EXPECT_NE(traced.find("func call = first"), std::string::npos) << traced;
}

TEST_F(LentArguments, EachCallNamesItsBuiltInWhileItRuns) {
  // A plain call, one with a lent local and a text form into a local, after calls of other built-ins.
  gFirstFormCalled.clear();
  EXPECT_EQ(RunBytecode("var s, t; s = 'ab' + 'c'; t = ''; mark(); named(); t = first(s, 1); letter(1); "
                        "named(s, 2); print(t)"),
            "named\nnamed\na\n");
  EXPECT_EQ(gFirstFormCalled, "first");
}

TEST_F(LentArguments, AnAddOfATextBuiltInsResultAppendsToTheVariableWhereItLies) {
  Code_Function_Register("spell", LentLetter, 1);
  Code_Function_SetReadsOnly("spell");
  Code_Function_SetGivesText("spell");
  // The push before such an add names the variable's text instead of copying it: for an instance
  // variable and a global, not for a built-in that is not known to give texts.
  const struct {
    const char* source;
    bool made;
  } forms[] = {
      {"var i; s = ''; for (i = 0; i < 3; i += 1) s += spell(i)", true},
      {"var i; global.g = ''; for (i = 0; i < 3; i += 1) global.g += spell(i)", true},
      {"var i; s = ''; for (i = 0; i < 3; i += 1) s += letter(i)", false},
  };
  for (const auto& c : forms) {
    CCode* code = CCode::ConstructFromText(c.source, false);
    ASSERT_TRUE(code->Compile("Script.s")) << c.source;
    VMProgram* program = VM_Decode(code->bytecode, nullptr);
    ASSERT_NE(program, nullptr);
    bool made = false;
    for (int32_t i = 0; i < program->count; ++i) made = made || program->ops[i].kind == K_PUSH_VAR_TEXT;
    EXPECT_EQ(made, c.made) << c.source;
    delete code;
  }
  // A copy taken halfway keeps its text; a real variable adds as before.
  EXPECT_EQ(RunBytecode("var i; s = ''; global.g = 'x'; n = 1; for (i = 0; i < 5; i += 1) { s += spell(i); "
                        "global.g += spell(i + 1); if (i == 2) u = s; } n += where(s) * 0; print(s, global.g, u, n)"),
            "abcde xbcdef abc 1\n");
}

TEST_F(LentArguments, ANameIsLentToABuiltInThatReadsItFirst) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      // An element of a local's array by a constant index, a whole local and a constant are lent (no block
      // made); an element by a local index, and the value, which the built-in stores, are copied as before.
      {"var n, i; n[0] = 'hi' + ''; n[1] = 'vx' + ''; i = 1; mark(); store(n[0], 3); store(n[i], n[0]); "
       "print(hi, vx, n[0], n[1])",
       "hi 0\nvx 2\n3 hi hi vx\n"},
      {"var s; s = 'hi' + ''; mark(); store(s, 1); store('hi', 2); print(hi, s)", "hi 0\nhi 0\n2 hi\n"},
      // The name read again after the value's call on every turn of a loop, in a with over self.
      {"var n, i; n[0] = 'hi' + ''; hi = 0; for (i = 0; i < 3; i += 1) with (self) { mark(); store(n[0], hi + tick() * 0 + 1); } "
       "print(hi, n[0])",
       "hi 0\nhi 0\nhi 0\n3 hi\n"},
      // The instance variable named by its own text, which the store replaces after reading it.
      {"nm = 'nm' + ''; mark(); store(nm, 5); print(nm)", "nm 0\n5\n"},
      // Elements that are no text: a real, an array, a string without text, and one past the row.
      {"var n, a; a[0] = 1; n[0] = 7; n[1] = a; n[2] = none(); mark(); store(n[0], 1); store(n[1], 1); store(n[2], 1); "
       "print(n[0])",
       "none 0\nnone 0\nnone 0\n7\n"},
      {"var n; n[0] = 'a'; store(n[3], 1)", "vm error: "},
  };
  for (const Case& c : cases) {
    std::string out = RunBytecode(c.source);
    EXPECT_EQ(out.substr(0, std::strlen(c.printed)), c.printed) << c.source;
  }
  // Unfused, the element is copied again.
  const char* source = "var n; n[0] = 'hi' + ''; mark(); store(n[0], 1)";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Script.s"));
  SValue result{};
  for (const char* printed : {"hi 0\n", "hi 1\n"}) {
    if (std::strcmp(printed, "hi 1\n") == 0) VM_Unfuse(VM_Decode(code->bytecode, nullptr));
    gPrinted.clear();
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    EXPECT_EQ(gPrinted, printed);
  }
  Value_Free(&result);
  delete code;
}

}  // namespace

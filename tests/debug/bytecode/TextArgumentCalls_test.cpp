// Texts of locals and of local arrays' elements passed to scripts: lent to a callee that only reads its
// argument, copied for one that writes it, changes the caller's variables or fails, on both executors alike;
// and the kinds the calls took, and the same values under the call trace and while stepping.
#include "debug/bytecode/BothExecutors.h"
#include "debug/bytecode/ScriptCallKinds.h"

#include <string>
#include <vector>

#include "engine/code/Code_Interpreter.h"
#include "engine/code/Code_Interpreter_Internal.h"

namespace {

using namespace bytecodetest;
using bothtest::Both;

const char* const kTextCalls[] = {
    // Texts short and long (the long one declined by a form and read by its built-in), a real among them, and
    // the elements still the caller's after every call.
    "var a, i, s; a[0] = 'red'; a[1] = 'magenta'; a[2] = 5; s = 0; for (i = 0; i < 7; i += 1) "
    "s += scr_tread(a[i mod 3]); print(s, a[0], a[1], a[2])",
    // The value copied from the element and then written by the callee, the element unchanged.
    "var a, i; a[0] = 'abc'; a[1] = 'de'; for (i = 0; i < 4; i += 1) print(scr_twrite(a[i mod 2]), a[i mod 2])",
    // The caller's own instance variable written by the callee through self and through other while passed.
    "var i, s; ig[0] = 'abc'; ov = 'near'; for (i = 0; i < 3; i += 1) { s = scr_tself(ig[i * 0]); print(s, ig[0]); } "
    "ig[0] = 'xy'; for (i = 0; i < 3; i += 1) { s = scr_tother(ig[i * 0]); print(s, ig[0], ov, other.ov); }",
    // A local's whole text, the same local stored over and lent again.
    "var t, i, s; t = 'cyan' + ''; s = 0; for (i = 0; i < 5; i += 1) { s += scr_tcopy(t) + scr_tread(t); "
    "if (i == 2) t = 'a' + t; } print(s, t)",
    // The element stored over and the array freed after calls that found their callee.
    "var a, i, s; s = 0; for (i = 0; i < 4; i += 1) { a[0] = 'ab' + string(i); s += scr_tread(a[i * 0]); } "
    "a = 0; print(s, a)",
};

TEST_F(Both, TextElementsPassedToScriptsAgree) {
  for (const char* source : kTextCalls) {
    std::string tree = RunOn(false, source);
    EXPECT_EQ(tree.find("error"), std::string::npos) << tree << "\n" << source;
    EXPECT_EQ(RunOn(true, source), tree) << source;
  }
  // A callee failing on the text it was lent, after a call that found it: the error of its operation.
  EXPECT_EQ(RunOn(true, "var a, i, s; a[0] = 'abc'; a[1] = 3; s = 0; for (i = 1; i >= 0; i -= 1) s += scr_tfail(a[i]); "
                        "print(s)"),
            "vm error: DoMul :: Execution Error");
}

TEST_F(Both, ACalleeThatOnlyReadsItsTextArgumentIsLentIt) {
  RunOn(true, "");
  struct Case {
    const char* source;
    const char* printed;
    int kind;
  };
  const Case cases[] = {
      {"var a, i; a[0] = 'red'; i = 0; print(scr_tread(a[i]))", "507\n", K_CALL_LENT_TEXT},
      {"var a, i; a[0] = 'red'; i = 0; print(scr_tcopy(a[i]))", "43\n", K_CALL_LENT_TEXT},
      {"var t; t = 'red' + ''; print(scr_tcopy(t), t)", "43 red\n", K_CALL_LENT_TEXT},
      {"var a, i; a[0] = 'red'; i = 0; print(scr_twrite(a[i]), a[i])", "8 red\n", K_CALL_SCRIPT},
      {"var a, i; a[0] = 'red'; i = 0; print(scr_tself(a[i]))", "10\n", K_CALL_SCRIPT},
      {"var a, i; a[0] = 'red'; i = 0; print(scr_tother(a[i]))", "3\n", K_CALL_SCRIPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(KindAfterTwoRuns(c.source, c.printed, [&](CCode* code) { return Printed(code); }), c.kind);
  }
  // The call trace and stepping see the call as one that copies its argument.
  const char* source = "var a, i, s; a[0] = 'red'; a[1] = 'magenta'; s = 0; for (i = 0; i < 4; i += 1) "
                       "s += scr_tread(a[i mod 2]) + scr_tcopy(a[i mod 2]); print(s, a[0], a[1])";
  const std::string printed = RunOn(true, source);
  EXPECT_EQ(printed, "3104 red magenta\n");
  std::string out;
  std::string traced = CallTraceOf([&] { out = RunBytecode(source); });
  EXPECT_EQ(out, printed);
  EXPECT_NE(traced.find("scr_tread"), std::string::npos) << traced;
  // A step over from below the outermost code never stops: every instruction of the run is stepped.
  VM_SetStep(VM_STEP_OVER, -1, nullptr, -1);
  out = RunBytecode(source);
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  EXPECT_EQ(out, printed);
}

}  // namespace

/*
 * Drives the engine's error reporting and compares its exact output: compile error texts, runtime
 * error reports, the dialog's text and decisions, and the two script variables for errors. The
 * inputs are global state, namely the event context, the current VM context, the runner settings
 * and options, and the tests set them before raising an error. They then read back the last text,
 * the flags, the room change and the exit code. Order matters within a test, because a first
 * compile error or a fatal error silences those after it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/code/CodeTestSupport.h"

namespace {

using namespace codetest;

// Report rules are compared character by character, so these lengths are part of the expected
// format.
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');
// Error_LayoutDialogText puts this rule before its text, even when the text is empty.
const std::string kRule = "\r\n" + std::string(43, '_') + "\r\n";

// One index is known to each function, 2 here and 1 for time lines. A headline naming obj_a or
// tl_intro therefore shows that the index came from the event context and went to the right
// lookup.
const char* objectNames(int32_t index) { return index == 2 ? "obj_a" : "<undefined>"; }
const char* timeLineNames(int32_t index) { return index == 1 ? "tl_intro" : "<undefined>"; }

class Errors : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    SCodeHooks services{};
    services.objectName = objectNames;
    services.timeLineName = timeLineNames;
    Code_SetHooks(&services);
  }
  void TearDown() override {
    // A test's VMExecContext lives on its stack, so the global pointer to it must be dropped
    // before the base class tears down.
    VM_SetCurrentContext(nullptr);
    CodeTest::TearDown();
  }
};

struct CompileCase {
  const char* source;
  bool expression;
  // Zero-based offset into the whole source. The expected texts give a one-based column in the
  // line instead: offset 12 in "x = 1;\ny = ;" lies in the line starting at 7, so it prints as 12
  // - 7 + 1 = 6.
  int position;
  const char* expected;
};

TEST_F(Errors, CompileErrorTextsGiveLineAndPosition) {
  const CompileCase cases[] = {
      {"x = 1;\ny = ;", false, 12, "Error in code at line 2:\n   y = ;\n\nat position 6: msg"},
      {"x = 1;\ny = ;", false, 6, "Error in code at line 1:\n   x = 1;\n\nat position 7: msg"},
      {"a\r\nbc\r\nd", false, 5, "Error in code at line 2:\n   bc\r\n\nat position 3: msg"},
      {"abc", false, -4, "Error in code at line 1:\n   abc\n\nat position 1: msg"},
      {"abc\ndef", false, 99, "Error in code at line 2:\n   def\n\nat position 4: msg"},
      {"", false, 3, "Error in code at line 1:\n   \n\nat position 1: msg"},
      {"3 +\n 4 *", true, 7, "Error in expression: 3 +\n 4 *\n position 4: msg"},
  };
  for (const CompileCase& c : cases) {
    CCode* code = CCode::ConstructFromText(c.source, c.expression);
    // Without this reset the error of the previous case would be kept and the new one ignored.
    Error_FreeState();
    Error_Compile(code, c.position, "msg");
    EXPECT_TRUE(Error_Flag());
    EXPECT_STREQ(Error_LastText(), c.expected) << c.source << " at " << c.position;
    delete code;
  }
  Error_FreeState();
  Error_Compile(nullptr, 5, "message alone");
  EXPECT_STREQ(Error_LastText(), "message alone");
}

TEST_F(Errors, OnlyTheFirstErrorOfACompileIsKept) {
  CCode* code = CCode::ConstructFromText("a = ;\nb = ;", false);
  Error_Compile(code, 4, "first");
  Error_Compile(code, 10, "second");
  EXPECT_STREQ(Error_LastText(), "Error in code at line 1:\n   a = ;\n\nat position 5: first");
  // Clearing the flag alone is enough for the next error to replace the stored text.
  Error_ClearFlag();
  Error_Compile(code, 10, "third");
  EXPECT_STREQ(Error_LastText(), "Error in code at line 2:\n   b = ;\n\nat position 5: third");
  delete code;
}

TEST_F(Errors, FatalRuntimeErrorHeadlineThenSilence) {
  // Object index 2, event type 3 (Step), event number 0 and action 0. The action is printed one
  // higher, as "action number 1".
  Event_Context() = SEventContext{2, 3, 0, 0};
  Error_ShowRuntime("boom", true);
  std::string expected = kHashes + "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object obj_a:\n\n\nboom\n" +
                         kHashes + "\n";
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_EQ(std::string(Error_LastShown()), expected);
  EXPECT_TRUE(Error_FatalShown());
  EXPECT_TRUE(Error_Occurred());
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_EQ(Runner_Settings().exitCode, 1) << "a game ended by an error does not exit with success";

  Error_ShowRuntime("again", false);
  EXPECT_EQ(std::string(Error_LastShown()), expected) << "after a fatal error every later error is silent";
}

TEST_F(Errors, TimeLineAndShaderHeadlines) {
  Event_Context() = SEventContext{1, EVENT_TYPE_TIMELINE, 30, 0};
  Error_ShowRuntime(nullptr, false);
  EXPECT_EQ(std::string(Error_LastShown()),
            kHashes + "\nERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\n\n" + kHashes + "\n");
  EXPECT_FALSE(Error_FatalShown());

  Event_Context() = SEventContext{0, EVENT_TYPE_SHADER, 0, 0};
  // The second argument selects Fragment when true and Vertex when false. The headline says FATAL
  // although the call passes false, yet later errors are not silenced: the sh_plain report below
  // still appears.
  Error_SetShaderContext("sh_glow", true);
  Error_ShowRuntime("line 3: bad", false);
  EXPECT_EQ(std::string(Error_LastShown()), kHashes +
                                                "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                                "sh_glow\n\n\nline 3: bad\n\n" +
                                                kHashes + "\n");
  Error_SetShaderContext("sh_plain", false);
  Error_ShowRuntime("x", false);
  // Skips the 92 hashes and the newline, then takes the 40 characters of the headline.
  EXPECT_EQ(std::string(Error_LastShown()).substr(93, 40), "FATAL ERROR in Vertex Shader compilation");
  Error_SetShaderContext(nullptr, false);
}

TEST_F(Errors, RuntimeReportWalksTheBytecodeCallStack) {
  // The running code: a "#line" directive names the file (ending in action number 5) and numbers lines.
  const char* text = "// header\n#line ksc_Object_obj_a_Step_0_5 10\nfirst line\nsecond line\nthird line";
  uint32_t second = static_cast<uint32_t>(std::strstr(text, "second") - text);
  // Pairs of code position and text offset in ascending order. The running pc of 12 falls between
  // 8 and 40, so the second pair applies and points into "second line". The directive numbers the
  // line after it 10, which makes this one 11.
  uint32_t hereWords[] = {0, 0, 8, second + 3, 40, 0};
  VMBuffer here(hereWords, sizeof hereWords, false);
  const char* callerText = "a = 1;\nb = scr();\n";
  // The caller's pc of 8 is past the last pair, which starts at 4, so offset 7 applies: the "b" of
  // the second line.
  uint32_t callerWords[] = {0, 0, 4, 7};
  VMBuffer caller(callerWords, sizeof callerWords, false);
  uint32_t code[1] = {0};
  VMBuffer bytecode(code, 4, false);

  // Stands in for the VM stack. It must be zeroed, because the walk ends at a frame whose bytecode
  // is null, and aligned, because frames are read from it in place.
  alignas(16) uint8_t region[2048] = {};
  VMCallFrame inner{};
  inner.pc = 8;
  // Frame offsets count back from the end of the stack: 2048 - 1648 = 400, where the outer frame
  // is copied below.
  inner.frameOffset = 2048 - 400;
  inner.bytecode = &bytecode;
  inner.debugInfo = &caller;
  inner.text = callerText;
  inner.name = "gml_Script_caller";
  VMCallFrame outer{};
  outer.frameOffset = 2048 - 1600;  // a frame without code: the walk ends there
  outer.bytecode = &bytecode;
  outer.name = "gml_Object_obj_b_Create_0";
  std::memcpy(region + 1024, &inner, sizeof inner);
  std::memcpy(region + 400, &outer, sizeof outer);

  CVariableList* locals = new CVariableList();
  SValue one{};
  Value_SetReal(&one, 1);
  locals->Write(VARIABLE_USER_BASE, -1, &one);
  VMExecContext vm{};
  vm.stackBase = region;
  vm.stackSize = sizeof region;
  vm.frame = region + 1024;
  vm.locals = locals;
  vm.bytecode = &bytecode;
  vm.name = "gml_Object_obj_a_Step_0";
  vm.debugInfo = &here;
  vm.text = text;
  vm.pc = 12;
  // Covers the running code, its caller and the outer frame, which gives the three names in the
  // expected stack.
  vm.depth = 3;
  vm.namedDepth = 3;  // the frames above carry their names already
  VM_SetCurrentContext(&vm);

  Event_Context() = SEventContext{2, 3, 0, 0};
  Error_ShowRuntime("boom", false);
  std::string expected = kHashes + "\nERROR in\naction number 5\nof  Step Event0\nfor object obj_a:\n\n\nboom\n" +
                         " at ksc_Object_obj_a_Step_0_5 (line 11) - second line\n" + kHashes + "\n" + kDashes +
                         "\nstack frame is\nksc_Object_obj_a_Step_0_5 (line 11)\n" +
                         "called from - gml_Script_caller (line 2) - b = scr();\n" + "gml_Object_obj_b_Create_0\n";
  EXPECT_EQ(std::string(Error_LastShown()), expected);

  // Without debug words the report names the code; at depth 0 there is no call stack.
  vm.debugInfo = nullptr;
  vm.depth = 0;
  vm.namedDepth = 0;
  Error_ShowRuntime("boom", false);
  EXPECT_EQ(std::string(Error_LastShown()), kHashes +
                                                "\nERROR in\naction number 1\nof  Step Event0\nfor object obj_a:\n\n\n"
                                                "boom\nat gml_Object_obj_a_Step_0\n" +
                                                kHashes + "\n");
  // The context points at the locals, so it is withdrawn before they are deleted.
  VM_SetCurrentContext(nullptr);
  delete locals;
}

TEST_F(Errors, DialogLayoutOfLineEndsAndTabs) {
  // "\r\n", "\n\r" and a lone "\r" or "\n" each count as one line end and come out as "\r\n".
  // Longer runs shrink to two, so both three and four newlines leave one blank line. A tab becomes
  // seven spaces whatever its column.
  const std::pair<const char*, const char*> cases[] = {
      {"for object obj_a:\n\n\nboom", "for object obj_a:\r\n\r\nboom"},
      {"x\r\ny", "x\r\ny"},
      {"x\n\ry", "x\r\ny"},
      {"x\n\n\n\ny", "x\r\n\r\ny"},
      {"x\ry", "x\r\ny"},
      {"ends\n", "ends\r\n"},
      {"\tz\t", "       z       "},
      {"", ""},
  };
  for (const auto& [text, laid] : cases) {
    char* out = Error_LayoutDialogText(text);
    EXPECT_EQ(std::string(out), kRule + laid) << text;
    // The laid-out text is allocated for the caller, who must free it.
    MEM_FREE(out);
  }
}

// The handler is a plain function pointer, so what it records has to be static and outlives each
// test. Call reset before use. It leaves canIgnore alone, so that field has a meaning only after a
// call.
struct DialogRecord {
  static inline int calls = 0;
  static inline bool canIgnore = false;
  static inline bool answer = false;
  static inline std::string text;
  static bool handler(const char* laidOut, bool ignoreOffered) {
    ++calls;
    canIgnore = ignoreOffered;
    text = laidOut;
    // True stands for Abort, false for Ignore.
    return answer;
  }
  static void reset(bool abort) {
    calls = 0;
    answer = abort;
    text.clear();
  }
};

TEST_F(Errors, ShowDecidesThroughTheDialog) {
  Error_SetDialogHandler(DialogRecord::handler);
  DialogRecord::reset(false);
  Error_Show("first\tproblem", false);
  EXPECT_EQ(DialogRecord::calls, 1);
  EXPECT_TRUE(DialogRecord::canIgnore);
  EXPECT_EQ(DialogRecord::text, kRule + "first       problem");
  EXPECT_FALSE(Error_FatalShown()) << "ignored";
  // The stored message keeps its tab; only the dialog's copy is laid out.
  EXPECT_STREQ(Error_LastShown(), "first\tproblem");

  Runner_Settings().showErrorDialogs = 0;
  Error_Show("quiet", false);
  EXPECT_EQ(DialogRecord::calls, 1) << "-noerrors shows no dialog";
  EXPECT_STREQ(Error_LastShown(), "quiet");
  EXPECT_FALSE(Error_FatalShown());

  Runner_Settings().showErrorDialogs = 1;
  DialogRecord::reset(true);
  Error_Show("aborted", false);
  EXPECT_EQ(DialogRecord::calls, 1);
  EXPECT_TRUE(Error_FatalShown()) << "Abort makes the error fatal";
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  Error_Show("later", false);
  EXPECT_EQ(DialogRecord::calls, 1);
  EXPECT_STREQ(Error_LastShown(), "aborted");
}

TEST_F(Errors, FatalDialogOffersNoIgnoreAndAbortOnAllErrors) {
  Error_SetDialogHandler(DialogRecord::handler);
  DialogRecord::reset(false);
  // The option constant is a byte offset, hence the division by 4 to index words. With the option
  // set, an error raised as non-fatal is fatal even though the handler answers Ignore.
  Option_Get().words[kOptAbortOnAllErrors / 4] = 1;
  Error_Show("any error", false);
  EXPECT_FALSE(DialogRecord::canIgnore);
  EXPECT_TRUE(Error_FatalShown());
}

// With no handler installed by the test, the default ignores an ordinary error and lets a fatal
// one stand.
TEST_F(Errors, HeadlessDefaultAnswersWithoutBlocking) {
  Error_Show("ignorable", false);
  EXPECT_FALSE(Error_FatalShown());
  Error_Show("fatal", true);
  EXPECT_TRUE(Error_FatalShown());
}

TEST_F(Errors, ErrorOccurredAndErrorLastVariables) {
  SValue value{};
  SValue out{};
  EXPECT_TRUE(Error_GetOccurredVariable(nullptr, -1, &out));
  EXPECT_EQ(out.value.real, 0);
  // With dialogs off, Error_Show still records the text and sets the occurred flag.
  Runner_Settings().showErrorDialogs = 0;
  Error_Show("shown text", false);
  Error_GetOccurredVariable(nullptr, -1, &out);
  EXPECT_EQ(out.value.real, 1);

  // A number counts as true from 0.5 upwards, so 0.49 and -1 both clear the flag.
  const std::pair<double, bool> numbers[] = {{0.4, false}, {0.5, true}, {0.49, false}, {7, true}, {-1, false}};
  for (const auto& [number, set] : numbers) {
    Value_SetReal(&value, number);
    EXPECT_TRUE(Error_SetOccurredVariable(nullptr, -1, &value));
    EXPECT_EQ(Error_Occurred(), set) << number;
  }
  Value_SetInt32(&value, 1);
  Error_SetOccurredVariable(nullptr, -1, &value);
  EXPECT_TRUE(Error_Occurred());

  EXPECT_TRUE(Error_GetLastVariable(nullptr, -1, &out));
  ASSERT_EQ(Value_Kind(&out), KIND_STRING);
  EXPECT_STREQ(out.value.text, "shown text");
  Value_Free(&out);
  Value_SetString(&value, "set by script");
  EXPECT_TRUE(Error_SetLastVariable(nullptr, -1, &value));
  // Freed before the comparison to show that the stored message does not depend on the script's
  // value.
  Value_Free(&value);
  EXPECT_STREQ(Error_LastShown(), "set by script");
  // A null string clears the message, and reading it back still gives a string value, with null
  // text.
  Value_SetStringOwned(&value, nullptr);
  Error_SetLastVariable(nullptr, -1, &value);
  EXPECT_EQ(Error_LastShown(), nullptr);
  Error_GetLastVariable(nullptr, -1, &out);
  EXPECT_EQ(Value_Kind(&out), KIND_STRING);
  EXPECT_EQ(out.value.text, nullptr);
  Value_SetReal(&value, 3);
  Error_SetLastVariable(nullptr, -1, &value);
  EXPECT_STREQ(Error_LastShown(), "3");
}

std::string gHooked;
void hook(const char* message) { gHooked = message; }

TEST_F(Errors, FatalErrorEntryWhileTheDebuggerEvaluates) {
  VMFatalErrorHook previous = VM_SetFatalErrorHook(hook);
  gHooked.clear();
  // While the debugger evaluates, a fatal error only raises the error flag: the hook is not called
  // and the occurred flag stays clear. Once this is switched off, the hook receives the formatted
  // message.
  Error_SetDebuggerEvaluating(true);
  VM_FatalError("bad %d", 1);
  EXPECT_TRUE(Error_Flag());
  EXPECT_TRUE(gHooked.empty());
  EXPECT_FALSE(Error_Occurred());
  Error_SetDebuggerEvaluating(false);
  VM_FatalError("bad %d", 2);
  EXPECT_EQ(gHooked, "bad 2");
  VM_SetFatalErrorHook(previous);
}

}  // namespace

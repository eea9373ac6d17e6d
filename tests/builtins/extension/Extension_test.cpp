// External library calls and extension packages, from scripts on both executors: a small native library
// is copied into the game folder and defined, called (reals, texts, 0 to 16 arguments, text results
// including none), freed and defined again; argument kinds are checked against the definition; names
// outside the game folder are refused; -ext makes calls do nothing. An extension package written into a
// data file loads, runs its initialisation and finalisation functions, and its functions and constants
// resolve by name.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/code/DLL.h"
#include "engine/code/Extension.h"
#include "engine/code/Extension_Internal.h"
#include "engine/world/Extension/Extension_Calls.h"
#include "engine/builtins/Function/Function_Misc.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using treeexectest::gPrinted;

// Scripts that define and call functions of a real shared library run here on both executors, and
// their printed output is compared with values worked out from the library's arithmetic. A
// definition yields an id that later calls pass back, and counters inside the library show whether
// a call really reached it. Refusals are tested directly on DLL_Define. Packages follow a fixed
// order: LoadGame, Extension_Prepare, the initialisation functions, scripts, then the finalisation
// functions. Definitions, packages and settings are global, so TearDown clears them before the
// next test.
class ExtensionTest : public treeexectest::TreeExecTest {
 protected:
  void SetUp() override {
    TreeExecTest::SetUp();
    InitMiscFunctions();
    Error_SetDialogHandler([](const char*, bool) { return false; });
    folders.Enter();
    const char* built = std::getenv("TESTLIBRARY");
    // A fatal failure here skips the test body but not TearDown, which therefore also runs when no
    // library was copied.
    ASSERT_NE(built, nullptr) << "TESTLIBRARY names the test library";
    std::filesystem::copy_file(built, folders.game + "/testlibrary.so");
    library = folders.game + "/testlibrary.so";
  }
  void TearDown() override {
    Runner_Settings().externalCallsOff = 0;
    Extension_Free();
    // Two tests expect their first successful definition to be id 0, which needs an empty
    // definition table at the start of each test.
    DLL_Shutdown();
    folders.Leave();
    TreeExecTest::TearDown();
  }

  // Runs a program on the bytecode interpreter and on the tree executor; both must print the same.
  std::string Both(const std::string& source) {
    // Both runs share one process, so library counters and definitions carry over from the first
    // to the second. A program may print only what comes out the same twice, such as a difference
    // of counts but not a raw count or an id.
    Runner_Settings().runtimeCodeOnBytecode = 1;
    std::string bytecode = Run(source.c_str());
    Runner_Settings().runtimeCodeOnBytecode = 0;
    std::string tree = Run(source.c_str());
    EXPECT_EQ(bytecode, tree) << source;
    return bytecode;
  }

  SaveAreaFolders folders;
  // Full path of the copy, used as the source of a further copy and as an absolute name that must
  // be refused.
  std::string library;
};

// The quotes belong to the value, because it is pasted into script source.
constexpr const char* kLib = "\"testlibrary.so\"";

// Builds the script text of a definition, taking the count from the list so that the two agree:
// define("tl_add", 0, {0, 0}) gives external_define("testlibrary.so", "tl_add", 0, 0, 2, 0, 0).
std::string define(const char* name, int resultType, std::initializer_list<int> types) {
  std::string out = std::string("external_define(") + kLib + ", \"" + name + "\", 0, " + std::to_string(resultType) +
                    ", " + std::to_string(types.size());
  for (int t : types) out += ", " + std::to_string(t);
  return out + ")";
}

TEST_F(ExtensionTest, CallsOfRealsAndTextsWithTextResults) {
  std::string program = "var f, s;";
  program += "f = " + define("tl_answer", 0, {}) + "; print(external_call(f));";
  program += "f = " + define("tl_add", 0, {0, 0}) + "; print(external_call(f, 2, 3.5));";
  program += "f = external_define2(" + std::string(kLib) + ", \"tl_add\", 0, 0, 0); print(external_call2(f, 1, 1));";
  // The library weights each argument by its position, so five ones give 1 + 2 + 3 + 4 + 5 = 15.
  program += "f = " + define("tl_sum5", 0, {0, 0, 0, 0, 0}) + "; print(external_call(f, 1, 1, 1, 1, 1));";
  program += "f = " + define("tl_greet", 1, {1}) + "; print(external_call(f, \"you\"));";
  // The library returns a null pointer here. The brackets make the resulting empty text visible in
  // the output.
  program += "f = " + define("tl_nothing", 1, {}) + "; s = external_call(f); print(\"[\" + s + \"]\");";
  // Each argument fills its own decimal place: length 3, plus 10 * 2, plus 100 * length 2, plus
  // 1000 * 4 makes 4223. Swapped or misplaced arguments would change the digits.
  program += "f = " + define("tl_mix", 0, {1, 0, 1, 0}) + "; print(external_call(f, \"abc\", 2, \"de\", 4));";
  program += "f = " + define("tl_join", 1, {1, 1, 1, 1}) + "; print(external_call(f, \"a\", \"b\", \"c\", \"d\"));";
  EXPECT_EQ(Both(program), "42\n5.50\n2\n15\nhello, you\n[]\n4223\na|b|c|d\n");
}

TEST_F(ExtensionTest, ArgumentKindsAndCountsAreCheckedBeforeTheLibraryIsCalled) {
  std::string program = "var f, c;";
  // tl_calls reports the counter without raising it, so asking does not disturb the measurement.
  program += "c = " + define("tl_calls", 0, {}) + "; var before; before = external_call(c);";
  // A real where a text is declared, a text where a real is declared, one argument too few or too many.
  program += "f = " + define("tl_greet", 1, {1}) + "; print(external_call(f, 5));";
  program += "f = " + define("tl_add", 0, {0, 0}) + "; print(external_call(f, \"a\", 1));";
  program += "print(external_call(f, 1)); print(external_call(f, 1, 2, 3));";
  // A result of 0 alone would not prove that the library was left out; the unchanged counter does.
  // It is compared with the earlier reading because the counter keeps its value between the two
  // runs.
  program += "print(external_call(c) - before);";
  EXPECT_EQ(Both(program), "0\n0\n0\n0\n0\n");
}

TEST_F(ExtensionTest, OnlyPlainNamesInTheGameFolderLoad) {
  std::filesystem::create_directories(folders.game + "/sub");
  // A real library lies in the subfolder, so its refusal comes from the path and not from a
  // missing file.
  std::filesystem::copy_file(library, folders.game + "/sub/inner.so");
  // One element, since C++ has no empty arrays; it doubles as the single real kind for cos below.
  const int32_t none[1] = {0};
  const std::string refused[] = {"../game/testlibrary.so", library, "sub/inner.so", "sub\\inner.so", "libm.so.6", "",
                                 ".", "..", "missing.so"};
  for (const std::string& name : refused)
    EXPECT_EQ(DLL_Define(name.c_str(), "tl_answer", DLL_CDECL, 0, none, DLL_TYPE_REAL), -1) << name;
  // The function and its signature are right for the system's maths library, so only the library's
  // name can be the reason for the refusal.
  EXPECT_EQ(DLL_Define("libm.so.6", "cos", DLL_CDECL, 1, none, DLL_TYPE_REAL), -1);
  // A function the library does not export; strings among more than 4 arguments; more than 16.
  EXPECT_EQ(DLL_Define("testlibrary.so", "tl_absent", DLL_CDECL, 0, none, DLL_TYPE_REAL), -1);
  const int32_t fiveWithText[5] = {0, 0, 1, 0, 0};
  EXPECT_EQ(DLL_Define("testlibrary.so", "tl_sum5", DLL_CDECL, 5, fiveWithText, DLL_TYPE_REAL), -1);
  // All zeros, thus all reals: 17 of them exceed the limit, and the first 16 serve the successful
  // definition at the end.
  const int32_t reals[17] = {};
  EXPECT_EQ(DLL_Define("testlibrary.so", "tl_sum16", DLL_CDECL, 17, reals, DLL_TYPE_REAL), -1);
  // The failed definitions took no slot: the first that works is id 0.
  EXPECT_EQ(DLL_Define("testlibrary.so", "tl_sum16", DLL_STDCALL, 16, reals, DLL_TYPE_REAL), 0);
}

TEST_F(ExtensionTest, FreeingMakesCallsInertAndADefinitionLoadsAgain) {
  std::string program = "var f, g;";
  // Defining the same function twice gives two ids, which the first printed 1 confirms.
  program += "f = " + define("tl_add", 0, {0, 0}) + "; g = " + define("tl_add", 0, {0, 0}) + ";";
  program += "print(f != g, external_call(f, 1, 2), external_call(g, 3, 4));";
  // Freeing goes by library name, so it silences both ids at once.
  program += "external_free(" + std::string(kLib) + "); print(external_call(f, 1, 2), external_call(g, 3, 4));";
  program += "f = " + define("tl_add", 0, {0, 0}) + "; print(external_call(f, 5, 6));";
  EXPECT_EQ(Both(program), "1 3 7\n0 0\n11\n");
}

TEST_F(ExtensionTest, NoExternalCallsSettingMakesCallsDoNothing) {
  // With a count of 0 there are no kinds to read, so the list may be null.
  int32_t calls = DLL_Define("testlibrary.so", "tl_calls", DLL_CDECL, 0, nullptr, DLL_TYPE_REAL);
  ASSERT_EQ(calls, 0);
  // Calls through the library layer directly, and therefore gives a true count only while external
  // calls are on.
  auto callCount = [&] {
    SValue out{};
    DLL_Call(calls, 0, nullptr, &out);
    return out.value.real;
  };
  double before = callCount();
  Runner_Settings().externalCallsOff = 1;
  // Only the call is switched off: the definition still yields a valid id, and the call gives 0
  // where the library would give 42.
  std::string program = "var f; f = " + define("tl_answer", 0, {}) + "; print(f >= 0, external_call(f));";
  EXPECT_EQ(Both(program), "1 0\n");
  // This has to precede the final count, since with calls off the counter's own function would not
  // be reached either.
  Runner_Settings().externalCallsOff = 0;
  EXPECT_EQ(callCount(), before);
}

// Package kinds are numbered differently from those of external_define: 1 is a text and 2 a real,
// where the script function takes 1 and 0.
ExtensionFunctionDesc function(const char* name, int32_t id, const char* external, std::vector<int32_t> types,
                               int32_t returnType = 2) {
  ExtensionFunctionDesc f;
  f.name = name;
  f.id = id;
  f.externalName = external;
  f.argumentTypes = std::move(types);
  f.returnType = returnType;
  return f;
}

TEST_F(ExtensionTest, PackageFromTheDataFileLoadsRunsAndResolves) {
  GameDescription game;
  ExtensionDesc tools;
  tools.folder = "tools";
  tools.name = "Tools";
  ExtensionFileDesc lib;
  lib.fileName = "testlibrary.so";
  lib.initFunction = "tl_init";
  lib.finalFunction = "tl_final";
  lib.kind = EXTENSION_FILE_LIBRARY;
  // Scripts use the first name and the library exports the other, so ext_add resolves to tl_add.
  lib.functions = {function("ext_add", 1, "tl_add", {2, 2}), function("ext_greet", 2, "tl_greet", {1}, 1),
                   function("tl_init", 3, "tl_init", {}), function("tl_final", 4, "tl_final", {}),
                   function("ext_inits", 5, "tl_initcount", {}), function("ext_finals", 6, "tl_finalcount", {}),
                   function("ext_sum16", 10, "tl_sum16", std::vector<int32_t>(16, 2))};
  ExtensionFileDesc notes;
  notes.fileName = "notes.txt";
  notes.kind = EXTENSION_FILE_LOG;
  notes.functions = {function("ext_log", 7, "", {2, 2})};
  tools.files = {lib, notes};
  // A package of the ignored folder, and one whose library path climbs out of the game folder.
  ExtensionDesc ignored;
  ignored.folder = "TobrinGames";
  ignored.name = "Ignored";
  ExtensionFileDesc hidden;
  hidden.fileName = "testlibrary.so";
  // The library has no such function, so the initialisation step would fail if this package were
  // not skipped.
  hidden.initFunction = "tl_absent";
  hidden.functions = {function("ext_hidden", 8, "tl_answer", {})};
  ignored.files = {hidden};
  ExtensionDesc escape;
  escape.folder = "escape";
  escape.name = "Escape";
  ExtensionFileDesc outside;
  // The path leads back to the real library. ext_escape printing 0 instead of 42 shows that the
  // path was refused while the name still resolves.
  outside.fileName = "../game/testlibrary.so";
  outside.functions = {function("ext_escape", 9, "tl_answer", {})};
  escape.files = {outside};
  // The empty entry keeps its place, which is why four packages are counted.
  game.extensions = {tools, std::nullopt, ignored, escape};
  ASSERT_TRUE(LoadGame(game));
  ASSERT_EQ(Extension_PackageCount(), 4);
  // The data format carries no constants; a file's constants are defined with the game's.
  CExtensionFile* file = Extension_Packages()[0]->files[0];
  file->constants = static_cast<CExtensionConstant**>(std::calloc(1, sizeof(CExtensionConstant*)));
  file->constants[0] = new CExtensionConstant;
  // The script writes the name without the surrounding blanks, so they have to be trimmed when the
  // constant is defined.
  file->constants[0]->name = String_Duplicate(" EXT_LIMIT ");
  file->constants[0]->value = String_Duplicate("250");
  file->constantCount = 1;

  ASSERT_TRUE(Extension_Prepare());
  EXPECT_EQ(Extension_HighestId(), 10);
  EXPECT_EQ(Extension_FindFunction("ext_add"), 1);
  // Function names are case-sensitive.
  EXPECT_EQ(Extension_FindFunction("EXT_ADD"), -1);
  EXPECT_EQ(Extension_FindFunction("ext_hidden"), -1);
  EXPECT_EQ(Extension_GetFunctionArgCount(1), 2);
  ASSERT_TRUE(Extension_CallInitFunctions());

  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  // The console is a local object, so the global pointer has to be put back before the test
  // returns. No fatal assertion may stand in between.
  DebugConsole = &console;
  // ext_inits gives 1 in both runs because initialisation belongs to the start of the game and not
  // to a script. With weights equal to the values, ext_sum16 gives 1 + 4 + 9 up to 256, which is
  // 1496.
  EXPECT_EQ(Both("print(ext_add(2, 3), ext_greet(\"pkg\"), ext_inits(), ext_escape(), EXT_LIMIT); ext_log(1, 2);"
                 "print(ext_sum16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16))"),
            "5 hello, pkg 1 0 250\n1496\n");
  DebugConsole = saved;
  // The id is padded to three characters, hence the wide gap before the 7.
  EXPECT_NE(console.text.find("Calling ext func   7 with 2 arguments\n"), std::string::npos) << console.text;

  ASSERT_TRUE(Extension_CallFinalFunctions());
  // The library stays callable after its finalisation function has run, or the count could not be
  // read.
  EXPECT_EQ(Both("print(ext_finals())"), "1\n");
}

TEST_F(ExtensionTest, AMissingInitialisationFunctionEndsTheStart) {
  GameDescription game;
  ExtensionDesc tools;
  tools.folder = "tools";
  tools.name = "Tools";
  ExtensionFileDesc lib;
  lib.fileName = "testlibrary.so";
  lib.initFunction = "tl_absent";
  lib.functions = {function("ext_add", 1, "tl_add", {2, 2})};
  tools.files = {lib};
  game.extensions = {tools};
  ASSERT_TRUE(LoadGame(game));
  // Preparation succeeds; the missing function is noticed only when it is to be called.
  ASSERT_TRUE(Extension_Prepare());
  EXPECT_FALSE(Extension_CallInitFunctions());
  EXPECT_STREQ(Error_LastShown(), "Could not locate initialization function tl_absent");
}

}  // namespace

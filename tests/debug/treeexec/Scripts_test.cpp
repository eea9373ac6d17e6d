/*
 * Runs programs that call scripts by name and compares what they print, covering arguments,
 * results, errors and recursion depth. SetUp must load and prepare the scripts before a test calls
 * Run, since the programs refer to them.
 */
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

// Scripts written as code text into a data file, loaded and compiled as the game's prepare step does.
class Scripts : public TreeExecTest {
 protected:
  void SetUp() override {
    TreeExecTest::SetUp();
    GameDescription game;
    game.scripts = {
        ScriptDesc{"scr_add", {"return argument0 + argument1", -1}},
        ScriptDesc{"scr_fib", {"if (argument0 < 2) return argument0;\n"
                               "return scr_fib(argument0 - 1) + scr_fib(argument0 - 2)",
                               -1}},
        ScriptDesc{"scr_err", {"z = 0; x = 1 / z", -1}},
        ScriptDesc{"scr_args", {"print(argument0, argument1, argument2)", -1}},
        ScriptDesc{"scr_nest", {"a = scr_add(argument0, 1); print(argument0, a); return a", -1}},
        ScriptDesc{"scr_deep", {"if (argument0 <= 0) return 0; return scr_deep(argument0 - 1) + 1", -1}},
    };
    ASSERT_TRUE(LoadGame(game));
    ASSERT_TRUE(Script_Load(Loader_Chunk("SCPT")));
    ASSERT_TRUE(Script_Prepare()) << compilertest::LastError();
  }
};

TEST_F(Scripts, ArgumentsAndResults) {
  EXPECT_EQ(Run("print(scr_add(2, 3), scr_fib(15), scr_add('a', 'b'))"), "5 610 ab\n");
  // scr_nest(10) prints 10 and 11 and returns 11; scr_args gets two arguments, so its third reads
  // as 0.
  EXPECT_EQ(Run("x = scr_nest(10); scr_args('a', 2); print(x)"), "10 11\na 2 0\n11\n");
  // The fixture turns bytecode off, so a prepared script has none and the results above come from
  // the tree.
  EXPECT_EQ(Script_Get(1)->GetCode()->bytecode, nullptr);
}

TEST_F(Scripts, TheCallersArgumentsAreGivenBack) {
  // Slot 0 is filled before the run: scr_args(1) replaces it during the call, and argument0 must
  // read as outer again afterwards.
  Value_SetString(&Code_Arguments()[0], "outer");
  EXPECT_EQ(Run("scr_args(1); print(argument0)"), "1 0 0\nouter\n");
}

TEST_F(Scripts, AFailingScriptFailsItsCaller) {
  EXPECT_EQ(Run("print(1); scr_err(); print('never')"),
            "1\nrun error: In script scr_err:\n" + compilertest::ProgramError(1, "z = 0; x = 1 / z", 16, "Division by 0."));
}

TEST_F(Scripts, EndlessRecursionEndsWithAnError) {
  EXPECT_EQ(Run("print(scr_deep(900))"), "900\n");
  std::string out = Run("print(scr_deep(5000))");
  // Only the start is compared, because nested calls add their own "In script" lines as the error
  // passes through them.
  EXPECT_EQ(out.rfind("run error: In script scr_deep:\nIn script scr_deep:\n", 0), 0u) << out.substr(0, 200);
  EXPECT_EQ(Run("print(scr_deep(3))"), "3\n") << "the depth is given back after the failure";
}

}  // namespace

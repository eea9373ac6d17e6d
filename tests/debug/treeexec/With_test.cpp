/*
 * Checks which instances a with statement visits, what self and other mean in its body, and how
 * the walk ends early. Each instance carries its own id in n, so the printed lines show both who
 * was visited and in what order.
 */
#include "debug/treeexec/TreeExecTestSupport.h"

namespace {

using namespace treeexectest;

// Instances: self 100001 (object 0), other 100002 (object 1), 100003 (object 2, a child of object 1),
// 100004 (object 1) and 100005 (object 1, deactivated). Each holds its id in the variable n.
class With : public TreeExecTest {
 protected:
  void SetUp() override {
    TreeExecTest::SetUp();
    world->Add(100003, 2, {1});
    world->Add(100004, 1);
    world->Deactivate(world->Add(100005, 1));
    int32_t n = Code_Variable_Resolve("n");
    // This runs after the instances are added, so that the deactivated one has an n as well and
    // would show up if a walk visited it.
    for (FakeInstance* f : world->owned) {
      SValue id{};
      Value_SetReal(&id, f->id);
      f->vars->Write(n, -1, &id);
    }
  }
};

TEST_F(With, Targets) {
  struct Case {
    const char* source;
    const char* printed;
  };
  // Object 1 includes 100003 through its parent, and 1.4 rounds to 1. The deactivated 100005 is
  // skipped even when named by id. -6 and -9 run the body for self, unlike -5 and -7, which are
  // errors.
  const Case cases[] = {
      {"with (1) print(n)", "100002\n100003\n100004\n"},
      {"with (2) print(n)", "100003\n"},
      {"with (7) print(n)", ""},
      {"with (all) print(n)", "100001\n100002\n100003\n100004\n"},
      {"with (100003) print(n)", "100003\n"},
      {"with (100005) print(n)", ""},
      {"with (100099) print(n)", ""},
      {"with (noone) print(n)", ""},
      {"with (other) print(n)", "100002\n"},
      {"with (self) print(n)", "100001\n"},
      {"with (-6) print(n)", "100001\n"},
      {"with (-9) print(n)", "100001\n"},
      {"with (1.4) do print(n)", "100002\n100003\n100004\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.source), c.printed) << c.source;
}

TEST_F(With, SelfAndOtherInsideAndAfter) {
  // Inside, other is the self of the code; afterwards both are back.
  EXPECT_EQ(Run("with (100003) { print(n, other.n); with (other) print(n, other.n) } print(n, other.n)"),
            "100003 100001\n100001 100003\n100001 100002\n");
  // The body writes to the visited instance: 100003 gets 200006, and self, which is not of object
  // 1, gets no m.
  EXPECT_EQ(Run("with (1) m = n * 2"), "");
  EXPECT_EQ(VariableOf(world->byId[100003], "m"), "200006");
  EXPECT_EQ(VariableOf(self, "m"), "<none>");
}

TEST_F(With, BreakContinueAndExit) {
  EXPECT_EQ(Run("with (all) { print(n); break } print('after')"), "100001\nafter\n");
  EXPECT_EQ(Run("with (all) { if (n == 100002) continue; print(n) } print('after')"),
            "100001\n100003\n100004\nafter\n");
  EXPECT_EQ(Run("with (self) continue; print('after')"), "after\n");
  // The break ends only the with, after its first instance, so the for loop goes on to i = 1. The
  // local i stays visible inside the body.
  EXPECT_EQ(Run("var i; for (i = 0; i < 2; i += 1) with (1) { print(i, n); break } print('done')"),
            "0 100002\n1 100002\ndone\n");
  EXPECT_EQ(Run("with (all) { print(n); exit } print('never')"), "100001\n");
}

TEST_F(With, InstancesDestroyedDuringTheWalkAreSkipped) {
  // 100004 is destroyed while 100002 runs the body, before its own turn comes.
  EXPECT_EQ(Run("with (1) { destroy(100004); print(n) }"), "100002\n100003\n");
}

TEST_F(With, Errors) {
  EXPECT_EQ(Run("with (global) x = 1"), RunError("with (global) x = 1", 7, "Cannot use global in with statement."));
  EXPECT_EQ(Run("with (-7) x = 1"), RunError("with (-7) x = 1", 7, "Cannot use local in with statement."));
  EXPECT_EQ(Run("with ('a') x = 1"), RunError("with ('a') x = 1", 8, "Object id expected"));
  // A division of constants is already refused in compilation, so nothing prints.
  EXPECT_EQ(Run("with (1) { print(n); x = 1 / 0 }"),
            "compile error: " + compilertest::ProgramError(1, "with (1) { print(n); x = 1 / 0 }", 30, "Division by 0."));
  // The divisor is only known during the run, so 100002 prints first; the error then ends the walk
  // before 100003.
  EXPECT_EQ(Run("z = 0; with (1) { print(n); x = 1 / z }"),
            "100002\n" + RunError("z = 0; with (1) { print(n); x = 1 / z }", 37, "Division by 0."));
}

}  // namespace

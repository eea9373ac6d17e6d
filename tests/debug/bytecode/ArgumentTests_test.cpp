// The tests of argument_count and argument[k] against constants, with both read as the library's variables:
// alone, joined by a logic op for a branch, through self and other, and with one of the two instances missing.
#include "debug/bytecode/BothExecutors.h"

#include <array>
#include <string>

namespace {

class ArgumentTests : public bothtest::BothCounted {
 protected:
  // Runs a program on one executor in a fresh world, with no other instance when otherMissing.
  std::string RunAlone(bool bytecode, const char* source, bool otherMissing) {
    TearDown();
    SetUp();
    Runner_Settings().runtimeCodeOnBytecode = bytecode ? 1 : 0;
    if (!Script_Prepare()) return "scripts did not compile: " + compilertest::LastError();
    auto* kept = other;
    if (otherMissing) other = nullptr;
    std::string out = RunBytecode(source);
    other = kept;
    return out;
  }
};

// Each join of the count's test with an argument's takes its own step where the argument is a real below
// the count, and falls back to the two tests apart where it is not; the two reads through different
// instances stay apart. Both executors print the same.
TEST_F(ArgumentTests, JoinedTestsOfTheCountAndAnArgumentAgree) {
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      {"print(scr_tjoin(1, 5), scr_tjoin(1, 3), scr_tjoin(1, 2), scr_tjoin(2, 0), scr_tjoin(3, 1, 0), "
       "scr_tjoin(3, 9, 0), scr_tjoin(1, 3.5), scr_tjoin(2, 1, 1, 1))",
       "1 4 4 2 4 1 1 2\n"},
      // A count of three after one of two, and of two after three.
      {"print(scr_tjoin(1, 2), scr_tjoin(5, 1, 6), scr_tjoin(5, 1), scr_tjoin(2, 9, 9))", "4 4 3 1\n"},
      {"print(scr_tjoin_other(1, 5), scr_tjoin_other(1, 2), scr_tjoin_other(1, 4, 0))", "1 2 3\n"},
      {"print(scr_tjoin_apart(1, 5), scr_tjoin_apart(1, 2), scr_tjoin_apart(7, 0))", "1 2 2\n"},
      // By ==: a count of two after one, a fraction, and a count of three.
      {"print(scr_tjoin_equal(2), scr_tjoin_equal(2.5, 1), scr_tjoin_equal(3, 5), scr_tjoin_equal(7, 0), "
       "scr_tjoin_equal(7, 1), scr_tjoin_equal(2, 0), scr_tjoin_equal(7, 0, 1))",
       "1 4 2 3 4 1 3\n"},
      // Run by index, and from inside a with, where self and other are other instances than the call's.
      {"print(script_execute(scr_tjoin, 1, 5), script_execute(scr_tjoin, 2, 0)); "
       "with (other) print(scr_tjoin_apart(1, 5), scr_tjoin_other(0, 1))",
       "1 2\n1 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunAlone(false, c.source, false), c.printed) << c.source;
    EXPECT_EQ(RunAlone(true, c.source, false), c.printed) << c.source;
  }
  // A text compared with a number fails as the comparison of the two tests apart fails, and so does an
  // argument read past the count.
  EXPECT_EQ(RunAlone(true, "print(scr_tjoin(3, 'a'))", false), "vm error: DoSet :: Invalid comparison type");
  EXPECT_EQ(RunAlone(true, "print(scr_tjoin(1))", false), "vm error: Push :: Execution Error - Variable Get -6.argument(21, 1)");
  // With no other instance the reads through other take the general way, which reads the same slots.
  EXPECT_EQ(RunAlone(true, "print(scr_tjoin_other(1, 5), scr_tjoin_other(1, 2))", true), "1 2\n");
  EXPECT_EQ(RunAlone(true, "print(scr_tjoin_apart(1, 5), scr_tjoin_apart(1, 2), scr_tjoin_apart(7, 0))", true),
            "1 2 2\n");
  EXPECT_EQ(RunAlone(true, "print(scr_tjoin_equal(7, 0), scr_tjoin_equal(2, 0), scr_tjoin_equal(7, 1))", true),
            "3 1 4\n");

  // The kinds the scripts took: the joins of one scope each, none where the scopes differ.
  RunAlone(true, "scr_tjoin(1, 2); scr_tjoin_other(1, 2); scr_tjoin_apart(1, 2); scr_tjoin_equal(1, 2)", false);
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin"), (std::array<int, 5>{3, 3, 2, 1, 1}));
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin_other"), (std::array<int, 5>{2, 2, 0, 2, 1}));
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin_apart"), (std::array<int, 5>{2, 2, 0, 0, 0}));
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin_equal"), (std::array<int, 5>{3, 3, 0, 3, 2}));
}

}  // namespace

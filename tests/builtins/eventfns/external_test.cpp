// The external-call built-ins: their argument checks and messages in order, the fixed-count forms, calls
// and freeing, and their absence while the platform flag is set. No library "lib.so" lies in the game
// folder here, so every definition that passes the checks fails in the library layer.
#include <cmath>

#include "builtins/eventfns/MiscTestSupport.h"

namespace {

using misctest::Call;
using misctest::IndexOf;
using misctest::Real;
using misctest::Reported;
using misctest::TakeError;
using misctest::Text;

// Every test fills the function table anew with the platform flag at 0 and invokes the built-ins
// by name through Call. A call is judged by two results, the real it returns and the error text it
// leaves behind. The error record, the table and the flag are global, so they are reset on both
// sides of a test. InitMiscFunctions reads the flag while it registers, so a test that changes the
// flag has to clear the table and register again.
class ExternalTest : public testing::Test {
 protected:
  void SetUp() override {
    Runner_Settings().platformFlag = 0;
    Code_Function_Clear();
    InitMiscFunctions();
    misctest::ResetErrors();
    Error_SetDialogHandler(misctest::ignoreErrorDialog);
  }
  void TearDown() override {
    // The registration test ends with the flag at 1, and the setting outlives the fixture.
    Runner_Settings().platformFlag = 0;
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    misctest::ResetErrors();
  }

  // external_define("lib.so", "fn", cdecl, real result, n, types…).
  static std::vector<SValue> Define(double n, std::vector<double> types) {
    // The count is passed apart from the kinds so that the two can disagree: Define(2, {0})
    // announces two arguments but supplies one kind.
    std::vector<SValue> args{Text("lib.so"), Text("fn"), Real(0), Real(0), Real(n)};
    for (double t : types) args.push_back(Real(t));
    return args;
  }
};

TEST_F(ExternalTest, DefineChecksCountThenLimitThenKinds) {
  const char* kCount = "Wrong number of arguments to external_define()";
  const char* kLimit = "DLL functions can have at most 16 arguments";
  const char* kKinds = "DLL functions with more than 4 arguments cannot have string arguments";
  const char* kFailed = "Error defining an external function.";
  std::vector<double> reals17(17, 0.0);
  std::vector<double> mixed17(17, 0.0);
  // This list breaks the limit and the string rule at once, so the message it gets shows that the
  // limit is checked first.
  mixed17[3] = 1;
  struct Case {
    std::vector<SValue> args;
    const char* message;
  };
  std::vector<Case> cases;
  // Four arguments end before the count itself.
  cases.push_back({{Text("lib.so"), Text("fn"), Real(0), Real(0)}, kCount});
  cases.push_back({Define(1, {}), kCount});
  cases.push_back({Define(2, {0}), kCount});
  cases.push_back({Define(1, {0, 0}), kCount});
  cases.push_back({Define(-1, {}), kCount});
  // Read as 0, a NaN count would fit these five arguments and pass, so it has to be refused as a
  // count error.
  cases.push_back({Define(NAN, {}), kCount});
  cases.push_back({Define(17, reals17), kLimit});
  cases.push_back({Define(17, mixed17), kLimit});
  cases.push_back({Define(5, {0, 0, 1, 0, 0}), kKinds});
  // Kinds are rounded: 0.6 becomes 1, a string, while 0.4 further down becomes 0 and passes.
  cases.push_back({Define(5, {0, 0, 0, 0, 0.6}), kKinds});
  cases.push_back({Define(6, {0, 0, 0, 0, 0, 2}), kKinds});
  // Past the checks the definition itself fails here.
  cases.push_back({Define(5, {0, 0, 0, 0, 0.4}), kFailed});
  // Sixteen is still allowed, and so are strings among exactly four arguments in the next case.
  cases.push_back({Define(16, std::vector<double>(16, 0.0)), kFailed});
  cases.push_back({Define(4, {1, 1, 0, 1}), kFailed});
  cases.push_back({Define(0, {}), kFailed});
  for (size_t i = 0; i < cases.size(); ++i) {
    // Every failure returns -1, so only the message tells which check stopped the definition.
    EXPECT_EQ(Call("external_define", cases[i].args).real(), -1) << "case " << i;
    EXPECT_TRUE(Reported(cases[i].message)) << "case " << i;
  }
}

TEST_F(ExternalTest, FixedCountDefinesCallsAndFree) {
  struct Case {
    const char* name;
    std::vector<SValue> args;
  };
  std::vector<Case> defines;
  // The forms for 0 to 4 arguments take 3 + N values, the last N being the kinds, so
  // external_define4 takes seven.
  defines.push_back({"external_define0", {Text("lib.so"), Text("fn"), Real(1)}});
  defines.push_back({"external_define1", {Text("lib.so"), Text("fn"), Real(1), Real(0)}});
  defines.push_back({"external_define2", {Text("lib.so"), Text("fn"), Real(1), Real(0), Real(0)}});
  defines.push_back({"external_define3", {Text("lib.so"), Text("fn"), Real(1), Real(0), Real(1), Real(0)}});
  defines.push_back({"external_define4", {Text("lib.so"), Text("fn"), Real(1), Real(1), Real(1), Real(1), Real(0)}});
  // From five arguments on strings are excluded, so these forms take no kinds and stay at three
  // values.
  for (const char* name : {"external_define5", "external_define6", "external_define7", "external_define8"})
    defines.push_back({name, {Text("lib.so"), Text("fn"), Real(0)}});
  for (Case& c : defines) {
    EXPECT_EQ(Call(c.name, c.args).real(), -1) << c.name;
    EXPECT_TRUE(Reported("Error defining an external function.")) << c.name;
  }

  // Calls of an id that names no definition give real 0 without a message, whatever the arguments.
  EXPECT_EQ(Call("external_call", {Real(0), Text("a"), Real(2)}).real(), 0);
  // Even the id may be missing.
  EXPECT_EQ(Call("external_call", {}).real(), 0);
  // An id and 19 values exceed the limit of 16, yet the unknown id still decides the result.
  EXPECT_EQ(Call("external_call", std::vector<SValue>(20, Real(1))).real(), 0);
  EXPECT_EQ(Call("external_call0", {Real(-1)}).real(), 0);
  EXPECT_EQ(Call("external_call3", {Real(2), Real(1), Text("b"), Real(3)}).real(), 0);
  EXPECT_EQ(Call("external_call8", std::vector<SValue>(9, Real(0))).real(), 0);
  EXPECT_EQ(Call("external_free", {Text("lib.so")}).real(), 0);
  EXPECT_EQ(Call("external_free", {Real(3)}).real(), 0);
  // One look at the end covers all the calls and frees above.
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExternalTest, RegistrationOrderAndThePlatformFlag) {
  struct Entry {
    const char* name;
    int32_t argc;
  };
  // A sample of the table in registration order. An argc of -1 leaves the count to the function
  // itself, which is how external_define can give its own message.
  const Entry kExpected[] = {
      {"event_perform", 2},         {"event_inherited", 0},      {"external_define", -1},
      {"external_call", -1},        {"external_free", 1},        {"external_define0", 3},
      {"external_define4", 7},      {"external_define8", 3},     {"external_call0", 1},
      {"external_call8", 9},        {"show_debug_message", 1},   {"variable_local_array2_set", 4},
      {"date_current_datetime", 0}, {"date_create_datetime", 6}, {"date_is_today", 1}};
  int32_t last = -1;
  for (const Entry& e : kExpected) {
    int32_t index = IndexOf(e.name);
    ASSERT_GE(index, 0) << e.name;
    EXPECT_GT(index, last) << e.name << " comes later";
    EXPECT_EQ(Code_Function_Get(index)->argc, e.argc) << e.name;
    last = index;
  }
  EXPECT_EQ(Code_Function_Count(), 95);
  // The nine forms external_define0 to external_define8 stand together, directly before the calls.
  EXPECT_EQ(IndexOf("external_call0") - IndexOf("external_define0"), 9);

  Code_Function_Clear();
  Runner_Settings().platformFlag = 1;
  InitMiscFunctions();
  // The 21 absent functions are the three general ones, nine fixed-count defines and nine
  // fixed-count calls.
  EXPECT_EQ(Code_Function_Count(), 95 - 21);
  for (const char* name : {"external_define", "external_call", "external_free", "external_define3", "external_call8"})
    EXPECT_EQ(IndexOf(name), -1) << name;
  // The external functions stood between these two, so with them gone the neighbours touch.
  EXPECT_EQ(IndexOf("show_debug_message"), IndexOf("event_inherited") + 1);
}

}  // namespace

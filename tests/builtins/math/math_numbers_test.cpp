// Rounding, powers, logarithms, statistics, clamping, interpolation, the math epsilon and the compiled
// code's arithmetic entries.
#include <cstring>
#include <limits>

#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

// Checks math built-ins by calling them by name through the table the fixture fills, with exact
// comparisons and no tolerance. The id that Code_Function_Resolve gives also leads to a built-in's
// direct forms, for one real or for several, and these must agree with the call through the table.
// Reports gather in shared error state that TakeError, Reported and NothingReported clear as they
// read it, so their order among the calls matters. The last test needs no table and calls the
// arithmetic functions directly.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Adds nothing of its own; the fixture's TearDown puts MathEpsilon back to 1e-16, which the
// epsilon test relies on.
class MathNumbers : public MathFamilyTest {};

struct OneArgCase {
  const char* name;
  double x;
  double expected;
};

TEST_F(MathNumbers, OneArgumentResults) {
  // The abs built-in works in single precision: -0.1 comes back as the float nearest 0.1, and
  // -1e40 overflows to infinity. Rounding takes ties to the even number, and a result outside 32
  // bits, or NaN, gives the lowest 32-bit integer.
  const OneArgCase cases[] = {
      {"abs", -0.1, 0.10000000149011612},
      {"abs", 3, 3},
      {"abs", -1e40, kInf},
      {"round", 2.5, 2},
      {"round", 3.5, 4},
      {"round", -2.5, -2},
      {"round", -2.6, -3},
      {"round", 3e9, -2147483648.0},
      {"round", -3e9, -2147483648.0},
      {"round", kNaN, -2147483648.0},
      {"floor", -0.5, -1},
      {"floor", 1e300, 1e300},
      {"ceil", -0.5, -0.0},
      {"ceil", 1.2, 2},
      {"frac", -1.25, -0.25},
      {"frac", 3.75, 0.75},
      {"sign", -0.0, 0},
      {"sign", 0.0, 0},
      {"sign", 1e-300, 1},
      {"sign", -7, -1},
      {"sign", kNaN, -1},
      {"sqr", -3, 9},
      {"sqrt", 2.25, 1.5},
      {"exp", 0, 1},
      {"ln", 1, 0},
      {"ln", 0, -kInf},
      {"log2", 8, std::log(8.0) / std::log(2.0)},
      {"log10", 1000, 3},
      {"log10", -1, kNaN},
  };
  for (const OneArgCase& c : cases) {
    double got = Call(c.name, {Real(c.x)}).real();
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.name << "(" << c.x << ")";
    } else {
      EXPECT_EQ(got, c.expected) << c.name << "(" << c.x << ")";
      // EXPECT_EQ takes 0.0 and -0.0 as equal; the sign bit tells them apart, as for ceil(-0.5),
      // which is -0.0.
      EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.name << "(" << c.x << ")";
    }
  }
  EXPECT_TRUE(NothingReported());
}

// The interpreter calls a one-argument built-in on a real through its real form: every form gives the
// built-in's own result, bit for bit, and reports what it reports.
TEST_F(MathNumbers, RealFormsGiveTheBuiltInsResults) {
  const char* const names[] = {"abs",  "round", "floor", "ceil", "frac",   "sign",    "sqr",      "sqrt",
                               "exp",  "ln",    "log2",  "log10", "sin",   "cos",     "tan",      "dsin",
                               "dcos", "dtan",  "arctan", "darctan", "degtorad", "radtodeg"};
  const double inputs[] = {-1e40, -3e9, -2.5, -1, -0.5, -0.1, -0.0, 0, 1e-300, 1e-6, 0.25, 0.5,
                           1,     2.5,  3,    45,  90,  180,  1e9,  3e9, 1e300, kInf, -kInf, kNaN};
  for (const char* name : names) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(name, &id)) << name;
    BuiltInRealForm form = Code_Function_RealForm(id);
    ASSERT_NE(form, nullptr) << name;
    for (double x : inputs) {
      double called = Call(name, {Real(x)}).real();
      // Taking the report here clears it, so the next TakeError sees only what the form reports;
      // sqrt of -2.5 must report both times.
      std::string calledReport = TakeError();
      double formed = form(x);
      EXPECT_EQ(TakeError(), calledReport) << name << "(" << x << ")";
      // Comparing the bytes as integers tells -0.0 from 0.0 and lets a NaN match the same NaN,
      // which == on doubles would not.
      uint64_t a, b;
      std::memcpy(&a, &called, 8);
      std::memcpy(&b, &formed, 8);
      EXPECT_EQ(a, b) << name << "(" << x << "): " << called << " by the call, " << formed << " by the form";
    }
  }
}

// The forms for real arguments of the built-ins of two to four reals give the call's own result, bit for
// bit, over every choice of their arguments from a few values (NaN, the infinities and -0 among them).
TEST_F(MathNumbers, RealsFormsGiveTheBuiltInsResults) {
  const struct {
    const char* name;
    int32_t count;
  } calls[] = {{"min", 2},         {"max", 2},         {"min", 3},
               {"clamp", 3},       {"lerp", 3},        {"point_distance", 4},
               {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2},
               {"angle_difference", 2}};
  const double inputs[] = {-2.5, -0.0, 0, 1, 3e9, kInf, kNaN};
  constexpr int32_t kInputs = sizeof inputs / sizeof inputs[0];
  for (const auto& call : calls) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(call.name, &id)) << call.name;
    BuiltInRealsForm form = Code_Function_RealsForm(id);
    ASSERT_NE(form, nullptr) << call.name;
    int32_t choices = 1;
    for (int32_t k = 0; k < call.count; ++k) choices *= kInputs;
    for (int32_t choice = 0; choice < choices; ++choice) {
      std::vector<double> picked;
      // The choice is read as a number in base 7, lowest digit first: with two arguments, choice 9
      // has digits 2 and 1 and picks 0 and -0.0. Two arguments make 49 choices, four make 2401.
      for (int32_t k = 0, rest = choice; k < call.count; ++k, rest /= kInputs) picked.push_back(inputs[rest % kInputs]);
      std::vector<SValue> args = RealArgs(picked);
      double called = Call(call.name, RealArgs(picked)).real(), formed = -7;
      ASSERT_TRUE(form(&formed, call.count, args.data())) << call.name;
      uint64_t a, b;
      std::memcpy(&a, &called, 8);
      std::memcpy(&b, &formed, 8);
      EXPECT_EQ(a, b) << call.name << " of choice " << choice << ": " << called << " by the call, " << formed;
    }
  }
  EXPECT_TRUE(NothingReported());
}

TEST_F(MathNumbers, TwoArgumentPowersAndLogarithms) {
  // The base comes first. The expected value is the same quotient of logarithms, not a plain 10,
  // because the comparison is exact.
  EXPECT_EQ(Call("logn", {Real(2), Real(1024)}).real(), std::log(1024.0) / std::log(2.0));
  EXPECT_EQ(Call("power", {Real(2), Real(10)}).real(), 1024);
  EXPECT_EQ(Call("power", {Real(-2), Real(3)}).real(), -8);
  EXPECT_TRUE(std::isnan(Call("power", {Real(-8), Real(1.0 / 3)}).real())) << "the C library's result";
}

TEST_F(MathNumbers, SqrtOfANegativeNumberReports) {
  EXPECT_EQ(Call("sqrt", {Real(-4)}).real(), 0);
  EXPECT_TRUE(Reported("Cannot apply sqrt to negative number.", false));
  // -0.0 is not below zero, so it passes without a report.
  EXPECT_EQ(Call("sqrt", {Real(-0.0)}).real(), 0);
  EXPECT_TRUE(NothingReported());
}

struct ManyArgCase {
  const char* name;
  std::vector<double> args;
  double expected;
};

TEST_F(MathNumbers, StatisticsClampAndLerp) {
  // The median of an even count is the upper middle value: 1, 2, 3, 4 gives 3. With crossed bounds
  // the upper one wins: clamp(5, 10, 0) is raised to 10, then cut to 0. A lerp amount above 1 runs
  // past the end: 2 + (4 - 2) * 1.5 = 5.
  const ManyArgCase cases[] = {
      {"min", {}, 0},
      {"max", {}, 0},
      {"min", {4, -2, 7}, -2},
      {"max", {4, -2, 7}, 7},
      {"min3", {3, 1, 2}, 1},
      {"max3", {3, 1, 2}, 3},
      {"mean", {}, 0},
      {"mean", {1, 2}, 1.5},
      {"mean", {0.1, 0.2, 0.3}, (0.1 + 0.2 + 0.3) / 3},
      {"median", {}, 0},
      {"median", {1, 2, 3, 4}, 3},
      {"median", {5, 1, 3}, 3},
      {"median", {3e9, 1}, 3e9},
      {"median", {2, 2, -1, 2, 9}, 2},
      {"clamp", {5, 10, 0}, 0},
      {"clamp", {5, 0, 10}, 5},
      {"clamp", {-5, 0, 10}, 0},
      {"clamp", {15, 0, 10}, 10},
      {"lerp", {2, 4, 0.25}, 2.5},
      {"lerp", {2, 4, 1.5}, 5},
  };
  for (const ManyArgCase& c : cases) {
    EXPECT_EQ(Call(c.name, RealArgs(c.args)).real(), c.expected) << c.name << " of " << c.args.size();
    // A form for real arguments gives the same, or leaves the call to the built-in.
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(c.name, &id));
    if (BuiltInRealsForm form = Code_Function_RealsForm(id)) {
      std::vector<SValue> args = RealArgs(c.args);
      double out = -7;
      // A form that returns false has declined the call, which is accepted only for an empty
      // argument list.
      if (form(&out, static_cast<int32_t>(args.size()), args.data())) EXPECT_EQ(out, c.expected) << c.name;
      else EXPECT_TRUE(c.args.empty()) << c.name << " of " << c.args.size();
    }
  }
  EXPECT_EQ(Call("lerp", {Real(2), Real(4)}).real(), 0) << "lerp needs exactly three arguments";
  EXPECT_TRUE(NothingReported());
}

TEST_F(MathNumbers, MinAndMaxKeepTheEarliestOfEqualValues) {
  // The result is a copy of the chosen argument: -0.0 against 0.0 tells which one was kept.
  EXPECT_TRUE(std::signbit(Call("min", {Real(-0.0), Real(0.0)}).real()));
  EXPECT_FALSE(std::signbit(Call("min", {Real(0.0), Real(-0.0)}).real()));
  EXPECT_FALSE(std::signbit(Call("max", {Real(0.0), Real(-0.0)}).real()));
  EXPECT_EQ(Call("min", {Real(2), Real(1), Real(1)}).real(), 1);
  // The forms for real arguments keep the same one.
  for (const char* name : {"min", "max"}) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(name, &id));
    ASSERT_NE(Code_Function_RealsForm(id), nullptr) << name;
    for (double first : {0.0, -0.0}) {
      // The two zeros differ only in sign, so the sign of the result shows whether the first was
      // kept.
      SValue args[2] = {Real(first), Real(-first)};
      double out = 1;
      ASSERT_TRUE(Code_Function_RealsForm(id)(&out, 2, args));
      EXPECT_EQ(std::signbit(out), std::signbit(first)) << name << " " << first;
    }
  }
}

TEST_F(MathNumbers, MinAndMaxRefuseStrings) {
  EXPECT_EQ(Call("min", {Real(3), Text("a")}).real(), 0);
  EXPECT_TRUE(Reported("Error min(): illegal argument; strings not permitted", false));
  EXPECT_EQ(Call("max", {Text("a"), Real(3)}).real(), 0);
  EXPECT_TRUE(Reported("Error max(): illegal argument; strings not permitted", false));
  // A 64-bit integer is refused with the same message as a string, and max3 reports under the name
  // max().
  EXPECT_EQ(Call("max3", {Real(1), Real(2), Int64(9)}).real(), 0);
  EXPECT_TRUE(Reported("Error max(): illegal argument; strings not permitted", false));
}

TEST_F(MathNumbers, NonRealArgumentsReadAsTheirNumberOrZero) {
  EXPECT_EQ(Call("mean", {Int64(4), Real(2)}).real(), 3);
  // The text is not parsed: "5" reads as 0. Below, undefined also reads as 0 and is then raised to
  // the lower bound, 1.
  EXPECT_EQ(Call("sqr", {Text("5")}).real(), 0);
  EXPECT_EQ(Call("clamp", {Undefined(), Real(1), Real(2)}).real(), 1);
}

TEST_F(MathNumbers, MathEpsilonAcceptsZeroUpToOne) {
  EXPECT_EQ(Call("math_set_epsilon", {Real(0)}).real(), 0);
  EXPECT_EQ(MathEpsilon, 0);
  Call("math_set_epsilon", {Real(0.5)});
  EXPECT_EQ(MathEpsilon, 0.5);
  EXPECT_TRUE(NothingReported());

  // NaN is tried because it fails every ordered comparison, so a test for "below 0 or at least 1"
  // alone would let it through.
  for (double bad : {1.0, -0.1, kNaN}) {
    Call("math_set_epsilon", {Real(bad)});
    EXPECT_TRUE(Reported("math_set_epsilon :: value should be between 0 and 1", true)) << bad;
    EXPECT_EQ(MathEpsilon, 0.5);
  }
  // A string or a wrong argument count is ignored silently: no report, and the epsilon stays at
  // 0.5.
  Call("math_set_epsilon", {Text("0.1")});
  Call("math_set_epsilon", {Real(0.1), Real(0.2)});
  EXPECT_EQ(MathEpsilon, 0.5);
  EXPECT_TRUE(NothingReported());
}

TEST(MathEntries, AbsModAndDiv) {
  // Unlike the abs built-in, these keep double precision, so -0.1 gives exactly 0.1.
  EXPECT_EQ(Math_Abs(-0.1), 0.1);
  EXPECT_EQ(F_Abs_Direct(-0.1), 0.1);
  EXPECT_TRUE(std::signbit(Math_Abs(-0.0))) << "-0.0 stays -0.0";
  EXPECT_FALSE(std::signbit(F_Abs_Direct(-0.0)));
  // The remainder takes the dividend's sign: -7 = 3 * -2 - 1, and 7.5 = -2 * -3 + 1.5.
  EXPECT_EQ(Math_Mod(-7, 3), -1);
  EXPECT_EQ(Math_Mod(7.5, -2), 1.5);
  // Both operands are cut to 64-bit integers first, and the quotient is cut toward zero: 7.9 and
  // -2.5 become 7 and -2, giving -3. The lowest integer divided by -1 does not fit in 64 bits and
  // is undefined in plain C++, so it needs handling of its own, as does a zero divisor.
  struct Case {
    double a, b, expected;
  } divs[] = {
      {7.9, -2.5, -3},
      {-7, 2, -3},
      {1e30, 2, -4611686018427387904.0},  // the dividend converts to the lowest 64-bit integer
      {5, 0.9, 0},                        // a divisor that truncates to 0 gives 0, no signal
      {5, 0, 0},
      {-9223372036854775808.0, -1, -9223372036854775808.0},  // the overflowing quotient wraps
  };
  for (const Case& c : divs) EXPECT_EQ(Math_Div(c.a, c.b), c.expected) << c.a << " div " << c.b;
}

}  // namespace

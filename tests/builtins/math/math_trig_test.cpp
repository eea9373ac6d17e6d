// Trigonometry, geometry and angle differences: single-precision results with their snaps.
#include <cstring>

#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

// The pi constant of scripts: pi rounded to single precision.
const double kPiConstant = 3.1415927410125732;

class MathTrig : public MathFamilyTest {};

// The comparison with expected is exact, with no tolerance, so the value is written out to the
// digits of the rounded result, and 0 and -0.0 are different expectations.
struct Case {
  const char* name;
  std::vector<double> args;
  double expected;
};

// Gives text such as "arctan2(1.000000, -1.000000)". std::to_string keeps six decimals, so
// 1.00000001 shows as 1.000000 in a failure message.
std::string describe(const Case& c) {
  std::string s = std::string(c.name) + "(";
  for (size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + std::to_string(c.args[i]);
  return s + ")";
}

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Call call(c.name, RealArgs(c.args));
    double got = call.real();
    EXPECT_EQ(got, c.expected) << describe(c);
    // EXPECT_EQ takes -0.0 and 0 as equal, so the sign is checked apart: lengthdir_x(10, 90) must
    // give -0.0, but lengthdir_y(10, 180) plain 0.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << describe(c);
    EXPECT_EQ(got, F(got)) << describe(c) << " is not a single-precision number";
  }
}

// The sine of kPiConstant is about -8.7e-8 and that of 0.000001 about 1e-6; both must come out as
// plain 0. A near miss of 0.5 is kept: dcos(60) stays at 0.4999999701976776, the single-precision
// number just below it.
TEST_F(MathTrig, TrigonometrySnapsTinyResultsToZero) {
  expectAll({
      {"sin", {kPiConstant}, 0},
      {"sin", {0.000001}, 0},
      {"sin", {1}, 0.8414709568023682},
      {"cos", {0.3}, 0.9553365111351013},
      {"tan", {0}, 0},
      {"dsin", {30}, 0.5},
      {"dsin", {180}, 0},
      {"dcos", {90}, 0},
      {"dcos", {60}, 0.4999999701976776},
      {"dtan", {45}, 1},
      {"arcsin", {0.5}, 0.5235987901687622},
      {"arcsin", {1.00000001}, F(1.5707963267948966)},
      {"arccos", {1.00000001}, 0},
      {"darcsin", {0.5}, 30},
      {"darccos", {0}, 90},
      {"darccos", {-1}, 180},
      {"arctan", {0.000001}, 0},
      {"darctan", {1}, 45},
      {"arctan2", {1, -1}, 2.356194496154785},
      {"darctan2", {-1, 0}, -90},
  });
  // The two 1.00000001 rows must raise no error message, besides giving the results for 1.
  EXPECT_TRUE(NothingReported());
}

TEST_F(MathTrig, InverseFunctionsReportArgumentsOutsideTheRange) {
  // 1.0000001 stays above 1 in single precision; 1.00000001 rounds to 1 and is accepted above.
  const Case cases[] = {
      {"arcsin", {1.0000001}, 0}, {"arcsin", {-2}, 0}, {"darcsin", {1.5}, 0},
      {"arccos", {1.0000001}, 0}, {"darccos", {-1.0000001}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.name, RealArgs(c.args)).real(), 0) << describe(c);
    // The degree variants report under the name of the radian function: darcsin contains "sin" and
    // expects the arcsin() message, darccos the arccos() one.
    const char* message = std::string(c.name).find("sin") != std::string::npos ? "Error in function arcsin()."
                                                                                 : "Error in function arccos().";
    EXPECT_TRUE(Reported(message, false)) << describe(c);
  }
}

TEST_F(MathTrig, DegreeConversionsUseSinglePrecisionPiInDouble) {
  EXPECT_EQ(Call("degtorad", {Real(180)}).real(), kPiConstant);
  // The result is about 179.999995, which single precision would round to 180, so this line fails
  // if the function rounds its result.
  EXPECT_EQ(Call("radtodeg", {Real(3.141592653589793)}).real(), 3.141592653589793 * 180 / kPiConstant);
  EXPECT_EQ(Call("radtodeg", {Real(kPiConstant)}).real(), 180);
}

// Directions are in degrees, counter-clockwise, with y growing downwards: a target at (0, 5) lies
// at 270 and one at (1, -1) at 45. Coinciding points give 0, while a target straight to the right
// gives -0.0.
TEST_F(MathTrig, PointDirectionAndDistance) {
  expectAll({
      {"point_direction", {0, 0, 0, 5}, 270},
      {"point_direction", {0, 0, 0, 0}, 0},
      {"point_direction", {0, 0, 1, -1}, 45},
      {"point_direction", {0, 0, -1, 0}, 180},
      {"point_direction", {0, 0, 1, 0}, -0.0},
      {"point_direction", {0, 0, 1, 1}, 315},
      {"point_direction", {0, 0, -1, -1}, 135},
      {"point_direction", {0, 0, 3, -4}, 53.13010025024414},
      {"point_direction", {10, 10, 10, -3}, 90},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_distance", {0.1, 0.2, 1.3, 2.9}, 2.9546573162078857},
      {"point_distance_3d", {1, 2, 3, 4, 6, 8}, 7.071067810058594},
      {"dot_product_normalised", {3, 4, 6, 8}, 1},
      {"dot_product_normalised", {1, 0, 0, 1}, 0},
      {"dot_product_normalised", {1, 1, 1, 0}, 0.7071067690849304},
      {"dot_product_normalised", {0.1, 0.7, 0.3, 0.9}, 0.9838699102401733},
      {"dot_product_3d_normalised", {1, 2, 2, 2, 4, 4}, 1},
  });
  EXPECT_EQ(F_PointDirection_Direct(0, 0, 3, -4), 53.13010025024414f);
}

TEST_F(MathTrig, DotProductsInDoublePrecision) {
  // The sum 0.08 + 0.03 is compared as a double; unlike the normalised products above, it is not
  // rounded to single precision.
  EXPECT_EQ(Call("dot_product", {Real(0.1), Real(0.2), Real(0.3), Real(0.4)}).real(), 0.4 * 0.2 + 0.3 * 0.1);
  EXPECT_EQ(Call("dot_product_3d", {Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}).real(), 32);
}

// The y result is negated because y grows downwards. Only a tiny fraction is cut off:
// lengthdir_x(10, 90) comes to about -4.4e-7 and becomes -0.0, while lengthdir_x(100, 60) stays at
// 49.999996185302734 and is not raised to 50.
TEST_F(MathTrig, LengthdirSnapsToWholeNumbers) {
  expectAll({
      {"lengthdir_x", {10, 90}, -0.0},
      {"lengthdir_y", {10, 90}, -10},
      {"lengthdir_x", {10, 0}, 10},
      {"lengthdir_y", {10, 0}, -0.0},
      {"lengthdir_x", {10, 180}, -10},
      {"lengthdir_y", {10, 180}, 0},
      {"lengthdir_x", {10, 270}, 0},
      {"lengthdir_y", {10, 270}, 10},
      {"lengthdir_x", {10, 45}, 7.071067810058594},
      {"lengthdir_y", {10, 45}, -7.071067810058594},
      {"lengthdir_x", {5, 30}, 4.330126762390137},
      {"lengthdir_y", {5, 30}, -2.5},
      {"lengthdir_x", {100, 60}, 49.999996185302734},
      {"lengthdir_y", {3, 123}, -2.5160117149353027},
  });
  EXPECT_EQ(F_LengthdirX_Direct(3, 123), -1.6339170932769775f);
  EXPECT_EQ(F_LengthdirY_Direct(100, 60), -86.60254669189453f);
}

// Results lie from -180 up to but not including 180, so half a turn gives -180 in either
// direction. The 0.1 and 0.2 row shows the rounding: near 540 single-precision numbers are about
// 0.00006 apart, which turns -0.1 into -0.0999755859375.
TEST_F(MathTrig, AngleDifference) {
  const Case cases[] = {
      {"angle_difference", {10, 350}, 20},   {"angle_difference", {350, 10}, -20},
      {"angle_difference", {180, 0}, -180},  {"angle_difference", {0, 180}, -180},
      {"angle_difference", {720.5, 0}, 0.5}, {"angle_difference", {0.1, 0.2}, -0.0999755859375},
      {"angle_difference", {1e10, 0}, -80},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, RealArgs(c.args)).real(), c.expected) << describe(c);
  EXPECT_TRUE(NothingReported());
}

// angle_difference and lengthdir take their remainders and integer parts without the C library where
// they can: over angles around every multiple of 360 they take apart, and lengths with and without
// fractions, they give, bit for bit, what the single-precision formulas give through fmod and modf.
TEST_F(MathTrig, AngleDifferenceAndLengthdirGiveTheLibraryFormulasBitForBit) {
  const double nan = std::nan(""), inf = INFINITY;
  auto f = [](double x) { return static_cast<double>(static_cast<float>(x)); };
  // Comparing the raw bits lets a NaN match a NaN, which == would refuse, and tells -0.0 from 0.
  auto bits = [](double x) { uint64_t b; std::memcpy(&b, &x, 8); return b; };
  const double angles[] = {0, -0.0, 0.1, 179.99998, 180, 359.99997, 360, 360.00003, 540, 719.99994, 720,
                           900, 1079.9999, 1080, 1440.5, 1e10, -0.1, -359.99997, -360, -360.00003, -720,
                           -1079.5, -1e10, inf, -inf, nan};
  for (double a : angles) {
    for (double b : angles) {
      double d = f(f(a) - f(b));
      // fmod keeps the sign of its first argument, so the remainder lies between -360 and 360, and
      // adding 540 makes it positive before the second fmod. For 10 and 350: -340, 200, 200, and
      // 20 after the final subtraction.
      d = f(f(std::fmod(d, 360.0)) + 540.0);
      double expected = f(std::fmod(d, 360.0)) - 180.0;
      EXPECT_EQ(bits(Call("angle_difference", {Real(a), Real(b)}).real()), bits(expected)) << a << ", " << b;
    }
  }
  const double kPi = static_cast<double>(3.1415927f);
  // modf cuts towards zero and keeps the sign, so -0.00005 becomes -0.0. An infinity has fraction
  // 0 and stays infinite; a NaN fails the comparison and is returned as it is.
  auto snap = [](float v) {
    float whole, fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : v;
  };
  // 1e-5 falls under the snap limit, 8388607.5 is the largest single-precision number that still
  // has a fraction, and 1e8 can have none.
  const double lengths[] = {0, -0.0, 1e-5, -1e-5, 0.5, -2.5, 3, 100, 8388607.5, 1e8, -1e8, inf, -inf, nan};
  const double directions[] = {0, 30, 45, 90, 123, 180, 270, -45, 1e6, nan};
  for (double length : lengths) {
    for (double direction : directions) {
      double radians = f(f(direction) * kPi / 180.0);
      // The cosine is taken in double and rounded to single before the product. Two
      // single-precision factors multiply exactly in double, so the product is rounded just once,
      // by the cast.
      float x = snap(static_cast<float>(f(std::cos(radians)) * f(length)));
      // The negation comes before the snap, so a zero sine with a positive length gives -0.0.
      float y = snap(-static_cast<float>(f(std::sin(radians)) * f(length)));
      EXPECT_EQ(bits(Call("lengthdir_x", {Real(length), Real(direction)}).real()), bits(x))
          << length << ", " << direction;
      EXPECT_EQ(bits(Call("lengthdir_y", {Real(length), Real(direction)}).real()), bits(y))
          << length << ", " << direction;
    }
  }
  EXPECT_TRUE(NothingReported());
}

// A text argument is not converted to a number, and too few or too many arguments are refused
// alike: the result is 0 and the message is reported with the flag set to true.
TEST_F(MathTrig, AngleDifferenceRefusesOtherArgumentsFatally) {
  const char* message = "angle_difference: illegal argument or argument count";
  EXPECT_EQ(Call("angle_difference", {Real(1), Text("2")}).real(), 0);
  EXPECT_TRUE(Reported(message, true));
  EXPECT_EQ(Call("angle_difference", {Real(1)}).real(), 0);
  EXPECT_TRUE(Reported(message, true));
  EXPECT_EQ(Call("angle_difference", {Real(1), Real(2), Real(3)}).real(), 0);
  EXPECT_TRUE(Reported(message, true));
}

}  // namespace

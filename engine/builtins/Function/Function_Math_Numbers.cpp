// The numeric built-ins of the math family: rounding, powers and logarithms, the variadic statistics,
// clamping, interpolation and the math epsilon, with the compiled code's arithmetic entries; then
// trigonometry, geometry and angle differences, which compute in single precision: every float conversion
// there belongs to the result.
#include <cmath>
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/builtins/Function/Function_Math_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

double arg0(const SValue* args) { return Math_ArgReal(args[0]); }
double arg1(const SValue* args) { return Math_ArgReal(args[1]); }

// min (smallest) or max: a real copy of the first argument, replaced by each later one that is strictly
// smaller (larger); every argument must be a real.
void extreme(SValue& result, int32_t argc, const SValue* args, bool smallest) {
  if (argc <= 0) return;
  for (int32_t i = 0; i < argc; ++i) {
    if (Value_Kind(&args[i]) != KIND_REAL) {
      Error_ShowRuntime(smallest ? "Error min(): illegal argument; strings not permitted"
                                 : "Error max(): illegal argument; strings not permitted",
                        false);
      return;
    }
  }
  double best = args[0].value.real;
  for (int32_t i = 1; i < argc; ++i) {
    double x = args[i].value.real;
    if (smallest ? x < best : x > best) best = x;
  }
  Value_SetReal(&result, best);
}

// Pi rounded to single precision and widened: the factor of every degree/radian conversion here.
constexpr double kPi = static_cast<double>(3.1415927f);
// The single-precision value of 1e-5 below which a trigonometric result becomes 0.
constexpr float kTrigSnap = 0.00001f;
// The fractional magnitude below which a lengthdir result becomes its integer part.
constexpr float kDirectionSnap = 0.0001f;

float f32(double x) { return static_cast<float>(x); }
float argF(const SValue* args, int i) { return f32(Math_ArgReal(args[i])); }

float trigSnap(float r) { return std::fabs(r) < kTrigSnap ? 0.0f : r; }

// v, or its integer part where its fraction is smaller than the snap. The integer part is taken through an
// int where v has a fraction at all (under 2^23), its sign kept for the zero of a small negative v; a larger
// v, an infinity or a NaN is its own integer part (or gives itself back either way).
float directionSnap(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return v;
  float whole = std::copysign(static_cast<float>(static_cast<int32_t>(v)), v);
  float fraction = v - whole;  // exact
  return std::fabs(fraction) < kDirectionSnap ? whole : v;
}

// fmod(x, 360), which is exact: x itself below 360 in magnitude, and for 360 <= x < 1080 the difference
// with 360 or 720, exact too as each lies within twice the other; the library's fmod for the rest (NaN
// included).
double mod360(double x) {
  if (x >= 0.0) {
    if (x < 360.0) return x;
    if (x < 720.0) return x - 360.0;
    if (x < 1080.0) return x - 720.0;
  } else if (x > -360.0) {
    return x;
  }
  return std::fmod(x, 360.0);
}

// The signed difference of two angles in degrees, in single precision as angle_difference gives it.
double angleDifference(float a, float b) {
  float d = f32(static_cast<double>(a) - static_cast<double>(b));
  d = f32(mod360(static_cast<double>(d)));
  d = f32(static_cast<double>(d) + 540.0);
  d = f32(mod360(static_cast<double>(d)));
  return static_cast<double>(d) - 180.0;
}

// Degrees to radians in single precision: float(float(x) * pi / 180).
float radiansOf(float degrees) { return f32(static_cast<double>(degrees) * kPi / 180.0); }
// Radians to degrees in single precision: float(r * 180 / pi).
float degreesOf(float radians) { return f32(static_cast<double>(radians) * 180.0 / kPi); }

void setTrig(SValue& result, float r) { Value_SetReal(&result, trigSnap(r)); }

// The argument of arcsin or arccos in single precision; false after reporting one outside [-1, 1].
bool inverseArg(const SValue* args, const char* message, float* f) {
  *f = argF(args, 0);
  if (*f < -1.0f || *f > 1.0f) {
    Error_ShowRuntime(message, false);
    return false;
  }
  return true;
}

// The single-precision length of a vector given in single-precision coordinates.
float lengthOf(const float* v, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(v[i]) * v[i];
  return f32(std::sqrt(static_cast<double>(f32(sum))));
}

// point_distance over n coordinates: args hold the first point's n coordinates, then the second's.
void distance(SValue& result, const SValue* args, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double d = static_cast<double>(argF(args, n + i)) - static_cast<double>(argF(args, i));
    sum += d * d;
  }
  Value_SetReal(&result, f32(std::sqrt(static_cast<double>(f32(sum)))));
}

// The dot product of two n-coordinate vectors divided by the product of their lengths.
void normalisedDot(SValue& result, const SValue* args, int n) {
  float a[3], b[3];
  double dot = 0;
  for (int i = 0; i < n; ++i) {
    a[i] = argF(args, i);
    b[i] = argF(args, n + i);
    dot += static_cast<double>(a[i]) * b[i];
  }
  float lengths = f32(static_cast<double>(lengthOf(a, n)) * lengthOf(b, n));
  Value_SetReal(&result, f32(dot / lengths));
}

}  // namespace

double Math_Abs(double x) { return x >= 0 ? x : -0.0 - x; }

double F_Abs_Direct(double x) { return std::fabs(x); }

double Math_Mod(double a, double b) { return std::fmod(a, b); }

double Math_Div(double a, double b) {
  int64_t n = Convert_RealToInt64(a);
  int64_t d = Convert_RealToInt64(b);
  if (d == 0) return 0.0;
  if (d == -1) return static_cast<double>(static_cast<int64_t>(0 - static_cast<uint64_t>(n)));
  return static_cast<double>(n / d);
}

double Math_AbsForm(double x) { return std::fabs(static_cast<float>(x)); }
BUILTIN(F_Abs) { Value_SetReal(&result, Math_AbsForm(arg0(args))); }

double Math_RoundForm(double x) { return Convert_RoundToInt32(x); }
BUILTIN(F_Round) { Value_SetReal(&result, Math_RoundForm(arg0(args))); }

double Math_FloorForm(double x) { return std::floor(x); }
BUILTIN(F_Floor) { Value_SetReal(&result, Math_FloorForm(arg0(args))); }

double Math_CeilForm(double x) { return std::ceil(x); }
BUILTIN(F_Ceil) { Value_SetReal(&result, Math_CeilForm(arg0(args))); }

double Math_FracForm(double x) {
  double whole;
  return std::modf(x, &whole);
}
BUILTIN(F_Frac) { Value_SetReal(&result, Math_FracForm(arg0(args))); }

double Math_SignForm(double x) { return x > 0 ? 1 : (x == 0 ? 0 : -1); }
BUILTIN(F_Sign) { Value_SetReal(&result, Math_SignForm(arg0(args))); }

double Math_SqrForm(double x) { return x * x; }
BUILTIN(F_Sqr) { Value_SetReal(&result, Math_SqrForm(arg0(args))); }

// A negative number is reported; the real form then gives the real 0 that the call's result was preset to.
double Math_SqrtForm(double x) {
  if (x < 0) [[unlikely]] {
    Error_ShowRuntime("Cannot apply sqrt to negative number.", false);
    return 0.0;
  }
  return std::sqrt(x);
}
BUILTIN(F_Sqrt) {
  double x = arg0(args);
  if (x < 0) {
    Error_ShowRuntime("Cannot apply sqrt to negative number.", false);
    return;
  }
  Value_SetReal(&result, std::sqrt(x));
}

double Math_ExpForm(double x) { return std::exp(x); }
BUILTIN(F_Exp) { Value_SetReal(&result, Math_ExpForm(arg0(args))); }

double Math_LnForm(double x) { return std::log(x); }
BUILTIN(F_Ln) { Value_SetReal(&result, Math_LnForm(arg0(args))); }

double Math_Log2Form(double x) { return std::log(x) / std::log(2.0); }
BUILTIN(F_Log2) { Value_SetReal(&result, Math_Log2Form(arg0(args))); }

double Math_Log10Form(double x) { return std::log10(x); }
BUILTIN(F_Log10) { Value_SetReal(&result, Math_Log10Form(arg0(args))); }

BUILTIN(F_Logn) { Value_SetReal(&result, std::log(arg1(args)) / std::log(arg0(args))); }

BUILTIN(F_Power) { Value_SetReal(&result, std::pow(arg0(args), arg1(args))); }

bool Math_MinOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc == 2) {
    // The common pair without the loop: the second only when strictly smaller.
    *out = args[1].value.real < args[0].value.real ? args[1].value.real : args[0].value.real;
    return true;
  }
  if (argc <= 0) return false;
  double best = args[0].value.real;
  for (int32_t i = 1; i < argc; ++i)
    if (args[i].value.real < best) best = args[i].value.real;
  *out = best;
  return true;
}

bool Math_MaxOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc == 2) {
    *out = args[1].value.real > args[0].value.real ? args[1].value.real : args[0].value.real;
    return true;
  }
  if (argc <= 0) return false;
  double best = args[0].value.real;
  for (int32_t i = 1; i < argc; ++i)
    if (args[i].value.real > best) best = args[i].value.real;
  *out = best;
  return true;
}

BUILTIN(F_Min) { extreme(result, argc, args, true); }

BUILTIN(F_Max) { extreme(result, argc, args, false); }

BUILTIN(F_Min3) { extreme(result, argc, args, true); }

BUILTIN(F_Max3) { extreme(result, argc, args, false); }

BUILTIN(F_Mean) {
  if (argc <= 0) return;
  double sum = 0;
  for (int32_t i = 0; i < argc; ++i) sum += Math_ArgReal(args[i]);
  Value_SetReal(&result, sum / argc);
}

BUILTIN(F_Median) {
  if (argc <= 0) return;
  // Selection order: count times the smallest argument not yet taken, the first of equal ones.
  auto* sorted = static_cast<double*>(MEM_ALLOC(sizeof(double) * static_cast<size_t>(argc) + static_cast<size_t>(argc)));
  auto* taken = reinterpret_cast<bool*>(sorted + argc);
  for (int32_t n = 0; n < argc; ++n) {
    int32_t pick = -1;
    for (int32_t i = 0; i < argc; ++i) {
      if (taken[i]) continue;
      if (pick < 0 || Math_ArgReal(args[i]) < Math_ArgReal(args[pick])) pick = i;
    }
    taken[pick] = true;
    sorted[n] = Math_ArgReal(args[pick]);
  }
  Value_SetReal(&result, sorted[argc / 2]);
  MEM_FREE(sorted);
}

BUILTIN(F_Clamp) {
  double r = arg0(args);
  double lo = arg1(args);
  double hi = Math_ArgReal(args[2]);
  if (lo > r) r = lo;
  if (r > hi) r = hi;
  Value_SetReal(&result, r);
}

bool Math_ClampOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 3) return false;
  double r = args[0].value.real;
  if (args[1].value.real > r) r = args[1].value.real;
  if (r > args[2].value.real) r = args[2].value.real;
  *out = r;
  return true;
}

bool Math_LerpOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 3) return false;
  double a = args[0].value.real;
  *out = (args[1].value.real - a) * args[2].value.real + a;
  return true;
}

BUILTIN(F_Lerp) {
  if (argc != 3) return;
  double a = arg0(args);
  Value_SetReal(&result, (arg1(args) - a) * Math_ArgReal(args[2]) + a);
}

BUILTIN(F_MathSetEpsilon) {
  if (argc != 1 || Value_Kind(&args[0]) != KIND_REAL) return;
  double e = args[0].value.real;
  if (e >= 0 && e < 1) {
    MathEpsilon = e;
    return;
  }
  Error_ShowRuntime("math_set_epsilon :: value should be between 0 and 1", true);
}

double Math_SinForm(double x) { return trigSnap(f32(std::sin(static_cast<double>(f32(x))))); }
double Math_CosForm(double x) { return trigSnap(f32(std::cos(static_cast<double>(f32(x))))); }
double Math_TanForm(double x) { return trigSnap(f32(std::tan(static_cast<double>(f32(x))))); }
double Math_DsinForm(double x) { return trigSnap(f32(std::sin(static_cast<double>(radiansOf(f32(x)))))); }
double Math_DcosForm(double x) { return trigSnap(f32(std::cos(static_cast<double>(radiansOf(f32(x)))))); }
double Math_DtanForm(double x) { return trigSnap(f32(std::tan(static_cast<double>(radiansOf(f32(x)))))); }
BUILTIN(F_Sin) { Value_SetReal(&result, Math_SinForm(arg0(args))); }
BUILTIN(F_Cos) { Value_SetReal(&result, Math_CosForm(arg0(args))); }
BUILTIN(F_Tan) { Value_SetReal(&result, Math_TanForm(arg0(args))); }
BUILTIN(F_Dsin) { Value_SetReal(&result, Math_DsinForm(arg0(args))); }
BUILTIN(F_Dcos) { Value_SetReal(&result, Math_DcosForm(arg0(args))); }
BUILTIN(F_Dtan) { Value_SetReal(&result, Math_DtanForm(arg0(args))); }

BUILTIN(F_Arcsin) {
  float f;
  if (inverseArg(args, "Error in function arcsin().", &f)) setTrig(result, f32(std::asin(static_cast<double>(f))));
}

BUILTIN(F_Arccos) {
  float f;
  if (inverseArg(args, "Error in function arccos().", &f)) setTrig(result, f32(std::acos(static_cast<double>(f))));
}

BUILTIN(F_Darcsin) {
  float f;
  if (inverseArg(args, "Error in function arcsin().", &f))
    setTrig(result, degreesOf(f32(std::asin(static_cast<double>(f)))));
}

BUILTIN(F_Darccos) {
  float f;
  if (inverseArg(args, "Error in function arccos().", &f))
    setTrig(result, degreesOf(f32(std::acos(static_cast<double>(f)))));
}

double Math_ArctanForm(double x) { return trigSnap(f32(std::atan(static_cast<double>(f32(x))))); }
BUILTIN(F_Arctan) { Value_SetReal(&result, Math_ArctanForm(arg0(args))); }

double Math_DarctanForm(double x) { return trigSnap(degreesOf(f32(std::atan(static_cast<double>(f32(x)))))); }
BUILTIN(F_Darctan) { Value_SetReal(&result, Math_DarctanForm(arg0(args))); }

BUILTIN(F_Arctan2) {
  setTrig(result, f32(std::atan2(static_cast<double>(argF(args, 0)), static_cast<double>(argF(args, 1)))));
}

BUILTIN(F_Darctan2) {
  float r = f32(std::atan2(static_cast<double>(argF(args, 0)), static_cast<double>(argF(args, 1))));
  setTrig(result, degreesOf(r));
}

double Math_DegtoradForm(double x) { return x * kPi / 180.0; }
BUILTIN(F_Degtorad) { Value_SetReal(&result, Math_DegtoradForm(Math_ArgReal(args[0]))); }

double Math_RadtodegForm(double x) { return x * 180.0 / kPi; }
BUILTIN(F_Radtodeg) { Value_SetReal(&result, Math_RadtodegForm(Math_ArgReal(args[0]))); }

BUILTIN(F_PointDistance) { distance(result, args, 2); }

bool Math_PointDistanceOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 4) return false;
  SValue result;
  distance(result, args, 2);
  *out = result.value.real;
  return true;
}

BUILTIN(F_PointDistance3d) { distance(result, args, 3); }

BUILTIN(F_DotProduct) {
  double x1 = Math_ArgReal(args[0]), y1 = Math_ArgReal(args[1]);
  double x2 = Math_ArgReal(args[2]), y2 = Math_ArgReal(args[3]);
  Value_SetReal(&result, y2 * y1 + x2 * x1);
}

BUILTIN(F_DotProduct3d) {
  double x1 = Math_ArgReal(args[0]), y1 = Math_ArgReal(args[1]), z1 = Math_ArgReal(args[2]);
  double x2 = Math_ArgReal(args[3]), y2 = Math_ArgReal(args[4]), z2 = Math_ArgReal(args[5]);
  Value_SetReal(&result, y2 * y1 + x2 * x1 + z2 * z1);
}

BUILTIN(F_DotProductNormalised) { normalisedDot(result, args, 2); }

BUILTIN(F_DotProduct3dNormalised) { normalisedDot(result, args, 3); }

float F_PointDirection_Direct(float x1, float y1, float x2, float y2) {
  float dx = f32(static_cast<double>(x2) - static_cast<double>(x1));
  float dy = f32(static_cast<double>(y2) - static_cast<double>(y1));
  if (dx == 0.0f) {
    if (dy > 0.0f) return 270.0f;
    return dy < 0.0f ? 90.0f : 0.0f;
  }
  float d = f32(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / kPi);
  return d <= 0.0f ? -0.0f - d : f32(360.0 - static_cast<double>(d));
}

float F_LengthdirX_Direct(float length, float direction) {
  float c = f32(std::cos(static_cast<double>(radiansOf(direction))));
  return directionSnap(f32(static_cast<double>(c) * static_cast<double>(length)));
}

float F_LengthdirY_Direct(float length, float direction) {
  float s = f32(std::sin(static_cast<double>(radiansOf(direction))));
  return directionSnap(-f32(static_cast<double>(s) * static_cast<double>(length)));
}

BUILTIN(F_PointDirection) {
  Value_SetReal(&result, F_PointDirection_Direct(argF(args, 0), argF(args, 1), argF(args, 2), argF(args, 3)));
}

bool Math_PointDirectionOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 4) return false;
  *out = F_PointDirection_Direct(argF(args, 0), argF(args, 1), argF(args, 2), argF(args, 3));
  return true;
}

BUILTIN(F_LengthdirX) { Value_SetReal(&result, F_LengthdirX_Direct(argF(args, 0), argF(args, 1))); }

BUILTIN(F_LengthdirY) { Value_SetReal(&result, F_LengthdirY_Direct(argF(args, 0), argF(args, 1))); }

bool Math_LengthdirXOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 2) return false;
  *out = F_LengthdirX_Direct(f32(args[0].value.real), f32(args[1].value.real));
  return true;
}

bool Math_LengthdirYOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 2) return false;
  *out = F_LengthdirY_Direct(f32(args[0].value.real), f32(args[1].value.real));
  return true;
}

bool Math_AngleDifferenceOfReals(double* out, int32_t argc, const SValue* args) {
  if (argc != 2) return false;
  *out = angleDifference(f32(args[0].value.real), f32(args[1].value.real));
  return true;
}

BUILTIN(F_AngleDifference) {
  if (argc != 2 || Value_Kind(&args[0]) != KIND_REAL || Value_Kind(&args[1]) != KIND_REAL) {
    Error_ShowRuntime("angle_difference: illegal argument or argument count", true);
    return;
  }
  Value_SetReal(&result, angleDifference(argF(args, 0), argF(args, 1)));
}

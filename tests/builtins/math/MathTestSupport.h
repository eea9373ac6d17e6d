// Shared fixture of the math and string built-in tests: the family registered in a fresh built-in table,
// values made for arguments, a call by name through the table, and the last reported run-time error.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "support/BuiltInCaller.h"

namespace mathtest {

using builtintest::Call;
using builtintest::ignoreErrorDialog;
using builtintest::Int64;
using builtintest::NoText;
using builtintest::Real;
using builtintest::RealArgs;
using builtintest::Text;
using builtintest::Undefined;

// The single-precision value of x, widened.
inline double F(double x) { return static_cast<double>(static_cast<float>(x)); }

class MathFamilyTest : public testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Clear();
    InitMathFunctions();
    Error_FreeState();
    Error_SetDialogHandler(ignoreErrorDialog);
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    // The error reports go to the log console; they are shown only when the test failed, with the
    // failure messages that were captured with them.
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(log.c_str(), stderr);
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    builtintest::ResetErrors();
    MathEpsilon = 1e-16;
  }

  // The message of the last reported run-time error ("" when none), clearing the error state so that the
  // next report shows too.
  static std::string TakeError() { return builtintest::TakeError(); }
  // True when the last report carried message and was (not) fatal; clears the error state.
  static testing::AssertionResult Reported(const char* message, bool fatal) {
    bool wasFatal = Error_FatalShown();
    std::string shown = TakeError();
    if (shown.find(message) == std::string::npos)
      return testing::AssertionFailure() << "no report of \"" << message << "\" in \"" << shown << "\"";
    if (wasFatal != fatal) return testing::AssertionFailure() << (fatal ? "not fatal: " : "fatal: ") << shown;
    return testing::AssertionSuccess();
  }
  static bool NothingReported() { return TakeError().empty(); }
};

}  // namespace mathtest

// Shared by the tests of the misc built-ins: the shared built-in calls, and reading what the run-time
// error report last showed.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Misc.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "support/BuiltInCaller.h"

namespace misctest {

using builtintest::Call;
using builtintest::ignoreErrorDialog;
using builtintest::IndexOf;
using builtintest::Real;
using builtintest::ResetErrors;
using builtintest::Text;

// The message of the last reported run-time error ("" when none), clearing the error state so that the
// next report shows too.
inline std::string TakeError() {
  bool fatal = Error_FatalShown();
  std::string shown = builtintest::TakeError();
  return fatal ? "FATAL: " + shown : shown;
}

// True when the last report carried the message and was not fatal; clears the error state.
inline testing::AssertionResult Reported(const char* message) {
  std::string shown = TakeError();
  if (shown.rfind("FATAL: ", 0) == 0) return testing::AssertionFailure() << "fatal: " << shown;
  if (shown.find(message) == std::string::npos)
    return testing::AssertionFailure() << "no report of \"" << message << "\" in \"" << shown << "\"";
  return testing::AssertionSuccess();
}

}  // namespace misctest

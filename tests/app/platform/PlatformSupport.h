// Shared helpers of the platform tests: calling a built-in function directly and capturing the runner
// console.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"

namespace platformtest {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Puts a capturing console in place of the runner console for the fixture's life.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }
  void TearDown() override {
    DebugConsole = oldConsole;
    Code_Function_Clear();
  }
  CaptureConsole console;

 private:
  tagIConsole* oldConsole = nullptr;
};

}  // namespace platformtest

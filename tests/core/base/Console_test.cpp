/*
 * Checks where console output goes: to standard output, and to a log file for each console when
 * its setting is on. The settings are global and borrow the file name pointers, so each test
 * clears them before the names go away.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "support/TestSupport.h"

namespace {

class ConsoleFiles : public testing::Test {
 protected:
  // Must stay declared before the two names, whose initializers call it.
  TempDir dir;
  std::string logName = dir.file("out.log");
  std::string debugName = dir.file("debug.log");
  void SetUp() override {
    RunSettings& s = Runner_Settings();
    s.logConsoleToFile = 1;
    // Only the pointer is stored; the string must not change or die while the setting is in use.
    s.logConsoleFileName = logName.data();
    s.debugConsoleToFile = 1;
    s.debugConsoleFileName = debugName.data();
  }
  void TearDown() override {
    RunSettings& s = Runner_Settings();
    s.logConsoleToFile = 0;
    s.logConsoleFileName = nullptr;
    s.debugConsoleToFile = 0;
    s.debugConsoleFileName = nullptr;
  }
};

TEST_F(ConsoleFiles, EachConsoleAppendsToItsOwnFile) {
  LogConsole->Output("developer %d\n", 1);
  DebugConsole->Output("runner %s\n", "two");
  LogConsole->Output("developer %d\n", 3);
  EXPECT_EQ(ReadFileText(logName), "developer 1\ndeveloper 3\n");
  EXPECT_EQ(ReadFileText(debugName), "runner two\n");
}

// The cut applies to one Output call: of 5000 characters, the file gets the first 4095.
TEST_F(ConsoleFiles, FileLinesAreCutTo4095CharactersAndStdoutGetsTheWhole) {
  std::string longText(5000, 'x');
  testing::internal::CaptureStdout();
  LogConsole->Output("%s", longText.c_str());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, longText);
  EXPECT_EQ(ReadFileText(logName), std::string(4095, 'x'));
}

TEST_F(ConsoleFiles, NullFormatWritesNothing) {
  LogConsole->Output(nullptr);
  EXPECT_EQ(ReadFileText(logName), "");
}

TEST(Console, WithoutFileOptionsNothingIsWritten) {
  TempDir dir;
  RunSettings& s = Runner_Settings();
  std::string name = dir.file("never.log");
  s.logConsoleFileName = name.data();  // name kept but the option is off
  LogConsole->Output("quiet\n");
  // Reset before the local name is destroyed.
  s.logConsoleFileName = nullptr;
  EXPECT_EQ(ReadFileText(name), "");
}

}  // namespace

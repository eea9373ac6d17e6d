// Starting programs and opening files: argument vectors, working folders, waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files/Support_File.h"
#include "engine/core/Files/Support_File_Internal.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Waits (at most five seconds) for a file that a process started without waiting makes.
bool appears(const std::string& path) {
  // The check comes before the sleep, so a file that is already there costs no delay. 100 rounds
  // of 50 ms give the five seconds.
  for (int i = 0; i < 100; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

using Words = std::vector<std::string>;

}  // namespace

// Double quotes group characters without ending a word, so x"y z"w is the one word xy zw. A
// backslash is special only before a quote: \" gives a plain quote, \\" gives one backslash and an
// opening quote, and back\slash stays as it is. An empty pair of quotes makes one empty word,
// while empty text makes none.
TEST(FileProcess, ArgumentSplitting) {
  struct {
    const char* text;
    Words words;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\\\"q\\\"", {"\"q\""}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"back\\slash", {"back\\slash"}},
      {"\"\"", {""}},
      {"'single quoted'", {"'single", "quoted'"}},
      {"; rm -rf x", {";", "rm", "-rf", "x"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(File_SplitArguments(c.text), c.words) << c.text;
  EXPECT_EQ(File_SplitArguments(nullptr), Words{});
}

TEST(FileProcess, RunAndWaitWithArgumentVectorInFolder) {
  TempDir dir;
  // The last argument asks to wait, so the files can be checked as soon as the call returns. The
  // names are relative and land in the folder given.
  ASSERT_TRUE(File_RunProgram("touch", "\"a b\" c;d $(e)", dir.path().c_str(), true));
  EXPECT_TRUE(fs::exists(dir.file("a b")));
  EXPECT_TRUE(fs::exists(dir.file("c;d")));
  EXPECT_TRUE(fs::exists(dir.file("$(e)"))) << "no shell sees the arguments";
}

TEST(FileProcess, RunWithoutWaiting) {
  TempDir dir;
  // Without waiting, the call may return before touch has made its file, hence the polling through
  // appears.
  ASSERT_TRUE(File_RunProgram("/usr/bin/touch", "later", dir.path().c_str(), false));
  EXPECT_TRUE(appears(dir.file("later")));
}

TEST(FileProcess, RunFailures) {
  TempDir dir;
  EXPECT_FALSE(File_RunProgram(nullptr, "x", nullptr, true));
  EXPECT_FALSE(File_RunProgram("/nonexistent/kestrun_program", nullptr, nullptr, true));
  EXPECT_FALSE(File_RunProgram("touch", "x", dir.file("missing").c_str(), true)) << "a missing folder";
  // 1025 is the first length over the limit.
  std::string longName(1025, 'a');
  EXPECT_FALSE(File_RunProgram(longName.c_str(), nullptr, nullptr, false)) << "names past 1024 characters";
}

TEST(FileProcess, ShellOpenRunsAnExecutableWithItsParameters) {
  TempDir dir;
  ASSERT_TRUE(File_ShellOpen("/usr/bin/touch", "opened \"x y\"", dir.path().c_str()));
  // File_ShellOpen takes no wait flag, so both files are polled for. One run of touch gets two
  // words, opened and x y.
  EXPECT_TRUE(appears(dir.file("opened")));
  EXPECT_TRUE(appears(dir.file("x y")));
  EXPECT_FALSE(File_ShellOpen(nullptr, nullptr, nullptr));
  EXPECT_FALSE(File_ShellOpen("", nullptr, nullptr));
}

/*
 * The first two tests launch the program named by the RUNNER environment variable as a separate
 * process and check its exit code and its output or log file. The others call RelocateAtFiles
 * inside the test process, where it moves a file named a@b in the current folder to a/b. Their
 * fixture therefore changes the working folder of the whole process for each test and restores it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/app/Kestrun.h"
#include "support/TestSupport.h"

namespace {

// An unset variable and an empty one both give "", so either way the tests skip.
std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

TEST(RunnerProgram, WithoutDataReportsAndExitsWithOne) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-game", "missing.win"}}) {
    ProcessResult r = RunProgram(runnerPath(), args, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Unable to find game!!"), std::string::npos) << r.out;
  }
}

TEST(RunnerProgram, DebugOutputFileReceivesTheRunnerLog) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  ProcessResult r = RunProgram(runnerPath(), {"-debugoutput", "run.log", "-game", "nothere.win"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  std::string log = ReadFileText(dir.file("run.log"));
  EXPECT_NE(log.find("FAILED to load File"), std::string::npos) << log;
}

class Relocation : public testing::Test {
 protected:
  TempDir dir;
  std::string saved;
  void SetUp() override {
    char buf[4096];
    saved = getcwd(buf, sizeof buf);
    // Two levels down in a folder of our own, so that what "..@..@x" could reach is ours to look at.
    std::string inner = dir.path() + "/up/down";
    ASSERT_EQ(mkdir((dir.path() + "/up").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ASSERT_EQ(chdir(inner.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved.c_str()), 0); }
  // lstat looks at the name itself, so a link counts as existing even when its target does not.
  static bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
  }
};

TEST_F(Relocation, AtSeparatedNamesMoveIntoTheirFolders) {
  WriteFileText("levels@easy@one", "1");
  WriteFileText("plain.txt", "p");
  RelocateAtFiles();
  EXPECT_EQ(ReadFileText("levels/easy/one"), "1");
  EXPECT_FALSE(exists("levels@easy@one"));
  EXPECT_TRUE(exists("plain.txt"));
}

TEST_F(Relocation, UnsafeNamesStayWhereTheyAre) {
  // Read as a path, "..@..@x" would be ../../x, two levels above the inner folder.
  for (const char* name : {"..@..@x", "a@..@b", "trailing@", "@lead", "a@@b", ".@c", "x@.@y"}) {
    WriteFileText(name, "u");
  }
  RelocateAtFiles();
  for (const char* name : {"..@..@x", "a@..@b", "trailing@", "@lead", "a@@b", ".@c", "x@.@y"}) {
    EXPECT_TRUE(exists(name)) << name;
  }
  EXPECT_FALSE(exists("../x"));
  EXPECT_FALSE(exists("../../x"));
  EXPECT_FALSE(exists("x"));
}

TEST_F(Relocation, NeverFollowsALinkOutOfTheFolderOrReplacesAFile) {
  TempDir outside;
  // With this link in place, moving out@evil to out/evil would write into the outside folder.
  ASSERT_EQ(symlink(outside.path().c_str(), "out"), 0);
  WriteFileText("out@evil", "e");
  WriteFileText("keep@me", "new");
  // The destination keep/me is already taken, so the old text must survive and keep@me must stay.
  ASSERT_EQ(mkdir("keep", 0777), 0);
  WriteFileText("keep/me", "old");
  RelocateAtFiles();
  EXPECT_TRUE(exists("out@evil"));
  EXPECT_FALSE(exists(outside.file("evil")));
  EXPECT_EQ(ReadFileText("keep/me"), "old");
  EXPECT_TRUE(exists("keep@me"));
}

TEST_F(Relocation, HiddenAndReadOnlyFilesStay) {
  WriteFileText(".hid@den", "h");
  WriteFileText("ro@file", "r");
  ASSERT_EQ(chmod("ro@file", 0444), 0);
  RelocateAtFiles();
  EXPECT_TRUE(exists(".hid@den"));
  EXPECT_TRUE(exists("ro@file"));
}

}  // namespace

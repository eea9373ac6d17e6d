// The shipped programs answer "--help" and "--version" as GNU programs do (on the standard output, exit
// code 0), only when it is the whole command line; the options the README lists are in each help text
// and man page; and the runner still reads any other command line as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

std::string binFolder() {
  const char* runner = std::getenv("RUNNER");
  if (!runner) return "";
  std::string path = runner;
  return path.substr(0, path.rfind('/') + 1);
}

std::string source(const std::string& file) {
  const char* root = std::getenv("KESTRUN_SOURCE");
  std::ifstream in(std::string(root ? root : ".") + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The standard output alone of a program run with its standard error dropped.
ProcessResult standardOutput(const std::string& program, const std::string& args) {
  return RunProgram("/bin/sh", {"-c", "exec \"$0\" " + args + " 2>/dev/null", program}, "/tmp");
}

// The options named in backquotes in a README text, e.g. "-game" from "`-game FILE`".
std::set<std::string> optionsIn(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  std::regex option(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

// The sentence of the README that starts with the words given.
std::string readmeSentence(const std::string& start) {
  std::string readme = source("README.md");
  size_t at = readme.find(start);
  if (at == std::string::npos) return "";
  return readme.substr(at, readme.find(".\n", at) - at);
}

// "-game" as roff writes it in a man page: "\-game".
std::string roff(const std::string& option) { return std::regex_replace(option, std::regex("-"), "\\-"); }

TEST(ProgramInfo, HelpAndVersionOnStandardOutputWithCodeZero) {
  if (binFolder().empty()) GTEST_SKIP() << "RUNNER not set";
  for (const char* name : {"runner", "tinkermote", "mkdata", "levelserver"}) {
    std::string program = binFolder() + name;
    ProcessResult help = standardOutput(program, "--help");
    EXPECT_EQ(help.exitCode, 0) << name;
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name + " ", 0), 0u) << name << ": " << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << name;
    ProcessResult version = standardOutput(program, "--version");
    EXPECT_EQ(version.exitCode, 0) << name;
    EXPECT_TRUE(std::regex_match(version.out, std::regex(std::string(name) + " \\(Kestrun\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << name << ": " << version.out;
  }
}

TEST(ProgramInfo, EveryOptionTheReadmeListsIsInTheHelpAndTheManPage) {
  if (binFolder().empty()) GTEST_SKIP() << "RUNNER not set";
  std::set<std::string> engine = optionsIn(readmeSentence("Command-line options:"), "`(-[A-Za-z]+)[^`]*`");
  ASSERT_GE(engine.size(), 19u) << "the README's list of options was not found";
  std::set<std::string> server = optionsIn(readmeSentence("- `build/release/bin/levelserver"), "\\[(--[a-z]+) [^\\]]*\\]");
  ASSERT_EQ(server.size(), 3u);
  const struct {
    const char* program;
    const char* page;
    const std::set<std::string>& options;
  } programs[] = {{"runner", "packaging/man/runner.6.in", engine},
                  {"tinkermote", "packaging/man/tinkermote.6.in", engine},
                  {"levelserver", "packaging/man/levelserver.1.in", server}};
  for (const auto& p : programs) {
    std::string help = standardOutput(binFolder() + p.program, "--help").out;
    std::string page = source(p.page);
    for (const std::string& option : p.options) {
      EXPECT_NE(help.find("  " + option + " "), std::string::npos) << p.program << " --help lacks " << option;
      EXPECT_NE(page.find("\\fB" + roff(option) + "\\fR"), std::string::npos) << p.page << " lacks " << option;
    }
  }
}

// "--help" among other arguments is one more token for the game's scripts, as any unknown one is: the
// runner still looks for its game and, with none, says so.
TEST(ProgramInfo, HelpAmongOtherArgumentsIsNoOption) {
  if (binFolder().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-noaudio", "--help"}, std::vector<std::string>{"--version", "-noaudio"}}) {
    ProcessResult r = RunProgram(binFolder() + "runner", args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << args[0] << " " << args[1];
    EXPECT_NE(r.out.find("Unable to find game!!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
  }
}

}  // namespace

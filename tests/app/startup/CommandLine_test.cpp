/*
 * Checks how the runner splits its command line into arguments, turns options into settings, and
 * builds the line for a restart. Runner_ParseCommandLine fills both the argument table and the
 * global settings, which the tests read back through arguments() and Runner_Settings(). The stored
 * command line is separate state: setting it does not parse it, so tests pass Runner_CommandLine()
 * to the parser themselves. All of this is global, so the fixture clears the table and settings
 * after each test, and tests that store a line empty it themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

std::vector<std::string> arguments() {
  std::vector<std::string> out;
  for (int i = 0; i < Runner_ArgumentCount(); ++i) out.push_back(Runner_Argument(i));
  return out;
}

// Keeps the settings and argument table of one test from leaking into the next.
class CommandLineTest : public testing::Test {
 protected:
  void TearDown() override {
    Runner_ParseCommandLine("");
    RunSettings& s = Runner_Settings();
    // These strings are owned by the settings and must be freed before the reset below, which
    // would otherwise drop the last pointers to them.
    for (char** p : {&s.gameFileName, &s.exitValue, &s.dirValue, &s.inputFileName, &s.logConsoleFileName,
                     &s.debugConsoleFileName}) {
      MEM_FREE(*p);
      *p = nullptr;
    }
    s = RunSettings{};
  }
};

// Quotes group text without ending a token, so pre"mid dle"post stays one token. An empty pair
// gives an empty token, control characters separate like blanks, and an unclosed quote runs to the
// end of the line.
TEST_F(CommandLineTest, TokenizerSplitsOnSeparatorsAndGroupsQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a b\tc", {"a", "b", "c"}},
      {"  lead and trail   ", {"lead", "and", "trail"}},
      {"x \"with blank\" y", {"x", "with blank", "y"}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\x01\x02word\x1f", {"word"}},
      {"", {}},
      {"   ", {}},
      {"\"unterminated blank", {"unterminated blank"}},
  };
  for (const Case& c : cases) {
    Runner_ParseCommandLine(c.line);
    EXPECT_EQ(arguments(), c.tokens) << c.line;
  }
}

// The 905 characters beyond the limit are dropped; they do not become a second argument.
TEST_F(CommandLineTest, LongTokenIsCutAtTheTokenBuffer) {
  std::string line(5000, 'q');
  Runner_ParseCommandLine(line.c_str());
  ASSERT_EQ(Runner_ArgumentCount(), 1);
  EXPECT_EQ(std::string(Runner_Argument(0)).size(), 4095u);
}

TEST_F(CommandLineTest, ArgumentTableHoldsAtMostOneHundredTokens) {
  std::string line;
  for (int i = 0; i < 150; ++i) line += "t ";
  Runner_ParseCommandLine(line.c_str());
  EXPECT_EQ(Runner_ArgumentCount(), 100);
}

TEST_F(CommandLineTest, CommandLineArrayKeepsAtMost8191Characters) {
  std::string line(8192, 'z');
  Runner_SetCommandLine(line.c_str());
  EXPECT_EQ(std::string(Runner_CommandLine()), std::string(8191, 'z'));
  // TearDown clears the argument table but not the stored command line, so it is emptied here.
  Runner_SetCommandLine("");
}

// Quotes are added where the tokenizer would otherwise split or lose an argument: around blanks,
// tabs and the empty argument. The others are joined as they are.
TEST_F(CommandLineTest, ArgvIsJoinedSoThatTheTokenizerSeesTheSameTokens) {
  const char* argv[] = {"/bin/runner", "-game", "/path/with blank/data.win", "", "-noaudio", "tab\there"};
  Runner_SetCommandLineFromArgv(6, argv);
  EXPECT_STREQ(Runner_CommandLine(), "/bin/runner -game \"/path/with blank/data.win\" \"\" -noaudio \"tab\there\"");
  Runner_ParseCommandLine(Runner_CommandLine());
  EXPECT_EQ(arguments(), (std::vector<std::string>{"/bin/runner", "-game", "/path/with blank/data.win", "",
                                                   "-noaudio", "tab\there"}));
  Runner_SetCommandLine("");
}

TEST_F(CommandLineTest, OptionsSetTheirSettings) {
  Runner_ParseCommandLine(
      "prog -trace -ext -noerrors -oldexec -noaudio -inawindow -steam -software -intel -audiodebug -vanillaGFX "
      "-exit ex -dir d -record rec.bin -output out.log -debugoutput dbg.log");
  // A reference to the live settings, so the checks after the second parse see its results.
  const RunSettings& s = Runner_Settings();
  EXPECT_EQ(s.callTrace, 1);
  EXPECT_EQ(s.externalCallsOff, 1);
  EXPECT_EQ(s.showErrorDialogs, 0);
  EXPECT_EQ(s.runtimeCodeOnBytecode, 0);
  EXPECT_EQ(s.noAudio, 1);
  EXPECT_EQ(s.neverFullScreen, 1);
  EXPECT_EQ(s.platformFlag, 1);
  EXPECT_EQ(s.softwareVertexProcessing, 1);
  EXPECT_EQ(s.manualClearWorkaround, 1);
  EXPECT_EQ(s.batchWorkaround, 1);
  EXPECT_EQ(s.debugOverlayFlags, 0x10u);
  EXPECT_EQ(s.noAdapterWorkarounds, 1);
  EXPECT_STREQ(s.exitValue, "ex");
  EXPECT_STREQ(s.dirValue, "d");
  EXPECT_EQ(s.inputRecording, 1);
  EXPECT_STREQ(s.inputFileName, "rec.bin");
  EXPECT_EQ(s.logConsoleToFile, 1);
  EXPECT_STREQ(s.logConsoleFileName, "out.log");
  EXPECT_EQ(s.debugConsoleToFile, 1);
  EXPECT_STREQ(s.debugConsoleFileName, "dbg.log");
  // The program name, 11 plain options and 5 options with a value each: 1 + 11 + 10 = 22.
  EXPECT_EQ(Runner_ArgumentCount(), 22);  // option values are recorded too

  // A new parse resets what the parse owns, but not the call trace.
  Runner_ParseCommandLine("prog");
  EXPECT_EQ(s.callTrace, 1);
  EXPECT_EQ(s.runtimeCodeOnBytecode, 1);
  EXPECT_EQ(s.noAudio, 0);
  EXPECT_EQ(s.debugOverlayFlags, 0u);
}

TEST_F(CommandLineTest, GameOptionRecordsTheQuotedPathAsOneArgument) {
  Runner_ParseCommandLine("prog -game \"C:/my games/x.win\" -noaudio");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"prog", "-game", "C:/my games/x.win", "-noaudio"}));
  EXPECT_STREQ(Runner_Settings().gameFileName, "C:/my games/x.win");
  EXPECT_EQ(Runner_Settings().noAudio, 1);
}

TEST_F(CommandLineTest, DebugCountsOnlyBeforeAGameFileIsKnown) {
  Runner_ParseCommandLine("prog -debug -game g.win");
  EXPECT_EQ(Runner_Settings().debugMode, 1);
  EXPECT_EQ(Runner_Settings().debugOverlayFlags, 2u);
  // The parse first resets debugMode from the line before; the -debug after the game file then has
  // no effect.
  Runner_ParseCommandLine("prog -game g.win -debug");
  EXPECT_EQ(Runner_Settings().debugMode, 0);
}

// A -game at the end sets an empty file name, not null, and adds no argument for the missing
// value, so the table holds just the four tokens written.
TEST_F(CommandLineTest, OptionNamesAreCaseSensitiveAndAMissingValueIsEmpty) {
  Runner_ParseCommandLine("prog -Debug -NOAUDIO -game");
  EXPECT_EQ(Runner_Settings().debugMode, 0);
  EXPECT_EQ(Runner_Settings().noAudio, 0);
  EXPECT_STREQ(Runner_Settings().gameFileName, "");
  EXPECT_EQ(Runner_ArgumentCount(), 4);
}

// Both options store into one file name, so the later one wins, while both flags stay set.
TEST_F(CommandLineTest, PlaybackSharesTheRecordFileName) {
  Runner_ParseCommandLine("prog -record a.rec -playback b.rec");
  EXPECT_EQ(Runner_Settings().inputRecording, 1);
  EXPECT_EQ(Runner_Settings().inputPlayback, 1);
  EXPECT_STREQ(Runner_Settings().inputFileName, "b.rec");
}

// Each round stores a pending switch, turns it into a new command line and parses that line.
// Without an exit text the -exit option is left out altogether.
TEST_F(CommandLineTest, RestartLineQuotesEachValueAndParsesToFourTokens) {
  struct Case {
    const char* file;
    const char* exitText;
    std::vector<std::string> tokens;
  } cases[] = {
      {"next.win", "bye", {"-game", "next.win", "-exit", "bye"}},
      {"/games/my game.win", "see you", {"-game", "/games/my game.win", "-exit", "see you"}},
      {"x.win", nullptr, {"-game", "x.win"}},
      // A quote in a value cannot open a way to inject an option.
      {"a\" -debug \"b.win", "e", {"-game", "a -debug b.win", "-exit", "e"}},
  };
  for (const Case& c : cases) {
    Runner_SetPendingSwitch(c.file, c.exitText);
    EXPECT_TRUE(Runner_HasPendingSwitch());
    Runner_PrepareRestart();
    EXPECT_FALSE(Runner_HasPendingSwitch());
    EXPECT_EQ(Runner_Settings().restartRequested, 1);
    // Reset by hand so that the check in the next round proves its own restart request.
    Runner_Settings().restartRequested = 0;
    Runner_ParseCommandLine(Runner_CommandLine());
    EXPECT_EQ(arguments(), c.tokens) << c.file;
    EXPECT_EQ(Runner_Settings().debugMode, 0);
  }
  Runner_SetCommandLine("");
}

// 9000 characters exceed the 8191 the array can keep. The restart is dropped as a whole, with the
// old line kept and the pending switch cleared, so no shortened file name is ever used.
TEST_F(CommandLineTest, RestartThatDoesNotFitTheArrayIsRefused) {
  std::string huge(9000, 'f');
  Runner_SetCommandLine("keep");
  Runner_SetPendingSwitch(huge.c_str(), nullptr);
  Runner_PrepareRestart();
  EXPECT_EQ(Runner_Settings().restartRequested, 0);
  EXPECT_STREQ(Runner_CommandLine(), "keep");
  EXPECT_FALSE(Runner_HasPendingSwitch());
  Runner_SetCommandLine("");
}

}  // namespace

/*
 * Starts the runner as a separate process on game files written to a temporary folder and judges
 * it by exit code and captured output. The program's path comes from the RUNNER environment
 * variable, and without it the tests skip. A test may damage the written bytes or put an options
 * file beside them before the start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  // getenv gives null for an unset variable, which std::string must not be built from; the empty
  // text makes the tests skip.
  return r ? r : "";
}

void writeGame(const GameDescription& game, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  // A failed ASSERT leaves this helper but not the calling test, which goes on to start the runner
  // without the file.
  ASSERT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The lines of text in the order they must appear in the log.
void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& l : lines) {
    // Searching from just past the previous match allows other output between the lines, but equal
    // entries need separate occurrences.
    size_t found = log.find(l, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << l << "\n" << log;
    at = found + l.size();
  }
}

TEST(RunnerLoad, AWrittenGameLoadsRunsItsStepsAndStopsCleanly) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription game;
  game.header.displayName = "runner_load_test";
  writeGame(game, dir.file("game.win"));
  ProcessResult r = RunProgram(runnerPath(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Neighbouring literals without a comma join into one entry, so HighScore to Gamepad must appear
  // unbroken, while Buffers begins a new entry and may follow other lines.
  expectInOrder(r.out, {"RunnerLoadGame: ", "Checking if INIFile ", "!!!!No INI File ", "Reading File ",
                        "IFF wad found\n", "Get Resolution\n", "Get Header Information\n", "InitKSCFunctions\n",
                        "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS.."
                        "Sound..Physics..Gamepad..",
                        // the pads made by the gamepad family log their lines on the log console in between
                        "Buffers..Networking..Shaders..InitPushFunctions...\n", "Tobrin..Fini\n",
                        "Create Window\n", "Init Graphics\n", "GR_D3D_Init()\n", "IO Init\n", "Process Messages\n",
                        "Start Frame\n", "Part Create Textures\n", "VM Init\n", "Do The Work\n", "LoadGameData()\n",
                        "initialise everything!\n", "Process Chunk: GEN8", "PrepareGame()\n",
                        "Extension_Prepare() \n", "Code_Constant_Prepare() \n", "Finished PrepareGame() \n", "Run_Start\n",
                        "StartGame()\n",
                        "Entering main loop.\n"});
}

TEST(RunnerLoad, DamagedFilesEndWithExitCodeOne) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription game;
  writeGame(game, dir.file("game.win"));
  std::string bytes = ReadFileText(dir.file("game.win"));
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 9)},
      {"not a form", "JUNKJUNKJUNK"},
      {"unknown chunk", [&] {
         std::string b = bytes;
         // The new tag has the same length, so sizes and offsets stay right. Were OPTN no longer
         // written, find would give npos and replace would throw.
         size_t at = b.find("OPTN");
         b.replace(at, 4, "QQQQ");
         return b;
       }()},
  };
  for (const Case& c : cases) {
    WriteFileText(dir.file("bad.win"), c.data);
    ProcessResult r = RunProgram(runnerPath(), {"-game", dir.file("bad.win")}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out;
  }
}

TEST(RunnerLoad, OptionsIniBesideTheGameIsApplied) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription game;
  writeGame(game, dir.file("game.win"));
  WriteFileText(dir.file("options.ini"), "[DEFAULT]\r\ndebugIP=10.0.0.5:6510\r\n");
  ProcessResult r = RunProgram(runnerPath(), {"-game", dir.file("game.win")}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The value is split at the colon into address and port. The newline straight after 6510 shows
  // that the carriage return was dropped.
  EXPECT_NE(r.out.find("debugIP=10.0.0.5 Port=6510\n"), std::string::npos) << r.out;
}

}  // namespace

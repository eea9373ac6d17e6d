// A fixture that lays out the two roots of the file access policy in a private folder: a game folder
// (the current folder, holding the game file "data.win") and a save area under a private
// $XDG_DATA_HOME, both emptied for each test, and captures the DebugConsole lines.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Kestrun.h"
#include "Platform/MemoryManager.h"
#include "support/TestSupport.h"

class CaptureConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

class PolicyFixture : public testing::Test {
 protected:
  // The process-wide folder: the save area's base is fixed at the first GetSaveDirectory call.
  static const std::string& base() {
    static TempDir dir;
    static bool ready = false;
    if (!ready) {
      setenv("XDG_DATA_HOME", (std::filesystem::canonical(dir.path()).string() + "/xdg").c_str(), 1);
      Runner_SetSaveFolder("KestrunTest", false);
      ready = true;
    }
    return dir.path();
  }

  void SetUp() override {
    namespace fs = std::filesystem;
    std::string real = fs::canonical(base()).string();  // the form getcwd reports
    game = real + "/game";
    save = real + "/xdg/KestrunTest";
    std::error_code ec;
    fs::remove_all(game, ec);
    fs::remove_all(save, ec);
    fs::create_directories(game);
    fs::create_directories(save);
    ASSERT_EQ(std::string(GetSaveDirectory()), save + "/");
    char* cwd = getcwd(nullptr, 0);
    oldCwd = cwd ? cwd : "/";
    std::free(cwd);
    ASSERT_EQ(chdir(game.c_str()), 0);
    RunSettings& s = Runner_Settings();
    oldGameFile = s.gameFileName;
    s.gameFileName = String_Duplicate((game + "/data.win").c_str());
    oldConsole = DebugConsole;
    DebugConsole = &console;
  }

  void TearDown() override {
    DebugConsole = oldConsole;
    RunSettings& s = Runner_Settings();
    MEM_FREE(s.gameFileName);
    s.gameFileName = oldGameFile;
    if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
  }

  std::string game;
  std::string save;
  CaptureConsole console;

 private:
  std::string oldCwd;
  char* oldGameFile = nullptr;
  tagIConsole* oldConsole = nullptr;
};

// The two roots of the file access policy laid out in a private folder for a test: a game folder that
// is the current folder and holds the game file "data.win", and a save area under a private
// $XDG_DATA_HOME. Both are emptied for each test; the current folder and the game file are put back after.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/TestSupport.h"

// The private folder of the whole program, in the form getcwd reports. The save area's base is fixed at
// the first GetSaveDirectory call, so $XDG_DATA_HOME and the save folder's name are set at the first call
// here, and every fixture of the program shares the folder.
inline const std::string& SaveAreaRoot() {
  static TempDir dir;
  static std::string real;
  if (real.empty()) {
    real = std::filesystem::canonical(dir.path()).string();
    setenv("XDG_DATA_HOME", (real + "/xdg").c_str(), 1);
    Runner_SetSaveFolder("KestrunTest", false);
  }
  return real;
}

// The game folder and the save area of one test; a fixture holds one, calls Enter from SetUp and Leave
// from TearDown.
class SaveAreaFolders {
 public:
  // Empties and makes both folders, checks that the save area is where the runner saves, enters the game
  // folder and names the game file in it.
  void Enter() {
    namespace fs = std::filesystem;
    root = SaveAreaRoot();
    game = root + "/game";
    save = root + "/xdg/KestrunTest";
    std::error_code ec;
    fs::remove_all(game, ec);
    fs::remove_all(save, ec);
    fs::create_directories(game);
    fs::create_directories(save);
    ASSERT_EQ(std::string(GetSaveDirectory()), save + "/");
    char* cwd = getcwd(nullptr, 0);
    m_oldCwd = cwd ? cwd : "/";
    std::free(cwd);
    ASSERT_EQ(chdir(game.c_str()), 0);
    RunSettings& s = Runner_Settings();
    m_oldGameFile = s.gameFileName;
    s.gameFileName = String_Duplicate((game + "/data.win").c_str());
    m_entered = true;
  }
  // Puts back the game file and the current folder of before Enter.
  void Leave() {
    if (!m_entered) {
      if (!m_oldCwd.empty() && chdir(m_oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_oldCwd;
      return;
    }
    m_entered = false;
    RunSettings& s = Runner_Settings();
    MEM_FREE(s.gameFileName);
    s.gameFileName = m_oldGameFile;
    if (chdir(m_oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_oldCwd;
  }

  std::string root;  // the private folder
  std::string game;  // the game folder, the current folder between Enter and Leave
  std::string save;  // the save area

 private:
  std::string m_oldCwd;
  char* m_oldGameFile = nullptr;
  bool m_entered = false;
};

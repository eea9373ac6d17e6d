// The whole game started on the harness with a save area and a game folder of its own: the save area's
// base is fixed at the program's first use, so $XDG_DATA_HOME points into a private folder before any
// test runs; each test empties both folders and makes the game folder the current one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/world/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Files/FileAccess.h"

namespace menus_test {

inline const std::string& PrivateRoot() {
  static std::string root = [] {
    char pattern[] = "/tmp/kestrun_menus_XXXXXX";
    const char* made = mkdtemp(pattern);
    std::string dir = made ? std::filesystem::canonical(made).string() : std::string("/tmp");
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    GameHarness::UseOwnSaveArea(false);
    return dir;
  }();
  return root;
}

class MenusTest : public ::testing::Test {
 protected:
  // Most menu tests look at no picture; those that do draw their frames again.
  MenusTest() { game.DrawFrames(false); }
  void SetUp() override {
    namespace fs = std::filesystem;
    gameDir = PrivateRoot() + "/game";
    std::error_code ec;
    fs::remove_all(PrivateRoot() + "/xdg", ec);
    fs::remove_all(gameDir, ec);
    fs::create_directories(gameDir);
    char* cwd = getcwd(nullptr, 0);
    oldCwd = cwd ? cwd : "/";
    std::free(cwd);
    ASSERT_EQ(chdir(gameDir.c_str()), 0);
    Dialogs_SetHeadless(true);
    Dialogs_ClearQueue();
    // The save area as the game names it (fixed at the first start); made now so that files can be
    // laid in before the start.
    static std::string named;
    if (named.empty()) {
      ASSERT_TRUE(game.Start());
      named = GetSaveDirectory();
      game.End();
    }
    save = named;
    ASSERT_EQ(save.rfind(PrivateRoot(), 0), 0u) << save;
    fs::create_directories(save);
  }
  void TearDown() override {
    game.End();
    Dialogs_ClearQueue();
    if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
  }

  std::string savePath(const char* name) const { return save + name; }
  bool saved(const char* name) const { return std::filesystem::exists(savePath(name)); }
  void writeSave(const char* name, const std::string& text) const {
    std::ofstream(savePath(name), std::ios::binary) << text;
  }
  std::string readSave(const char* name) const {
    std::ifstream in(savePath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void click(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    game.Frames(1);
  }
  // The title screen once its buttons are up (the view is fitted two steps after creation).
  void startAtTitle() {
    ASSERT_TRUE(game.Start());
    game.Frames(3);
    ASSERT_EQ(game.Room(), 0);
  }

  std::string gameDir;
  std::string save;  // ends with '/'
  std::string oldCwd;
  GameHarness game;
};

}  // namespace menus_test

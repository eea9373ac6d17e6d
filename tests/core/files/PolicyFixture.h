// A fixture that lays out the two roots of the file access policy in a private folder (the game folder
// as the current folder and a save area, see SaveAreaFolders) and captures the DebugConsole lines.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Base/Console.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"

class PolicyFixture : public testing::Test {
 protected:
  void SetUp() override {
    oldConsole = DebugConsole;
    DebugConsole = &console;
    folders.Enter();
  }

  void TearDown() override {
    DebugConsole = oldConsole;
    folders.Leave();
  }

  SaveAreaFolders folders;
  const std::string& game = folders.game;
  const std::string& save = folders.save;
  CaptureConsole console;

 private:
  tagIConsole* oldConsole = nullptr;
};

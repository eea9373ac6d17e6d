// Games written in memory with the data file writer and run by the runner program (named by the RUNNER
// environment variable, which ctest sets), headless and without sound, in a folder of their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"

// A game of one room, as large as its window (640 x 480 unless given), holding one instance of the object
// "obj_main" with the given events.
GameDescription RunnerGame_OneInstance(const std::string& name, const std::vector<EventDesc>& events,
                                       int32_t width = 640, int32_t height = 480);

// The step event that saves the window as `file` in the second frame and ends the game; the object's create
// event sets global.frame to 0.
EventDesc RunnerGame_SaveSecondFrame(const std::string& file);

// Writes the game's data file; false and the writer's message when it refuses the game.
bool RunnerGame_Write(const GameDescription& game, const std::string& path, std::string* error);

// The runner program, or "" when RUNNER is not set.
std::string RunnerGame_Path();

// Writes the game into the folder as game.win and runs it there, its save area inside the folder. A game the
// writer refuses gives exit code -1 and the writer's message.
ProcessResult RunnerGame_Run(const GameDescription& game, const TempDir& dir,
                             const std::vector<std::string>& extraArgs = {});

// The texts of the lines the game printed that start with `mark`, the mark removed, each ended by "\n".
std::string RunnerGame_Marked(const ProcessResult& result, const std::string& mark = "OUT:");

// The PNG named `name` that the game saved anywhere inside the folder, as RGBA bytes; empty when there is none.
std::vector<uint8_t> RunnerGame_SavedPng(const TempDir& dir, const std::string& name, int32_t* width,
                                         int32_t* height);

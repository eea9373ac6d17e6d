// The game data file: finding it, its two passes and the prepare steps.
#pragma once
#include <cstddef>
#include <cstdint>

// Finds and reads the game data; exits the process with code 1 when there is none.
void RunnerLoadGame();
// The first pass: header, built-in registration, code, strings, variable references.
void LoadGameHeader(const uint8_t* data, size_t size);
// The second pass; false when a chunk tag was unknown.
bool LoadGameData();
bool Runner_InitGraphics();
bool Runner_PrepareResources();
void Runner_UnloadGame();
// The loaded data and its size (null and 0 before RunnerLoadGame).
const uint8_t* Runner_GameData();
size_t Runner_GameDataSize();
// The header's window size and info flags.
int Runner_WindowWidth();
int Runner_WindowHeight();
uint32_t Runner_InfoFlags();
// The header's debug-disable byte.
uint8_t Runner_HeaderDebugByte();

// The game carried by this program: its data file (generated at build time and linked into the program)
// and its compiled code. Game_Install makes the engine run it; call it before WinMain.
#pragma once
#include <cstddef>
#include <cstdint>

// The carried data file's bytes (read-only; the loader works on a private copy).
const uint8_t* GameData_Bytes();
size_t GameData_Size();

// The number of variable slots of every instance and of the global slot array.
int32_t Game_InstanceSlotCount();
inline constexpr int32_t kGameGlobalSlotCount = 39;

// Installs the compiled-code table, the instance slot count and the carried data.
void Game_Install();

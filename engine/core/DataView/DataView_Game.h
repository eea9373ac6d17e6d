// What the chunk readers of every module ask of the loaded game data: the bounds-checked view over it,
// the format's version and level, and the code and string lists that the first pass found. The loader
// (Run_Load.h) fills it in; a new load starts it afresh.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/DataView/DataView.h"

struct SLoadedData {
  DataView view;
  int formatVersion = 0;
  int formatLevel = 800;
  bool bytecodePresent = false;  // the CODE chunk holds bytecode
  uint32_t codeCount = 0;
  uint32_t codeListOffset = 0;
  uint32_t stringCount = 0;
  uint32_t stringListOffset = 0;
  // Header fields that modules below the loader read.
  uint32_t infoFlags = 0;
  uint64_t gamepadOptions = ~0ull;
  uint32_t steamAppId = 0;
  std::string displayName;
};

// The loaded data's record (written by the loader only).
SLoadedData& Loader_Data();

// A view over the loaded data for the chunk readers.
DataView& Loader_View();
int Loader_FormatVersion();
int Loader_FormatLevel();
// The CODE chunk: present flag, count and entries.
bool Loader_BytecodePresent();
uint32_t Loader_CodeCount();
uint32_t Loader_CodeEntry(uint32_t index);
// The STRG list.
uint32_t Loader_StringCount();
const char* Loader_String(uint32_t index);

// Header fields: the info flags, the gamepad options, the platform service's application id and the
// game's display name.
uint32_t Runner_InfoFlags();
uint64_t Loader_GamepadOptions();
uint32_t Loader_SteamAppId();
const char* Loader_DisplayName();

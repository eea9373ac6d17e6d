// What the chunk readers of every module ask of the loaded game data: the bounds-checked view over it,
// the format's version and level, and the code and string lists that the first pass found. The loader
// (Run_Load.h) fills it in; a new load starts it afresh.
#pragma once
#include <cstdint>

#include "engine/core/Data/DataView.h"

struct SLoadedData {
  DataView view;
  int formatVersion = 0;
  int formatLevel = 800;
  bool bytecodePresent = false;  // the CODE chunk holds bytecode
  uint32_t codeCount = 0;
  uint32_t codeListOffset = 0;
  uint32_t stringCount = 0;
  uint32_t stringListOffset = 0;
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

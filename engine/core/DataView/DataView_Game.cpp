/*
 * Keeps one record of the loaded data, built on first use, and answers the queries of the other
 * modules from it. Code and string lookups test the index against the stored count, then read
 * through the record's view, which keeps the failure if an offset is bad.
 */
#include "engine/core/DataView/DataView_Game.h"

SLoadedData& Loader_Data() {
  static SLoadedData d;
  return d;
}

DataView& Loader_View() { return Loader_Data().view; }
int Loader_FormatVersion() { return Loader_Data().formatVersion; }
int Loader_FormatLevel() { return Loader_Data().formatLevel; }
bool Loader_BytecodePresent() { return Loader_Data().bytecodePresent; }
uint32_t Loader_CodeCount() { return Loader_Data().codeCount; }

uint32_t Loader_CodeEntry(uint32_t index) {
  SLoadedData& d = Loader_Data();
  if (index >= d.codeCount) return 0;
  return d.view.ListEntry(d.codeListOffset, index, 8, "code entry");
}

uint32_t Loader_StringCount() { return Loader_Data().stringCount; }

const char* Loader_String(uint32_t index) {
  SLoadedData& d = Loader_Data();
  if (index >= d.stringCount) return nullptr;
  // Steps over the list's 4-byte count: entry 2 of a list at 1000 is read at 1012.
  uint32_t at = d.view.U32(d.stringListOffset + 4 + 4ull * index, "string list");
  return d.view.Text(at, "string");
}

uint32_t Runner_InfoFlags() { return Loader_Data().infoFlags; }
uint64_t Loader_GamepadOptions() { return Loader_Data().gamepadOptions; }
uint32_t Loader_SteamAppId() { return Loader_Data().steamAppId; }
const char* Loader_DisplayName() { return Loader_Data().displayName.c_str(); }

/*
 * Finds the game file, reads it whole into one tracked block and keeps that block, with the window
 * and header values, in a single record that the getters read. RunnerLoadGame has to come first;
 * it passes data that begins with FORM on to Runner_OnWadFound. The data pointer holds until
 * Runner_UnloadGame frees the block and resets the record.
 */
#include "Files/Run/Run_Load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Host/Dialogs/Dialogs.h"
#include "Kestrun.h"
#include "Platform/MemoryManager.h"

namespace {

struct LoadedGame {
  uint8_t* data = nullptr;  // tracked block holding the whole file
  size_t size = 0;
  int windowWidth = 1024;
  int windowHeight = 768;
  uint32_t infoFlags = 0;
  uint8_t debugByte = 1;
};

LoadedGame gGame;

// Reads a whole file into a new tracked block; false when it cannot be read.
bool readWholeFile(const char* name, uint8_t** out, size_t* size) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long n = ok ? std::ftell(f) : -1;
  // An empty file counts as unreadable, and so does one of 0x7FFFFFF0 bytes or more. The upper
  // bound also keeps the size within the int that the log line casts it to.
  ok = ok && n > 0 && n < 0x7FFFFFF0L && std::fseek(f, 0, SEEK_SET) == 0;
  uint8_t* buf = ok ? static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(n))) : nullptr;
  ok = ok && std::fread(buf, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
  std::fclose(f);
  // A short read fails too. On failure out and size stay untouched, which is why RunnerLoadGame
  // can test gGame.data for null.
  if (!ok) {
    MEM_FREE(buf);
    return false;
  }
  *out = buf;
  *size = static_cast<size_t>(n);
  return true;
}

}  // namespace

void RunnerLoadGame() {
  RunSettings& s = Runner_Settings();
  DebugConsole->Output("RunnerLoadGame: %s\n", s.gameFileName ? s.gameFileName : "(null)");
  if (!s.gameFileName || !*s.gameFileName) {
    char* picked = SelectGameFile();
    if (!picked) {
      // A person who cancels the dialog needs no message; a run with no dialog to show is told why.
      if (Dialogs_IsHeadless()) MessageBoxUTF8("Unable to find game!!");
      std::exit(1);
    }
    // The settings own the name as a tracked block, so the old one, perhaps an empty string, is
    // freed before the picked one replaces it.
    MEM_FREE(s.gameFileName);
    s.gameFileName = picked;
  }
  DebugConsole->Output("RunnerLoadGame() - %s\n", s.gameFileName);
  DebugConsole->Output("Reading File %s\n", s.gameFileName);
  if (readWholeFile(s.gameFileName, &gGame.data, &gGame.size)) {
    DebugConsole->Output("Loaded File %s(%d)\n", s.gameFileName, static_cast<int>(gGame.size));
  } else {
    DebugConsole->Output("FAILED to load File %s\n", s.gameFileName);
  }
  if (!gGame.data) {
    MessageBoxUTF8("Unable to find game!!");
    std::exit(1);
  }
  // The size is tested first so that the comparison cannot read past a file shorter than four
  // bytes. A file without the tag stays loaded, but Runner_OnWadFound is not called.
  if (gGame.size >= 4 && std::memcmp(gGame.data, "FORM", 4) == 0) {
    DebugConsole->Output("IFF wad found\n");
    Runner_OnWadFound(gGame.data, gGame.size);
  }
}

// Reads nothing from the data, so window size, flags and debug byte keep the defaults of
// LoadedGame.
void LoadGameHeader(const uint8_t*, size_t) { InitKSCFunctions(); }

bool LoadGameData() {
  DebugConsole->Output("LoadGameData()\n");
  return true;
}

bool Runner_InitGraphics() { return true; }

bool Runner_PrepareResources() { return true; }

void Runner_UnloadGame() {
  MEM_FREE(gGame.data);
  // Clears the freed pointer, so the getters answer null and 0 again and the window size is back
  // at 1024 by 768.
  gGame = LoadedGame{};
}

const uint8_t* Runner_GameData() { return gGame.data; }
size_t Runner_GameDataSize() { return gGame.size; }
int Runner_WindowWidth() { return gGame.windowWidth; }
int Runner_WindowHeight() { return gGame.windowHeight; }
uint32_t Runner_InfoFlags() { return gGame.infoFlags; }
uint8_t Runner_HeaderDebugByte() { return gGame.debugByte; }

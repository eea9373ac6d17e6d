// The game options record read from the data file's OPTN chunk.
#pragma once
#include <cstdint>

struct GameOptions {
  uint32_t words[35];        // the 32-bit words at offsets 0..136 of the payload
  char** constantNames;      // tracked, parallel with constantValues
  char** constantValues;
  int32_t constantCount;
  int32_t versionMajor;
  int32_t versionMinor;
  const char* string104;     // the text at offset 104 (points into the data file)
};

// Word offsets of the options that the engine reads.
enum : int {
  kOptFullScreen = 0,
  kOptNewAudio = 8,
  kOptShowCursor = 16,
  kOptWindowColour = 32,
  kOptChangeDisplay = 36,
  kOptColourDepth = 40,
  kOptResolution = 44,
  kOptFrequency = 48,
  kOptFullScreenKey = 60,
  kOptFreezeInactive = 88,
  kOptAbortOnAllErrors = 128,
  kOptUninitialisedAreErrors = 132,
  kOptFlag136 = 136,
};

GameOptions& Option_Get();
// The word at a byte offset of the payload layout.
uint32_t Option_Word(int offset);
void Option_SetDefaults();
// Reads the OPTN payload; texts are offsets into the whole data file. formatVersion decides offset 136.
// Returns false when the payload is too short for its fixed part or names texts outside the data.
bool Option_Load(const uint8_t* payload, uint32_t size, const uint8_t* data, uint32_t dataSize, int formatVersion);
// Frees the constant texts and arrays (at process exit).
void Option_Free();

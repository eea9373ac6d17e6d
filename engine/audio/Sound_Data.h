// Reading the sound records of the loaded data file, shared by the audio engine and the older sound
// system: the SOND and AUDO lists, the 36-byte sound entry, AUDO entries and a check of WAV and AU file
// images. The bytes are outside input: every offset, length and text is checked, and a damaged entry is
// reported for that sound alone (the game runs on without it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DataChunk;

struct SoundEntry {
  const char* name = nullptr;       // resource name ("snd_nono"), null when none
  int32_t kind = 0;
  const char* extension = nullptr;  // ".wav"
  const char* fileName = nullptr;   // "snd_nono.wav"
  uint32_t effects = 0;
  float volume = 1.0f;
  float pan = 0.0f;
  bool preload = false;
  int32_t waveIndex = -1;
};

// The entry offsets of a {u32 count, count u32 offsets} list at the chunk's start; a list that does not
// fit the chunk is logged and gives no entries. An entry offset outside the data becomes 0 (empty).
void Sound_ReadList(const DataChunk& chunk, const char* what, std::vector<uint32_t>* entries);
// The 36-byte sound entry at a file offset; false when it or one of its texts lies outside the data.
bool Sound_ReadEntry(uint32_t offset, SoundEntry* entry);
// The bytes of the AUDO entry at a file offset (a u32 length, then the bytes); false when the entry is
// 0 or does not fit the data.
bool Sound_WaveEntry(uint32_t offset, const uint8_t** bytes, uint32_t* length);
// True when the bytes are a whole WAV (RIFF, PCM or mu-law, 1 or 2 channels, 8 or 16 bits) or AU file
// image whose format chunk and sample data lie inside them; else false with the reason in why.
bool Sound_CheckWaveImage(const uint8_t* bytes, size_t length, char* why, size_t whySize);

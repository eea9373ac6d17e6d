/*
 * Holds the game's options in one global record, filled from a little-endian block of 32-bit words
 * and name/value pairs whose texts are given as offsets into the game data. Words are addressed by
 * their byte offset in that block. Defaults are meant to be set before a load, which then
 * overwrites most words and copies the constants into tracked blocks. One text is only borrowed
 * from the data, so that data must outlive its use.
 */
#include "engine/core/Option/GameOptions.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The cursor is shown even before defaults are set or a block is loaded.
GameOptions gOptions = [] {
  GameOptions o{};
  o.words[kOptShowCursor / 4] = 1;
  return o;
}();

// Assembled byte by byte, so the address needs no alignment and the host's byte order does not
// matter.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The text at a file offset, or null when the offset is 0 or the text is not NUL-terminated in the data.
const char* textAt(uint32_t offset, const uint8_t* data, uint32_t dataSize) {
  if (offset == 0 || offset >= dataSize) return nullptr;
  // The search stops at the end of the data, so a text that runs off the end is rejected before
  // anything calls strlen on it.
  if (!std::memchr(data + offset, 0, dataSize - offset)) return nullptr;
  return reinterpret_cast<const char*>(data + offset);
}

// Copies text into *slot, reusing the block when it is long enough; a missing text frees the slot.
void assignText(char** slot, const char* text) {
  if (!text) {
    MEM_FREE(*slot);
    *slot = nullptr;
    return;
  }
  size_t n = std::strlen(text) + 1;
  // Reuse depends on the block's real size, not the old text's length, so a short text does not
  // shrink what a later load can reuse.
  if (*slot && MemoryManager::IsTracked(*slot) && MemoryManager::BlockSize(*slot) >= n) {
    std::memcpy(*slot, text, n);
    return;
  }
  MEM_FREE(*slot);
  *slot = static_cast<char*>(MEM_ALLOC_NOCLEAR(n));
  std::memcpy(*slot, text, n);
}

void setWord(int offset, uint32_t value) { gOptions.words[offset / 4] = value; }

}  // namespace

GameOptions& Option_Get() { return gOptions; }

uint32_t Option_Word(int offset) {
  // Offset 136 is the last word, at index 34; an offset that is out of range or not a multiple of
  // 4 reads as 0.
  if (offset < 0 || offset > 136 || offset % 4) return 0;
  return gOptions.words[offset / 4];
}

void Option_SetDefaults() {
  // These two words are saved across the memset because they keep their values when defaults are
  // set.
  uint32_t newAudio = gOptions.words[kOptNewAudio / 4];
  uint32_t flag136 = gOptions.words[kOptFlag136 / 4];
  std::memset(gOptions.words, 0, sizeof gOptions.words);
  setWord(kOptNewAudio, newAudio);
  setWord(kOptFlag136, flag136);
  setWord(16, 1);
  setWord(20, 100);
  setWord(32, 0xFFFFFF);
  setWord(60, 1);
  for (int off = 64; off <= 80; off += 4) setWord(off, 1);
  setWord(92, 1);
  setWord(112, 255);
  setWord(116, 1);
  gOptions.string104 = nullptr;
  // The constant arrays are forgotten, not freed: their blocks are reused by the next load.
  gOptions.constantCount = 0;
}

bool Option_Load(const uint8_t* payload, uint32_t size, const uint8_t* data, uint32_t dataSize, int formatVersion) {
  // The fixed part is 144 bytes: words up to offset 136, the constant count at 140, then 8 bytes
  // for each pair.
  if (!payload || size < 144) return false;
  for (int off = 0; off <= 132; off += 4) {
    if (off == 96 || off == 100 || off == 120) continue;  // not read
    setWord(off, readU32(payload + off));
  }
  if (formatVersion > 4) setWord(kOptFlag136, readU32(payload + 136));
  // Replaces the raw word stored by the loop with plain 0 or 1.
  setWord(112, readU32(payload + 112) != 0 ? 1 : 0);
  gOptions.string104 = textAt(readU32(payload + 104), data, dataSize);
  // The word held a file offset, which has just been turned into the pointer above.
  setWord(104, 0);
  // Comes after the loop so that the run setting wins over the loaded word.
  if (Runner_Settings().neverFullScreen) setWord(kOptFullScreen, 0);
  if (Core_Hooks().setWindowColour) Core_Hooks().setWindowColour(Option_Word(kOptWindowColour));

  uint32_t count = readU32(payload + 140);
  // Dividing avoids the overflow that 8 * count could cause; a size of 160 allows 2 pairs. The
  // words set above stay changed when this gives false.
  if (count > (size - 144) / 8) return false;
  int32_t n = static_cast<int32_t>(count);
  // At least one slot is requested, so the arrays exist even with no constants.
  MemoryManager::ResizeRef(gOptions.constantNames, sizeof(char*) * (n ? n : 1), __FILE__, __LINE__);
  MemoryManager::ResizeRef(gOptions.constantValues, sizeof(char*) * (n ? n : 1), __FILE__, __LINE__);
  gOptions.constantCount = n;
  for (int32_t i = 0; i < n; ++i) {
    const char* name = textAt(readU32(payload + 144 + 8 * i), data, dataSize);
    const char* value = textAt(readU32(payload + 148 + 8 * i), data, dataSize);
    assignText(&gOptions.constantNames[i], name);
    assignText(&gOptions.constantValues[i], value);
    // Only a complete pair can set a version number, and when a name is repeated the last one
    // counts.
    if (name && value) {
      if (std::strcmp(name, "VersionMajor") == 0) gOptions.versionMajor = static_cast<int32_t>(std::atol(value));
      if (std::strcmp(name, "VersionMinor") == 0) gOptions.versionMinor = static_cast<int32_t>(std::atol(value));
    }
  }
  return true;
}

void Option_Free() {
  // The slot count comes from the block size because constantCount can be smaller:
  // Option_SetDefaults sets it to 0 while the arrays still own their texts.
  int32_t slots = gOptions.constantNames ? static_cast<int32_t>(MemoryManager::BlockSize(gOptions.constantNames) / sizeof(char*)) : 0;
  for (int32_t i = 0; i < slots; ++i) {
    MEM_FREE(gOptions.constantNames[i]);
    MEM_FREE(gOptions.constantValues[i]);
  }
  MEM_FREE(gOptions.constantNames);
  MEM_FREE(gOptions.constantValues);
  gOptions.constantNames = gOptions.constantValues = nullptr;
  gOptions.constantCount = 0;
}

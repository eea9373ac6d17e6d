// The seeded byte permutation of script streams and the running key of skeleton texts.
#include "engine/scramble/Scramble.h"

#include <utility>

namespace {

uint32_t nextKey(uint32_t key, uint8_t plain) { return (key ^ plain) * 16777619u; }

}  // namespace

void Stream_MakeEncodeTable(int32_t seed, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  // The unsigned state accepts a negative seed and wraps modulo 2^32 without undefined overflow.
  uint32_t state = static_cast<uint32_t>(seed);
  for (uint32_t i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    // Uses the state's upper half, since the low bits of such a generator repeat after short
    // periods.
    std::swap(table[i], table[(state >> 16) % (i + 1)]);
  }
}

void Stream_MakeDecodeTable(int32_t seed, uint8_t table[256]) {
  uint8_t encode[256];
  Stream_MakeEncodeTable(seed, encode);
  // encode holds each byte value exactly once, so this fills every entry of table.
  for (int i = 0; i < 256; ++i) table[encode[i]] = static_cast<uint8_t>(i);
}

void Stream_MapBytes(uint8_t* bytes, size_t n, const uint8_t table[256]) {
  for (size_t i = 0; i < n; ++i) bytes[i] = table[bytes[i]];
}

void SkeletonText_Scramble(uint8_t* text, size_t n) {
  uint32_t key = kSkeletonTextSeed;
  for (size_t i = 0; i < n; ++i) {
    // Kept because the next line overwrites the byte, while the key must advance on the plain
    // value. A first byte 0x41 is stored as 0x41 ^ 0x6D = 0x2C.
    uint8_t plain = text[i];
    text[i] = static_cast<uint8_t>(plain ^ (key >> 24));
    key = nextKey(key, plain);
  }
}

void SkeletonText_Restore(uint8_t* text, size_t n) {
  uint32_t key = kSkeletonTextSeed;
  for (size_t i = 0; i < n; ++i) {
    text[i] = static_cast<uint8_t>(text[i] ^ (key >> 24));
    // text[i] is plain again here, so the key advances as it did when scrambling.
    key = nextKey(key, text[i]);
  }
}

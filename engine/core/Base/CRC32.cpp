/*
 * Runs a reflected CRC-32 register over a buffer, a text or exactly eight bytes. All three start
 * at 0xFFFFFFFF and skip the final inversion, so equal bytes give equal results. The byte loops
 * use one table, the eight-byte path uses eight tables derived from it, and a plain unlocked flag
 * triggers each build on first use.
 */
#include <bit>
#include <cstring>

#include "engine/core/Base/Digest.h"

namespace {

uint32_t crcTable[256];
bool crcTableBuilt = false;

}  // namespace

void CRC32_Init() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Entry 128 shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    crcTable[i] = c;
  }
  crcTableBuilt = true;
}

uint32_t CRC32_Buffer(const void* bytes, int32_t length) {
  if (!crcTableBuilt) CRC32_Init();
  uint32_t reg = 0xFFFFFFFFu;
  if (!bytes || length <= 0) return reg;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < length; ++i) reg = (reg >> 8) ^ crcTable[(reg ^ p[i]) & 0xFF];
  return reg;
}

namespace {

// The tables of eight bytes at a time: slices[0] is the byte table, slices[k][i] the register of byte i
// followed by k zero bytes.
uint32_t slices[8][256];
bool slicesBuilt = false;

void buildSlices() {
  if (!crcTableBuilt) CRC32_Init();
  for (uint32_t i = 0; i < 256; ++i) slices[0][i] = crcTable[i];
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) slices[k][i] = (slices[k - 1][i] >> 8) ^ crcTable[slices[k - 1][i] & 0xFF];
  slicesBuilt = true;
}

}  // namespace

uint32_t CRC32_Bytes8(const void* bytes) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the word's low byte");
  if (!slicesBuilt) buildSlices();
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  // The 32-bit start register only overlaps the first four bytes, so the high word goes in
  // unchanged.
  uint32_t low = static_cast<uint32_t>(word) ^ 0xFFFFFFFFu, high = static_cast<uint32_t>(word >> 32);
  // The first byte still has seven bytes behind it and so takes slices[7]; the last has none and
  // takes slices[0].
  uint32_t fromLow =
      slices[7][low & 0xFF] ^ slices[6][(low >> 8) & 0xFF] ^ slices[5][(low >> 16) & 0xFF] ^ slices[4][low >> 24];
  return fromLow ^ slices[3][high & 0xFF] ^ slices[2][(high >> 8) & 0xFF] ^ slices[1][(high >> 16) & 0xFF] ^
         slices[0][high >> 24];
}

uint32_t CRC32_String(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  if (!crcTableBuilt) CRC32_Init();
  uint32_t reg = 0xFFFFFFFFu;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    reg = (reg >> 8) ^ crcTable[(reg ^ *p) & 0xFF];
  }
  return reg;
}

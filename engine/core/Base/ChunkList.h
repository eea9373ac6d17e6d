// The list at the start of a resource chunk of the data file: a u32 count, then that many u32 offsets
// of the records (0 where an index holds no resource), all little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct SChunkList {
  const uint8_t* data = nullptr;
  uint32_t chunkOffset = 0;
  uint32_t count = 0;
};

// Opens the list of a chunk; false when the chunk lies outside the data or is too short for its count.
inline bool ChunkList_Open(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize,
                           SChunkList* out) {
  uint64_t end = static_cast<uint64_t>(chunkOffset) + chunkSize;
  if (!data || end > dataSize || chunkSize < 4) return false;
  uint32_t n;
  std::memcpy(&n, data + chunkOffset, 4);
  if (static_cast<uint64_t>(n) * 4 + 4 > chunkSize) return false;
  *out = SChunkList{data, chunkOffset, n};
  return true;
}

// The record offset of entry i (i below the count).
inline uint32_t ChunkList_Entry(const SChunkList& list, uint32_t i) {
  uint32_t at;
  std::memcpy(&at, list.data + list.chunkOffset + 4 + 4 * static_cast<size_t>(i), 4);
  return at;
}

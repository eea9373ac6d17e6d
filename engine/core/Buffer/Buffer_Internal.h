// Shared by the buffer module's files: encoding of typed values and wrap-aware byte access.
#pragma once
#include <cstdint>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Convert.h"

namespace BufferInternal {

// x modulo m into [0, m) for m > 0.
inline int64_t floorMod(int64_t x, int64_t m) {
  int64_t r = x % m;
  return r < 0 ? r + m : r;
}
// Rounds the position up to the alignment following the unrolled stream (counting alignPhase); a wrap
// buffer then brings it back inside, adding each turn to alignPhase. Not done by peeks, pokes, byte reads.
inline void alignPosition(IBuffer* b) {
  int64_t p = b->position > 0 ? b->position : 0;
  int64_t a = b->alignment;
  p = ((p + b->alignPhase + a - 1) & ~(a - 1)) - b->alignPhase;
  if (p >= b->size && b->kind == BUFFER_WRAP && b->size > 0) {
    int64_t turns = p / b->size;
    p -= turns * b->size;
    b->alignPhase = static_cast<int32_t>(floorMod(b->alignPhase + turns * b->size, a));
  }
  b->position = static_cast<int32_t>(p < INT32_MAX ? p : INT32_MAX);
}
// Copies length bytes into the buffer from offset, continuing at byte 0 past the end (size > 0).
void storeWrapping(IBuffer* buffer, int32_t offset, const uint8_t* bytes, int64_t length);
// Copies length bytes out of the buffer from offset, continuing at byte 0 past the end (size > 0).
void loadWrapping(const IBuffer* buffer, int32_t offset, uint8_t* bytes, int64_t length);
// Raises usedSize to end, never above the size.
inline void coverUsed(IBuffer* buffer, int64_t end) {
  if (end > buffer->usedSize) buffer->usedSize = static_cast<int32_t>(end < buffer->size ? end : buffer->size);
}

}  // namespace BufferInternal

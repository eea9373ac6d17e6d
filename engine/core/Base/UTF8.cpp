#include "engine/core/Base/UTF8.h"

#include <cstring>

namespace {

// Bytes looked at per bounded scan: no walker reads a byte past the terminator.
constexpr size_t kWindow = 256;

// The number of leading bytes among the first n (none of them the terminator) that are below 0x80.
inline size_t asciiRun(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Byte count of the sequence that a lead byte starts: 1 below 0x80, 3 with 0x20 set, 2 otherwise.
inline int sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  return (lead & 0x20) ? 3 : 2;
}

}  // namespace

uint16_t UTF8_GetChar(const char** cursor) {
  const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
  uint8_t lead = p[0];
  int length = sequenceLength(lead);
  if (length == 1) {
    // The terminator itself is not stepped over.
    if (lead != 0) *cursor += 1;
    return lead;
  }
  // Continuation bytes are taken only while the terminator has not been met; missing ones read as 0.
  uint8_t second = p[1];
  uint8_t third = (length == 3 && second != 0) ? p[2] : 0;
  int used = 1;
  if (second != 0) used = (length == 3 && third != 0) ? 3 : 2;
  *cursor += used;
  if (length == 3) {
    return static_cast<uint16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
  }
  return static_cast<uint16_t>(((lead & 0x1F) << 6) | (second & 0x3F));
}

void UTF8_PutChar(char** cursor, uint32_t codePoint) {
  auto* p = reinterpret_cast<uint8_t*>(*cursor);
  uint32_t c = codePoint & 0xFFFF;
  if (c < 0x80) {
    p[0] = static_cast<uint8_t>(c);
    *cursor += 1;
  } else if (c < 0x800) {
    p[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    p[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    *cursor += 2;
  } else {
    p[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    p[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    *cursor += 3;
  }
}

int32_t UTF8_Length(const char* text) {
  if (!text) return 0;
  const char* end = text + std::strlen(text);
  int64_t count = 0;
  while (text < end) {
    // A run of one-byte characters counts as its bytes; every other character is read as the walker reads it.
    size_t run = asciiRun(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(end - text));
    text += run;
    count += static_cast<int64_t>(run);
    if (text < end) {
      UTF8_GetChar(&text);
      ++count;
    }
  }
  return static_cast<int32_t>(count);
}

int64_t UTF8_Advance(const char** cursor, int64_t count) {
  const char* p = *cursor;
  int64_t passed = 0;
  while (passed < count) {
    size_t window = count - passed < static_cast<int64_t>(kWindow) ? static_cast<size_t>(count - passed) : kWindow;
    size_t available = strnlen(p, window);
    if (available == 0) break;
    const char* windowEnd = p + available;
    while (p < windowEnd && passed < count) {
      // The window holds no more bytes than characters still to pass, so a run never overshoots.
      size_t run = asciiRun(reinterpret_cast<const uint8_t*>(p), static_cast<size_t>(windowEnd - p));
      p += run;
      passed += static_cast<int64_t>(run);
      if (p < windowEnd && passed < count) {
        UTF8_GetChar(&p);
        ++passed;
      }
    }
  }
  *cursor = p;
  return passed;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
  if (!a) a = "";
  if (!b) b = "";
  while (n > 0) {
    if (*a == 0 || *b == 0) {
      int32_t ca = *a ? UTF8_GetChar(&a) : 0;
      int32_t cb = *b ? UTF8_GetChar(&b) : 0;
      return ca - cb;
    }
    int32_t ca = UTF8_GetChar(&a);
    int32_t cb = UTF8_GetChar(&b);
    if (ca != cb) return ca - cb;
    --n;
  }
  return 0;
}

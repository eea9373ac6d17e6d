#include "engine/core/Base/UTF8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The most bytes one bounded scan looks at: no walker reads a byte past the terminator.
constexpr size_t kWindow = 4096;

// The number of leading bytes among the first n (none of them the terminator) that are below 0x80.
inline size_t asciiRun(const uint8_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
  }
  for (; i + 16 <= n; i += 16) {
    int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (high) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    uint64_t high = word & 0x8080808080808080ull;
    if (high) return i + static_cast<size_t>(__builtin_ctzll(high) / 8);
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Byte count of the sequence that a lead byte starts: 1 below 0x80, 3 with 0x20 set, 2 otherwise.
inline int sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  return (lead & 0x20) ? 3 : 2;
}

#if defined(__SSE2__)
// The 16 bytes at p, which start a character and hold no terminator, when they are well-formed text of
// one-, two- and three-byte characters (each lead byte followed by exactly its continuation bytes, no
// byte of 0xF0 or above): the walker then reads a character for each byte that is not a continuation
// byte. Gives the bytes of the whole characters that start in the block and their number; false for any
// other bytes, which the walker reads one character at a time.
inline bool wellFormedBlock(const uint8_t* p, size_t* bytes, int64_t* chars) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto classOf = [&](int mask, int value) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(mask))), _mm_set1_epi8(static_cast<char>(value)))));
  };
  if (classOf(0xF0, 0xF0)) return false;
  unsigned continuation = classOf(0xC0, 0x80);
  unsigned lead2 = classOf(0xE0, 0xC0);
  unsigned lead3 = classOf(0xF0, 0xE0);
  // Where continuation bytes must be: one after each lead, two after a three-byte lead.
  unsigned expected = ((lead2 | lead3) << 1) | (lead3 << 2);
  if ((expected & 0xFFFFu) != continuation) return false;
  unsigned end = 16;
  // A character that runs past the block ends it at its lead.
  if (expected >> 16) end = static_cast<unsigned>(__builtin_ctz((lead2 & 0x8000u) | (lead3 & 0xC000u)));
  *bytes = end;
  *chars = static_cast<int64_t>(end) - __builtin_popcount(continuation & ((1u << end) - 1));
  return true;
}
#endif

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
  return static_cast<int32_t>(UTF8_Advance(&text, INT64_MAX));
}

int64_t UTF8_Advance(const char** cursor, int64_t count) {
  const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
  int64_t passed = 0;
  if (!p) return 0;
  while (passed < count) {
    // A window of bytes known to hold no terminator: at most three for each character still to pass.
    int64_t left = count - passed;
    size_t window = left < static_cast<int64_t>(kWindow / 3) ? static_cast<size_t>(left) * 3 + 3 : kWindow;
    size_t available = strnlen(reinterpret_cast<const char*>(p), window);
    if (available == 0) break;
    const uint8_t* windowEnd = p + available;
    while (p < windowEnd && passed < count) {
      uint8_t lead = *p;
      if (lead < 0x80) {
        // One-byte characters: as many bytes as characters, never more than are still to pass.
        size_t most = static_cast<size_t>(windowEnd - p);
        if (static_cast<int64_t>(most) > count - passed) most = static_cast<size_t>(count - passed);
        size_t run = asciiRun(p, most);
        p += run;
        passed += static_cast<int64_t>(run);
        continue;
      }
#if defined(__SSE2__)
      // Well-formed text goes a block at a time while the block's characters are all to be passed.
      if (windowEnd - p >= 16) {
        size_t bytes;
        int64_t chars;
        if (wellFormedBlock(p, &bytes, &chars) && chars <= count - passed) {
          p += bytes;
          passed += chars;
          continue;
        }
      }
#endif
      // A longer character wholly inside the window has no terminator among its bytes.
      size_t length = sequenceLength(lead);
      if (p + length <= windowEnd) {
        p += length;
      } else {
        const char* at = reinterpret_cast<const char*>(p);
        UTF8_GetChar(&at);
        p = reinterpret_cast<const uint8_t*>(at);
      }
      ++passed;
    }
  }
  *cursor = reinterpret_cast<const char*>(p);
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

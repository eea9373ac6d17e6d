#include "engine/core/Base/Digest.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each byte as a base64 character, or -1 outside the alphabet ('=' and 0 included).
struct SextetTable {
  int8_t value[256];
  constexpr SextetTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int k = 0; k < 64; ++k) value[static_cast<uint8_t>(kAlphabet[k])] = static_cast<int8_t>(k);
  }
};
constexpr SextetTable kSextets;

inline int sextet(uint8_t c) { return kSextets.value[c]; }

}  // namespace

void Base64_Encode(const void* bytes, int32_t length, char* out) {
  if (!out) return;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (!p || length < 0) length = 0;
  int32_t k = 0;
  for (; k + 2 < length; k += 3) {
    uint32_t v = uint32_t(p[k]) << 16 | uint32_t(p[k + 1]) << 8 | p[k + 2];
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  int32_t rest = length - k;
  if (rest > 0) {
    uint32_t v = uint32_t(p[k]) << 16 | (rest == 2 ? uint32_t(p[k + 1]) << 8 : 0);
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = 0;
}

void Base64_Decode(const char* text, int32_t outSize, void* out, bool terminate) {
  if (!out || outSize <= 0) return;
  auto* dst = static_cast<uint8_t*>(out);
  int32_t limit = outSize - 1;
  int32_t written = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  uint32_t group = 0;
  int have = 0;
  for (;; ++p) {
    // Whole groups while there is room for their three bytes; each character is looked at only after the
    // one before it was in the alphabet, so nothing past the terminator is read.
    while (have == 0 && written + 3 <= limit) {
      int a = sextet(p[0]);
      if (a < 0) break;
      int b = sextet(p[1]);
      if (b < 0) break;
      int c = sextet(p[2]);
      if (c < 0) break;
      int d = sextet(p[3]);
      if (d < 0) break;
      uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
      dst[written] = static_cast<uint8_t>(v >> 16);
      dst[written + 1] = static_cast<uint8_t>(v >> 8);
      dst[written + 2] = static_cast<uint8_t>(v);
      written += 3;
      p += 4;
    }
    int v = sextet(*p);
    if (v < 0) break;
    group = (group << 6) | uint32_t(v);
    if (++have == 4) {
      for (int s = 16; s >= 0 && written < limit; s -= 8) dst[written++] = static_cast<uint8_t>(group >> s);
      group = 0;
      have = 0;
    }
  }
  // A final group of 2 or 3 characters carries 1 or 2 bytes; a lone character carries none.
  if (have >= 2) {
    group <<= 6 * (4 - have);
    for (int b = 0; b < have - 1 && written < limit; ++b) {
      dst[written++] = static_cast<uint8_t>(group >> (16 - 8 * b));
    }
  }
  if (terminate) dst[written] = 0;
}

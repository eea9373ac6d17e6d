/*
 * Computes the MD5 digest of a message that may arrive in pieces. The caller runs MD5_Init, then
 * MD5_Update for each piece, then MD5_Final, which leaves the 16 bytes in context->digest. Between
 * calls the context carries a 64-bit count of message bits, four chaining words and a partly
 * filled 64-byte block. The fill position is not stored but derived from the bit count, so count
 * and buffer must change together.
 */
#include <cstring>

#include "engine/core/Base/Digest.h"

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts and sine-derived constants of RFC 1321.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void storeLE32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void MD5_Init(SMD5Context* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  std::memset(context->buffer, 0, sizeof context->buffer);
  std::memset(context->digest, 0, sizeof context->digest);
}

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int k = 0; k < 16; ++k) {
    // Assembled byte by byte, so the words are little-endian on any host: bytes 01 02 00 00 give
    // 0x00000201.
    x[k] = uint32_t(block[k * 4]) | uint32_t(block[k * 4 + 1]) << 8 | uint32_t(block[k * 4 + 2]) << 16 |
           uint32_t(block[k * 4 + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // The registers move along by one after each step, so every call can pass its function of b, c
  // and d; that argument is evaluated before the body changes them.
  auto round = [&](int step, uint32_t mix, int word) {
    uint32_t next = b + rotl(a + mix + x[word] + kSine[step], kShift[step]);
    a = d;
    d = c;
    c = b;
    b = next;
  };
  // The four rounds of sixteen steps, each with its function and its order of the words.
#pragma GCC unroll 16
  for (int step = 0; step < 16; ++step) round(step, f(b, c, d), step);
#pragma GCC unroll 16
  // Step 16 reads word 81 & 15 = 1 and step 17 word 86 & 15 = 6; the odd multiplier makes the
  // round visit each word once.
  for (int step = 16; step < 32; ++step) round(step, g(b, c, d), (5 * step + 1) & 15);
#pragma GCC unroll 16
  for (int step = 32; step < 48; ++step) round(step, h(b, c, d), (3 * step + 5) & 15);
#pragma GCC unroll 16
  for (int step = 48; step < 64; ++step) round(step, i(b, c, d), (7 * step) & 15);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5_Update(SMD5Context* context, const void* bytes, uint32_t length) {
  if (!bytes || length == 0) return;
  const auto* input = static_cast<const uint8_t*>(bytes);
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  uint32_t bitsLow = length << 3;
  context->count[0] += bitsLow;
  // A sum smaller than its addend has wrapped, so it carries into the high word.
  if (context->count[0] < bitsLow) ++context->count[1];
  // These are the three bits that length << 3 pushed out.
  context->count[1] += length >> 29;
  uint32_t partLength = 64 - index;
  uint32_t done = 0;
  if (length >= partLength) {
    std::memcpy(&context->buffer[index], input, partLength);
    MD5_Transform(context->state, context->buffer);
    // With 60 bytes held and 100 new ones, 4 complete the buffer, 64 are hashed straight from the
    // input and 32 are left for the buffer.
    for (done = partLength; done + 63 < length; done += 64) MD5_Transform(context->state, &input[done]);
    index = 0;
  }
  std::memcpy(&context->buffer[index], &input[done], length - done);
}

void MD5_Final(SMD5Context* context) {
  uint8_t bits[8];
  // The bit count is saved before padding, because MD5_Update counts the padding too.
  storeLE32(bits, context->count[0]);
  storeLE32(bits + 4, context->count[1]);
  static const uint8_t kPadding[64] = {0x80};
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Padding ends at byte 56 of a block, leaving 8 for the count: index 10 pads 46 bytes, index 60
  // pads 60 and spills into another block. It is never 0, so the 0x80 marker always goes in.
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5_Update(context, kPadding, padLength);
  MD5_Update(context, bits, 8);
  for (int k = 0; k < 4; ++k) storeLE32(&context->digest[k * 4], context->state[k]);
}

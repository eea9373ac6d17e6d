#include <algorithm>
#include <cstring>

#include "engine/core/Base/Digest.h"

namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void SHA1_Reset(SSHA1Context* context) {
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->messageBlockIndex = 0;
  context->H[0] = 0x67452301;
  context->H[1] = 0xEFCDAB89;
  context->H[2] = 0x98BADCFE;
  context->H[3] = 0x10325476;
  context->H[4] = 0xC3D2E1F0;
  std::memset(context->messageBlock, 0, sizeof context->messageBlock);
  context->computed = false;
  context->corrupted = false;
}

namespace {

// One 64-byte block of the message into H0 to H4. The schedule is kept as the last 16 words, each next
// word made where its step needs it.
void processBlock(uint32_t* H, const uint8_t* m) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) {
    w[t] = uint32_t(m[t * 4]) << 24 | uint32_t(m[t * 4 + 1]) << 16 | uint32_t(m[t * 4 + 2]) << 8 |
           uint32_t(m[t * 4 + 3]);
  }
  uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
  auto word = [&](int t) {
    if (t < 16) return w[t];
    uint32_t next = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = next;
    return next;
  };
  auto step = [&](int t, uint32_t fn, uint32_t k) {
    uint32_t temp = rotl(a, 5) + fn + e + word(t) + k;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  };
  // The four rounds of twenty steps, each with its own function and constant.
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) step(t, (b & c) | (~b & d), 0x5A827999);
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) step(t, b ^ c ^ d, 0x6ED9EBA1);
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) step(t, (b & c) | (b & d) | (c & d), 0x8F1BBCDC);
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) step(t, b ^ c ^ d, 0xCA62C1D6);
  H[0] += a;
  H[1] += b;
  H[2] += c;
  H[3] += d;
  H[4] += e;
}

}  // namespace

void SHA1_ProcessBlock(SSHA1Context* context) {
  processBlock(context->H, context->messageBlock);
  context->messageBlockIndex = 0;
}

void SHA1_Input(SSHA1Context* context, const void* bytes, uint32_t length) {
  if (length == 0 || !bytes) return;
  if (context->computed) {
    context->corrupted = true;
    return;
  }
  if (context->corrupted) return;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t bits = uint64_t(context->lengthHigh) << 32 | context->lengthLow;
  // While the bit length cannot wrap, the bytes go in by blocks: the partial block is filled first, whole
  // blocks are processed where they lie, and the rest starts the next block.
  if (uint64_t(length) * 8 <= ~bits) {
    bits += uint64_t(length) * 8;
    context->lengthLow = static_cast<uint32_t>(bits);
    context->lengthHigh = static_cast<uint32_t>(bits >> 32);
    if (context->messageBlockIndex > 0) {
      uint32_t take = std::min<uint32_t>(length, 64 - static_cast<uint32_t>(context->messageBlockIndex));
      std::memcpy(context->messageBlock + context->messageBlockIndex, p, take);
      context->messageBlockIndex += static_cast<int32_t>(take);
      p += take;
      length -= take;
      if (context->messageBlockIndex < 64) return;
      SHA1_ProcessBlock(context);
    }
    for (; length >= 64; p += 64, length -= 64) processBlock(context->H, p);
    std::memcpy(context->messageBlock, p, length);
    context->messageBlockIndex = static_cast<int32_t>(length);
    return;
  }
  while (length-- && !context->corrupted) {
    context->messageBlock[context->messageBlockIndex++] = *p++;
    context->lengthLow += 8;
    if (context->lengthLow == 0) {
      ++context->lengthHigh;
      // The bit length wrapped past 2^64 - 1.
      if (context->lengthHigh == 0) context->corrupted = true;
    }
    if (context->messageBlockIndex == 64) SHA1_ProcessBlock(context);
  }
}

void SHA1_Pad(SSHA1Context* context) {
  // When the block is too full for the length, pad it out and start a fresh one.
  if (context->messageBlockIndex > 55) {
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    while (context->messageBlockIndex < 64) context->messageBlock[context->messageBlockIndex++] = 0;
    SHA1_ProcessBlock(context);
    while (context->messageBlockIndex < 56) context->messageBlock[context->messageBlockIndex++] = 0;
  } else {
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    while (context->messageBlockIndex < 56) context->messageBlock[context->messageBlockIndex++] = 0;
  }
  for (int k = 0; k < 4; ++k) {
    context->messageBlock[56 + k] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * k));
    context->messageBlock[60 + k] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * k));
  }
  SHA1_ProcessBlock(context);
}

bool SHA1_Result(SSHA1Context* context) {
  if (context->corrupted) return false;
  if (!context->computed) {
    SHA1_Pad(context);
    std::memset(context->messageBlock, 0, sizeof context->messageBlock);
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = true;
  }
  return true;
}

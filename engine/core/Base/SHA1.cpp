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

void SHA1_ProcessBlock(SSHA1Context* context) {
  static const uint32_t kK[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
  uint32_t w[80];
  const uint8_t* m = context->messageBlock;
  for (int t = 0; t < 16; ++t) {
    w[t] = uint32_t(m[t * 4]) << 24 | uint32_t(m[t * 4 + 1]) << 16 | uint32_t(m[t * 4 + 2]) << 8 |
           uint32_t(m[t * 4 + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = context->H[0], b = context->H[1], c = context->H[2], d = context->H[3], e = context->H[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t fn;
    if (t < 20) fn = (b & c) | (~b & d);
    else if (t < 40) fn = b ^ c ^ d;
    else if (t < 60) fn = (b & c) | (b & d) | (c & d);
    else fn = b ^ c ^ d;
    uint32_t temp = rotl(a, 5) + fn + e + w[t] + kK[t / 20];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  }
  context->H[0] += a;
  context->H[1] += b;
  context->H[2] += c;
  context->H[3] += d;
  context->H[4] += e;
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

// SHA-1 and MD5 fed by whole blocks where they can be: a message given in pieces of every size around the
// 64-byte block, and whole, gives the same digest; the bit length counts every piece.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Base/Digest.h"

namespace {

// A message of n bytes that is not one repeated byte, so that a block fed from the wrong place shows.
std::string message(size_t n) {
  std::string m(n, 0);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return m;
}

std::string sha1InPieces(const std::string& m, size_t piece) {
  SSHA1Context context;
  SHA1_Reset(&context);
  for (size_t at = 0; at < m.size(); at += piece) {
    size_t n = m.size() - at < piece ? m.size() - at : piece;
    SHA1_Input(&context, m.data() + at, static_cast<uint32_t>(n));
  }
  EXPECT_TRUE(SHA1_Result(&context));
  char out[41];
  for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", context.H[i]);
  return out;
}

std::string md5InPieces(const std::string& m, size_t piece) {
  SMD5Context context;
  MD5_Init(&context);
  for (size_t at = 0; at < m.size(); at += piece) {
    size_t n = m.size() - at < piece ? m.size() - at : piece;
    MD5_Update(&context, m.data() + at, static_cast<uint32_t>(n));
  }
  MD5_Final(&context);
  char out[33];
  for (int i = 0; i < 16; ++i) std::snprintf(out + i * 2, 3, "%02x", context.digest[i]);
  return out;
}

TEST(DigestPieces, EveryPieceSizeGivesTheDigestOfTheWhole) {
  for (size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 4099u}) {
    std::string m = message(length);
    std::string sha1 = sha1InPieces(m, m.size() ? m.size() : 1);
    std::string md5 = md5InPieces(m, m.size() ? m.size() : 1);
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 100u, 128u, 200u}) {
      EXPECT_EQ(sha1InPieces(m, piece), sha1) << length << " bytes in pieces of " << piece;
      EXPECT_EQ(md5InPieces(m, piece), md5) << length << " bytes in pieces of " << piece;
    }
  }
}

TEST(DigestPieces, KnownDigestsOfLongMessages) {
  std::string million(1000000, 'a');
  EXPECT_EQ(sha1InPieces(million, million.size()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(sha1InPieces(million, 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(md5InPieces(million, million.size()), "7707d6ae4e027c70eea2a935c2296f21");
  // 1 MiB of the pattern message, whole and in uneven pieces (digests taken once with the byte-wise feed).
  std::string m = message(1 << 20);
  EXPECT_EQ(sha1InPieces(m, 777), sha1InPieces(m, m.size()));
}

}  // namespace

/*
 * Checks the CRC-32, MD5 and SHA-1 routines against published vectors and against themselves where
 * two ways of feeding the same bytes must agree. MD5 and SHA-1 work on a context that is reset,
 * fed in one or more calls and then finished; the helpers run that sequence and print the result
 * as lowercase hex to compare with text. The CRC functions take their input in one call and return
 * the register directly. The last tests follow the SHA-1 context's computed and corrupted flags
 * through misuse and overflow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Digest.h"

namespace {

std::string md5Hex(const void* data, size_t length) {
  SMD5Context context;
  MD5_Init(&context);
  MD5_Update(&context, data, static_cast<uint32_t>(length));
  MD5_Final(&context);
  char out[33];
  for (int i = 0; i < 16; ++i) std::snprintf(out + i * 2, 3, "%02x", context.digest[i]);
  return out;
}

std::string sha1Hex(SSHA1Context& context) {
  char out[41];
  for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", context.H[i]);
  return out;
}

// Feeds the same text repeat times into one context, so a long message needs no long string: "a"
// with 1000000 hashes a million bytes, one byte per call.
std::string sha1Hex(const std::string& text, int repeat = 1) {
  SSHA1Context context;
  SHA1_Reset(&context);
  for (int i = 0; i < repeat; ++i) SHA1_Input(&context, text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_TRUE(SHA1_Result(&context));
  return sha1Hex(context);
}

// The standard CRC-32 inverts its register at the end and these functions do not. "abc" has the
// standard value 0x352441C2, so 0xCADBBE3D comes back; empty or null input gives the untouched
// start value.
TEST(CRC32, IsTheComplementOfTheStandardCrc) {
  CRC32_Init();
  EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Buffer(nullptr, 5), 0xFFFFFFFFu);
  // The standard check value of "123456789" is 0xCBF43926.
  EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
  EXPECT_EQ(CRC32_Buffer("123456789", 9), ~0xCBF43926u);
  EXPECT_EQ(CRC32_String("The quick brown fox jumps over the lazy dog"), ~0x414FA339u);
  // Bytes after an embedded zero count in a buffer but end a string.
  const char withZero[] = {'a', 0, 'b'};
  EXPECT_EQ(CRC32_Buffer(withZero, 1), CRC32_String("a"));
  EXPECT_NE(CRC32_Buffer(withZero, 3), CRC32_String("a"));
}

TEST(CRC32, EightBytesAtOnceGiveTheBytewiseRegister) {
  // A map key's payload: reals of every size and sign, and words with every byte position set.
  std::vector<uint64_t> words = {0, ~0ull, 0x8000000000000000ull, 0x0102030405060708ull};
  for (double x : {0.0, -0.0, 1.0, -1.0, 0.5, 999.0, 1e300, -3.25e-7}) {
    uint64_t w;
    // Copies the bits of the real unchanged; a conversion would lose the sign that separates -0.0
    // from 0.0.
    std::memcpy(&w, &x, 8);
    words.push_back(w);
  }
  for (int byte = 0; byte < 8; ++byte)
    for (uint64_t v : {0x01ull, 0x80ull, 0xFFull}) words.push_back(v << (8 * byte));
  for (uint64_t w : words) EXPECT_EQ(CRC32_Bytes8(&w), CRC32_Buffer(&w, 8)) << std::hex << w;
  EXPECT_EQ(CRC32_Bytes8("12345678"), CRC32_Buffer("12345678", 8));
}

TEST(MD5, MatchesTheRfc1321TestSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Hex(c.input.data(), c.input.size()), c.digest) << c.input;
}

TEST(MD5, PiecewiseInputAcrossBlockEdgesGivesTheSameDigest) {
  std::string text(1000, 0);
  // This pattern repeats every 256 bytes, not every 64, so a block taken from the wrong place
  // changes the digest.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 3);
  std::string whole = md5Hex(text.data(), text.size());
  for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 300u}) {
    SMD5Context context;
    MD5_Init(&context);
    for (size_t at = 0; at < text.size(); at += piece) {
      MD5_Update(&context, text.data() + at, static_cast<uint32_t>(std::min(piece, text.size() - at)));
    }
    MD5_Final(&context);
    char out[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + i * 2, 3, "%02x", context.digest[i]);
    EXPECT_EQ(whole, out) << "piece " << piece;
  }
  // Lengths around the padding boundary.
  EXPECT_EQ(md5Hex(std::string(55, 'a').data(), 55), "ef1772b6dff9a122358552954ad0df65");
  // Padding adds at least one byte and an 8-byte length: 55 + 9 fills one 64-byte block exactly,
  // while 56 needs a second block.
  EXPECT_EQ(md5Hex(std::string(56, 'a').data(), 56), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(md5Hex(std::string(64, 'a').data(), 64), "014842d480b571495a4a0363793f7367");
}

TEST(SHA1, MatchesTheFips180AndRfc3174Vectors) {
  EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(sha1Hex("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // The text is 64 characters, so each of the ten calls supplies exactly one block.
  EXPECT_EQ(sha1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
            "dea356a2cddd90c7a7ecedc5ebb563934f460452");
  EXPECT_EQ(sha1Hex(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(sha1Hex(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

TEST(SHA1, ResultIsStableAndLaterInputCorruptsTheContext) {
  SSHA1Context context;
  SHA1_Reset(&context);
  SHA1_Input(&context, "abc", 3);
  SHA1_Input(&context, "x", 0);  // zero length does nothing
  ASSERT_TRUE(SHA1_Result(&context));
  std::string first = sha1Hex(context);
  // A second call must not pad and hash again, or the digest would change.
  ASSERT_TRUE(SHA1_Result(&context));
  EXPECT_EQ(sha1Hex(context), first);
  EXPECT_EQ(first, "a9993e364706816aba3e25717850c26c9cd0d89d");
  SHA1_Input(&context, "d", 1);
  EXPECT_TRUE(context.corrupted);
  // Input after the result has spoiled the context, and it stays refused until SHA1_Reset clears
  // both flags.
  EXPECT_FALSE(SHA1_Result(&context));
  SHA1_Reset(&context);
  EXPECT_FALSE(context.corrupted);
  EXPECT_FALSE(context.computed);
}

TEST(SHA1, LengthBeyond64BitsCorrupts) {
  SSHA1Context context;
  SHA1_Reset(&context);
  // The two words form a 64-bit count of message bits, set here to 2^64 - 8 because feeding that
  // much is impractical. The first byte adds 8 and wraps the count to zero, which must mark the
  // context corrupted.
  context.lengthLow = 0xFFFFFFF8u;
  context.lengthHigh = 0xFFFFFFFFu;
  SHA1_Input(&context, "ab", 2);
  EXPECT_TRUE(context.corrupted);
  EXPECT_FALSE(SHA1_Result(&context));
}

}  // namespace

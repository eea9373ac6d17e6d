/*
 * Checks the two ways a byte range becomes text, Base64 and the MD5 and SHA1 digests, and the way
 * back from Base64 into a buffer. Results arrive as strings in an SValue, which takeText compares
 * and releases before the value is used again. Encoding clamps its range to the buffer, while the
 * digests of a wrap buffer go round its end. Decoding hands a block longer than the decoded bytes
 * to the copy, so trailing zeros can land in the buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BufferTestUtil.h"

namespace {

TEST(BufferBase64, EncodesTheClampedRange) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  std::memcpy(b.data, "abcd", 4);
  SValue out{};
  b.Base64Encode(&out, 0, 3);
  EXPECT_EQ(takeText(&out), "YWJj");
  b.Base64Encode(&out, 0, -1);
  EXPECT_EQ(takeText(&out), "YWJjZA==");
  // From offset 2 the count of 100 is clamped to the 2 bytes "cd", which need one padding
  // character.
  b.Base64Encode(&out, 2, 100);
  EXPECT_EQ(takeText(&out), "Y2Q=");
  b.Base64Encode(nullptr, 0, -1);
  Buffer_Standard empty;
  empty.Base64Encode(&out, 0, -1);
  EXPECT_EQ(takeText(&out), "");
}

TEST(BufferBase64, DecodeCopiesTheWholeBlockIn) {
  Buffer_Standard b;
  EXPECT_EQ(b.Base64Decode("YWJj", 0, -1), 1);
  // Four characters give a block of 4 * 3 / 4 + 4 = 7 bytes: three decoded ones and four zeros.
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0, 0, 0, 0}));
  EXPECT_EQ(b.Base64Decode(nullptr, 0, -1), 0);
  // Into a fixed buffer at an offset, clamped to it.
  Buffer_Standard fixed(6, BUFFER_FIXED, 1);
  std::memset(fixed.data, 0xAA, 6);
  // The count of 2 takes just the decoded bytes, so none of the zeros after them reach the buffer.
  EXPECT_EQ(fixed.Base64Decode("YWI=", 2, 2), 1);
  EXPECT_EQ(allBytes(fixed), (std::vector<uint8_t>{0xAA, 0xAA, 'a', 'b', 0xAA, 0xAA}));
  // Encoding and decoding give the bytes back.
  Buffer_Standard src(5, BUFFER_FIXED, 1);
  // The first byte is zero, so the length is given outright; a text copy would stop at once.
  std::memcpy(src.data, "\x00\xFF\x10\x80\x7F", 5);
  SValue text{};
  src.Base64Encode(&text, 0, -1);
  Buffer_Standard back;
  back.Base64Decode(text.value.text, 0, -1);
  // The decoded block is longer than the source, so only its first 5 bytes are compared.
  EXPECT_EQ(bytesOf(back, 0, 5), allBytes(src));
  releaseValue(&text);
}

TEST(BufferBase64, DecodingIntoAnEmptyBufferOrAGrowingOneGivesTheSameBytes) {
  // Eight characters make a block of 8 * 3 / 4 + 4 bytes: the decoded ones, then zeros.
  std::vector<uint8_t> want{'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0};
  Buffer_Standard fresh;
  EXPECT_EQ(fresh.Base64Decode("aGVsbG8=", 0, -1), 1);
  EXPECT_EQ(allBytes(fresh), want);
  EXPECT_EQ(fresh.usedSize, 10);
  Buffer_Standard wrap(0, BUFFER_WRAP, 1);
  // An empty wrap buffer cannot reduce -3 by its size; the block is placed at 0 and sets the size.
  EXPECT_EQ(wrap.Base64Decode("aGVsbG8=", -3, -1), 1);
  EXPECT_EQ(allBytes(wrap), want);
  // A buffer that already holds bytes takes the block at the offset, growing to hold it.
  Buffer_Standard held;
  held.Resize(2);
  std::memset(held.data, 0xAA, 2);
  EXPECT_EQ(held.Base64Decode("aGVsbG8=", 1, -1), 1);
  std::vector<uint8_t> shifted{0xAA};
  shifted.insert(shifted.end(), want.begin(), want.end());
  // Byte 0 keeps 0xAA and the size becomes 1 + 10 = 11, exactly what the block needs.
  EXPECT_EQ(allBytes(held), shifted);
  EXPECT_EQ(held.usedSize, 11);
}

TEST(BufferDigest, Md5AndSha1OfRanges) {
  Buffer_Standard b(5, BUFFER_FIXED, 1);
  std::memcpy(b.data, "xabcx", 5);
  SValue out{};
  b.MD5(&out, 1, 3);
  EXPECT_EQ(takeText(&out), "900150983cd24fb0d6963f7d28e17f72");
  b.SHA1(&out, 1, 3);
  EXPECT_EQ(takeText(&out), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A count past the end is clamped; a negative offset becomes 0.
  b.MD5(&out, -4, 1);
  EXPECT_EQ(takeText(&out), "9dd4e461268c8034f5c8564e155c67a6");  // "x"
  b.SHA1(&out, 4, 100);
  EXPECT_EQ(takeText(&out), "11f6ad8ec52a2984abaafd7c3b516503785c2072");  // "x"
}

TEST(BufferDigest, EmptyBuffers) {
  Buffer_Standard empty(0, BUFFER_FIXED, 1);
  SValue out{};
  Value_SetReal(&out, 12);
  empty.MD5(&out, 0, -1);
  EXPECT_EQ(Value_Kind(&out), KIND_REAL);
  // MD5 of an empty buffer leaves the output as it was, here 12, whereas SHA1 gives the digest of
  // no bytes.
  EXPECT_EQ(out.value.real, 12);
  empty.SHA1(&out, 0, -1);
  EXPECT_EQ(takeText(&out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  Buffer_Standard emptyWrap(0, BUFFER_WRAP, 1);
  emptyWrap.SHA1(&out, 3, 5);
  EXPECT_EQ(takeText(&out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  empty.MD5(nullptr, 0, -1);
  empty.SHA1(nullptr, 0, -1);
}

TEST(BufferDigest, WrapBufferGoesRound) {
  Buffer_Standard b(3, BUFFER_WRAP, 1);
  std::memcpy(b.data, "cab", 3);
  SValue out{};
  b.MD5(&out, 4, 3);  // offset 1: "ab" then "c"
  EXPECT_EQ(takeText(&out), "900150983cd24fb0d6963f7d28e17f72");
  // -2 is reduced to offset 1, so the three bytes read are again "abc".
  b.SHA1(&out, -2, 3);
  EXPECT_EQ(takeText(&out), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A count of twice the size reads the ring two times; it is not clamped to one round.
  b.SHA1(&out, 1, 6);  // "abcabc"
  EXPECT_EQ(takeText(&out), "f8c1d87006fbf7e5cc4b026c3138bc046883dc71");
}

}  // namespace

/*
 * Follows the stream position through construction, typed writes, typed reads and seeks for each
 * kind of buffer. A write returns 0 on success, -2 when the value does not fit and -4 for a type
 * the fast buffer refuses; a standard read past the end instead gives the value -3.0 with status
 * 0. In a wrap buffer the position and alignPhase belong together: the phase keeps, modulo the
 * alignment, the turns already made, so padding follows the unrolled stream. Many tests continue
 * from the position the previous line left, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "BufferTestUtil.h"

namespace {

TEST(BufferKinds, ConstructionRoundsTheAlignmentAndAlignsTheData) {
  const struct {
    int32_t asked, got;
  } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {600, 1024}, {1000, 1024}, {1024, 1024}, {5000, 1024}};
  for (const auto& c : cases) {
    Buffer_Standard b(10, BUFFER_FIXED, c.asked);
    EXPECT_EQ(b.alignment, c.got) << c.asked;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % c.got, 0u) << c.asked;
    EXPECT_GE(b.data, b.rawData);
    // Data may start a few bytes into the raw block to reach an aligned address; the extra bytes
    // of the allocation make sure the end still fits.
    EXPECT_LE(b.data + b.size, b.rawData + b.allocSize);
    EXPECT_EQ(b.allocSize, 10 + c.got);
    EXPECT_EQ(b.usedSize, 10);
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(b.alignPhase, 0);
    EXPECT_TRUE(b.ownsData);
    EXPECT_EQ(Value_Kind(&b.scratch), KIND_REAL);
    EXPECT_EQ(allBytes(b), std::vector<uint8_t>(10, 0));
  }
  // Any other kind value is stored as given and behaves as fixed.
  Buffer_Standard odd(2, 7, 1);
  EXPECT_EQ(odd.kind, 7);
  EXPECT_EQ(writeReal(odd, BUFFER_U32, 1), -2);
}

TEST(BufferKinds, DefaultAndOverMemoryBuffers) {
  Buffer_Standard empty;
  EXPECT_EQ(empty.rawData, nullptr);
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.alignment, 1);
  EXPECT_EQ(empty.kind, BUFFER_GROW);
  EXPECT_TRUE(empty.ownsData);

  uint8_t outside[6] = {1, 2, 3, 4, 5, 6};
  {
    Buffer_Standard over(outside, 6, BUFFER_GROW, 1, false);
    EXPECT_EQ(over.data, outside);
    EXPECT_EQ(over.usedSize, 6);
    EXPECT_EQ(readReal(over, BUFFER_U16), 0x0201);
    // Memory it does not own is never resized, not even by a grow buffer's write.
    over.Resize(100);
    EXPECT_EQ(over.size, 6);
    over.Seek(0, 6);
    // Position 6 is the end of the memory, and since this grow buffer cannot resize it, the write
    // fails as in a fixed one.
    EXPECT_EQ(writeReal(over, BUFFER_U8, 9), -2);
  }
  EXPECT_EQ(outside[5], 6);  // left to its owner

  // An owned block is released by the buffer.
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(4));
  Buffer_Standard owned(block, 4, BUFFER_FIXED, 1, true);
  EXPECT_EQ(owned.rawData, block);
}

TEST(BufferKinds, FixedBufferRefusesWhatDoesNotFit) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0xDEADBEEF), 0);
  EXPECT_EQ(b.position, 4);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), -2);
  b.Seek(0, 0);
  EXPECT_EQ(readReal(b, BUFFER_U32), 0xDEADBEEF);
  int32_t status;
  // Reading past the end reports status 0, so the status alone does not reveal it; the value -3.0
  // does.
  EXPECT_EQ(readReal(b, BUFFER_U8, &status), -3.0);
  EXPECT_EQ(status, 0);
  // A value that starts inside but runs past the end.
  b.Seek(0, 2);
  // 2 + 4 = 6 exceeds the size of 4. Neither the failed write nor the failed read moves the
  // position.
  EXPECT_EQ(writeReal(b, BUFFER_U32, 1), -2);
  EXPECT_EQ(readReal(b, BUFFER_U32), -3.0);
  EXPECT_EQ(b.position, 2);
  // The text needs 4 bytes with its zero byte and 2 are left; "a" needs exactly 2.
  EXPECT_EQ(writeText(b, "abc"), -2);
  EXPECT_EQ(writeText(b, "a"), 0);
}

TEST(BufferKinds, GrowBufferDoublesAndKeepsItsBytes) {
  Buffer_Standard b(4, BUFFER_GROW, 1);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x01020304), 0);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x05060708), 0);
  EXPECT_EQ(b.size, 8);
  EXPECT_EQ(writeReal(b, BUFFER_F64, 0), 0);
  EXPECT_EQ(b.size, 16);
  EXPECT_EQ(bytesOf(b, 0, 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_EQ(bytesOf(b, 8, 8), std::vector<uint8_t>(8, 0));
  // A long write doubles several times at once.
  std::string text(40, 'x');
  // 40 characters and the zero byte start at 16 and end at 57, so the size goes from 16 over 32 to
  // 64.
  EXPECT_EQ(writeText(b, text.c_str()), 0);
  EXPECT_EQ(b.size, 64);
  EXPECT_EQ(b.position, 57);
  EXPECT_EQ(b.usedSize, 57);
  // A position past the end is reached by growing.
  b.Seek(0, 200);
  // The write ends at 201, which takes two doublings: 64, 128, 256.
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), 0);
  EXPECT_EQ(b.size, 256);
}

TEST(BufferKinds, EmptyGrowBufferGrowsFromZero) {
  Buffer_Standard b;
  // Size 0 cannot be doubled, yet the buffer still grows to the 2 bytes needed. The next write
  // doubles that to 4 while the used size is 3.
  EXPECT_EQ(writeReal(b, BUFFER_U16, 0x0102), 0);
  EXPECT_EQ(b.size, 2);
  EXPECT_EQ(b.usedSize, 2);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 3), 0);
  EXPECT_EQ(b.size, 4);
  EXPECT_EQ(b.usedSize, 3);
  EXPECT_EQ(bytesOf(b, 0, 4), (std::vector<uint8_t>{2, 1, 3, 0}));
}

TEST(BufferKinds, WrapBufferStoresAcrossTheEnd) {
  Buffer_Standard b(5, BUFFER_WRAP, 1);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x01020304), 0);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x0A0B0C0D), 0);
  // The second value starts at byte 4 with 0x0D and goes on at bytes 0 to 2; byte 3 still holds
  // 0x01 from the first.
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0x0C, 0x0B, 0x0A, 0x01, 0x0D}));
  EXPECT_EQ(b.position, 3);
  b.Seek(0, 4);
  EXPECT_EQ(readReal(b, BUFFER_U32), 0x0A0B0C0D);
  EXPECT_EQ(b.position, 3);
  // A value ending exactly at the end continues at byte 0.
  b.Seek(0, 1);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 7), 0);
  EXPECT_EQ(b.position, 0);
}

TEST(BufferKinds, WrapBufferU8WritesLeaveThePositionAtTheSize) {
  Buffer_Standard b(4, BUFFER_WRAP, 1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(writeReal(b, BUFFER_U8, i), 0);
  // After a one-byte write the position may equal the size, where a wider value ending there gives
  // 0. The next access then lands on byte 0, so both forms mean the same place.
  EXPECT_EQ(b.position, 4);
  EXPECT_EQ(writeReal(b, BUFFER_S8, -1), 0);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0xFF, 2, 3, 4}));
  EXPECT_EQ(b.position, 1);
  // Reading past the last byte wraps as well.
  b.Seek(0, 3);
  EXPECT_EQ(readReal(b, BUFFER_U8), 4);
  EXPECT_EQ(readReal(b, BUFFER_U8), 255);
  // A value longer than the buffer goes round more than once.
  b.Seek(0, 0);
  EXPECT_EQ(writeReal(b, BUFFER_F64, 1.0), 0);
  // The 8 bytes of 1.0 end in 0, 0, 0xF0, 0x3F; the second round overwrites the first, so these
  // last four remain.
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(b.position, 0);
}

TEST(BufferKinds, AlignmentPadsThePositionAndLeavesTheGapAlone) {
  Buffer_Standard b(16, BUFFER_FIXED, 4);
  std::memset(b.data, 0xAA, 16);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), 0);
  // The position moves from 1 up to 4 before the value is stored, and the skipped bytes keep 0xAA.
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x04030201), 0);
  EXPECT_EQ(b.position, 8);
  EXPECT_EQ(bytesOf(b, 0, 8), (std::vector<uint8_t>{1, 0xAA, 0xAA, 0xAA, 1, 2, 3, 4}));
  // Reads align the same way.
  b.Seek(0, 0);
  EXPECT_EQ(readReal(b, BUFFER_U8), 1);
  EXPECT_EQ(readReal(b, BUFFER_U32), 0x04030201);
  // Alignment past the end of a fixed buffer fails the write.
  b.Seek(0, 13);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), -2);
  // The position was padded from 13 to 16 before the write failed, and it stays there.
  EXPECT_EQ(b.position, 16);
}

TEST(BufferKinds, WrapAlignmentFollowsTheUnrolledStream) {
  Buffer_Standard b(6, BUFFER_WRAP, 4);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x04030201), 0);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 0x08070605), 0);  // bytes 4, 5, 0, 1
  // Unrolled offset 8 is position 2 after one turn of 6. The phase keeps 6 mod 4 = 2, and phase
  // plus position is 4, so byte 2 counts as aligned although 2 alone is not a multiple of 4.
  EXPECT_EQ(b.alignPhase, 2);
  EXPECT_EQ(b.position, 2);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 9), 0);  // unrolled offset 8: byte 2
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6}));
  EXPECT_EQ(b.position, 3);
  // The next aligned place is unrolled offset 12: byte 0 after another wrap.
  EXPECT_EQ(writeReal(b, BUFFER_U16, 0xBBAA), 0);
  EXPECT_EQ(bytesOf(b, 0, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(b.alignPhase, 0);
}

TEST(BufferKinds, SeekFromStartCurrentAndEnd) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  EXPECT_EQ(b.Seek(1, -1), 0);
  // Base 0 counts from the start, 1 from the position and 2 back from the end: 4 - 10 is clamped
  // to 0, and 4 + 3 = 7 to the size.
  EXPECT_EQ(b.Seek(2, 10), 0);
  EXPECT_EQ(b.Seek(2, -3), 4);
  EXPECT_EQ(b.Seek(2, 1), 3);
  EXPECT_EQ(b.Seek(0, -5), 0);
  EXPECT_EQ(b.Seek(0, 100), 100);  // no upper clamp
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), -2);
  EXPECT_EQ(readReal(b, BUFFER_U8), -3.0);
  EXPECT_EQ(b.Seek(1, -98), 2);
  EXPECT_EQ(b.Seek(7, 1), 2);  // unknown base changes nothing
  // 2 + INT32_MAX would overflow and is held at INT32_MAX. The write that follows must find that
  // nothing fits without overflowing in turn.
  EXPECT_EQ(b.Seek(1, INT32_MAX), INT32_MAX);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 1), -2);
}

TEST(BufferKinds, WrapSeekKeepsTheAlignPhase) {
  Buffer_Standard b(6, BUFFER_WRAP, 4);
  b.Seek(0, 2);
  EXPECT_EQ(b.Seek(1, -4), 4);
  EXPECT_EQ(b.alignPhase, 2);  // (0 + 4 - 6 mod 4) mod 4
  EXPECT_EQ(b.Seek(1, 4), 2);
  EXPECT_EQ(b.alignPhase, 0);
  // Many turns at once.
  EXPECT_EQ(b.Seek(1, 6 * 1000 + 1), 3);
  EXPECT_EQ(b.alignPhase, 0);  // 6000 mod 4
  EXPECT_EQ(b.Seek(1, -(6 * 333)), 3);
  EXPECT_EQ(b.alignPhase, 2);  // -1998 mod 4
  // INT32_MIN has no positive counterpart in 32 bits, so the step must not be negated as an
  // int32_t; the result still has to lie in 0 to 5.
  EXPECT_EQ(b.Seek(1, INT32_MIN), b.position);
  EXPECT_GE(b.position, 0);
  EXPECT_LT(b.position, 6);
}

TEST(BufferKinds, EmptyWrapBufferBehavesAsFixed) {
  Buffer_Standard b(0, BUFFER_WRAP, 4);
  EXPECT_EQ(writeReal(b, BUFFER_U32, 1), -2);
  EXPECT_EQ(readReal(b, BUFFER_U32), -3.0);
  EXPECT_EQ(b.Seek(1, -10), 0);
  // With size 0 there is nothing to reduce by, so the position goes to 10 as it would in a fixed
  // buffer.
  EXPECT_EQ(b.Seek(1, 10), 10);
  SValue v{};
  b.Peek(3, BUFFER_U8, &v);
  EXPECT_EQ(v.value.real, 0.0);
  double x = 1;
  b.Poke(3, BUFFER_U8, &x);
  b.Fill(0, -1, BUFFER_U8, &x, -1, true);
  uint8_t out[4];
  EXPECT_EQ(b.ReadBytes(out, 1, 4), 0);
}

TEST(BufferKinds, FastBufferTakesSingleBytesOnly) {
  Buffer_Fast b(2);
  EXPECT_EQ(b.kind, BUFFER_FAST);
  EXPECT_EQ(writeReal(b, BUFFER_S32, 1), -4);
  // 258.9 is cut to 258 and its low byte, 2, is stored.
  EXPECT_EQ(writeReal(b, BUFFER_U8, 258.9), 0);
  EXPECT_EQ(writeReal(b, BUFFER_U8, -1), 0);
  EXPECT_EQ(writeReal(b, BUFFER_U8, 5), -2);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{2, 0xFF}));
  EXPECT_EQ(b.usedSize, 2);
  b.Seek(0, 0);
  int32_t status;
  // The refused read does not move the position, so the next read still gets the first byte.
  EXPECT_EQ(readReal(b, BUFFER_S8, &status), 0.0);
  EXPECT_EQ(status, -4);
  EXPECT_EQ(readReal(b, BUFFER_U8), 2);
  EXPECT_EQ(readReal(b, BUFFER_U8), 255);
  EXPECT_EQ(readReal(b, BUFFER_U8, &status), 0.0);
  // Past the end the fast buffer returns status -2 and the value 0, not the -3.0 with status 0 of
  // a standard read.
  EXPECT_EQ(status, -2);
  SValue v{};
  b.Peek(1, BUFFER_U8, &v);
  EXPECT_EQ(v.value.real, 255);
  b.Peek(1, BUFFER_U16, &v);
  EXPECT_EQ(v.value.real, 0);
  b.Peek(2, BUFFER_U8, &v);
  EXPECT_EQ(v.value.real, 0);
  double x = 7;
  b.Poke(0, BUFFER_U8, &x);
  b.Poke(2, BUFFER_U8, &x);
  b.Poke(1, BUFFER_S8, &x);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{7, 0xFF}));
  // No alignment: a fast buffer ignores the one it was given.
  Buffer_Fast aligned(8, BUFFER_FAST, 4);
  writeReal(aligned, BUFFER_U8, 1);
  writeReal(aligned, BUFFER_U8, 2);
  EXPECT_EQ(aligned.position, 2);
  // The inherited operations work on it as on a fixed buffer.
  aligned.Seek(2, 0);
  EXPECT_EQ(aligned.position, 8);
}

TEST(BufferKinds, EveryKindWithEveryTypeThroughTheBaseInterface) {
  // The same stream through each kind: the fast buffer accepts only the u8 values.
  const int32_t types[] = {BUFFER_U8, BUFFER_S8, BUFFER_U16, BUFFER_S16, BUFFER_U32, BUFFER_S32,
                           BUFFER_F32, BUFFER_F64, BUFFER_BOOL, BUFFER_U64};
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST}) {
    IBuffer* b = kind == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(64))
                                     : new Buffer_Standard(kind == BUFFER_GROW ? 2 : 64, kind, 2);
    for (int32_t type : types) {
      int32_t expected = kind == BUFFER_FAST && type != BUFFER_U8 ? -4 : 0;
      EXPECT_EQ(writeReal(*b, type, 1.0), expected) << "kind " << kind << " type " << type;
    }
    b->Seek(0, 0);
    for (int32_t type : types) {
      // The refused writes stored nothing, so the fast buffer holds a single byte here and the
      // other types must be skipped.
      if (kind == BUFFER_FAST && type != BUFFER_U8) continue;
      EXPECT_EQ(readReal(*b, type), 1.0) << "kind " << kind << " type " << type;
    }
    delete b;
  }
}

}  // namespace

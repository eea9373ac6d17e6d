/*
 * Exercises the calls that move whole blocks: fill, copy in and out, resize and raw byte reads.
 * Many tests first paint the buffer with 0xAA, so a byte that was left alone can be told from one
 * that was written as zero. The kinds get similar calls because they differ at the end of the
 * data: a fixed buffer clamps, a grow buffer resizes and a wrap buffer goes on at byte 0. Expected
 * bytes are compared in memory order, low byte first. Tests share no buffers, but within one test
 * later steps often rely on bytes an earlier step left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BufferTestUtil.h"

namespace {

// Copies without a size check and moves neither position nor usedSize, so the buffer must already
// hold at least that many bytes.
void setBytes(IBuffer& b, const std::vector<uint8_t>& bytes) { std::memcpy(b.data, bytes.data(), bytes.size()); }

TEST(BufferFill, ValuesStartAtMultiplesOfTheAlignmentWithZeroGaps) {
  Buffer_Standard aligned(16, BUFFER_FIXED, 4);
  std::memset(aligned.data, 0xAA, 16);
  double x = 0x0201;
  // The arguments are offset, count, type, value, slot length and whether gaps are zeroed. A count
  // of -1 runs to the end and a slot of -1 keeps the width of the type. Each value takes 2 bytes,
  // at 0, 4, 8 and 12.
  aligned.Fill(0, -1, BUFFER_U16, &x, -1, true);
  EXPECT_EQ(allBytes(aligned), (std::vector<uint8_t>{1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0}));

  Buffer_Standard packed(16, BUFFER_FIXED, 1);
  packed.Fill(0, -1, BUFFER_U16, &x, -1, true);
  EXPECT_EQ(allBytes(packed), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
  // Fill works from the offset it is given and leaves the stream position where it was.
  EXPECT_EQ(aligned.position, 0);
}

TEST(BufferFill, OffsetCountGapsAndTheLastValueThatDoesNotFit) {
  Buffer_Standard b(12, BUFFER_FIXED, 4);
  std::memset(b.data, 0xAA, 12);
  double x = 7;
  // From offset 2: bytes 2-3 are a gap, values at 4 and 8; the count ends at 10, too short for the third.
  b.Fill(2, 8, BUFFER_U16, &x, -1, true);
  // Bytes 10 and 11 lie past the end of the count, so even with zero gaps they keep 0xAA.
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0xAA, 0xAA, 0, 0, 7, 0, 0, 0, 7, 0, 0xAA, 0xAA}));
  // Without zero gaps the gaps keep their bytes; a count past the end is clamped.
  std::memset(b.data, 0xAA, 12);
  b.Fill(0, 100, BUFFER_U8, &x, -1, false);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{7, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA}));
  // A u32 value in the last 2 bytes does not fit: they stay.
  Buffer_Standard tail(6, BUFFER_FIXED, 1);
  std::memset(tail.data, 0xAA, 6);
  tail.Fill(0, -1, BUFFER_U32, &x, -1, true);
  EXPECT_EQ(allBytes(tail), (std::vector<uint8_t>{7, 0, 0, 0, 0xAA, 0xAA}));
  // Offsets outside the buffer do nothing.
  tail.Fill(-1, 4, BUFFER_U8, &x, -1, true);
  // Offset 6 equals the size, so it already counts as outside.
  tail.Fill(6, 4, BUFFER_U8, &x, -1, true);
  EXPECT_EQ(tail.data[4], 0xAA);
}

TEST(BufferFill, SlotLengthCutsLongValuesAndSpacesThem) {
  Buffer_Standard b(10, BUFFER_FIXED, 1);
  std::memset(b.data, 0xAA, 10);
  const char* text = "abcdef";
  // The slot of 4 cuts the text to "abcd" with no zero byte after it. Slots start at 0 and 4; the
  // next would need bytes 8 to 11 of a 10-byte buffer.
  b.Fill(0, -1, BUFFER_STRING, &text, 4, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 8), "abcdabcd");
  EXPECT_EQ(bytesOf(b, 8, 2), (std::vector<uint8_t>{0xAA, 0xAA}));  // a third slot does not fit
  const char* shortText = "x";
  // A value shorter than its slot is padded with zeros, so three slots of 3 cover bytes 0 to 8.
  b.Fill(0, -1, BUFFER_STRING, &shortText, 3, true);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{'x', 0, 0, 'x', 0, 0, 'x', 0, 0, 0xAA}));
}

TEST(BufferFill, WrapBufferFillsRoundFromTheReducedOffset) {
  Buffer_Standard b(6, BUFFER_WRAP, 1);
  double x = 0x0201;
  b.Fill(-2, 6, BUFFER_U16, &x, -1, true);  // offset 4: bytes 4-5, 0-1, 2-3
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2}));
  Buffer_Standard r(4, BUFFER_WRAP, 1);
  double y = 9;
  // With a slot of 2 and an even size, the second round meets the same odd bytes again and bytes 0
  // and 2 stay 0.
  r.Fill(3, 7, BUFFER_U8, &y, 2, true);  // values at unrolled 3, 5, 7, 9: bytes 3, 1, 3, 1
  EXPECT_EQ(allBytes(r), (std::vector<uint8_t>{0, 9, 0, 9}));
}

TEST(BufferFill, LongRunsOfValuesBackToBackRepeatEveryByteAndStopBeforeAPartValue) {
  // Runs long enough that the value is repeated many times, from odd offsets and to counts that leave a
  // part of a value: every value whole and in place, the bytes around the run untouched.
  struct Case {
    int32_t type;
    int32_t slot;
    int32_t offset;
    int32_t count;
    // The bytes of one value in memory order, low byte first; the number passed to Fill is built
    // from them.
    std::vector<uint8_t> value;
  };
  // The u32 case has 1003 = 250 * 4 + 3 bytes and the u16 case 777 = 388 * 2 + 1, so both leave a
  // part value; the u8 case cannot.
  const Case cases[] = {
      {BUFFER_U8, -1, 3, 997, {0x61}},
      {BUFFER_U32, -1, 1, 1003, {4, 3, 2, 1}},
      {BUFFER_U16, 2, 5, 777, {1, 2}},
  };
  for (const Case& c : cases) {
    Buffer_Standard b;
    b.Resize(1024);
    std::memset(b.data, 0xAA, 1024);
    double x = 0;
    // Runs from the last byte to the first, so {4, 3, 2, 1} becomes 0x01020304. The decrement sits
    // in the condition because k is unsigned and must not go below 0.
    for (size_t k = c.value.size(); k-- > 0;) x = x * 256 + c.value[k];
    b.Fill(c.offset, c.count, c.type, &x, c.slot, true);
    size_t width = c.value.size();
    // Rounds the count down to whole values: 1003 / 4 * 4 = 1000, so the last 3 bytes must stay
    // 0xAA.
    size_t whole = static_cast<size_t>(c.count) / width * width;
    std::vector<uint8_t> want(1024, 0xAA);
    for (size_t i = 0; i < whole; ++i) want[static_cast<size_t>(c.offset) + i] = c.value[i % width];
    EXPECT_EQ(allBytes(b), want) << "type " << c.type;
    // The used size stops after the last whole value, 1 + 1000 = 1001 in the u32 case, not at
    // offset plus count.
    EXPECT_EQ(b.usedSize, c.offset + static_cast<int32_t>(whole)) << "type " << c.type;
  }
}

TEST(BufferFill, RefusedTypesAndEmptyBuffersDoNothing) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  double x = 1;
  // F16 and U64 have a width in the type table and are refused all the same; 0 and 13 have none.
  for (int32_t type : {int32_t(BUFFER_F16), int32_t(BUFFER_U64), 0, 13}) b.Fill(0, -1, type, &x, -1, true);
  EXPECT_EQ(allBytes(b), std::vector<uint8_t>(4, 0));
  Buffer_Standard empty;
  empty.Fill(0, -1, BUFFER_U8, &x, -1, true);
  EXPECT_EQ(empty.size, 0);
}

TEST(BufferFill, GrowsTheUsedSizeOverThePassedBytes) {
  Buffer_Standard b;
  // Resize raises the size but leaves the used size at 0, unlike the constructor with a size,
  // which counts its bytes as used.
  b.Resize(8);
  EXPECT_EQ(b.usedSize, 0);
  double x = 1;
  b.Fill(0, 5, BUFFER_U8, &x, -1, true);
  EXPECT_EQ(b.usedSize, 5);
}

TEST(BufferCopy, IntoAnEmptyFixedBufferGrowsIt) {
  Buffer_Standard src(5, BUFFER_FIXED, 1);
  setBytes(src, {1, 2, 3, 4, 5});
  // A fixed buffer of size 0 takes the size of what is copied into it, here the 4 bytes from
  // offset 1 on. Once it has a size, it clamps instead.
  Buffer_Standard dst(0, BUFFER_FIXED, 1);
  src.Copy(1, -1, &dst, 0);
  EXPECT_EQ(allBytes(dst), (std::vector<uint8_t>{2, 3, 4, 5}));
  EXPECT_EQ(dst.usedSize, 4);
  src.Copy(0, 2, nullptr, 0);  // a null destination does nothing
}

TEST(BufferCopy, FixedDestinationClampsAndGrowDestinationResizesExactly) {
  Buffer_Standard src(5, BUFFER_FIXED, 1);
  setBytes(src, {1, 2, 3, 4, 5});
  Buffer_Standard fixed(4, BUFFER_FIXED, 1);
  src.Copy(-7, 100, &fixed, 2);  // source offset clamped to 0, count to the 2 bytes left in fixed
  EXPECT_EQ(allBytes(fixed), (std::vector<uint8_t>{0, 0, 1, 2}));
  src.Copy(10, 3, &fixed, 0);  // source offset clamped to 4: one byte
  EXPECT_EQ(allBytes(fixed), (std::vector<uint8_t>{5, 0, 1, 2}));

  Buffer_Standard grow(2, BUFFER_GROW, 1);
  // Copy resizes to exactly 4 + 3 = 7 bytes, where a typed write would double the size from 2 to
  // 8. The new bytes before the offset are zero.
  src.Copy(0, 3, &grow, 4);
  EXPECT_EQ(grow.size, 7);
  EXPECT_EQ(allBytes(grow), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3}));
  src.Copy(0, 1, &grow, -3);  // a negative offset becomes 0
  EXPECT_EQ(grow.data[0], 1);
}

TEST(BufferCopy, WrapDestinationAndWrapSource) {
  Buffer_Standard src(3, BUFFER_FIXED, 1);
  setBytes(src, {1, 2, 3});
  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  src.Copy(0, -1, &wrap, 6);  // offset 2: bytes 2, 3, 0
  EXPECT_EQ(allBytes(wrap), (std::vector<uint8_t>{3, 0, 1, 2}));
  // The same copy through the free function returns the offset after the last byte: 2 + 3 = 5,
  // reduced to 1.
  EXPECT_EQ(CopyMemoryToBuffer(&wrap, src.data, 3, 0, 3, 6, false, true, false), 1);

  // A wrapping source repeats its bytes for as long as the count asks.
  Buffer_Standard ring(3, BUFFER_WRAP, 1);
  setBytes(ring, {7, 8, 9});
  Buffer_Standard dst(8, BUFFER_FIXED, 1);
  ring.Copy(-1, 8, &dst, 0);  // from offset 2
  EXPECT_EQ(allBytes(dst), (std::vector<uint8_t>{9, 7, 8, 9, 7, 8, 9, 7}));
  // Inside the source the range is read straight.
  ring.Copy(1, 2, &dst, 0);
  // Two bytes were copied; the third, 8, is left from the copy before.
  EXPECT_EQ(bytesOf(dst, 0, 3), (std::vector<uint8_t>{8, 9, 8}));
}

TEST(BufferCopy, WithinOneBufferOverlappingAndGrowing) {
  Buffer_Standard b(6, BUFFER_FIXED, 1);
  setBytes(b, {1, 2, 3, 4, 5, 6});
  // The ranges overlap. A plain copy from front to back would read bytes 2 and 3 after overwriting
  // them and end in 1, 2, 1, 2, 1, 2.
  b.Copy(0, 4, &b, 2);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4}));
  // Growing the buffer that is its own source keeps the source bytes valid.
  Buffer_Standard g(4, BUFFER_GROW, 1);
  setBytes(g, {1, 2, 3, 4});
  // The copy needs 3 + 4 = 7 bytes, so the block is resized in the middle of the operation. Byte 3
  // is then overwritten by the first copied byte.
  g.Copy(0, -1, &g, 3);
  EXPECT_EQ(allBytes(g), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4}));
}

TEST(BufferCopy, CopyMemoryToBufferResults) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  const uint8_t bytes[] = {1, 2, 3};
  // A null buffer, null bytes or a length of 0 give -1. Otherwise the result is the offset after
  // the copied bytes: 1 + 3 = 4, or 2 + 0 = 2 when the count is 0.
  EXPECT_EQ(CopyMemoryToBuffer(nullptr, bytes, 3, 0, -1, 0, false, false, false), -1);
  EXPECT_EQ(CopyMemoryToBuffer(&b, nullptr, 3, 0, -1, 0, false, false, false), -1);
  EXPECT_EQ(CopyMemoryToBuffer(&b, bytes, 0, 0, -1, 0, false, false, false), -1);
  EXPECT_EQ(CopyMemoryToBuffer(&b, bytes, 3, 0, -1, 1, false, false, false), 4);
  EXPECT_EQ(CopyMemoryToBuffer(&b, bytes, 3, 0, 0, 2, false, false, false), 2);
  Buffer_Standard empty(0, BUFFER_FIXED, 1);
  // With these flags the free function does not grow an empty fixed buffer, whereas Copy does.
  EXPECT_EQ(CopyMemoryToBuffer(&empty, bytes, 3, 0, -1, 0, false, false, false), 0);
  EXPECT_EQ(empty.size, 0);
  // CopyIn reports just 0 or 1 instead of the end offset.
  EXPECT_EQ(b.CopyIn(nullptr, 3, 0, -1, 0), 0);
  EXPECT_EQ(b.CopyIn(bytes, 3, 0, -1, 0), 1);
}

TEST(BufferCopy, CopyOutClampsToTheBuffer) {
  Buffer_Standard b(4, BUFFER_WRAP, 1);
  setBytes(b, {1, 2, 3, 4});
  uint8_t* out = nullptr;
  int32_t length = 0;
  EXPECT_EQ(b.CopyOut(nullptr, &length, 0, -1), 0);
  EXPECT_EQ(b.CopyOut(&out, nullptr, 0, -1), 0);
  // On success the caller owns the new block and must release it with MEM_FREE, also when the
  // length is 0 as for the empty buffer below.
  ASSERT_EQ(b.CopyOut(&out, &length, 9, 10), 1);  // never wraps: offset 3, one byte
  EXPECT_EQ(length, 1);
  EXPECT_EQ(out[0], 4);
  MEM_FREE(out);
  ASSERT_EQ(b.CopyOut(&out, &length, -2, 2), 1);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(out[1], 2);
  MEM_FREE(out);
  Buffer_Standard empty;
  ASSERT_EQ(empty.CopyOut(&out, &length, 0, -1), 1);
  EXPECT_EQ(length, 0);
  MEM_FREE(out);
}

TEST(BufferResize, KeepsTheCommonBytesAndResetsAPositionPastTheEnd) {
  Buffer_Standard b(4, BUFFER_FIXED, 8);
  setBytes(b, {1, 2, 3, 4});
  b.Seek(0, 3);
  b.Resize(2);
  EXPECT_EQ(b.size, 2);
  // The allocation is the size plus the alignment, 2 + 8, which leaves room to move the data up to
  // an aligned address.
  EXPECT_EQ(b.allocSize, 10);
  // Position 3 no longer lies inside 2 bytes, so it goes back to 0 rather than to the new end.
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.usedSize, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 8, 0u);
  b.Seek(0, 1);
  b.Resize(6);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(b.position, 1);
  b.Resize(-1);  // ignored
  EXPECT_EQ(b.size, 6);
  b.Resize(0);
  EXPECT_EQ(b.size, 0);
  // Size 0 still leaves a block, so data stays usable as a pointer.
  EXPECT_NE(b.data, nullptr);
}

TEST(BufferResize, WrapBufferResetsItsAlignPhase) {
  Buffer_Standard b(6, BUFFER_WRAP, 4);
  writeReal(b, BUFFER_U32, 1);
  writeReal(b, BUFFER_U32, 2);
  // The 8 written bytes went past the end once. The phase keeps the turn modulo the alignment, 6
  // mod 4 = 2, which means nothing for another size.
  EXPECT_EQ(b.alignPhase, 2);
  b.Resize(2);
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.alignPhase, 0);
}

TEST(BufferReadBytes, ClampsOrWrapsAndAdvances) {
  Buffer_Standard b(5, BUFFER_FIXED, 4);
  setBytes(b, {1, 2, 3, 4, 5});
  uint8_t out[16] = {};
  b.Seek(0, 1);
  // ReadBytes takes an item size and a count, and it starts at position 1 although the alignment
  // is 4.
  EXPECT_EQ(b.ReadBytes(out, 2, 1), 2);  // no alignment
  EXPECT_EQ(b.position, 3);
  // Asks for 4 * 3 = 12 bytes with 2 left. The result counts bytes, not items, and a part of an
  // item is handed out.
  EXPECT_EQ(b.ReadBytes(out, 4, 3), 2);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(b.position, 5);
  EXPECT_EQ(b.ReadBytes(out, 1, 1), 0);
  EXPECT_EQ(b.ReadBytes(nullptr, 1, 1), 0);
  EXPECT_EQ(b.ReadBytes(out, -1, 1), 0);

  Buffer_Standard w(3, BUFFER_WRAP, 1);
  setBytes(w, {1, 2, 3});
  w.Seek(0, 5);  // reduced to 2
  EXPECT_EQ(w.ReadBytes(out, 1, 7), 7);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{3, 1, 2, 3, 1, 2, 3}));
  // 2 + 7 = 9, which is three full turns of 3 and so position 0.
  EXPECT_EQ(w.position, 0);
  EXPECT_EQ(w.alignPhase, 0);
}

}  // namespace

/*
 * Pins down the stored bytes of each type and the value that comes back, through the stream calls
 * as well as through peek and poke at an offset. A table drives the numeric types through fixed,
 * grow and wrap buffers; strings, 64-bit payloads and refused types have tests of their own. Peek
 * and poke accept fewer types than read and write and do not move the position. A string read
 * hands out a new text that its receiver must release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "BufferTestUtil.h"

namespace {

// One number written as a type: the bytes expected in memory order and the number a read gives,
// which differs from the written one where bits or fractions are lost.
struct TypeCase {
  const char* name;
  int32_t type;
  double written;
  std::vector<uint8_t> bytes;
  double readBack;
};

// Integer types cut the fraction and keep the low bits: 300.7 becomes 300 = 0x12C, stored as 0x2C
// = 44. Signed types read the top bit as the sign: 40000 = 0x9C40 comes back as 40000 - 65536 =
// -25536. The u64 row stores the bits of the double 1.0, not the integer 1.
const TypeCase kTypeCases[] = {
    {"u8", BUFFER_U8, 300.7, {0x2C}, 44},
    {"u8 of -1", BUFFER_U8, -1, {0xFF}, 255},
    {"u8 beyond 32 bits", BUFFER_U8, 3e9, {0x00}, 0},  // 0x80000000 before the low bits are taken
    {"s8", BUFFER_S8, 200, {0xC8}, -56},
    {"s8 of -1.9", BUFFER_S8, -1.9, {0xFF}, -1},
    {"u16", BUFFER_U16, -2, {0xFE, 0xFF}, 65534},
    {"s16", BUFFER_S16, -2, {0xFE, 0xFF}, -2},
    {"s16 of 40000", BUFFER_S16, 40000, {0x40, 0x9C}, -25536},
    {"u32 of -1", BUFFER_U32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"u32 of 4294967295", BUFFER_U32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"u32 of NaN", BUFFER_U32, NAN, {0, 0, 0, 0}, 0},  // 0x8000000000000000, low 32 bits
    {"s32", BUFFER_S32, -123456.9, {0xC0, 0x1D, 0xFE, 0xFF}, -123456},
    {"s32 of -1", BUFFER_S32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
    {"s32 out of range", BUFFER_S32, 3e9, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
    {"f32", BUFFER_F32, 1.5, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
    {"f32 rounds", BUFFER_F32, 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, double(0.1f)},
    {"f32 overflow", BUFFER_F32, 1e300, {0x00, 0x00, 0x80, 0x7F}, INFINITY},
    {"f64", BUFFER_F64, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
    {"f64 negative", BUFFER_F64, -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5},
    {"bool of 0.5", BUFFER_BOOL, 0.5, {0x00}, 0},
    {"bool of 0.51", BUFFER_BOOL, 0.51, {0x01}, 1},
    {"bool of NaN", BUFFER_BOOL, NAN, {0x00}, 0},
    {"u64 of 1", BUFFER_U64, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
};

TEST(BufferTypes, SizesFollowTheTypeTable) {
  // Indexed by type number. A 0 means no fixed width; 0 and 13 serve as unknown types in the tests
  // of refused types.
  const int32_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
  for (int32_t type = 0; type <= 13; ++type) EXPECT_EQ(Buffer_DataTypeSize(type), sizes[type]) << type;
  EXPECT_EQ(Buffer_DataTypeSize(-1), 0);
}

TEST(BufferTypes, EveryTypeRoundTripsThroughFixedGrowAndWrapBuffers) {
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
    for (const auto& c : kTypeCases) {
      // The grow buffer starts with 1 byte so that the wider types have to resize it; alignment 1
      // keeps the position equal to the width.
      Buffer_Standard b(kind == BUFFER_GROW ? 1 : 16, kind, 1);
      ASSERT_EQ(writeReal(b, c.type, c.written), 0) << c.name << " kind " << kind;
      EXPECT_EQ(b.position, static_cast<int32_t>(c.bytes.size())) << c.name;
      EXPECT_EQ(bytesOf(b, 0, static_cast<int32_t>(c.bytes.size())), c.bytes) << c.name << " kind " << kind;
      b.Seek(0, 0);
      SValue v{};
      EXPECT_EQ(b.Read(c.type, &v), 0) << c.name;
      EXPECT_EQ(Value_Kind(&v), KIND_REAL) << c.name;
      EXPECT_EQ(v.value.real, c.readBack) << c.name << " kind " << kind;
      // Peek gives the same value without moving the position (u64 is not peekable).
      int32_t before = b.position;
      b.Peek(0, c.type, &v);
      EXPECT_EQ(v.value.real, c.type == BUFFER_U64 ? 0.0 : c.readBack) << c.name;
      EXPECT_EQ(b.position, before);
    }
  }
}

TEST(BufferTypes, BoolReadsTheByteUnfolded) {
  Buffer_Standard b(1, BUFFER_FIXED, 1);
  b.data[0] = 7;
  // A write stores just 0 or 1, but a read returns whatever the byte holds.
  EXPECT_EQ(readReal(b, BUFFER_BOOL), 7.0);
}

TEST(BufferTypes, U64KeepsThePayloadBitsUnchanged) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  SValue src{};
  Value_SetInt64(&src, 0x0123456789ABCDEFll);
  // Write takes the 8 bytes found at the address, here the integer payload of the value, without
  // converting a number.
  ASSERT_EQ(b.Write(BUFFER_U64, &src), 0);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
  b.Seek(0, 0);
  SValue out{};
  b.Read(BUFFER_U64, &out);
  EXPECT_EQ(Value_Kind(&out), KIND_REAL);
  // The value is marked as real though its bits are those of an integer, so the bits are compared
  // and not the number.
  EXPECT_EQ(out.value.bits, 0x0123456789ABCDEFull);
}

TEST(BufferTypes, StringsStoreTheirBytesAndZeroAndReadBackAsNewStrings) {
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
    Buffer_Standard b(kind == BUFFER_GROW ? 1 : 8, kind, 1);
    ASSERT_EQ(writeText(b, "h\xC3\xA9"), 0);
    // Position counts bytes, not characters: 'h', two bytes for the accented letter and the zero
    // byte.
    EXPECT_EQ(b.position, 4);
    EXPECT_EQ(bytesOf(b, 0, 4), (std::vector<uint8_t>{'h', 0xC3, 0xA9, 0}));
    ASSERT_EQ(writeText(b, nullptr), 0);  // a null text through Write is the empty text
    EXPECT_EQ(b.data[4], 0);
    b.Seek(0, 0);
    SValue v{};
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), 0);
    EXPECT_EQ(takeText(&v), "h\xC3\xA9");
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), 0);
    EXPECT_EQ(takeText(&v), "");
    EXPECT_EQ(b.position, 5);
  }
}

TEST(BufferTypes, F16AndUnknownTypesAreRefused) {
  for (int32_t type : {int32_t(BUFFER_F16), 0, 13, -1, 100}) {
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    // Type -1 and 100 lie outside the type table, so the lookup must cope with numbers on both
    // sides of it.
    EXPECT_EQ(writeReal(b, type, 1.0), -1) << type;
    EXPECT_EQ(b.position, 0);
    int32_t status;
    EXPECT_EQ(readReal(b, type, &status), 0.0);
    EXPECT_EQ(status, -1) << type;
    // An f16 read has already moved by its 2 bytes; unknown types have none.
    EXPECT_EQ(b.position, type == BUFFER_F16 ? 2 : 0) << type;
    SValue v{};
    b.Peek(0, type, &v);
    // Peek sets its output to 0 for a type it refuses.
    EXPECT_EQ(v.value.real, 0.0);
    b.Poke(0, type, &v);
    EXPECT_EQ(allBytes(b), std::vector<uint8_t>(8, 0));
  }
}

TEST(BufferTypes, PeekOfStringsGivesZeroWhilePokeStoresThem) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  const char* text = "abc";
  b.Poke(2, BUFFER_STRING, &text);
  EXPECT_EQ(bytesOf(b, 2, 4), (std::vector<uint8_t>{'a', 'b', 'c', 0}));
  SValue v{};
  b.Peek(2, BUFFER_STRING, &v);
  EXPECT_EQ(Value_Kind(&v), KIND_REAL);
  EXPECT_EQ(v.value.real, 0.0);
  double one = 1.0;
  b.Poke(0, BUFFER_U64, &one);  // u64 is not pokeable
  // Byte 6 of the double 1.0 is 0xF0, so the 0 here shows that nothing was stored.
  EXPECT_EQ(b.data[6], 0);
  // The text needs bytes 5 to 8 of an 8-byte buffer. It is dropped whole, so byte 5 keeps the zero
  // that ended the first text.
  b.Poke(5, BUFFER_STRING, &text);  // does not fit: nothing
  EXPECT_EQ(b.data[5], 0);
  EXPECT_EQ(b.position, 0);
}

TEST(BufferTypes, PeekAndPokeRefuseNegativeAndOutOfRangeOffsets) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  double x = 0x01020304;
  b.Poke(-1, BUFFER_U8, &x);
  // 1 + 4 = 5 exceeds the size, so no byte is written, not even those that would fit.
  b.Poke(1, BUFFER_U32, &x);
  EXPECT_EQ(allBytes(b), std::vector<uint8_t>(4, 0));
  b.Poke(0, BUFFER_U32, &x);
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{4, 3, 2, 1}));
  SValue v{};
  // Starts at 99 so that the 0 below must come from Peek.
  Value_SetReal(&v, 99);
  b.Peek(-1, BUFFER_U8, &v);
  EXPECT_EQ(v.value.real, 0.0);
  b.Peek(2, BUFFER_U16, &v);
  // Bytes 2 and 3 hold 2 and 1, low byte first: 2 + 1 * 256 = 0x0102.
  EXPECT_EQ(v.value.real, 0x0102);
  b.Peek(3, BUFFER_U16, &v);
  EXPECT_EQ(v.value.real, 0.0);
}

TEST(BufferTypes, WrapPeekAndPokeReduceTheOffsetAndWrapTheBytes) {
  Buffer_Standard b(4, BUFFER_WRAP, 1);
  double x = 0x11223344;
  b.Poke(7, BUFFER_U32, &x);  // offset 3: bytes 3, 0, 1, 2
  EXPECT_EQ(allBytes(b), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));
  SValue v{};
  b.Peek(3, BUFFER_U32, &v);
  EXPECT_EQ(v.value.real, 0x11223344);
  b.Peek(11, BUFFER_U16, &v);
  // 11 reduces to offset 3, so the value is made of byte 3, 0x44, and byte 0, 0x33.
  EXPECT_EQ(v.value.real, 0x3344);
}

TEST(BufferTypes, WriteStringOfNullWritesTheNullMarkerAndReadStringGivesNull) {
  Buffer_Standard b(16, BUFFER_GROW, 1);
  ASSERT_EQ(b.WriteString(nullptr), 0);
  EXPECT_EQ(bytesOf(b, 0, 2), (std::vector<uint8_t>{0x04, 0x00}));
  // The null marker is the text of the single character 4 with its zero byte. Such a text
  // therefore reads back as null and cannot be told from a null that was written.
  ASSERT_EQ(b.WriteString("\x04"), 0);  // the same bytes written on purpose
  ASSERT_EQ(b.WriteString("text"), 0);
  EXPECT_EQ(Value_Kind(&b.scratch), KIND_REAL);
  b.Seek(0, 0);
  EXPECT_EQ(b.ReadString(), nullptr);
  EXPECT_EQ(b.ReadString(), nullptr);
  char* text = b.ReadString();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "text");
  MEM_FREE(text);
  // The scratch value is back to a real 0 after ReadString, so the text freed above has no second
  // owner that would release it again.
  EXPECT_EQ(Value_Kind(&b.scratch), KIND_REAL);
  EXPECT_EQ(b.scratch.value.bits, 0u);
  // Past the end there is no string.
  b.Seek(0, 100);
  EXPECT_EQ(b.ReadString(), nullptr);
}

TEST(BufferTypes, StringReadWithoutZeroByteStopsAtTheEnd) {
  Buffer_Standard fixed(4, BUFFER_FIXED, 1);
  std::memcpy(fixed.data, "abcd", 4);
  fixed.Seek(0, 1);
  SValue v{};
  EXPECT_EQ(fixed.Read(BUFFER_STRING, &v), 0);
  EXPECT_EQ(takeText(&v), "bcd");
  // The position stops at the end, with no step for the missing zero byte.
  EXPECT_EQ(fixed.position, 4);

  // A wrap buffer without any zero byte gives its bytes once round, from the position.
  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  std::memcpy(wrap.data, "abcd", 4);
  wrap.Seek(0, 2);
  EXPECT_EQ(wrap.Read(BUFFER_STRING, &v), 0);
  EXPECT_EQ(takeText(&v), "cdab");
  // One full round ends where it began: 2 + 4 = 6, reduced to 2. Without that limit the search for
  // a zero byte would not end.
  EXPECT_EQ(wrap.position, 2);

  // With a zero byte the text wraps up to it.
  wrap.data[1] = 0;
  wrap.Seek(0, 2);
  EXPECT_EQ(wrap.Read(BUFFER_STRING, &v), 0);
  EXPECT_EQ(takeText(&v), "cda");
  // Three characters and the zero byte also make 4 bytes, so the position is 2 again.
  EXPECT_EQ(wrap.position, 2);
}

TEST(BufferTypes, ReadLeavesAStringInTheScratchThatTheBufferReleases) {
  auto* b = new Buffer_Standard(8, BUFFER_FIXED, 1);
  writeText(*b, "left");
  b->Seek(0, 0);
  b->Read(BUFFER_STRING, &b->scratch);
  EXPECT_EQ(Value_Kind(&b->scratch), KIND_STRING);
  delete b;  // the test main reports a leak otherwise
}

}  // namespace

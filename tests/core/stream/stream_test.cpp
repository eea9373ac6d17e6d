// Byte streams: numbers, strings, hex text, bounds of every reader, growth, borrowing, zlib inflation,
// file loading through the access policy, and the scrambles of stored texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scramble/Scramble.h"
#include "engine/core/Files/Stream.h"
#include "core/files/PolicyFixture.h"

namespace {

// ToHex hands back tracked text through the pointer, or null when there is nothing to show. It
// covers the bytes before the position, so the position matters when this is called.
std::string hexOf(CStream& s) {
  char* text = nullptr;
  s.ToHex(&text);
  std::string out = text ? text : "<null>";
  MEM_FREE(text);
  return out;
}

// Copies n bytes from the start of the block, whatever the position is. The count is not checked
// against the stream's size, so the caller must keep it within the block.
std::vector<uint8_t> bytesOf(const CStream& s, int64_t n) { return {s.GetData(), s.GetData() + n}; }

// A compressed block: the 4-byte little-endian count and the zlib stream of data.
std::vector<uint8_t> packed(const std::string& data) {
  // compressBound gives the worst-case size for the buffer. compress then puts the true size into
  // length, and the buffer is cut to it.
  uLongf length = compressBound(data.size());
  std::vector<uint8_t> z(length);
  compress(z.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size());
  z.resize(length);
  // The count is that of the compressed bytes, not of the original text, with the lowest byte
  // first: 300 would be stored as 2C 01 00 00.
  std::vector<uint8_t> out{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  out.insert(out.end(), z.begin(), z.end());
  return out;
}

// Makes n letters from a number generator with a fixed start, so every run gets the same text. The
// letter comes from bit 16 upwards because the low bits of such a generator repeat quickly. Text
// this irregular shrinks little, which keeps the compressed block large enough to need several
// pieces.
std::string noisyText(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

}  // namespace

// Integers take four bytes and reals eight, lowest byte first. A string is a four-byte count and
// its characters without a terminator, so abc is 03000000 followed by 616263. Null and empty
// strings are both stored as a count of 0 and cannot be told apart when read.
TEST(StreamNumbers, LayoutsAndHex) {
  CStream s(0);
  s.WriteInt(1);
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(bytesOf(s, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(hexOf(s), "01000000");
  CStream t(0);
  t.WriteString("abc");
  EXPECT_EQ(hexOf(t), "03000000616263");
  CStream u(0);
  u.WriteReal(1.0);
  u.WriteInt(-2);
  u.WriteString(nullptr);
  u.WriteString("");
  EXPECT_EQ(hexOf(u), "000000000000F03FFEFFFFFF0000000000000000");
  u.SetPosition(0);
  EXPECT_EQ(u.ReadReal(), 1.0);
  EXPECT_EQ(u.ReadInt(), -2);
  // The pointer starts as a value that is not null, so the check shows that ReadString itself sets
  // it to null for an empty string.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(u.ReadString(&text), 0);
  EXPECT_EQ(text, nullptr);
}

// A write that does not fit doubles the block, from 4 to 8 here. The 20-byte write then needs 8 +
// 20 = 28, more than the doubled 16, so the block becomes exactly 28. Null sources and counts of
// zero or less change nothing.
TEST(StreamNumbers, GrowthDoublesOrFits) {
  CStream s(4);
  s.WriteInt(7);
  EXPECT_EQ(s.GetSize(), 4);
  s.WriteInt(8);
  EXPECT_EQ(s.GetSize(), 8) << "doubling";
  uint8_t block[20] = {};
  EXPECT_EQ(s.Write(block, 20), 20);
  EXPECT_EQ(s.GetSize(), 28) << "position + n when doubling is not enough";
  EXPECT_EQ(s.GetPosition(), 28);
  EXPECT_EQ(s.Write(nullptr, 4), 0);
  EXPECT_EQ(s.Write(block, 0), 0);
  EXPECT_EQ(s.Write(block, -3), 0);
  EXPECT_EQ(s.GetPosition(), 28);
}

TEST(StreamNumbers, WriteFromItsOwnBlockWhileGrowing) {
  CStream s(0);
  s.WriteString("abcdefgh");
  // The string takes 4 + 8 = 12 bytes and fills the block, so this write has to grow it while
  // reading from it. The source pointer was taken before the growth and would go stale if the
  // block moved.
  EXPECT_EQ(s.Write(s.GetData() + 4, 8), 8) << "the source moves with the block";
  s.SetPosition(12);
  char back[9] = {};
  EXPECT_EQ(s.Read(back, 8), 8);
  EXPECT_STREQ(back, "abcdefgh");
}

TEST(StreamBounds, ReadersStayInsideTheBlock) {
  CStream s(0);
  s.WriteInt(0x01020304);
  s.WriteInt(5);
  // Two bytes are left after position 6. Number readers need their whole value and otherwise give
  // 0 without moving, while Read takes the two bytes that are there.
  s.SetPosition(6);
  EXPECT_EQ(s.ReadInt(), 0) << "a value cut short by the end";
  EXPECT_EQ(s.GetPosition(), 6);
  EXPECT_EQ(s.ReadReal(), 0.0);
  EXPECT_EQ(s.GetPosition(), 6);
  uint8_t buf[16];
  EXPECT_EQ(s.Read(buf, 16), 2);
  EXPECT_EQ(s.Read(buf, 16), 0);
  // Positions past the end and before the start are stored as given, not clamped, so each reader
  // has to check for itself. All of them must give nothing and leave the position alone.
  for (int64_t at : {int64_t{9}, int64_t{1000}, int64_t{-4}, int64_t{INT32_MIN}}) {
    s.SetPosition(at);
    EXPECT_EQ(s.ReadInt(), 0) << at;
    EXPECT_EQ(s.ReadReal(), 0.0) << at;
    EXPECT_EQ(s.Read(buf, 4), 0) << at;
    EXPECT_EQ(s.ReadBytes(reinterpret_cast<char*>(buf), 4), 0) << at;
    char* text = nullptr;
    EXPECT_EQ(s.ReadString(&text), 0) << at;
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(s.GetPosition(), at);
  }
  EXPECT_EQ(s.Read(nullptr, 4), 0);
}

// A negative position must stop every kind of write before it touches memory in front of the
// block. The block starts as zeros, so any stray byte would show.
TEST(StreamBounds, NegativePositionNeverWrites) {
  CStream s(8);
  s.SetPosition(-4);
  uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EQ(s.Write(b, 4), 0);
  s.WriteInt(9);
  s.WriteReal(1.0);
  s.WriteString("x");
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_EQ(bytesOf(s, 8), std::vector<uint8_t>(8, 0));
}

TEST(StreamBounds, WriteAfterSeekPastTheEndClearsTheGap) {
  CStream s(2);
  // Seeking past the end does not grow the block; only the write does. It needs 6 + 4 = 10 bytes,
  // and the gap from 2 to 5 has to be cleared.
  EXPECT_EQ(s.Seek(6, 0), 6);
  s.WriteInt(-1);
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(bytesOf(s, 10), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255}));
  // Origin 1 counts from the position, 10 - 2 = 8, and origin 2 from the end, 10 - 10 = 0.
  EXPECT_EQ(s.Seek(-2, 1), 8);
  EXPECT_EQ(s.Seek(-10, 2), 0);
  EXPECT_EQ(s.Seek(3, 7), 0) << "an unknown origin leaves the position";
  s.SetPosition(20);
  EXPECT_EQ(hexOf(s), "000000000000FFFFFFFF") << "the hex form stops at the block's end";
}

TEST(StreamBounds, StringCountsLargerThanTheRest) {
  CStream s(0);
  // The count promises far more than is stored. After the three letters the block has doubled from
  // 4 to 8 bytes, so four remain behind the count: hey and one zero byte. ReadString gives 4,
  // although the text itself is only three characters long.
  s.WriteInt(0x7FFFFFFF);
  s.Write("hey", 3);
  s.SetPosition(0);
  char* text = nullptr;
  EXPECT_EQ(s.ReadString(&text), 4) << "only what the block holds (grown to 8 bytes)";
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hey");
  MEM_FREE(text);
  CStream n(0);
  n.WriteInt(-5);
  n.SetPosition(0);
  EXPECT_EQ(n.ReadString(&text), 0);
  // The pointer still held the freed text, so the reader has to overwrite it with null even when
  // the count is negative.
  EXPECT_EQ(text, nullptr);
  // Four zero bytes read as a count of 0. The position ends at 4 because the count itself was
  // read, unlike a count cut short by the end.
  CStream z(4);
  EXPECT_EQ(z.ReadString(&text), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(z.GetPosition(), 4);
}

// Two digits make one byte in either letter case, and a lone digit at the end is dropped: 0A0
// gives only 0A. The new bytes replace the 16-byte block entirely, so the size is exactly what was
// decoded, and with no bytes the stream has no block at all.
TEST(StreamHex, FromHexTable) {
  struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"0A0b", {0x0A, 0x0B}},   {"0A0", {0x0A}},          {"", {}},
      {"ZZ0A", {0x00}},         {"0AZZ", {0x0A}},         {"X0A", {}},
      {"ff00FF", {0xFF, 0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    CStream s(16);
    s.FromHex(c.text);
    EXPECT_EQ(s.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
    EXPECT_EQ(s.GetPosition(), 0);
    if (!c.bytes.empty()) EXPECT_EQ(bytesOf(s, s.GetSize()), c.bytes) << c.text;
    else EXPECT_EQ(s.GetData(), nullptr);
  }
  CStream s(0);
  s.FromHex(nullptr);
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(StreamHex, RoundTripAndEmpty) {
  CStream s(0);
  for (int i = 0; i < 256; ++i) s.Write(&i, 1);
  std::string hex = hexOf(s);
  CStream back(0);
  back.FromHex(hex.c_str());
  // FromHex leaves the position at 0, and ToHex covers only the bytes before the position, so it
  // has to be moved to the end first.
  back.SetPosition(back.GetSize());
  EXPECT_EQ(hexOf(back), hex);
  // The stream has eight bytes, but its position is 0, so there is nothing to show and the pointer
  // has to be set to null.
  CStream empty(8);
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(empty.ToHex(&text), 0);
  EXPECT_EQ(text, nullptr);
}

// The seeded permutation is part of the data format: its first entries for the built-in seed are pinned.
TEST(StreamScramble, SeededPermutationAndDecode) {
  uint8_t encode[256], decode[256], other[256];
  Stream_MakeEncodeTable(kScriptStreamSeed, encode);
  Stream_MakeDecodeTable(kScriptStreamSeed, decode);
  Stream_MakeEncodeTable(kScriptStreamSeed + 1, other);
  EXPECT_EQ(std::vector<uint8_t>(encode, encode + 8), (std::vector<uint8_t>{140, 175, 70, 159, 145, 231, 101, 221}));
  // Every value may occur only once, which makes the table a permutation and lets the decode table
  // undo it. With a repeated entry, two plain bytes would share one stored byte.
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    EXPECT_FALSE(seen[encode[i]]) << "entry " << i << " repeats";
    seen[encode[i]] = true;
    EXPECT_EQ(decode[encode[i]], i);
  }
  EXPECT_NE(std::memcmp(encode, other, 256), 0) << "another seed gives another permutation";

  // A stored stream string restores to its text; the position stays where it was.
  const std::string text = "return \"old\";";
  CStream s(0);
  s.WriteString(text.c_str());
  std::vector<uint8_t> plain = bytesOf(s, s.GetPosition());
  Stream_MapBytes(s.GetData(), static_cast<size_t>(s.GetSize()), encode);
  EXPECT_NE(bytesOf(s, s.GetPosition()), plain);
  // The position is put in the middle of the string's count to show that Decode works on the whole
  // block from its start and does not use or move the position.
  s.SetPosition(3);
  s.Decode(kScriptStreamSeed);
  EXPECT_EQ(s.GetPosition(), 3);
  EXPECT_EQ(bytesOf(s, static_cast<int64_t>(plain.size())), plain);
  CStream none(0);
  // A stream without a block is a valid input: Decode leaves it without one.
  none.Decode(kScriptStreamSeed);
  EXPECT_EQ(none.GetData(), nullptr);
}

// The running key of skeleton texts, pinned, and its dependence on the bytes before.
TEST(StreamScramble, SkeletonTextRunningKey) {
  // Both functions work in place. The key depends on the bytes before, so a text has to be
  // restored from its first byte and in one piece; a part taken from the middle would not come
  // back.
  const struct {
    std::string plain;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"abc", {0x0C, 0x0D, 0x68}},
      {"xbc", {0x15, 0x0A, 0x9E}},  // one changed byte changes every key after it
      {"", {}},
  };
  for (const auto& c : cases) {
    std::string t = c.plain;
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(t.data()), t.size());
    EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.end()), c.stored) << c.plain;
    SkeletonText_Restore(reinterpret_cast<uint8_t*>(t.data()), t.size());
    EXPECT_EQ(t, c.plain);
  }
  // The long text shows that the key stays in step on both sides over 5,000 bytes.
  std::string longer = noisyText(5000);
  std::string t = longer;
  SkeletonText_Scramble(reinterpret_cast<uint8_t*>(t.data()), t.size());
  EXPECT_NE(t, longer);
  SkeletonText_Restore(reinterpret_cast<uint8_t*>(t.data()), t.size());
  EXPECT_EQ(t, longer);
}

// A copy gets bytes of its own; a borrow points into its source's block. The source must therefore
// keep that block for as long as the borrow uses it. Both kinds move the source's position past
// the bytes taken: 2 + 3 = 5, then on to 10.
TEST(StreamShare, ReadStreamCopiesOrBorrows) {
  CStream src(0);
  src.Write("0123456789", 10);
  src.SetPosition(2);
  CStream copy(0);
  EXPECT_EQ(copy.ReadStream(&src, 3, false), 3);
  EXPECT_EQ(src.GetPosition(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.GetData()), 3), "234");
  CStream borrow(4);
  EXPECT_EQ(borrow.ReadStream(&src, 100, true), 5) << "a borrow stays inside its source";
  EXPECT_EQ(borrow.GetData(), src.GetData() + 5);
  EXPECT_EQ(borrow.GetSize(), 5);
  EXPECT_EQ(borrow.GetPosition(), 0);
  EXPECT_EQ(src.GetPosition(), 10);
  char tail[6] = {};
  EXPECT_EQ(borrow.Read(tail, 5), 5);
  EXPECT_STREQ(tail, "56789");
  // The read above left the position at 5, the end of the borrowed part, so this write needs more
  // room. The stream takes its own block first, and the source's digits stay unchanged.
  borrow.WriteInt(1);
  EXPECT_NE(borrow.GetData(), src.GetData() + 5) << "growing takes a copy of its own";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(src.GetData()), 10), "0123456789");
  CStream whole(0);
  // Here 0 is a special count and not an empty request: the source's position is neither used nor
  // moved.
  EXPECT_EQ(whole.ReadStream(&src, 0, false), 10) << "n = 0 copies the whole source from its start";
  EXPECT_EQ(src.GetPosition(), 10);
  EXPECT_EQ(whole.ReadStream(nullptr, 3, false), 0);
  EXPECT_EQ(whole.ReadStream(&whole, 3, false), 0);
}

TEST(StreamZip, DecompressRoundTrip) {
  std::string data = noisyText(100000);  // several 16 KB pieces in and out
  std::vector<uint8_t> block = packed(data);
  CStream src(0);
  // A number in front puts the compressed block at position 4, which shows that decompression
  // starts at the stream's position and not at its beginning.
  src.WriteInt(42);
  src.Write(block.data(), static_cast<int32_t>(block.size()));
  src.SetPosition(4);
  CaptureConsole log;
  tagIConsole* old = DebugConsole;
  DebugConsole = &log;
  CStream* out = ZDecompressStream(&src);
  // The console is put back before the first assertion that can leave the test, because log is a
  // local object and the global pointer would outlive it.
  DebugConsole = old;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(log.text, "ZDecompressStream " + std::to_string(block.size() - 4) + "\nDone ZDecompressStream\n");
  EXPECT_EQ(out->GetPosition(), 0);
  // The block may be larger than the data because it grows by doubling, so only the first
  // data.size() bytes are compared.
  EXPECT_GE(out->GetSize(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), data.size()), data);
  EXPECT_EQ(src.GetPosition(), static_cast<int64_t>(4 + block.size()));
  // The decompressed stream belongs to the caller, who has to delete it.
  DeleteStream(out);
}

TEST(StreamZip, CutAndBadStreamsFail) {
  std::string data = noisyText(50000);
  std::vector<uint8_t> block = packed(data);
  CaptureConsole log;
  tagIConsole* old = DebugConsole;
  DebugConsole = &log;
  {
    CStream cut(0);
    // Half of the block is kept, but its count still states the full length. Stream_Inflate,
    // started behind the count, runs out of input after giving some output; ZDecompressStream
    // reads the count and refuses.
    cut.Write(block.data(), static_cast<int32_t>(block.size() / 2));
    cut.SetPosition(4);
    CStream dest(0);
    EXPECT_EQ(Stream_Inflate(&cut, &dest), Z_DATA_ERROR) << "input ran out first";
    EXPECT_GT(dest.GetPosition(), 0) << "what was there was inflated";
    cut.SetPosition(0);
    EXPECT_EQ(ZDecompressStream(&cut), nullptr) << "a count larger than what remains";
  }
  {
    CStream bad(0);
    std::vector<uint8_t> broken = block;
    // Every seventh byte from the tenth on is changed. The four count bytes and the two-byte zlib
    // header stay whole, so the failure has to come from the data behind them.
    for (size_t i = 10; i < broken.size(); i += 7) broken[i] ^= 0x5A;
    bad.Write(broken.data(), static_cast<int32_t>(broken.size()));
    bad.SetPosition(0);
    EXPECT_EQ(ZDecompressStream(&bad), nullptr);
  }
  {
    CStream empty(0);
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
    // One log collects the output of all three attempts, so this shows that none of them reported
    // being done.
    EXPECT_EQ(log.text.find("Done"), std::string::npos);
  }
  DebugConsole = old;
}

using StreamFiles = PolicyFixture;

TEST_F(StreamFiles, LoadFilePrefersTheSaveAreaAndSkips) {
  WriteFileText(game + "/snd.bin", "GAMEDATA");
  CStream s(4);
  s.SetPosition(3);
  // The first four bytes are skipped, so GAMEDATA leaves DATA. The old block is replaced and the
  // size follows the file, not the size the stream had before.
  s.LoadFile("snd.bin", 4);
  ASSERT_NE(s.GetData(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), s.GetSize()), "DATA");
  EXPECT_EQ(s.GetPosition(), 3) << "the position is kept";
  WriteFileText(save + "/snd.bin", "SAVEDATA");
  s.LoadFile("snd.bin", 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), s.GetSize()), "SAVEDATA");
  s.LoadFile("snd.bin", 100);
  EXPECT_NE(s.GetData(), nullptr) << "a present file always gives a block";
  EXPECT_EQ(s.GetSize(), 0);
  // A negative skip counts as none, so all eight bytes are loaded.
  s.LoadFile("snd.bin", -3);
  EXPECT_EQ(s.GetSize(), 8);
  // A missing file clears the stream. No block therefore means that no file was found, while a
  // block of size 0 means that the skip passed its end.
  s.LoadFile("missing.bin", 0);
  EXPECT_EQ(s.GetData(), nullptr);
  EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(StreamFiles, LoadFileIntoABorrowingStreamLeavesTheSource) {
  WriteFileText(game + "/f.bin", "xyz");
  CStream src(0);
  src.Write("abcdef", 6);
  src.SetPosition(0);
  CStream b(0);
  // The stream b now points into the block of src. Loading has to let go of that block without
  // freeing it or writing into it, and take a new one for the file.
  b.ReadStream(&src, 3, true);
  b.LoadFile("f.bin", 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(src.GetData()), 6), "abcdef");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), 3), "xyz");
}

// The FORM with its chunk order, STRG, GEN8 with the room order by format version, and OPTN.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/datawriter/DataFileTestReader.h"

namespace {

// Checks the outer frame of the data file and its two settings chunks: which chunks exist and in
// what order, how strings are shared, and where each header and option field lies. Every test
// fills a GameDescription, writes it and reads raw offsets from the start of a chunk's payload.
// This helper makes a room that has only a name, enough for the tests about room order. A test
// that writes a second game must look up its chunks again, since the addresses belong to the first
// result.
RoomDesc room(const std::string& name) {
  RoomDesc r;
  r.name = name;
  return r;
}

TEST(DataFileForm, EmptyGameHasEveryChunkInOrderWithEmptyCodeChunks) {
  DataFileTestReader f = WriteAndRead(GameDescription{});
  std::vector<std::string> tags;
  for (const TestChunk& c : f.Chunks()) {
    tags.push_back(c.tag);
    // Payloads start on a word boundary, so whole words can be read from each chunk.
    EXPECT_EQ(c.payload % 4, 0u) << c.tag;
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"GEN8", "OPTN", "EXTN", "SOND", "SPRT", "BGND", "PATH",
                                            "SCPT", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "DAFL",
                                            "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO"}));
  for (const char* empty : {"CODE", "VARI", "FUNC", "DAFL"}) EXPECT_EQ(f.Chunk(empty).size, 0u) << empty;
  // An empty list chunk still holds its count word, 0, and so has 4 bytes, unlike the chunks above
  // with no payload at all.
  for (const char* list : {"EXTN", "SOND", "SPRT", "BGND", "PATH", "SCPT", "SHDR", "TMLN", "OBJT", "ROOM", "TPAG",
                           "TXTR", "AUDO"}) {
    EXPECT_EQ(f.Chunk(list).size, 4u) << list;
    EXPECT_EQ(f.U32(f.Chunk(list).payload), 0u) << list;
  }
  const TestChunk& font = f.Chunk("FONT");
  // FONT has the count word and then the 256 two-byte entries of the character table, which are
  // there even without fonts.
  ASSERT_EQ(font.size, 4u + 512u);
  EXPECT_EQ(f.U16(font.payload + font.size - 512 + 2 * 0xE9), 0xE9) << "identity character table";
}

TEST(DataFileForm, StringsAreSharedLengthPrefixedAndListedGivenStringsFirst) {
  GameDescription g;
  g.strings = {"first", "second"};
  // Equals the second given string, so the field must reuse that entry rather than add another.
  g.header.fileName = "second";
  g.header.configName = "cfg";
  g.header.displayName = "cfg";
  DataFileTestReader f = WriteAndRead(g);
  std::vector<std::string> all = f.StringList();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], "first");
  EXPECT_EQ(all[1], "second");
  EXPECT_EQ(std::count(all.begin(), all.end(), "cfg"), 1);
  uint32_t gen8 = f.Chunk("GEN8").payload;
  EXPECT_EQ(f.String(gen8 + 4), "second");
  EXPECT_EQ(f.U32(gen8 + 8), f.U32(gen8 + 40)) << "equal texts share one entry";
  std::vector<uint32_t> entries = f.ChunkList("STRG");
  // An entry is a length word followed by the text. The STRG list holds the address of the length,
  // while string fields hold the address of the text, 4 bytes further on.
  EXPECT_EQ(f.U32(gen8 + 4), entries[1] + 4) << "a string field points past the entry's length word";

  // Texts used by fields are merged silently, but a repeated text in the given list makes the
  // write fail.
  g.strings = {"twice", "twice"};
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(DataFile_Write(g, &bytes, &error));
  EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

TEST(DataFileHeader, FieldsOfFormat13) {
  GameDescription g;
  g.header.debugDisabled = 0;
  g.header.fileName = "game_file";
  g.header.configName = "Release";
  g.header.displayName = "My Game";
  g.header.gameId = 77;
  g.header.windowWidth = 1024;
  g.header.windowHeight = 768;
  g.header.infoFlags = 0x2060;
  g.header.gamepadOptions = 0x0000000500000003ull;
  g.header.steamAppId = 480;
  g.rooms.push_back(room("a"));
  g.rooms[0]->instances.resize(2);
  // Instance 0 has no id and gets the next one after this, 100008, which is then also the last id
  // in the header.
  g.rooms[0]->instances[1].id = 100007;
  g.rooms[0]->tiles.resize(1);
  DataFileTestReader f = WriteAndRead(g);
  uint32_t h = f.Chunk("GEN8").payload;
  EXPECT_EQ(f.U8(h), 0);
  EXPECT_EQ(f.U8(h + 1), 13);
  EXPECT_EQ(f.String(h + 4), "game_file");
  EXPECT_EQ(f.String(h + 8), "Release");
  EXPECT_EQ(f.I32(h + 12), 100008) << "the auto id continues after the highest given id";
  EXPECT_EQ(f.I32(h + 16), 10000001);
  EXPECT_EQ(f.I32(h + 20), 77);
  EXPECT_EQ(f.String(h + 40), "My Game");
  EXPECT_EQ(f.I32(h + 60), 1024);
  EXPECT_EQ(f.I32(h + 64), 768);
  EXPECT_EQ(f.U32(h + 68), 0x2060u);
  // The 64-bit value 0x0000000500000003 is split into 3 at +112 and 5 at +116.
  EXPECT_EQ(f.U32(h + 112), 3u) << "gamepad bits, low word first";
  EXPECT_EQ(f.U32(h + 116), 5u);
  EXPECT_EQ(f.U32(h + 120), 480u);
  // No order was given, so the list has the one room, index 0.
  EXPECT_EQ(f.U32(h + 124), 1u);
  EXPECT_EQ(f.I32(h + 128), 0);

  g.header.lastInstanceId = 5;
  g.header.lastTileId = 6;
  f = WriteAndRead(g);
  h = f.Chunk("GEN8").payload;
  // The given 5 stays although an instance has the id 100007; explicit last ids are not raised to
  // cover the ids in use.
  EXPECT_EQ(f.I32(h + 12), 5) << "given last ids are written as they are";
  EXPECT_EQ(f.I32(h + 16), 6);
}

TEST(DataFileHeader, RoomOrderPositionFollowsTheFormatVersion) {
  // Offset of the room count in GEN8. It grows as formats 8 to 13 add fields before it; the two
  // versions above 13 tried here are written with the layout of format 8.
  const struct {
    uint8_t version;
    uint32_t offset;
  } cases[] = {{5, 36}, {7, 36}, {8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 100}, {200, 100}};
  for (const auto& c : cases) {
    GameDescription g;
    g.header.formatVersion = c.version;
    g.rooms = {room("r0"), room("r1"), room("r2")};
    g.roomOrder = {2, 0, 1};
    DataFileTestReader f = WriteAndRead(g);
    const TestChunk& gen8 = f.Chunk("GEN8");
    // The order ends the chunk: for format 13 that is 124 + 4 + 3 * 4 = 140 bytes.
    EXPECT_EQ(gen8.size, c.offset + 4 + 3 * 4) << "format " << int(c.version);
    EXPECT_EQ(f.U32(gen8.payload + c.offset), 3u) << "format " << int(c.version);
    EXPECT_EQ(f.I32(gen8.payload + c.offset + 4), 2);
    EXPECT_EQ(f.I32(gen8.payload + c.offset + 12), 1);
    EXPECT_EQ(f.String(gen8.payload + 8), "Default") << "the configuration name precedes every room order";
  }
}

// Room indices are positions in the list, holes included. The order therefore reads 0, 2, and the
// hole stays in ROOM as address 0.
TEST(DataFileHeader, DefaultRoomOrderSkipsEmptySlots) {
  GameDescription g;
  g.rooms = {room("a"), std::nullopt, room("c")};
  DataFileTestReader f = WriteAndRead(g);
  uint32_t order = f.Chunk("GEN8").payload + 124;
  ASSERT_EQ(f.U32(order), 2u);
  EXPECT_EQ(f.I32(order + 4), 0);
  EXPECT_EQ(f.I32(order + 8), 2);
  EXPECT_EQ(f.ChunkList("ROOM")[1], 0u);
}

TEST(DataFileOptions, UsedFieldsDefaultsAndConstants) {
  GameDescription g;
  g.options.fullScreen = true;
  g.options.newAudio = false;
  g.options.showCursor = false;
  // The top byte is dropped when written; the field holds 0x123456.
  g.options.windowColour = 0xFF123456;
  g.options.changeDisplayMode = true;
  g.options.colourDepth = 2;
  g.options.resolution = 3;
  g.options.frequency = 1;
  g.options.fullScreenKey = false;
  g.options.freezeWhenInactive = true;
  g.options.abortOnAllErrors = true;
  g.options.uninitialisedVariablesAreErrors = true;
  g.options.constants = {{"VersionMajor", "3"}, {"Speed", "2.5"}};
  DataFileTestReader f = WriteAndRead(g);
  const TestChunk& c = f.Chunk("OPTN");
  uint32_t o = c.payload;
  // The fixed part ends with the constant count at +140; each constant adds two string fields, so
  // two of them take 16 bytes.
  EXPECT_EQ(c.size, 144u + 16u);
  // Pairs of byte offset and expected word. Only the offsets listed are checked, not every word of
  // the chunk.
  const std::pair<uint32_t, uint32_t> words[] = {
      {0, 1},  {4, 0},  {8, 0},  {12, 0},  {16, 0},  {20, 100}, {32, 0x123456}, {36, 1},  {40, 2},
      {44, 3}, {48, 1}, {60, 0}, {64, 1},  {80, 1},  {88, 1},   {92, 1},        {104, 0}, {112, 0},
      {116, 1}, {128, 1}, {132, 1}, {136, 0}, {140, 2}};
  for (auto [at, value] : words) EXPECT_EQ(f.U32(o + at), value) << "OPTN +" << at;
  EXPECT_EQ(f.String(o + 144), "VersionMajor");
  EXPECT_EQ(f.String(o + 148), "3");
  EXPECT_EQ(f.String(o + 152), "Speed");
  EXPECT_EQ(f.String(o + 156), "2.5");

  // Reads the same fields from an untouched description, to show that the zeros above came from
  // the settings and not from fields that are always 0.
  f = WriteAndRead(GameDescription{});
  o = f.Chunk("OPTN").payload;
  EXPECT_EQ(f.U32(o + 8), 1u) << "new audio by default";
  EXPECT_EQ(f.U32(o + 16), 1u) << "cursor shown by default";
  EXPECT_EQ(f.U32(o + 32), 0xFFFFFFu);
  EXPECT_EQ(f.U32(o + 60), 1u);
  EXPECT_EQ(f.U32(o + 140), 0u);
}

}  // namespace

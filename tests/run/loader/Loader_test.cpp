/*
 * Feeds small data files, built in memory, to the game data loader and checks what it accepts,
 * refuses and patches in place. Most tests append chunks to a FormBuilder, let Finish fill in the
 * total size and pass the bytes to the fixture's load, which runs the header pass and then the
 * chunk pass. Results are read back through global functions or from the loaded bytes. That state
 * outlives a test, so TearDown resets it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Option/GameOptions.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/run/FrameLoop/Run_Load.h"

namespace {

// A small data file assembled by hand: chunks appended in order, texts kept at the end of a STRG chunk.
class FormBuilder {
 public:
  std::vector<uint8_t> bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0};

  // Returns the payload's offset from the start of the file, the form in which chunks refer to
  // each other. It stays right when later chunks make the vector reallocate.
  size_t Chunk(const char* tag, const std::vector<uint8_t>& payload) {
    bytes.insert(bytes.end(), tag, tag + 4);
    Put32(static_cast<uint32_t>(payload.size()));
    size_t at = bytes.size();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return at;
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Overwrites a word that must already exist. It copies in the host's byte order while Put32
  // writes the low byte first, so the two agree just on a little-endian machine.
  void Set32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  uint32_t Get32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  std::vector<uint8_t> Finish() {
    // The size leaves out the 8 bytes of tag and size: a lone 132-byte GEN8 makes a 148-byte file
    // and stores 140.
    Set32(4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
  }
};

std::vector<uint8_t> words(std::initializer_list<uint32_t> list) {
  std::vector<uint8_t> out;
  for (uint32_t v : list)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// A GEN8 payload of the given format version with its room order at the version's offset.
std::vector<uint8_t> header(uint8_t version, std::vector<int32_t> order) {
  std::vector<uint8_t> p(132, 0);
  p[0] = 1;
  p[1] = version;
  auto set = [&](size_t at, uint32_t v) { std::memcpy(&p[at], &v, 4); };
  set(12, 100005);
  set(16, 10000007);
  set(20, 4242);
  set(60, 640);
  set(64, 480);
  // Versions 8, 9 and 14 take the final 100. Below 8 the rooms start at 40, so a sixth would
  // overwrite the width set at 60.
  int off = version < 8 ? 36 : version == 10 ? 104 : version == 11 ? 112 : version == 12 ? 120 : version == 13 ? 124 : 100;
  // One room at version 13 ends at 124 + 4 + 4 = 132 and just fits; two need 136, so the payload
  // grows.
  if (p.size() < static_cast<size_t>(off) + 4 + 4 * order.size()) p.resize(off + 4 + 4 * order.size());
  set(off, static_cast<uint32_t>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) set(off + 4 + 4 * i, static_cast<uint32_t>(order[i]));
  return p;
}

class Loader : public testing::Test {
 protected:
  void SetUp() override { Loader_SetExitOnFailure(false); }
  void TearDown() override {
    Runner_UnloadGame();
    Loader_SetResolvers(nullptr, nullptr);
    Loader_SetExitOnFailure(true);
    Option_Free();
  }
  bool load(const std::vector<uint8_t>& file) {
    Runner_SetGameData(file.data(), file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    // An error in the header pass ends the load here, so the second pass never runs on a file
    // already refused.
    if (!Loader_LastError().empty()) return false;
    bool ok = LoadGameData();
    return ok && Loader_LastError().empty();
  }
};

TEST_F(Loader, RoomOrderOffsetFollowsTheFormatVersion) {
  // No unload happens between these loads, so each must replace the previous room order, not add
  // to it.
  for (uint8_t version : {7, 8, 9, 10, 11, 12, 13, 14}) {
    FormBuilder f;
    f.Chunk("GEN8", header(version, {3, 1, 2}));
    ASSERT_TRUE(load(f.Finish())) << int(version) << " " << Loader_LastError();
    ASSERT_EQ(Loader_RoomOrderCount(), 3) << int(version);
    EXPECT_EQ(Loader_RoomOrder()[0], 3);
    EXPECT_EQ(Loader_RoomOrder()[2], 2);
    EXPECT_EQ(Loader_FormatVersion(), version);
    EXPECT_EQ(Loader_GameId(), 4242);
    EXPECT_EQ(Loader_LastInstanceId(), 100005);
  }
}

TEST_F(Loader, OlderHeaderTagsLoadAtLevel700InTheSecondPass) {
  FormBuilder f;
  f.Chunk("GEN7", header(13, {0}));
  ASSERT_TRUE(load(f.Finish()));
  EXPECT_EQ(Loader_FormatLevel(), 700);
}

TEST_F(Loader, WindowSizeAndGamepadBitsDependOnTheVersion) {
  FormBuilder f;
  f.Chunk("GEN8", header(8, {}));
  ASSERT_TRUE(load(f.Finish()));
  EXPECT_EQ(Runner_WindowWidth(), 640);
  EXPECT_EQ(Runner_WindowHeight(), 480);
  EXPECT_EQ(Loader_GamepadOptions(), ~0ull);
}

TEST_F(Loader, VariableAndFunctionReferencesArePatchedAlongTheirChains) {
  FormBuilder f;
  f.Chunk("GEN8", header(13, {}));
  // Code words: two instructions referring to a variable, one to a function.
  size_t code = f.Chunk("CODE", words({0, 0xE0000000u | 16, 0, 0xA0000000u | 0, 0, 0}));
  // VARI: a name, two occurrences starting at the first instruction; the operand's low 29 bits hold the
  // distance to the next one (16 bytes), the top 3 bits are kept.
  size_t strg = f.Chunk("STRG", words({0, 0, 0, 0, 0, 0, 0, 0}));
  // Each text is a length word, the characters and a zero, so speed starts at strg + 8 and move at
  // strg + 20, where VARI and FUNC point.
  std::memcpy(&f.bytes[strg + 4], "\x05\0\0\0speed\0", 10);
  std::memcpy(&f.bytes[strg + 16], "\x04\0\0\0move\0", 9);
  f.Chunk("VARI", words({static_cast<uint32_t>(strg + 8), 2, static_cast<uint32_t>(code)}));
  // Replaces the 16 written with the chunk. An occurrence is an instruction's offset and its
  // operand is the next word, so the chain patches code + 4, then code + 12.
  f.Set32(code + 4, 0xE0000000u | 8);  // from code+0 the next occurrence is code+8
  f.Chunk("FUNC", words({static_cast<uint32_t>(strg + 20), 1, static_cast<uint32_t>(code + 16)}));
  Loader_SetResolvers([](const char* n) { return std::strcmp(n, "speed") == 0 ? 123 : -1; },
                      [](const char* n) { return std::strcmp(n, "move") == 0 ? 77 : -1; });
  ASSERT_TRUE(load(f.Finish())) << Loader_LastError();
  const uint8_t* d = Runner_GameData();
  auto at = [&](size_t o) {
    uint32_t v;
    std::memcpy(&v, d + o, 4);
    return v;
  };
  // The low 29 bits go from the distance 8 to the id 123, while the top three stay: 111 here, 101
  // in the next operand.
  EXPECT_EQ(at(code + 4), 0xE0000000u | 123);
  EXPECT_EQ(at(code + 12), 0xA0000000u | 123);
  EXPECT_EQ(at(code + 20), 77u);
}

TEST_F(Loader, AnUnknownReferenceIsRefused) {
  FormBuilder f;
  f.Chunk("GEN8", header(13, {}));
  size_t strg = f.Chunk("STRG", words({0, 0, 0, 0}));
  std::memcpy(&f.bytes[strg + 4], "\x03\0\0\0zap\0", 8);
  // The occurrence at offset 8 lies inside the file, so the refusal comes from the name, not from
  // a bounds check.
  f.Chunk("VARI", words({static_cast<uint32_t>(strg + 8), 1, 8}));
  Loader_SetResolvers([](const char*) { return -1; }, nullptr);
  EXPECT_FALSE(load(f.Finish()));
  EXPECT_NE(Loader_LastError().find("Unable to find variable zap"), std::string::npos);
}

TEST_F(Loader, TexturePagesAreRemappedAndBadPagesKept) {
  FormBuilder f;
  f.Chunk("GEN8", header(13, {}));
  // TPAG: two entries of eleven u16; the page field is the eleventh.
  std::vector<uint8_t> tp = words({2, 0, 0});
  // The count and two entry offsets take 12 bytes, so the 22-byte entries start at 12 and 34, each
  // with its page 20 bytes in.
  size_t tpag = f.Chunk("TPAG", std::vector<uint8_t>(12 + 44, 0));
  f.Set32(tpag, 2);
  f.Set32(tpag + 4, static_cast<uint32_t>(tpag + 12));
  f.Set32(tpag + 8, static_cast<uint32_t>(tpag + 34));
  // Pages in the file are indices into the TXTR list. With one texture there, 0 can be mapped and
  // 5 cannot.
  uint16_t good = 0, bad = 5;
  std::memcpy(&f.bytes[tpag + 12 + 20], &good, 2);
  std::memcpy(&f.bytes[tpag + 34 + 20], &bad, 2);
  size_t txtr = f.Chunk("TXTR", std::vector<uint8_t>(16, 0));
  f.Set32(txtr, 1);
  f.Set32(txtr + 4, static_cast<uint32_t>(txtr + 8));
  ASSERT_TRUE(load(f.Finish())) << Loader_LastError();
  EXPECT_EQ(Loader_TextureCount(), 1);
  uint16_t page0, page1;
  std::memcpy(&page0, Runner_GameData() + tpag + 12 + 20, 2);
  std::memcpy(&page1, Runner_GameData() + tpag + 34 + 20, 2);
  EXPECT_EQ(page0, static_cast<uint16_t>(Loader_TextureId(0)));
  EXPECT_EQ(page1, 5);
  // Both entries are kept for the sprites and scripts that name them, the remapped one with its page's id.
  EXPECT_EQ(GR_TPage_Count(), 2);
  ASSERT_NE(GR_TPage_FromFileOffset(static_cast<uint32_t>(tpag + 12)), nullptr);
  EXPECT_EQ(GR_TPage_FromFileOffset(static_cast<uint32_t>(tpag + 12))->texturePage, Loader_TextureId(0));
  EXPECT_EQ(GR_TPage_FromFileOffset(static_cast<uint32_t>(tpag + 34))->texturePage, 5);
}

TEST_F(Loader, UnknownChunkFailsTheSecondPassButTheRestIsRead) {
  FormBuilder f;
  f.Chunk("GEN8", header(13, {4}));
  f.Chunk("ZZZZ", words({1}));
  Runner_SetGameData(f.Finish().data(), f.bytes.size());
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  EXPECT_FALSE(LoadGameData());
  EXPECT_EQ(Loader_RoomOrderCount(), 1);
}

TEST_F(Loader, DamagedFilesAreRefusedWithoutReadingOutOfBounds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  {
    FormBuilder f;
    f.Chunk("GEN8", header(13, {}));
    auto b = f.Finish();
    b[4] += 1;  // FORM size disagrees with the file
    cases.push_back({"form size", b});
  }
  {
    FormBuilder f;
    f.Chunk("GEN8", header(13, {}));
    auto b = f.Finish();
    uint32_t huge = 0x7FFFFFF0;
    std::memcpy(&b[12], &huge, 4);  // the chunk claims more than the file holds
    cases.push_back({"chunk size", b});
  }
  {
    FormBuilder f;
    f.Chunk("GEN8", header(13, {1, 2}));
    auto b = f.Finish();
    // At four bytes a room this count makes 2^32 bytes, which wraps to 0 in 32 bits, so a check
    // multiplying in that width would pass it.
    uint32_t count = 0x40000000;
    std::memcpy(&b[16 + 124], &count, 4);  // room order count past its chunk
    cases.push_back({"room order count", b});
  }
  {
    FormBuilder f;
    auto h = header(13, {});
    uint32_t far = 0x00FFFFFF;
    std::memcpy(&h[40], &far, 4);  // display name outside the file
    f.Chunk("GEN8", h);
    cases.push_back({"text offset", f.Finish()});
  }
  {
    FormBuilder f;
    f.Chunk("GEN8", header(13, {}));
    size_t strg = f.Chunk("STRG", words({0, 0, 0}));
    std::memcpy(&f.bytes[strg + 4], "\x01\0\0\0v\0", 6);
    // The chain starts inside the file, then its distance word sends it far outside.
    size_t code = f.Chunk("CODE", words({0, 0x0FFFFFF0, 0, 0}));
    // The count of 3 makes the loader follow the chain, so it must check each new offset and not
    // just the start given here.
    f.Chunk("VARI", words({static_cast<uint32_t>(strg + 8), 3, static_cast<uint32_t>(code)}));
    cases.push_back({"reference chain", f.Finish()});
  }
  {
    FormBuilder f;
    f.Chunk("GEN8", header(13, {}));
    // Three entries need 12 bytes of offsets after the count, but the payload holds 4.
    f.Chunk("TXTR", words({3, 8}));  // a list count past its chunk
    cases.push_back({"texture list", f.Finish()});
  }
  // Both accept every name, so the reference chain case cannot be refused for an unknown variable
  // instead of its bad distance.
  Loader_SetResolvers([](const char*) { return 1; }, [](const char*) { return 1; });
  for (const Case& c : cases) {
    EXPECT_FALSE(load(c.file)) << c.name;
    EXPECT_FALSE(Loader_LastError().empty()) << c.name;
  }
}

TEST_F(Loader, ImageLengthStopsAtTheEndOfAPng) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* tag, uint32_t len) {
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(len >> (8 * i)));
    png.insert(png.end(), tag, tag + 4);
    // Data and checksum are all zero. The checksums are therefore not valid ones, and the length
    // must be found from chunk sizes and tags alone.
    png.insert(png.end(), len + 4, 0);
  };
  chunk("IHDR", 13);
  chunk("IEND", 0);
  // 8 for the signature, 25 for IHDR and 12 for the empty IEND make 45.
  size_t real = png.size();
  png.insert(png.end(), 100, 0xEE);  // what follows in the chunk is not the image's
  EXPECT_EQ(Loader_ImageLength(png.data(), png.size()), real);
  EXPECT_EQ(Loader_ImageLength(png.data(), 20), 20u);  // cut short: the limit
}

}  // namespace

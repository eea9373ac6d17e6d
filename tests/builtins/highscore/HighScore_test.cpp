// The high-score table: ordering of added scores, the "hiscore.dat" file byte for byte, damaged files, and
// the built-ins.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Score.h"
#include "support/BuiltInCaller.h"
#include "support/SaveAreaFixture.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Every test works on one process-wide score table and on the file under the fixture's own save
// folder, so both are reset around each test. Scores go in through the Score_ functions or through
// the built-ins run by Call, and come back through the getters or as raw file bytes. To prove that
// a value came from disk, a test saves, calls Score_Init to wipe the table in memory, and then
// calls Score_Load. Positions count from 1 to SCORE_ENTRIES.
class HighScoreTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folders.Enter();
    InitInteractionFunctions();
    Score_SetClearedText("<nobody>");
    Score_Init();
    // The first test expects Score_IsDirty to be false before any score has been entered, so the
    // setup has to end with a clean table.
    Score_ReadFile(nullptr);  // clean
  }
  void TearDown() override {
    // highscore_set_strings changes the text for cleared entries, and that setting outlives a test
    // unless it is put back here.
    Score_SetClearedText("<nobody>");
    Score_Init();
    m_folders.Leave();
  }
  std::string FilePath() const { return m_folders.save + "/hiscore.dat"; }
  // A file that is absent gives an empty vector, so a test that compares old and new bytes must
  // first assert that the old ones are not empty.
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(FilePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(FilePath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Entry k lands at index k - 1. A null name is replaced because a std::string cannot be built
  // from a null pointer.
  static std::vector<std::pair<std::string, int32_t>> Table() {
    std::vector<std::pair<std::string, int32_t>> t;
    for (int32_t k = 1; k <= SCORE_ENTRIES; ++k) {
      const char* name = Score_GetName(k);
      t.emplace_back(name ? name : "(none)", Score_GetValue(k));
    }
    return t;
  }
  // Appends the least significant byte first, so 300 (0x12C) becomes 2C 01 00 00.
  static void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  SaveAreaFolders m_folders;
};

TEST_F(HighScoreTest, AddedScoresKeepTheOlderOfEqualScoresFirstAndTheTenHighest) {
  // A zero ties with the zeros already in the table, and the older of equal scores stays ahead, so
  // it finds no place and nothing becomes dirty.
  Score_Add("zero", 0);
  EXPECT_FALSE(Score_IsDirty());
  EXPECT_EQ(Score_GetName(1), std::string("<nobody>"));
  Score_Add("a", 100);
  Score_Add("b", 50);
  Score_Add("c", 100);
  EXPECT_TRUE(Score_IsDirty());
  EXPECT_EQ(Table()[0], std::make_pair(std::string("a"), 100));
  EXPECT_EQ(Table()[1], std::make_pair(std::string("c"), 100));
  EXPECT_EQ(Table()[2], std::make_pair(std::string("b"), 50));
  Score_Clear();
  // Eleven scores compete for ten places: 1 drops out and 11 down to 2 remain, so entry k holds 12
  // - k.
  for (int i = 1; i <= 11; ++i) Score_Add(nullptr, i);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(Score_GetValue(k), 12 - k);
  EXPECT_EQ(Score_GetName(1), nullptr);
  EXPECT_EQ(Score_GetValue(0), 0);
  EXPECT_EQ(Score_GetValue(11), 0);
}

TEST_F(HighScoreTest, TheFileByteForByteAndBack) {
  Score_Clear();
  Score_Set(1, "ab", 20);
  Score_Set(2, "abcd", 10);
  Score_Add(nullptr, -5);  // entry 3 without a name... below the zeros: not entered
  Score_Add(nullptr, 5);   // entry 3 without a name
  Score_Save();
  EXPECT_FALSE(Score_IsDirty());
  std::vector<uint8_t> expect = {'H', 'I', 'S', 'C'};
  // Holds the place of the total length, which is known only once all records have been appended.
  PutU32(&expect, 0);
  // A record is the name's length, the name filled up with 0xF0 to a multiple of four bytes, then
  // the value. "ab" needs two fill bytes, "abcd" none, and a null name has length 0 and no bytes
  // at all.
  for (uint8_t b : {2, 0, 0, 0, 0x61, 0x62, 0xF0, 0xF0, 0x14, 0, 0, 0}) expect.push_back(b);
  for (uint8_t b : {4, 0, 0, 0, 0x61, 0x62, 0x63, 0x64, 0x0A, 0, 0, 0}) expect.push_back(b);
  for (uint8_t b : {0, 0, 0, 0, 5, 0, 0, 0}) expect.push_back(b);
  for (int k = 4; k <= 10; ++k) {
    PutU32(&expect, 8);
    for (char c : std::string("<nobody>")) expect.push_back(static_cast<uint8_t>(c));
    PutU32(&expect, 0);
  }
  uint32_t length = static_cast<uint32_t>(expect.size());
  // The length counts the eight header bytes too: 8 + 12 + 12 + 8 + 7 * 16 = 152.
  for (int i = 0; i < 4; ++i) expect[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  EXPECT_EQ(FileBytes(), expect);

  auto written = Table();
  Score_Init();
  Score_Load();
  EXPECT_EQ(Table(), written);
  // Table() shows a null name as "(none)", so this separately checks that the name comes back as
  // null and not as some text.
  EXPECT_EQ(Score_GetName(3), nullptr);
}

TEST_F(HighScoreTest, OnlyAnAddedScoreRewritesTheFileAtExit) {
  // Clearing does not make the table dirty, so the save that follows creates no file.
  Call("highscore_clear", {});
  Score_Save();
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
  Call("highscore_add", {Text("x"), Real(7.6)});
  Score_Save();
  EXPECT_TRUE(std::filesystem::exists(FilePath()));
  Score_Init();
  Score_Load();
  // The built-in rounds 7.6 to the nearest whole number, 8, before storing it.
  EXPECT_EQ(Score_GetValue(1), 8);
}

// A save that cannot be written whole (here files may not pass 64 bytes) keeps the old file and the
// table dirty; the next save writes it.
TEST_F(HighScoreTest, AFailedSaveKeepsTheOldFileAndTriesAgain) {
  Call("highscore_add", {Text("old"), Real(1)});
  Score_Save();
  std::vector<uint8_t> old = FileBytes();
  ASSERT_FALSE(old.empty());
  Call("highscore_add", {Text(std::string(200, 'n').c_str()), Real(9)});
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with an error that the save can handle.
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, because an unprivileged process could not raise a lowered hard
  // limit again.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  Score_Save();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(FileBytes(), old);
  EXPECT_TRUE(Score_IsDirty());
  // One entry in the folder means the failed attempt left no partial file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folders.save), {}), 1);
  Score_Save();
  EXPECT_FALSE(Score_IsDirty());
  Score_Init();
  Score_Load();
  EXPECT_EQ(Score_GetValue(1), 9);
}

TEST_F(HighScoreTest, DamagedFilesLeaveTheTableOrStopAtTheBadEntry) {
  // A length of 0 stands for the true one, body plus eight header bytes; any other value is stored
  // as given, to make a header that disagrees with the file.
  auto header = [this](std::vector<uint8_t> body, uint32_t length = 0) {
    std::vector<uint8_t> bytes = {'H', 'I', 'S', 'C'};
    PutU32(&bytes, length ? length : static_cast<uint32_t>(body.size() + 8));
    bytes.insert(bytes.end(), body.begin(), body.end());
    WriteFile(bytes);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    uint32_t length;
    int32_t first, second;
  };
  std::vector<uint8_t> good = {1, 0, 0, 0, 'q', 0xF0, 0xF0, 0xF0, 9, 0, 0, 0};
  std::vector<uint8_t> longName = good;
  longName.insert(longName.end(), {0x2C, 1, 0, 0});  // 300 bytes
  // Enough bytes follow for the whole record to lie inside the file, so it is the name's length
  // that stops the load, not missing data.
  longName.resize(longName.size() + 304, 'z');
  longName.insert(longName.end(), {3, 0, 0, 0});
  std::vector<uint8_t> cut = good;
  // Announces a name of four bytes but supplies two.
  cut.insert(cut.end(), {4, 0, 0, 0, 'a', 'b'});
  const Case cases[] = {
      {"a name of 300 bytes first loads nothing", {0x2C, 1, 0, 0}, 0, 0, 0},
      {"a name of 300 bytes second stops there", longName, 0, 9, 0},
      {"a record past the end stops there", cut, 0, 9, 0},
      {"stored length beyond the file", good, 500, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Score_Init();
    header(c.body, c.length);
    Score_Load();
    // Entries read before the damage are kept: "q" with 9 stays while entry 2 keeps its cleared
    // state. A wrong total length rejects even the good record.
    EXPECT_EQ(Score_GetValue(1), c.first);
    EXPECT_EQ(Score_GetValue(2), c.second);
    EXPECT_EQ(Score_GetName(2), std::string("<nobody>"));
  }
  WriteFile({'N', 'O', 'P', 'E', 20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  Score_Init();
  Score_Load();
  EXPECT_EQ(Score_GetName(1), std::string("<nobody>"));
}

TEST_F(HighScoreTest, BuiltIns) {
  EXPECT_EQ(Call("highscore_name", {Real(0)}).text(), "");
  EXPECT_EQ(Call("highscore_value", {Real(11)}).real(), 0);
  Globals_Run().score = 42;
  Call("highscore_add_current", {});
  EXPECT_EQ(Call("highscore_name", {Real(1)}).text(), "DEFAULT");
  EXPECT_EQ(Call("highscore_value", {Real(1)}).real(), 42);
  Globals_Run().score = 0;
  // The second argument becomes the name of cleared entries. A real there gives an empty name,
  // while the text "-" further down is used as it is.
  Call("highscore_set_strings", {Text("Best"), Real(3), Text("bye")});
  Call("highscore_clear", {});
  EXPECT_EQ(Call("highscore_name", {Real(1)}).text(), "");
  EXPECT_EQ(Call("highscore_value", {Real(1)}).real(), 0);
  Call("highscore_set_strings", {Text("Best"), Text("-"), Text("bye")});
  Call("highscore_clear", {});
  EXPECT_EQ(Call("highscore_name", {Real(10)}).text(), "-");
}

}  // namespace

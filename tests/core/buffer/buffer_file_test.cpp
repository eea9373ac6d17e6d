/*
 * Writes buffers to real files and loads them back, checking which folder a name resolves to and
 * how ranges are clamped. The suite setup makes one temporary folder with a save and a game folder
 * and points the process settings at them before a test touches a file. The save directory is
 * fixed once per process, so each test first checks that it lies under that folder and skips
 * otherwise.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BufferTestUtil.h"
#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Files/FileAccess.h"
#include "support/TestSupport.h"

namespace {

// A save area and a game folder of their own under one temporary folder; relative names resolve into
// them whatever the current folder is.
class BufferFile : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = std::make_unique<TempDir>();
    // Has to run before anything in the process asks for the save directory; a later change would
    // have no effect.
    setenv("XDG_DATA_HOME", root->path().c_str(), 1);
    Runner_SetSaveFolder("save", false);
    std::filesystem::create_directories(root->file("game"));
    std::filesystem::create_directories(root->file("save"));
    // The setting holds an allocated copy that the teardown must free. The game folder is the one
    // this path lies in, and the file itself is not created.
    Runner_Settings().gameFileName = String_Duplicate(root->file("game/game.win").c_str());
  }
  static void TearDownTestSuite() {
    // Cleared after the release so that no later reader of the settings follows a freed pointer.
    MEM_FREE(Runner_Settings().gameFileName);
    Runner_Settings().gameFileName = nullptr;
    root.reset();
  }
  void SetUp() override {
    // The save area is computed once per process: it must be ours.
    if (std::string(GetSaveDirectory()).rfind(root->path(), 0) != 0) GTEST_SKIP() << "save area already fixed";
  }
  static std::string savePath(const char* name) { return root->file(std::string("save/") + name); }
  static std::string gamePath(const char* name) { return root->file(std::string("game/") + name); }

  // Static because the suite setup creates it once and the tests share it, so files from one test
  // are still there in the next.
  static std::unique_ptr<TempDir> root;
};

std::unique_ptr<TempDir> BufferFile::root;

TEST_F(BufferFile, SaveWritesTheClampedRangeIntoTheSaveArea) {
  Buffer_Standard b(6, BUFFER_WRAP, 1);
  std::memcpy(b.data, "abcdef", 6);
  EXPECT_EQ(b.Save("whole.bin", 0, -1), 1);
  EXPECT_EQ(ReadFileText(savePath("whole.bin")), "abcdef");
  // From offset 4 only 2 of the 10 asked bytes remain.
  EXPECT_EQ(b.Save("sub/part.bin", 4, 10), 1);  // never wraps; folders are made
  EXPECT_EQ(ReadFileText(savePath("sub/part.bin")), "ef");
  EXPECT_EQ(b.Save(nullptr, 0, -1), 0);
  // A name outside every root is refused.
  EXPECT_EQ(b.Save("/proc/kestrun_refused.bin", 0, -1), 0);
  Buffer_Standard empty;
  EXPECT_EQ(empty.Save("empty.bin", 0, -1), 1);
  EXPECT_TRUE(std::filesystem::exists(savePath("empty.bin")));
  EXPECT_EQ(ReadFileText(savePath("empty.bin")), "");
}

TEST_F(BufferFile, LoadPrefersTheSaveAreaThenTheGameFolder) {
  WriteFileText(gamePath("both.bin"), "GAME");
  WriteFileText(savePath("both.bin"), "SAVE");
  WriteFileText(gamePath("game_only.bin"), "G");
  Buffer_Standard b;
  EXPECT_EQ(b.Load("both.bin", 0, -1, 0), 1);
  // An empty grow buffer takes exactly the length of the file as its size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), "SAVE");
  Buffer_Standard g;
  EXPECT_EQ(g.Load("game_only.bin", 0, -1, 0), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.data), g.size), "G");
}

TEST_F(BufferFile, LoadRefusesAddressesAndMissingFiles) {
  Buffer_Standard b;
  EXPECT_EQ(b.Load("missing.bin", 0, -1, 0), 0);
  EXPECT_EQ(b.Load("http://example.invalid/x", 0, -1, 0), 0);
  EXPECT_EQ(b.Load("https://example.invalid/x", 0, -1, 0), 0);
  EXPECT_EQ(b.Load(nullptr, 0, -1, 0), 0);
  // A refused load leaves the buffer as it was.
  EXPECT_EQ(b.size, 0);
}

TEST_F(BufferFile, LoadCopiesTheAskedRangeToTheAskedPlace) {
  WriteFileText(savePath("range.bin"), "0123456789");
  Buffer_Standard fixed(6, BUFFER_FIXED, 1);
  std::memset(fixed.data, '.', 6);
  // After the name come the offset in the file, the count and the offset in the buffer: "34" goes
  // to bytes 1 and 2. A count of -1 below takes the rest of the file.
  EXPECT_EQ(fixed.Load("range.bin", 3, 2, 1), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.data), 6), ".34...");
  EXPECT_EQ(fixed.Load("range.bin", 8, -1, 4), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.data), 6), ".34.89");
  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  EXPECT_EQ(wrap.Load("range.bin", 0, 6, 2), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.data), 4), "2345");  // 0 1 at bytes 2-3, then 2 3 at 0-1, then 4 5 over 0 1
}

TEST_F(BufferFile, SavedBytesLoadBackIntoANewBuffer) {
  Buffer_Standard src(0, BUFFER_GROW, 4);
  writeReal(src, BUFFER_U8, 1);
  writeReal(src, BUFFER_F64, -0.25);
  src.WriteString("text");
  src.WriteString(nullptr);
  // Saves up to usedSize, since doubling can leave the size of a grow buffer larger than what was
  // written.
  ASSERT_EQ(src.Save("values.bin", 0, src.usedSize), 1);
  // The file holds bare bytes without the alignment, so the reader needs the same 4 to skip the
  // gap between the u8 at 0 and the f64 at 4.
  Buffer_Standard back(0, BUFFER_GROW, 4);
  ASSERT_EQ(back.Load("values.bin", 0, -1, 0), 1);
  ASSERT_EQ(back.size, src.usedSize);
  EXPECT_EQ(readReal(back, BUFFER_U8), 1);
  EXPECT_EQ(readReal(back, BUFFER_F64), -0.25);
  char* text = back.ReadString();
  EXPECT_STREQ(text, "text");
  MEM_FREE(text);
  EXPECT_EQ(back.ReadString(), nullptr);
  EXPECT_EQ(back.position, back.size);
}

}  // namespace

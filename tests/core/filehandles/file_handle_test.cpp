// Emulated file handles over the file access policy: opening by mode from the game folder and the save
// area, the byte-order mark, reading bytes and numbers, seeking, writing back on close, and the direct
// whole-file writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/FileHandle.h"
#include "core/files/PolicyFixture.h"

namespace {

namespace fs = std::filesystem;

// Gives the tests short helpers for placing a file in either root of PolicyFixture and for looking
// at what a closed handle left in the save area. Tests that must leave no saved copy clear the
// handle's writable flag before LoadSave_fclose.
class FileHandleTest : public PolicyFixture {
 protected:
  void putGame(const std::string& name, const std::string& bytes) { put(game + "/" + name, bytes); }
  void putSave(const std::string& name, const std::string& bytes) { put(save + "/" + name, bytes); }
  std::string savedText(const std::string& name) { return ReadFileText(save + "/" + name); }
  bool saved(const std::string& name) { return fs::exists(save + "/" + name); }

 private:
  // The parent folders are made first, so a name such as "sub/deep.txt" works in a root that has
  // no "sub" yet.
  static void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFileText(path, bytes);
  }
};

// Appends bytes at the handle's position through its buffer, as the writing built-ins do.
void writeBytes(SBufferFile* h, const std::string& bytes) {
  // Going through unsigned char keeps bytes from 0x80 up as 128 to 255; a signed char would turn
  // them into negative doubles. The ASSERT leaves only this helper, so the calling test goes on
  // after a failed write.
  for (unsigned char c : bytes) {
    double v = c;
    ASSERT_EQ(LoadSave_GetBuffer(h)->Write(BUFFER_U8, &v), BUFFER_OK);
  }
}

// Every byte up to the end, through fgetc.
std::string readAll(SBufferFile* h) {
  // The end has to be tested before each read: past the end LoadSave_fgetc gives 0xFF, which looks
  // the same as a real 0xFF byte in the file.
  std::string out;
  while (!LoadSave_feof(h)) out += static_cast<char>(LoadSave_fgetc(h));
  return out;
}

// One row per mode and file state. The position is the one right after opening, while contents is
// read after seeking back to 0; for a row that does not open, the fields after opens are unused.
struct ModeCase {
  const char* mode;
  bool fileExists;
  bool opens;
  bool writable;
  bool text;
  int32_t position;
  const char* contents;  // the bytes the handle holds
};

TEST_F(FileHandleTest, ModesOpenLoadAndPosition) {
  // The order of letters does not matter ("tr" equals "rt"). A lone "w" or "+" starts empty, an
  // "r" beside them keeps the old bytes, and "a" keeps them and starts at the end, even in "wa".
  // Without any of r, w, a or + nothing opens. A missing file opens only in a writable mode.
  const ModeCase cases[] = {
      {"r", true, true, false, false, 0, "abc"},
      {"rt", true, true, false, true, 0, "abc"},
      {"tr", true, true, false, true, 0, "abc"},
      {"rrr", true, true, false, false, 0, "abc"},
      {"w", true, true, true, false, 0, ""},
      {"wt", true, true, true, true, 0, ""},
      {"+", true, true, true, false, 0, ""},
      {"a", true, true, true, false, 3, "abc"},
      {"r+", true, true, true, false, 0, "abc"},
      {"rw", true, true, true, false, 0, "abc"},
      {"wa", true, true, true, false, 3, "abc"},
      {"", true, false, false, false, 0, ""},
      {"t", true, false, false, false, 0, ""},
      {"xyz", true, false, false, false, 0, ""},
      {"r", false, false, false, false, 0, ""},
      {"rt", false, false, false, false, 0, ""},
      {"w", false, true, true, false, 0, ""},
      {"a", false, true, true, false, 0, ""},
      {"r+", false, true, true, false, 0, ""},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string("mode '") + c.mode + (c.fileExists ? "' on a file" : "' on no file"));
    // The rows on no file need "missing.txt" to stay absent from both roots throughout the loop,
    // so no row may write it on close.
    const char* name = c.fileExists ? "f.txt" : "missing.txt";
    if (c.fileExists) putGame(name, "abc");
    SBufferFile* h = LoadSave_fopen(name, c.mode);
    ASSERT_EQ(h != nullptr, c.opens);
    if (!h) continue;
    EXPECT_EQ(h->writable, c.writable);
    EXPECT_EQ(h->text, c.text);
    // Only a writable handle carries a name, the one its close writes to.
    EXPECT_EQ(h->name != nullptr, c.writable);
    if (h->name) {
      EXPECT_STREQ(h->name, name);
    }
    EXPECT_EQ(LoadSave_ftell(h), c.position);
    EXPECT_EQ(LoadSave_GetBuffer(h)->kind, BUFFER_GROW);
    // Append rows start at position 3, so without this seek "a" would read back "" instead of
    // "abc".
    LoadSave_fseek(h, 0, 0);
    EXPECT_EQ(readAll(h), c.contents);
    // Closing a writable handle writes into the save area; this test keeps it out of the way.
    h->writable = false;
    LoadSave_fclose(h);
  }
  EXPECT_EQ(LoadSave_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(LoadSave_fopen("f.txt", nullptr), nullptr);
}

TEST_F(FileHandleTest, ByteOrderMarkSkippedOnlyInTextMode) {
  struct Case {
    const char* bytes;
    size_t length;
    const char* mode;
    int32_t position;
    uint8_t first;
  };
  // The literals are split before "A" because A is a hex digit and would otherwise be taken into
  // the escape. Length is given apart so that the file holds exactly those bytes. A first value of
  // 0xFF stands for a read at the end, as in the row with only the mark: 3 bytes, position 3.
  const Case cases[] = {
      {"\xEF\xBB\xBF" "A", 4, "rt", 3, 'A'},
      {"\xEF\xBB\xBF" "A", 4, "r", 0, 0xEF},
      {"\xEF\xBB\xBF", 3, "rt", 3, 0xFF},  // only the mark: at the end at once
      {"\xEF\xBB", 2, "rt", 0, 0xEF},      // too short to be a mark
      {"\xEF\xBB\xBE" "A", 4, "rt", 0, 0xEF},
      {"\xEF\xBB\xBF" "A", 4, "at", 4, 0xFF},  // append starts at the end all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    putGame("bom.txt", std::string(c.bytes, c.length));
    SBufferFile* h = LoadSave_fopen("bom.txt", c.mode);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadSave_ftell(h), c.position);
    EXPECT_EQ(LoadSave_fgetc(h), c.first);
    // The "at" row opened a writable handle; clearing the flag keeps a copy of bom.txt out of the
    // save area.
    h->writable = false;
    LoadSave_fclose(h);
  }
}

TEST_F(FileHandleTest, GameFolderReadBeforeSaveArea) {
  // The same name holds different text in each root, so the contents read tell which root was
  // used.
  putGame("both.txt", "game");
  putSave("both.txt", "save");
  putSave("only-save.txt", "saved");
  putGame("sub/deep.txt", "deep");
  struct Case {
    const char* name;
    const char* contents;
  };
  // Both separators reach the same file, and "./sub/../both.txt" is reduced to "both.txt" before
  // the roots are searched.
  const Case cases[] = {
      {"both.txt", "game"},
      {"only-save.txt", "saved"},
      {"sub\\deep.txt", "deep"},
      {"./sub/../both.txt", "game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SBufferFile* h = LoadSave_fopen(c.name, "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(readAll(h), c.contents);
    LoadSave_fclose(h);
  }
  // A name outside both roots is refused: nothing is read, even when the file exists.
  std::string outside = fs::path(game).parent_path().string() + "/outside.txt";
  // The file really exists beside the game folder, so a null handle below means the name was
  // refused, not that nothing was found. The absolute and the "../" name both lead to it.
  WriteFileText(outside, "secret");
  EXPECT_EQ(LoadSave_fopen(outside.c_str(), "r"), nullptr);
  EXPECT_EQ(LoadSave_fopen("../outside.txt", "r"), nullptr);
  // The file lies outside both roots, so the test removes it itself.
  fs::remove(outside);
}

TEST_F(FileHandleTest, CloseWritesUsedBytesIntoSaveArea) {
  // Opening with "w" ignores the old text, and closing puts the new text in the save area, so the
  // game folder's copy must come through unchanged.
  putGame("w.txt", "old contents");
  SBufferFile* h = LoadSave_fopen("w.txt", "w");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(LoadSave_feof(h));
  writeBytes(h, "xyz");  // the grow buffer doubles past the three bytes written
  ASSERT_GT(LoadSave_GetBuffer(h)->size, 3);
  EXPECT_TRUE(LoadSave_feof(h));
  // Origin 2 counts from the end of the bytes written, 3 here, and not from the larger size of the
  // buffer.
  EXPECT_EQ(LoadSave_fseek(h, 0, 2), 3);
  LoadSave_fclose(h);
  EXPECT_EQ(savedText("w.txt"), "xyz");
  EXPECT_EQ(ReadFileText(game + "/w.txt"), "old contents");

  // Nothing written: an empty file.
  LoadSave_fclose(LoadSave_fopen("empty.txt", "w"));
  ASSERT_TRUE(saved("empty.txt"));
  EXPECT_EQ(savedText("empty.txt"), "");

  // Folders of the name are made in the save area.
  h = LoadSave_fopen("dir/sub/n.txt", "wt");
  writeBytes(h, "n");
  LoadSave_fclose(h);
  EXPECT_EQ(savedText("dir/sub/n.txt"), "n");
}

TEST_F(FileHandleTest, AppendKeepsOldBytesAndAddsNew) {
  putGame("log.txt", "abc");
  SBufferFile* h = LoadSave_fopen("log.txt", "a");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadSave_ftell(h), 3);
  writeBytes(h, "de");
  LoadSave_fclose(h);
  EXPECT_EQ(savedText("log.txt"), "abcde");
  // The save area's copy is now there, but the game folder's is still read first.
  h = LoadSave_fopen("log.txt", "a");
  writeBytes(h, "!");
  LoadSave_fclose(h);
  // The result is "abc!" and not "abcde!": the handle loaded the game folder's "abc", and its
  // close replaced the earlier saved copy whole.
  EXPECT_EQ(savedText("log.txt"), "abc!");
  // Only in the save area: appended there.
  putSave("mine.txt", "12");
  h = LoadSave_fopen("mine.txt", "a");
  writeBytes(h, "3");
  LoadSave_fclose(h);
  EXPECT_EQ(savedText("mine.txt"), "123");
}

TEST_F(FileHandleTest, ReadOnlyCloseWritesNothing) {
  putGame("r.txt", "data");
  SBufferFile* h = LoadSave_fopen("r.txt", "r");
  // Writing into the buffer succeeds even on a read-only handle; the bytes are dropped at close
  // because the handle is not writable.
  writeBytes(h, "zz");
  LoadSave_fclose(h);
  EXPECT_FALSE(saved("r.txt"));
  EXPECT_EQ(ReadFileText(game + "/r.txt"), "data");
}

TEST_F(FileHandleTest, RefusedWriteNameClosesQuietly) {
  std::string outside = fs::path(game).parent_path().string() + "/out.txt";
  // Opening for writing gives a handle even for a name outside the roots. The refusal comes at
  // close, which drops the bytes and puts a line on the console.
  SBufferFile* h = LoadSave_fopen(outside.c_str(), "w");
  ASSERT_NE(h, nullptr);
  writeBytes(h, "x");
  LoadSave_fclose(h);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_NE(console.text.find("Error! not allowing save with filename"), std::string::npos);
}

TEST_F(FileHandleTest, SeekOriginsAndTell) {
  putGame("s.txt", "0123456789");
  SBufferFile* h = LoadSave_fopen("s.txt", "r");
  ASSERT_NE(h, nullptr);
  struct Case {
    int32_t start, offset, origin, expected;
  };
  // Origin 0 is absolute and may pass the end (40 stays 40), but a negative result becomes 0.
  // Origin 1 adds to the position: 5 + 2 is 7, and 5 - 9 is held at 0. Origin 2 subtracts from the
  // length 10: 3 gives 7, 99 gives 0, and -3 is held at 10. Origins 3 and -1 leave the position at
  // 5.
  const Case cases[] = {
      {5, 2, 0, 2},  {5, -4, 0, 0},  {5, 40, 0, 40}, {5, 2, 1, 7},  {5, -9, 1, 0}, {5, 0, 2, 10},
      {5, 3, 2, 7},  {5, 99, 2, 0},  {5, -3, 2, 10}, {5, 1, 3, 5},  {5, 1, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
    // An absolute seek sets the start for each row, so no row depends on where the one before it
    // ended.
    LoadSave_fseek(h, c.start, 0);
    EXPECT_EQ(LoadSave_fseek(h, c.offset, c.origin), c.expected);
    EXPECT_EQ(LoadSave_ftell(h), c.expected);
  }
  LoadSave_fclose(h);
}

TEST_F(FileHandleTest, GetcEofAndEolnAtLineEndsAndEnd) {
  // The file is 4 bytes long: a at 0, the carriage return at 1, the line feed at 2 and b at 3.
  // Either line-end byte counts as an end of line, so LoadSave_feoln is true at both 1 and 2.
  putGame("l.txt", "a\r\nb");
  SBufferFile* h = LoadSave_fopen("l.txt", "r");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(LoadSave_feoln(h));
  EXPECT_EQ(LoadSave_fgetc(h), 'a');
  EXPECT_TRUE(LoadSave_feoln(h));
  EXPECT_EQ(LoadSave_ftell(h), 1);  // looked at, not consumed
  EXPECT_EQ(LoadSave_fgetc(h), '\r');
  EXPECT_TRUE(LoadSave_feoln(h));
  EXPECT_EQ(LoadSave_fgetc(h), '\n');
  EXPECT_FALSE(LoadSave_feoln(h));
  EXPECT_FALSE(LoadSave_feof(h));
  EXPECT_EQ(LoadSave_fgetc(h), 'b');
  EXPECT_TRUE(LoadSave_feof(h));
  EXPECT_TRUE(LoadSave_feoln(h));
  // Past the end: 0xFF, and the position still moves.
  EXPECT_EQ(LoadSave_fgetc(h), 0xFF);
  EXPECT_EQ(LoadSave_ftell(h), 5);
  EXPECT_EQ(LoadSave_fgetc(h), 0xFF);
  EXPECT_EQ(LoadSave_ftell(h), 6);
  EXPECT_TRUE(LoadSave_feof(h));
  EXPECT_TRUE(LoadSave_feoln(h));
  LoadSave_fclose(h);

  // An empty file is at its end at once.
  putGame("e.txt", "");
  h = LoadSave_fopen("e.txt", "r");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(LoadSave_feof(h));
  EXPECT_TRUE(LoadSave_feoln(h));
  EXPECT_EQ(LoadSave_fgetc(h), 0xFF);
  LoadSave_fclose(h);
}

TEST_F(FileHandleTest, ReadRealTable) {
  // The count covers only the characters of the number, while the position also includes the
  // blanks passed before it: "  12.5x" gives count 4 and position 2 + 4 = 6.
  struct Case {
    const char* what;
    std::string bytes;
    double value;
    int32_t count;
    int32_t position;  // after the read
  };
  // An exponent without digits is not taken: "1e" reads 1 and leaves the position at the e. A lone
  // minus is not consumed either, so "-x" stays at 0, yet blanks before a missing number are
  // passed.
  const Case cases[] = {
      {"blanks then number then letter", "  12.5x", 12.5, 4, 6},
      {"every white-space byte", " \t\r\n\v\f-3e2 7", -300, 4, 10},
      {"number at the very end", "42", 42, 2, 2},
      {"exponent without digits", "1e", 1, 1, 1},
      {"exponent sign without digits", "2e+", 2, 1, 1},
      {"hexadecimal", "0x1A;", 26, 4, 4},
      {"sign and point", "+.5,", 0.5, 3, 3},
      {"no number: blanks are still passed", "  abc", 0, 0, 2},
      {"only blanks", "   ", 0, 0, 3},
      {"empty", "", 0, 0, 0},
      {"lone minus", "-x", 0, 0, 0},
      {"two numbers", "1 2", 1, 1, 1},
      {"long run of digits", std::string(100, '9') + "z", 1e100, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putGame("n.txt", c.bytes);
    SBufferFile* h = LoadSave_fopen("n.txt", "r");
    ASSERT_NE(h, nullptr);
    // Starting from -1 shows that a read without a number still stores 0.
    double out = -1;
    EXPECT_EQ(LoadSave_freadReal(h, &out), c.count);
    EXPECT_DOUBLE_EQ(out, c.value);
    EXPECT_EQ(LoadSave_ftell(h), c.position);
    LoadSave_fclose(h);
  }

  // Each read stops right after its number, and the next one passes the blanks before its own,
  // line end included. That is how four reads in a row reach the end of the text.
  putGame("seq.txt", "1.5\r\n-2 inf 3");
  SBufferFile* h = LoadSave_fopen("seq.txt", "r");
  double a = 0, b = 0, c = 0, d = 0;
  LoadSave_freadReal(h, &a);
  LoadSave_freadReal(h, &b);
  EXPECT_EQ(LoadSave_freadReal(h, &c), 3);
  LoadSave_freadReal(h, &d);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2);
  EXPECT_TRUE(std::isinf(c));
  EXPECT_EQ(d, 3);
  EXPECT_TRUE(LoadSave_feof(h));
  LoadSave_fclose(h);
}

TEST_F(FileHandleTest, ReadBytesStopsAtTheEnd) {
  putGame("b.bin", std::string("\x01\x02\x03\x04\x05", 5));
  SBufferFile* h = LoadSave_fopen("b.bin", "r");
  ASSERT_NE(h, nullptr);
  uint8_t out[16] = {};
  // The return value counts bytes, not items: 2 times 2 gives 4. The next read asks for 16 with
  // one byte left and gives 1.
  EXPECT_EQ(LoadSave_fread(out, 2, 2, h), 4);
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(LoadSave_fread(out, 4, 4, h), 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(LoadSave_fread(out, 1, 1, h), 0);
  // Back to the start, so the zeros below come from the bad arguments and not from being at the
  // end. Those calls must not move the position, or the last read could not give all 5 bytes.
  LoadSave_fseek(h, 0, 0);
  EXPECT_EQ(LoadSave_fread(out, -1, 4, h), 0);
  EXPECT_EQ(LoadSave_fread(out, 4, 0, h), 0);
  EXPECT_EQ(LoadSave_fread(nullptr, 1, 4, h), 0);
  EXPECT_EQ(LoadSave_fread(out, 0x10000, 0x10000, h), 5);  // the product does not overflow
  LoadSave_fclose(h);

  // A writable buffer grown past what was written reads only what was written.
  h = LoadSave_fopen("g.bin", "w+");
  writeBytes(h, "abc");
  LoadSave_fseek(h, 0, 0);
  EXPECT_EQ(LoadSave_fread(out, 1, 16, h), 3);
  EXPECT_TRUE(LoadSave_feof(h));
  h->writable = false;
  LoadSave_fclose(h);
}

TEST_F(FileHandleTest, WriteThenReadBackInOneHandle) {
  SBufferFile* h = LoadSave_fopen("rw.txt", "w+");
  ASSERT_NE(h, nullptr);
  writeBytes(h, "5 6.25\n");
  // Writing left the position after the last byte, so the numbers can be read back only after this
  // seek. The text comes from the handle's own buffer, as nothing has been saved yet.
  LoadSave_fseek(h, 0, 0);
  double x = 0, y = 0;
  LoadSave_freadReal(h, &x);
  LoadSave_freadReal(h, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6.25);
  EXPECT_TRUE(LoadSave_feoln(h));
  LoadSave_fclose(h);
  EXPECT_EQ(savedText("rw.txt"), "5 6.25\n");
}

TEST_F(FileHandleTest, NullHandleIsHarmless) {
  // The 7 makes it visible that LoadSave_freadReal stores 0 even without a handle.
  double out = 7;
  uint8_t bytes[4];
  LoadSave_fclose(nullptr);
  EXPECT_EQ(LoadSave_ftell(nullptr), 0);
  EXPECT_EQ(LoadSave_fseek(nullptr, 3, 0), 0);
  EXPECT_TRUE(LoadSave_feof(nullptr));
  EXPECT_TRUE(LoadSave_feoln(nullptr));
  EXPECT_EQ(LoadSave_fgetc(nullptr), 0xFF);
  EXPECT_EQ(LoadSave_freadReal(nullptr, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(LoadSave_fread(bytes, 1, 4, nullptr), 0);
  EXPECT_EQ(LoadSave_GetBuffer(nullptr), nullptr);
}

TEST_F(FileHandleTest, WriteFileWritesWholeBlockIntoSaveArea) {
  // The block holds a zero byte and 0xFF, so a writer that stopped at a terminator would be
  // caught. The "- 1" in each use drops the literal's own terminator.
  const char block[] = "\x00\x01saved game\xFF";
  ASSERT_TRUE(_WriteFile("game.sav", block, sizeof block - 1));
  EXPECT_EQ(savedText("game.sav"), std::string(block, sizeof block - 1));
  EXPECT_FALSE(fs::exists(game + "/game.sav"));
  // A path already in the save area stays there.
  ASSERT_TRUE(_WriteFile((save + "/again.sav").c_str(), "x", 1));
  EXPECT_EQ(savedText("again.sav"), "x");
  // A null block is accepted when the length is 0 and makes an empty file; with length 1 it is
  // refused, as "m.sav" shows below.
  EXPECT_TRUE(_WriteFile("zero.sav", nullptr, 0));
  EXPECT_EQ(savedText("zero.sav"), "");
  // Failures: a refused name, a folder that is not there, no name, no memory.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(_WriteFile("../escape.sav", "x", 1));
  // _WriteFile does not make missing folders, unlike closing a handle, which made "dir/sub" in an
  // earlier test.
  EXPECT_FALSE(_WriteFile("no/such/folder.sav", "x", 1));
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("_WriteFile: "), std::string::npos);
  EXPECT_FALSE(_WriteFile(nullptr, "x", 1));
  EXPECT_FALSE(_WriteFile("m.sav", nullptr, 1));
  EXPECT_FALSE(saved("m.sav"));
}

}  // namespace

// Text file handles and the older single file: reading lines and numbers, the written forms with CR LF
// line ends, appending to a file the game ships, the errors, the handle limit, and names that the file
// access policy refuses.
#include "app/filefns/FileFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

TEST_F(FileFns, TextLinesEndsAndNumbers) {
  // The literal is split because a hex escape takes in every hex digit that follows, and a and b
  // are hex digits. The three bytes are the UTF-8 byte order mark, which the first read leaves out
  // of its result.
  WriteFileText(game + "/lines.txt", "\xEF\xBB\xBF" "ab\r\ncd");
  double h = Num("file_text_open_read", {Text("lines.txt")});
  ASSERT_EQ(h, 1);
  EXPECT_EQ(Num("file_text_eoln", {Real(h)}), 0);
  // file_text_read_string stops before the line end and leaves it unread, which is why
  // file_text_eoln then gives 1 and file_text_readln returns just the two end characters.
  EXPECT_EQ(Str("file_text_read_string", {Real(h)}), "ab");
  EXPECT_EQ(Num("file_text_eoln", {Real(h)}), 1);
  EXPECT_EQ(Str("file_text_readln", {Real(h)}), "\r\n");
  EXPECT_EQ(Str("file_text_read_string", {Real(h)}), "cd");
  EXPECT_EQ(Num("file_text_eof", {Real(h)}), 1);
  EXPECT_EQ(Num("file_text_eoln", {Real(h)}), 1);
  EXPECT_EQ(Str("file_text_read_string", {Real(h)}), "");
  EXPECT_EQ(Str("file_text_readln", {Real(h)}), "");
  Num("file_text_close", {Real(h)});

  h = Num("file_text_open_from_string", {Text("  12.5abc\nword")});
  EXPECT_EQ(Num("file_text_read_real", {Real(h)}), 12.5);
  EXPECT_EQ(Str("file_text_readln", {Real(h)}), "abc\n");
  // No number starts at "word", so the result is 0 and nothing is consumed: the next read still
  // gets the whole word.
  EXPECT_EQ(Num("file_text_read_real", {Real(h)}), 0);
  EXPECT_EQ(Str("file_text_read_string", {Real(h)}), "word");
  Num("file_text_close", {Real(h)});
  EXPECT_EQ(Num("file_text_open_from_string", {Real(3)}), -1);
  EXPECT_NE(console.text.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(FileFns, TextWritingGoesToTheSaveAreaWithCrLf) {
  double h = Num("file_text_open_write", {Text("out/notes.txt")});
  ASSERT_GE(h, 1);
  EXPECT_NE(console.text.find("Output file is " + save + "/out/notes.txt\n"), std::string::npos);
  Num("file_text_write_string", {Real(h), Text("a\nb")});
  Num("file_text_write_string", {Real(h), Real(5)});  // no text: nothing
  Num("file_text_writeln", {Real(h)});
  // Each number is written in short form and followed by a space, so 1000000 becomes "1e+06 ".
  for (double x : {0.1, 1000000.0, 2.5}) Num("file_text_write_real", {Real(h), Real(x)});
  EXPECT_EQ(Str("file_text_read_string", {Real(h)}), "<not a string>");
  EXPECT_EQ(Error(), "File is not opened for reading.");
  Num("file_text_close", {Real(h)});
  EXPECT_EQ(ReadFileText(save + "/out/notes.txt"), "a\r\nb\r\n0.1 1e+06 2.5 ");
  Num("file_text_writeln", {Real(h)});
  EXPECT_EQ(Error(), "File not opened for writing.");
  // Handles end at 31, so 32 is out of range, whereas the closed handle above is in range but not
  // open.
  Num("file_text_close", {Real(32)});
  EXPECT_EQ(Error(), "Trying to close unexisting text file.");
}

TEST_F(FileFns, AppendingToAShippedFileContinuesItInTheSaveArea) {
  WriteFileText(game + "/log.txt", "first\r\n");
  double h = Num("file_text_open_append", {Text("log.txt")});
  Num("file_text_write_string", {Real(h), Text("second")});
  Num("file_text_close", {Real(h)});
  EXPECT_EQ(ReadFileText(game + "/log.txt"), "first\r\n");
  EXPECT_EQ(ReadFileText(save + "/log.txt"), "first\r\nsecond");
  h = Num("file_text_open_read", {Text("log.txt")});  // the save area is read first
  EXPECT_EQ(Str("file_text_readln", {Real(h)}), "first\r\n");
  EXPECT_EQ(Str("file_text_readln", {Real(h)}), "second");
  Num("file_text_close", {Real(h)});
  EXPECT_EQ(Num("file_text_open_read", {Text("nothing.txt")}), -1);
  EXPECT_NE(console.text.find("ERROR!!! :: Failed to open file: nothing.txt\n"), std::string::npos);
}

// Handles opened from a string use up the same 31 places as files. The older functions take no
// handle and keep their file apart, so a full table does not stop them.
TEST_F(FileFns, ThirtyOneTextHandlesBesideTheOlderFile) {
  for (int i = 1; i <= 31; ++i) ASSERT_EQ(Num("file_text_open_from_string", {Text("x")}), i);
  EXPECT_EQ(Num("file_text_open_write", {Text("more.txt")}), -1);
  EXPECT_EQ(Error(), "Cannot open another file (maximum exceeded).");
  Num("file_open_write", {Text("old.txt")});
  Num("file_write_string", {Text("still open")});
  Num("file_close", {});
  EXPECT_EQ(ReadFileText(save + "/old.txt"), "still open");
}

TEST_F(FileFns, OlderSingleFileForms) {
  Num("file_open_write", {Text("single.txt")});
  Num("file_write_real", {Real(3.14159)});
  Num("file_writeln", {});
  Num("file_write_string", {Text("line two")});
  Num("file_writeln", {});
  Num("file_close", {});
  // file_write_real pads on the left: 3.14159 becomes four spaces and 3.1416, ten characters in
  // all, without the trailing space that file_text_write_real adds.
  EXPECT_EQ(ReadFileText(save + "/single.txt"), "    3.1416\r\nline two\r\n");
  EXPECT_FALSE(Exists(game + "/single.txt"));

  Num("file_open_read", {Text("single.txt")});
  EXPECT_EQ(Num("file_read_real", {}), 3.1416);
  EXPECT_EQ(Str("file_read_string", {}), "");  // the rest of the first line: its line end
  // The file holds CR LF, yet the older file_readln returns a bare line feed, where
  // file_text_readln keeps both characters.
  EXPECT_EQ(Str("file_readln", {}), "line two\n");
  // All text has been read by now, but file_eof turns to 1 only after a read has run into the end,
  // hence the extra empty read.
  EXPECT_EQ(Num("file_eof", {}), 0);
  EXPECT_EQ(Str("file_read_string", {}), "");
  EXPECT_EQ(Num("file_eof", {}), 1);
  Num("file_write_string", {Text("x")});
  EXPECT_EQ(Error(), "File not opened for writing.");
  Num("file_close", {});
  Str("file_readln", {});
  EXPECT_EQ(Error(), "File not opened for reading.");
  Num("file_eof", {});
  EXPECT_EQ(Error(), "File is not opened for reading.");

  Num("file_open_append", {Text("single.txt")});
  Num("file_write_string", {Text("three")});
  Num("file_close", {});
  EXPECT_EQ(ReadFileText(save + "/single.txt"), "    3.1416\r\nline two\r\nthree");
}

// The older forms make the save area's folder when nothing else has made it yet.
TEST_F(FileFns, OlderFormsOnAFreshSaveArea) {
  for (const char* open : {"file_open_write", "file_open_append"}) {
    // Removed in each round, so that neither way of opening can rely on a folder the other one
    // made.
    std::filesystem::remove_all(save);
    Num(open, {Text("old.txt")});
    Num("file_write_string", {Text("one")});
    EXPECT_EQ(Error(), "") << open;
    Num("file_close", {});
    Num("file_open_append", {Text("old.txt")});
    Num("file_writeln", {});
    Num("file_write_string", {Text("two")});
    Num("file_close", {});
    Num("file_open_read", {Text("old.txt")});
    EXPECT_EQ(Str("file_readln", {}), "one\n") << open;
    EXPECT_EQ(Num("file_eof", {}), 0) << open;
    EXPECT_EQ(Str("file_read_string", {}), "two") << open;
    // "two" has no line end, so reading it runs into the end of the file and file_eof is 1 at
    // once, without an extra read.
    EXPECT_EQ(Num("file_eof", {}), 1) << open;
    EXPECT_EQ(Error(), "") << open;
    Num("file_close", {});
    EXPECT_EQ(Str("file_find_first", {Text("old.*"), Real(0)}), "old.txt") << open;
    EXPECT_EQ(Str("file_find_next", {}), "") << open;
    Num("file_find_close", {});
  }
}

TEST_F(FileFns, OlderFormsStayInsideTheRoots) {
  TempDir outside;
  std::string target = outside.file("escape.txt");
  WriteFileText(outside.file("secret.txt"), "secret");
  Num("file_open_write", {Text(target.c_str())});
  Num("file_write_string", {Text("x")});
  // The result of file_open_write is not looked at; a refused name shows up at the next write,
  // which finds no open file.
  EXPECT_EQ(Error(), "File not opened for writing.");
  Num("file_close", {});
  Num("file_open_append", {Text("../../escape.txt")});
  Num("file_close", {});
  EXPECT_FALSE(Exists(target));
  EXPECT_FALSE(Exists(folders.root + "/escape.txt"));
  Num("file_open_read", {Text(outside.file("secret.txt").c_str())});
  EXPECT_EQ(Str("file_read_string", {}), "<not a string>");
  EXPECT_EQ(Error(), "File not opened for reading.");
  EXPECT_EQ(Num("file_bin_open", {Text(target.c_str()), Real(1)}), -1);
  EXPECT_EQ(Num("file_text_open_write", {Text(target.c_str())}), -1);
  EXPECT_FALSE(Exists(target));
}

}  // namespace

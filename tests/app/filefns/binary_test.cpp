// Binary file handles: the three modes, writes that land in the save area (never in the game folder),
// sizes, positions and seeks, the reading errors and the limit of 31 handles.
#include "app/filefns/FileFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

TEST_F(FileFns, BinaryWriteThenReadBack) {
  double h = Num("file_bin_open", {Text("sub/data.bin"), Real(1)});
  ASSERT_EQ(h, 1);
  for (int b : {65, 66, 256 + 67}) Num("file_bin_write_byte", {Real(h), Real(b)});
  EXPECT_EQ(Num("file_bin_position", {Real(h)}), 3);
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 0);
  EXPECT_EQ(Error(), "Error reading byte.");
  Num("file_bin_close", {Real(h)});
  EXPECT_EQ(ReadFileText(save + "/sub/data.bin"), "ABC");
  EXPECT_FALSE(Exists(game + "/sub/data.bin"));

  h = Num("file_bin_open", {Text("sub/data.bin"), Real(0)});
  EXPECT_EQ(Num("file_bin_size", {Real(h)}), 3);
  Num("file_bin_seek", {Real(h), Real(1)});
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 66);
  Num("file_bin_write_byte", {Real(h), Real(90)});  // mode 0: nothing, no report
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 67);
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 0);
  EXPECT_EQ(Error(), "Error reading byte.");
  Num("file_bin_close", {Real(h)});
  EXPECT_EQ(ReadFileText(save + "/sub/data.bin"), "ABC");
}

TEST_F(FileFns, WritingAGameFileNeverTouchesTheGameFolder) {
  WriteFileText(game + "/level.dat", "GAME");
  // Mode 1 empties only the save area's copy.
  double h = Num("file_bin_open", {Text("level.dat"), Real(1)});
  Num("file_bin_write_byte", {Real(h), Real('x')});
  Num("file_bin_close", {Real(h)});
  EXPECT_EQ(ReadFileText(game + "/level.dat"), "GAME");
  EXPECT_EQ(ReadFileText(save + "/level.dat"), "x");

  // Read-write (any mode but 0 and 1) of a file only in the game folder starts from its content.
  std::filesystem::remove(save + "/level.dat");
  h = Num("file_bin_open", {Text("level.dat"), Real(7)});
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 'G');
  Num("file_bin_write_byte", {Real(h), Real('o')});
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 'M');
  Num("file_bin_close", {Real(h)});
  EXPECT_EQ(ReadFileText(game + "/level.dat"), "GAME");
  EXPECT_EQ(ReadFileText(save + "/level.dat"), "GoME");

  // A rewrite of a handle read from the game folder also writes into the save area.
  std::filesystem::remove(save + "/level.dat");
  h = Num("file_bin_open", {Text("level.dat"), Real(0)});
  Num("file_bin_rewrite", {Real(h)});
  Num("file_bin_write_byte", {Real(h), Real('r')});
  EXPECT_EQ(Num("file_bin_read_byte", {Real(h)}), 0);
  EXPECT_EQ(Error(), "Error reading byte.");
  Num("file_bin_close", {Real(h)});
  EXPECT_EQ(ReadFileText(game + "/level.dat"), "GAME");
  EXPECT_EQ(ReadFileText(save + "/level.dat"), "r");
}

TEST_F(FileFns, BinaryErrorsAndTheHandleLimit) {
  struct Case {
    const char* name;
    std::vector<double> args;
    const char* error;
  };
  const Case cases[] = {
      {"file_bin_close", {1}, "Trying to close unopened file."},
      {"file_bin_rewrite", {0}, "Trying to rewrite unopened file."},
      {"file_bin_size", {32}, "File is not opened."},
      {"file_bin_position", {-1}, "File is not opened."},
      {"file_bin_seek", {3, 0}, "File is not opened."},
      {"file_bin_read_byte", {5}, "File is not opened."},
      {"file_bin_write_byte", {5, 1}, "File is not opened."},
  };
  for (const Case& c : cases) {
    builtintest::Call call(c.name, builtintest::RealArgs(c.args));
    EXPECT_EQ(Error(), c.error) << c.name;
  }
  EXPECT_EQ(Num("file_bin_open", {Text("missing.bin"), Real(0)}), -1);
  EXPECT_NE(console.text.find("Error opening binary file missing.bin\n"), std::string::npos);
  for (int i = 1; i <= 31; ++i)
    ASSERT_EQ(Num("file_bin_open", {Text(("f" + std::to_string(i)).c_str()), Real(1)}), i);
  EXPECT_EQ(Num("file_bin_open", {Text("f32"), Real(1)}), -1);
  EXPECT_EQ(Error(), "Cannot open another file (maximum exceeded).");
  Num("file_bin_close", {Real(5)});
  EXPECT_EQ(Num("file_bin_open", {Text("f32"), Real(1)}), 5);
}

}  // namespace

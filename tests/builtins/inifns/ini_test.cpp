// The ini built-ins over files of both roots and over texts, their defaults and messages, the
// SYSTEM_COMMAND section, and the in-memory registry.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/filefns/FileFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

using IniFns = FileFns;

// Each test drives the built-ins by name through Num and Str, which return a real or a text, and
// reads the last message with Error. The ini calls share one current ini, set by ini_open or
// ini_open_from_string and given up by ini_close, which also returns the resulting text. Changes
// therefore reach a file, or the returned text, only at the close, and a test checks them after
// it. The registry calls need no open ini.
TEST_F(IniFns, ReadsFromTheGameFolderAndWritesIntoTheSaveArea) {
  WriteFileText(game + "/options.cfg", "[video]\r\nwidth=640\r\nname=\"a b\"\r\n");
  Num("ini_open", {Text("options.cfg")});
  EXPECT_EQ(Num("ini_read_real", {Text("video"), Text("width"), Real(1)}), 640);
  // The quotes around the stored value are not part of what is read.
  EXPECT_EQ(Str("ini_read_string", {Text("video"), Text("name"), Text("")}), "a b");
  EXPECT_EQ(Num("ini_key_exists", {Text("video"), Text("width")}), 1);
  EXPECT_EQ(Num("ini_key_exists", {Text("Video"), Text("width")}), 0);  // names keep their case
  Num("ini_write_real", {Text("video"), Text("height"), Real(480)});
  EXPECT_EQ(Str("ini_close", {}).find("height=480.000000\r\n") != std::string::npos, true);
  // The original must stay byte for byte as it was; the changed copy goes to the save folder under
  // the same name.
  EXPECT_EQ(ReadFileText(game + "/options.cfg"), "[video]\r\nwidth=640\r\nname=\"a b\"\r\n");
  EXPECT_NE(ReadFileText(save + "/options.cfg").find("height=480.000000"), std::string::npos);

  // The save area's copy is read first from now on.
  Num("ini_open", {Text("options.cfg")});
  // Only the save area's copy has a height, so 480 instead of the default 0 shows which file was
  // opened.
  EXPECT_EQ(Num("ini_read_real", {Text("video"), Text("height"), Real(0)}), 480);
  Num("ini_section_delete", {Text("video")});
  EXPECT_EQ(Num("ini_section_exists", {Text("video")}), 0);
  Str("ini_close", {});
  EXPECT_EQ(ReadFileText(save + "/options.cfg"), "");
}

// A rewrite keeps every byte the reader took: NUL bytes in values, key names and section names too.
TEST_F(IniFns, NulBytesSurviveARewrite) {
  // The explicit length is needed because a string built from the literal alone would end at the
  // first NUL. It must be updated whenever the text changes.
  const std::string file("[A]\r\nk=v\0w\r\nn\0m=1\r\n\0z=4\r\n[B\0C]\r\nx=2\r\n[D]\r\ny=3\r\n", 47);
  WriteFileText(save + "/nul.ini", file);
  Num("ini_open", {Text("nul.ini")});
  // Finding a key in the last section shows that the NULs before it did not end the parsing early.
  EXPECT_EQ(Num("ini_read_real", {Text("D"), Text("y"), Real(0)}), 3);
  Num("ini_write_real", {Text("D"), Text("w"), Real(5)});
  Str("ini_close", {});
  // Sections and the keys within them are written last first, so D comes before A, and the new w
  // before y. The added line "w=5.000000" with its line end takes 12 bytes: 47 + 12 = 59.
  EXPECT_EQ(ReadFileText(save + "/nul.ini"),
            std::string("[D]\r\nw=5.000000\r\ny=3\r\n[B\0C]\r\nx=2\r\n[A]\r\n\0z=4\r\nn\0m=1\r\nk=v\0w\r\n", 59));
}

TEST_F(IniFns, DefaultsFromStringsAndTheSystemSection) {
  Num("ini_open_from_string", {Text("[s]\nk=v\n")});
  // A real default for a string read is cut to its whole part, so 2.9 gives "2", not "3".
  EXPECT_EQ(Str("ini_read_string", {Text("s"), Text("missing"), Real(2.9)}), "2");
  EXPECT_EQ(Str("ini_read_string", {Text("s"), Text("missing"), Text("dflt")}), "dflt");
  EXPECT_EQ(Num("ini_read_real", {Text("s"), Text("missing"), Real(-1.5)}), -1.5);
  // The default serves only for a missing key. This key exists, so its unreadable text counts as 0
  // and not as 7.
  EXPECT_EQ(Num("ini_read_real", {Text("s"), Text("k"), Real(7)}), 0);  // no number there
  // Writes to this section are accepted without a message but store nothing, and the section is
  // absent from the text returned by the close.
  Num("ini_write_string", {Text("SYSTEM_COMMAND"), Text("anything"), Text("1")});
  EXPECT_EQ(Num("ini_key_exists", {Text("SYSTEM_COMMAND"), Text("anything")}), 0);
  Num("ini_write_string", {Text("s"), Text("new"), Text("x")});
  Num("ini_key_delete", {Text("s"), Text("k")});
  std::string text = Str("ini_close", {});
  // Lines that came in with a bare line feed go out with a carriage return and line feed.
  EXPECT_EQ(text, "[s]\r\nnew=x\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(save));
  // The first close already gave up the ini, so a second one has no text to return.
  EXPECT_EQ(Str("ini_close", {}), "");
}

// ini_write_real writes C's "%f" of any real (whole, fractional, signed zero, beyond 2^64), and
// ini_read_real reads what atof reads, whole numbers as written and every other form alike.
TEST_F(IniFns, RealsAreWrittenInTheFixedFormAndReadAsAtofReads) {
  const double written[] = {0.0, -0.0, 480, -5, 123456789012345.0, 9007199254740992.0, 18446744073709549568.0,
                            1e20, 1e300, 0.1, -1.5, 2.5e-7, 5e-7, 1e-7, 0.0000015, 1234.5678915};
  Num("ini_open_from_string", {Text("")});
  for (size_t i = 0; i < std::size(written); ++i)
    Num("ini_write_real", {Text("s"), Text(("k" + std::to_string(i)).c_str()), Real(written[i])});
  std::string text = Str("ini_close", {});
  // Each line is searched for on its own, so the check does not depend on the order in which the
  // keys are written.
  for (size_t i = 0; i < std::size(written); ++i) {
    char expected[256];  // the built-in's own room: a longer "%f" is cut to it
    // 1e300 needs 308 characters in this form, so snprintf keeps the first 255 and the ending
    // zero, the same cut the built-in is expected to make.
    std::snprintf(expected, sizeof expected, "%f", written[i]);
    std::string line = "k" + std::to_string(i) + "=" + expected + "\r\n";
    EXPECT_NE(text.find(line), std::string::npos) << written[i];
  }

  // The list mixes plain decimals with forms a shortcut for whole numbers could get wrong:
  // exponents, hexadecimal, trailing letters, a lone sign or point. 9007199254740993 is 2^53 + 1,
  // which a double cannot hold, so it must round just as atof rounds it.
  const char* read[] = {"10.000000", "-0.000000", "+7.00", "5.", "00012.000", "-42", "1234567890123456",
                        "9007199254740993.000000", "12.5", "7.0001", "1e3", "0x10", " 42", "3abc", "-", ".",
                        "1.000000e2", "2.0000001"};
  std::string source = "[r]\n";
  for (size_t i = 0; i < std::size(read); ++i) source += "k" + std::to_string(i) + "=" + read[i] + "\n";
  Num("ini_open_from_string", {Text(source.c_str())});
  for (size_t i = 0; i < std::size(read); ++i) {
    // No text in the list reads as -99, so a key that was not found cannot pass for a parsed 0.
    double value = Num("ini_read_real", {Text("r"), Text(("k" + std::to_string(i)).c_str()), Real(-99)});
    double expected = std::atof(read[i][0] == ' ' ? read[i] + 1 : read[i]);  // the reader drops the blank
    EXPECT_EQ(value, expected) << read[i];
    // 0.0 and -0.0 compare equal, so the sign of "-0.000000" needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << read[i];
  }
  Str("ini_close", {});
}

TEST_F(IniFns, MessagesWithoutAFileAndForWrongKinds) {
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* error;
  };
  // These calls must run before any ini is opened. Reads, writes and existence checks share one
  // message, while the two deletes have another.
  std::vector<Case> none;
  none.push_back({"ini_read_real", {Text("s"), Text("k"), Real(0)}, "Trying to read from undefined INI file"});
  none.push_back({"ini_write_string", {Text("s"), Text("k"), Text("v")}, "Trying to read from undefined INI file"});
  none.push_back({"ini_write_real", {Text("s"), Text("k"), Real(1)}, "Trying to read from undefined INI file"});
  none.push_back({"ini_key_exists", {Text("s"), Text("k")}, "Trying to read from undefined INI file"});
  none.push_back({"ini_section_exists", {Text("s")}, "Trying to read from undefined INI file"});
  none.push_back({"ini_key_delete", {Text("s"), Text("k")}, "Trying to change undefined INI file"});
  none.push_back({"ini_section_delete", {Text("s")}, "Trying to change undefined INI file"});
  for (Case& c : none) {
    builtintest::Call call(c.name, std::move(c.args));
    EXPECT_EQ(Error(), c.error) << c.name;
  }
  {
    // Without an open ini this call returns a real although it normally returns a string, so the
    // result's kind is checked on the call itself.
    builtintest::Call call("ini_read_string", {Text("s"), Text("k"), Text("d")});
    EXPECT_EQ(call.kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(Error(), "Trying to read from undefined INI file");
  }
  // An open ini, even an empty one, is needed to get past the "undefined INI file" message and
  // reach the checks of argument kinds.
  Num("ini_open_from_string", {Text("")});
  // A wrong kind gives an empty string, not the default "d" that was passed.
  EXPECT_EQ(Str("ini_read_string", {Real(1), Text("k"), Text("d")}), "");
  EXPECT_EQ(Error(), "ini_read_string wrong type of arguments");
  EXPECT_EQ(Num("ini_read_real", {Text("s"), Text("k"), Text("0")}), 0);
  EXPECT_EQ(Error(), "ini_read_real wrong type of arguments");
  Num("ini_write_string", {Text("s"), Text("k"), Real(1)});
  EXPECT_EQ(Error(), "Wrong argument types for ini_write_string");
  Num("ini_write_real", {Text("s"), Text("k"), Text("1")});
  EXPECT_EQ(Error(), "Wrong argument types for ini_write_real");
  Num("ini_open", {Real(3)});
  EXPECT_NE(Error().find("invalid parameter"), std::string::npos);
}

TEST_F(IniFns, TheRegistryIsKeptInMemoryWithoutRegardToCase) {
  Num("registry_write_real", {Text("Volume"), Real(1.5)});
  // A real can be read back as a string, in the same six-decimal form that ini_write_real uses.
  EXPECT_EQ(Str("registry_read_string", {Text("VOLUME")}), "1.500000");
  EXPECT_EQ(Num("registry_read_real", {Text("volume")}), 1.5);
  // Replaces the real stored under "Volume", since names that differ only in case are one entry,
  // and changes the entry's kind with it.
  Num("registry_write_string", {Text("volume"), Text("loud")});
  EXPECT_EQ(Str("registry_read_string", {Text("Volume")}), "loud");
  EXPECT_EQ(Num("registry_exists", {Text("vOlUmE")}), 1);
  EXPECT_EQ(Num("registry_exists", {Text("other")}), 0);
  EXPECT_EQ(Str("registry_read_string", {Text("other")}), "");
  EXPECT_EQ(Num("registry_read_real", {Text("other")}), 0);
  // The _ext calls look under the key given first, so a value written without a key is not found
  // there.
  EXPECT_EQ(Str("registry_read_string_ext", {Text("k"), Text("volume")}), "");
  EXPECT_EQ(Num("registry_exists_ext", {Text("k"), Text("volume")}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(save));
}

}  // namespace

// Ini documents: parsing rules, lookups, changes, the text form and files through the access policy.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "engine/core/Files/IniFile.h"
#include "core/files/PolicyFixture.h"

namespace {

// Gives the text form as a string and frees the tracked copy. This is more than a read: Flush can
// also write the document's file and clear the dirty flag, so where this is called matters.
std::string flushed(IniFile& ini) {
  char* text = ini.Flush();
  std::string out = text;
  MEM_FREE(text);
  return out;
}

// One expected read in a parsed document. A null value and an empty one are different results: the
// first means that no such key was stored.
struct Lookup {
  const char* section;
  const char* key;
  const char* value;  // null: the key is missing
};

}  // namespace

// Each row is one rule of the parser, with the reads that show it. A comment sign ends a bare
// value but is plain text inside quotes, so k="a;b" keeps its semicolon. An empty value followed
// by another line leaves the key out, yet k= at the very end of the text or k="" stores an empty
// one. A header without ] hides the key after it from the section before and from the broken name
// alike.
TEST(IniParse, RulesTable) {
  struct {
    const char* what;
    const char* text;
    std::vector<Lookup> lookups;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v", {{"s", "k", "v"}}},
      {"comment after value", "[s]\nkey = value ; note", {{"s", "key", "value"}}},
      {"quoted value and trailing words", "[s]\nk=\"a;b\"  ignored\nn=1", {{"s", "k", "a;b"}, {"s", "n", "1"}}},
      {"unclosed single quote", "[s]\nk='x\nn=2", {{"s", "k", "x"}, {"s", "n", "2"}}},
      {"value on a later line", "[s]\nk=\nnext=1", {{"s", "k", nullptr}, {"s", "next", "1"}}},
      {"value is a comment", "[s]\nk= # c\nn=1", {{"s", "k", nullptr}, {"s", "n", "1"}}},
      {"comment then header, CR LF", "; c\r\n[sec]\r\nk=v\r\n", {{"sec", "k", "v"}}},
      {"comment then header, LF", "# c\n[sec]\nk=v\n", {{"sec", "k", "v"}}},
      {"later section of a name wins", "[s]\nk=1\n[t]\n[s]\nk=2", {{"s", "k", "2"}}},
      {"later key wins", "[s]\nk=1\nk=2", {{"s", "k", "2"}}},
      {"keys before the first header", "a=1\n[s]\nb=2", {{"s", "a", nullptr}, {"s", "b", "2"}}},
      {"header without ]", "[s]\nk=v\n[broken\nx=1", {{"s", "k", "v"}, {"s", "x", nullptr}, {"broken", "x", nullptr}}},
      {"key trail cut", "[s]\nk \t=v", {{"s", "k", "v"}}},
      {"value trail cut", "[s]\nk=v \t\r\nn=1", {{"s", "k", "v"}, {"s", "n", "1"}}},
      {"key on the header line", "[s]k=v", {{"s", "k", "v"}}},
      {"header name untrimmed", "[ a b ]\nk=v", {{" a b ", "k", "v"}, {"a b", "k", nullptr}}},
      {"empty value at the end", "[s]\nk=", {{"s", "k", ""}}},
      {"quoted empty value", "[s]\nk=\"\"", {{"s", "k", ""}}},
      {"case-sensitive names", "[S]\nK=v", {{"S", "K", "v"}, {"s", "k", nullptr}}},
      {"equals inside value", "[s]\nk=a=b", {{"s", "k", "a=b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IniFile ini;
    EXPECT_TRUE(ini.OpenFromString(c.text));
    for (const Lookup& l : c.lookups) {
      // The default is null so that a missing key can be told from an empty value; a default of
      // empty text would make the two look the same.
      const char* got = ini.ReadString(l.section, l.key, nullptr);
      if (l.value) {
        ASSERT_NE(got, nullptr) << l.section << "/" << l.key;
        EXPECT_STREQ(got, l.value);
      } else {
        EXPECT_EQ(got, nullptr) << l.section << "/" << l.key;
      }
    }
    EXPECT_EQ(ini.text, nullptr) << "the text is freed after parsing";
  }
}

// Text without a header parses with success into no sections, even when it holds an equals sign.
// Only null text, or a document with neither text nor a file name, makes the call fail.
TEST(IniParse, DegenerateTexts) {
  IniFile ini;
  EXPECT_TRUE(ini.OpenFromString(""));
  EXPECT_EQ(ini.sections, nullptr);
  EXPECT_TRUE(ini.OpenFromString("no sections at all = really"));
  EXPECT_EQ(ini.sections, nullptr);
  EXPECT_TRUE(ini.OpenFromString("[a]\nk=v"));
  EXPECT_TRUE(ini.OpenFromString("[b]")) << "parsing again replaces the sections";
  EXPECT_EQ(ini.FindSection("a"), nullptr);
  EXPECT_NE(ini.FindSection("b"), nullptr);
  EXPECT_FALSE(ini.OpenFromString(nullptr));
  IniFile unnamed;
  EXPECT_FALSE(unnamed.Parse()) << "no text and no file";
}

// Sections and keys come out newest first, and line ends become CR LF whatever the input used.
// Each of the four lines is three characters plus two for the line end, so the length is 4 * 5 =
// 20, with no terminator counted.
TEST(IniText, FlushReversesOrderAndMatchesLength) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[a]\nx=1\ny=2\n[b]\n"));
  EXPECT_EQ(ini.TextLength(), 20);
  EXPECT_EQ(flushed(ini), "[b]\r\n[a]\r\ny=2\r\nx=1\r\n");
}

TEST(IniText, WriteDeleteAndDirty) {
  IniFile ini;
  EXPECT_FALSE(ini.dirty);
  EXPECT_TRUE(ini.WriteString("s", "a", "1"));
  EXPECT_TRUE(ini.dirty);
  // A null value is stored as empty text and does not delete the key.
  EXPECT_TRUE(ini.WriteString("s", "b", nullptr));
  // Replacing a value keeps the key's place: in the flushed text, a still comes after the newer b.
  EXPECT_TRUE(ini.WriteString("s", "a", "replaced"));
  EXPECT_TRUE(ini.WriteString("t", "c", "3"));
  EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
  EXPECT_FALSE(ini.WriteString("s", nullptr, "v"));
  EXPECT_STREQ(ini.ReadString("s", "b", "def"), "");
  // The empty value is written as a pair of quotes. Written bare, b= would be followed by another
  // line, and the parser would then drop the key.
  EXPECT_EQ(flushed(ini), "[t]\r\nc=3\r\n[s]\r\nb=\"\"\r\na=replaced\r\n");
  EXPECT_FALSE(ini.dirty) << "an unnamed document is marked clean";
  EXPECT_FALSE(ini.DeleteKey("s", "missing"));
  EXPECT_FALSE(ini.DeleteKey("missing", "a"));
  EXPECT_FALSE(ini.DeleteSection("missing"));
  EXPECT_FALSE(ini.dirty) << "failed deletions change nothing";
  EXPECT_TRUE(ini.DeleteKey("s", "a"));
  EXPECT_TRUE(ini.dirty);
  EXPECT_TRUE(ini.DeleteSection("t"));
  EXPECT_EQ(flushed(ini), "[s]\r\nb=\"\"\r\n");
}

// Each value goes out through Flush and back through the parser, and must come back byte for byte.
// Many of them would change if written bare: a;b would be cut to a, and a leading blank would be
// lost. The key is the index in the table, so a failure names its value.
TEST(IniText, OddValuesSurviveFlushAndReread) {
  const char* values[] = {"plain", "", "a;b", "a#b", " lead", "\tlead", "\"q\"", "'s'", "it's;x", "say \"hi\";",
                          "x=y", "both\"'", "[not a header]", "trail!"};
  IniFile out;
  for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
    out.WriteString("v", std::to_string(i).c_str(), values[i]);
  std::string text = flushed(out);
  EXPECT_NE(text.find("0=plain\r\n"), std::string::npos) << "values that read back keep their unquoted form";
  // The length has to count whatever quoting Flush adds, not just the stored characters.
  EXPECT_EQ(static_cast<size_t>(out.TextLength()), text.size());
  IniFile back;
  ASSERT_TRUE(back.OpenFromString(text.c_str()));
  for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
    EXPECT_STREQ(back.ReadString("v", std::to_string(i).c_str(), "<missing>"), values[i]) << i;
}

// A write finds its section and key through the indexes: with the key list of a 200,000-key section
// taken away, a write still reaches the key it names and adds none.
TEST(IniText, AWriteReachesItsKeyWithoutWalkingTheSection) {
  std::string text = "[s]\r\n";
  for (int i = 0; i < 200000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString(text.c_str()));
  IniSection* section = ini.FindSection("s");
  ASSERT_NE(section, nullptr);
  // The key k0 comes first in the text, so with the newest-first order it lies at the far end of
  // the list, the worst place for a search that walks.
  IniKey* deep = ini.FindKey("s", "k0");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(std::string(deep->value), "0");
  IniKey* list = section->keys;
  // With the list gone, a write that walked it would find nothing and hang a new key here. A write
  // that uses the index still reaches k0.
  section->keys = nullptr;
  EXPECT_TRUE(ini.WriteString("s", "k0", "written"));
  // The head is read before the list is put back, because the next line overwrites it. Restoring
  // the list lets the document reach its 200,000 keys again.
  IniKey* added = section->keys;
  section->keys = list;
  EXPECT_EQ(added, nullptr) << "the write added a key instead of finding k0";
  EXPECT_EQ(std::string(deep->value), "written");
  EXPECT_EQ(ini.FindKey("s", "k0"), deep);
}

// Deleting the first of two keys of one name makes the other the one found; the indexes follow.
TEST(IniText, DeletingADuplicateFindsTheNextOne) {
  // Both sections named s are kept, and the later one hides the earlier. Deleting a section or key
  // removes one entry at a time, so the reads step back from last to new, then to old, then to
  // nothing. The first s stays, without keys, and is flushed after the newer t.
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[s]\nk=old\nk=new\n[t]\na=1\n[s]\nk=last\n"));
  EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "last");
  EXPECT_TRUE(ini.DeleteSection("s"));
  EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "new");
  EXPECT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "old");
  EXPECT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_EQ(ini.ReadString("s", "k", nullptr), nullptr);
  EXPECT_FALSE(ini.DeleteKey("s", "k"));
  EXPECT_EQ(flushed(ini), "[t]\r\na=1\r\n[s]\r\n");
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit: -7x gives -7 and 0x10 gives 0. Numbers out of range are clamped to the 32-bit limits. The
// default of -5 is only for a missing key; a value without digits, such as abc, gives 0.
TEST(IniText, ReadIntFollowsAtol) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString(
      "[n]\na=42\nb=  -7x\nc=+3\nd=abc\ne=99999999999\nf=-99999999999\ng=0x10\nh=-2147483648\n"));
  struct {
    const char* key;
    int32_t value;
  } cases[] = {{"a", 42},       {"b", -7},       {"c", 3},        {"d", 0},         {"e", INT32_MAX},
               {"f", INT32_MIN}, {"g", 0},        {"h", INT32_MIN}, {"missing", -5}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInt("n", c.key, -5), c.value) << c.key;
}

using IniFiles = PolicyFixture;

TEST_F(IniFiles, LoadNowReadsSaveAreaFirstAndLogs) {
  WriteFileText(game + "/opts.ini", "[s]\nk=game\n");
  {
    IniFile ini("opts.ini", true);
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "game");
    // The log holds the file's text followed by one line end of its own, hence the two at the end.
    EXPECT_EQ(console.text, "opts.ini file contents: [s]\nk=game\n\n");
  }
  WriteFileText(save + "/opts.ini", "[s]\nk=save\n");
  // A new document is needed to see the change, because the first one parsed the game folder's
  // file when it was made. The save area's file now hides that one.
  IniFile ini("opts.ini", true);
  EXPECT_STREQ(ini.ReadString("s", "k", ""), "save");
}

// With false as the second argument, the constructor only keeps the name; nothing is read or
// logged until Parse is called. A missing file makes Parse fail, but the document stays usable.
TEST_F(IniFiles, DeferredLoadAndMissingFile) {
  WriteFileText(game + "/later.ini", "[s]\nk=v\n");
  IniFile later("later.ini", false);
  EXPECT_EQ(later.sections, nullptr);
  EXPECT_EQ(console.text, "");
  EXPECT_TRUE(later.Parse());
  EXPECT_STREQ(later.ReadString("s", "k", ""), "v");
  IniFile missing("missing.ini", true);
  EXPECT_EQ(missing.sections, nullptr);
  EXPECT_FALSE(missing.Parse());
  EXPECT_TRUE(missing.WriteString("s", "k", "v")) << "a missing file still gives a writable document";
}

TEST_F(IniFiles, FlushWritesIntoTheSaveArea) {
  // The name is given here with a backslash and below with a slash, and both must lead to the same
  // file in the save area.
  IniFile ini("cfg\\player.ini", false);
  ini.WriteString("p", "name", "a;b");
  std::string text = flushed(ini);
  EXPECT_EQ(ReadFileText(save + "/cfg/player.ini"), text) << "written without terminator, folders created";
  EXPECT_FALSE(std::filesystem::exists(game + "/cfg/player.ini"));
  EXPECT_FALSE(ini.dirty);
  IniFile again("cfg/player.ini", true);
  EXPECT_STREQ(again.ReadString("p", "name", ""), "a;b");
}

// Writes to the section SYSTEM_COMMAND are orders to the document, not data. Flushing happens only
// for the value NOW; LATER is accepted, but no file appears. The true result therefore does not
// tell whether anything was written to disk.
TEST_F(IniFiles, SystemCommandFlushesOnlyOnNow) {
  IniFile ini("cmd.ini", false);
  ini.WriteString("s", "k", "v");
  EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER"));
  EXPECT_FALSE(std::filesystem::exists(save + "/cmd.ini"));
  EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr) << "the command channel stores nothing";
  EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
  EXPECT_EQ(ReadFileText(save + "/cmd.ini"), "[s]\r\nk=v\r\n");
  // A null key is accepted in this section, while in an ordinary one it makes the write fail.
  EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", nullptr, nullptr));
}

TEST_F(IniFiles, FailedWriteKeepsTheDocumentDirty) {
  IniFile ini("/kestrun_refused/x.ini", false);
  ini.WriteString("s", "k", "v");
  // Flush hands over the text even when the file is refused, so it still has to be freed. The
  // dirty flag stays set because the change has not reached any file.
  MEM_FREE(ini.Flush());
  EXPECT_TRUE(ini.dirty);
  EXPECT_NE(console.text.find("Error! not allowing save with filename '/kestrun_refused/x.ini'"), std::string::npos);
}

TEST(IniMemory, DocumentsComeFromTheTrackingAllocator) {
  int32_t before = MemoryManager::TotalBlocks();
  auto* ini = new IniFile("name.ini", false);
  ini->WriteString("s", "k", "v");
  // The check is for at least four more blocks, so a document may take others for its own
  // bookkeeping. The exact comparison after the delete then shows that every one of them was given
  // back.
  EXPECT_GE(MemoryManager::TotalBlocks(), before + 4) << "the document, its name, the section and the key";
  delete ini;
  EXPECT_EQ(MemoryManager::TotalBlocks(), before);
}

// Searching both roots, existence, deleting, renaming, copying, folders, attributes, the parts of a
// file name, programs kept inside the roots, the environment and the command line.
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "engine/app/Kestrun.h"
#include "app/filefns/FileFixture.h"
#include "support/TestSupport.h"

namespace {

using builtintest::Real;
using builtintest::Text;

// The name a.sav lies in both roots and must come back a single time, while b.sav exists only in
// the game folder. c.txt fails the mask; d.sav matches it but is a folder, so the filter decides.
TEST_F(FileFns, SearchListsBothRootsOnce) {
  WriteFileText(save + "/a.sav", "1");
  WriteFileText(game + "/a.sav", "1");
  WriteFileText(game + "/b.sav", "2");
  WriteFileText(game + "/c.txt", "3");
  std::filesystem::create_directories(game + "/d.sav");
  // A multiset keeps a name that is returned twice, which a set would hide, and makes the order of
  // the listing irrelevant.
  std::multiset<std::string> names;
  for (std::string n = Str("file_find_first", {Text("*.sav"), Real(0)}); !n.empty(); n = Str("file_find_next", {}))
    names.insert(n);
  EXPECT_EQ(names, (std::multiset<std::string>{"a.sav", "b.sav"}));
  // Folders come only with bit 16; files pass a filter that has no other bit.
  names.clear();
  for (std::string n = Str("file_find_first", {Text("*.sav"), Real(16)}); !n.empty(); n = Str("file_find_next", {}))
    names.insert(n);
  EXPECT_EQ(names, (std::multiset<std::string>{"a.sav", "b.sav", "d.sav"}));
  Num("file_find_close", {});
  EXPECT_EQ(Str("file_find_next", {}), "");
  EXPECT_EQ(Str("file_find_first", {Text("*.none"), Real(0)}), "");
}

// file_exists sees both roots, but file_delete and file_rename act only on the save area, so for
// shipped.txt they return 0 and leave it in place. Once file_copy has put a copy into the save
// area, the same calls return 1 for that copy.
TEST_F(FileFns, ManagingFilesNeverChangesTheGameFolder) {
  WriteFileText(game + "/shipped.txt", "game");
  EXPECT_EQ(Num("file_exists", {Text("shipped.txt")}), 1);
  EXPECT_EQ(Num("file_delete", {Text("shipped.txt")}), 0);
  EXPECT_TRUE(Exists(game + "/shipped.txt"));
  EXPECT_EQ(Num("file_rename", {Text("shipped.txt"), Text("moved.txt")}), 0);

  // file_copy reports success as 0 and failure as -1, unlike the 1 and 0 of file_delete and
  // file_rename. It also makes the missing folder "copies".
  EXPECT_EQ(Num("file_copy", {Text("shipped.txt"), Text("copies/one.txt")}), 0);
  EXPECT_EQ(ReadFileText(save + "/copies/one.txt"), "game");
  EXPECT_EQ(Num("file_rename", {Text("copies/one.txt"), Text("two.txt")}), 1);
  EXPECT_EQ(ReadFileText(save + "/two.txt"), "game");
  EXPECT_EQ(Num("file_delete", {Text("two.txt")}), 1);
  EXPECT_EQ(Num("file_exists", {Text("two.txt")}), 0);
  EXPECT_EQ(Num("file_copy", {Text("absent.txt"), Text("x.txt")}), -1);
  EXPECT_NE(console.text.find("Unable to open source file absent.txt\n"), std::string::npos);
  // The source can be read here, so the failure comes from the destination, which lies in neither
  // root.
  EXPECT_EQ(Num("file_copy", {Text("shipped.txt"), Text("/proc/refused.txt")}), -1);
  EXPECT_NE(console.text.find("Unable to open destination file /proc/refused.txt\n"), std::string::npos);

  Num("directory_create", {Text("saves/slot1")});
  EXPECT_TRUE(std::filesystem::is_directory(save + "/saves/slot1"));
  EXPECT_EQ(Num("directory_exists", {Text("saves/slot1")}), 1);
  std::filesystem::create_directories(game + "/levels");
  EXPECT_EQ(Num("directory_exists", {Text("levels")}), 1);
  EXPECT_EQ(Num("directory_exists", {Text("nowhere")}), 0);
  EXPECT_EQ(Num("file_attributes", {Text("levels"), Real(0)}), 16);
  // Mode 0444 takes away write permission, which shows up as bit 1. The mask lets other bits be
  // set as well, and the cast is needed because & does not work on a double.
  chmod((game + "/shipped.txt").c_str(), 0444);
  EXPECT_EQ(static_cast<int>(Num("file_attributes", {Text("shipped.txt"), Real(0)})) & 1, 1);
  EXPECT_EQ(Num("file_attributes", {Text("absent"), Real(0)}), 0);
  EXPECT_EQ(Num("file_attributes", {Real(1), Real(0)}), 0);
}

TEST_F(FileFns, FileNameParts) {
  struct Case {
    const char* fn;
    const char* name;
    const char* expected;
  };
  // Both slash and backslash separate folders. filename_ext looks only behind the last separator,
  // so dir.x\save has no extension although its folder name has a dot.
  const Case cases[] = {
      {"filename_path", "C:\\games\\save.dat", "C:\\games"},
      {"filename_name", "C:\\games\\save.dat", "save.dat"},
      {"filename_path", "save.dat", ""},
      {"filename_name", "a/b/c.txt", "c.txt"},
      {"filename_dir", "C:\\games\\save.dat", "C:\\games"},
      {"filename_drive", "C:\\games\\save.dat", "C:"},
      {"filename_drive", "games/save.dat", ""},
      {"filename_ext", "dir.x\\save.dat", ".dat"},
      {"filename_ext", "dir.x\\save", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(c.fn, {Text(c.name)}), c.expected) << c.fn << " " << c.name;
  EXPECT_EQ(Str("filename_change_ext", {Text("a.doc"), Text(".txt")}), "a.txt");
  EXPECT_EQ(Str("filename_change_ext", {Text("a"), Text(".txt")}), "a..txt");
  // The cut is not limited to the part behind the last separator, as it is in filename_ext: the
  // only dot is in dir.old, so everything from there on goes and "dir" plus ".txt" remains.
  EXPECT_EQ(Str("filename_change_ext", {Text("dir.old\\file"), Text(".txt")}), "dir.txt");
  EXPECT_EQ(Str("filename_change_ext", {Real(1), Text(".txt")}), "");
}

TEST_F(FileFns, ProgramsStartOnlyFromTheRoots) {
  std::string script = game + "/tool.sh";
  WriteFileText(script, "#!/bin/sh\necho \"$1\" > ran.txt\n");
  chmod(script.c_str(), 0755);
  // ran.txt is read right after the call, so with 1 as the last argument execute_program must not
  // return before the script ends. The script writes to a relative name, so finding the file in
  // the game folder also shows where it ran.
  EXPECT_EQ(Num("execute_program", {Text("tool.sh"), Text("hello"), Real(1)}), 0);
  EXPECT_EQ(ReadFileText(game + "/ran.txt"), "hello\n");
  EXPECT_EQ(Num("execute_program", {Text("/bin/sh"), Text("-c \"echo x > escaped.txt\""), Real(1)}), -1);
  EXPECT_NE(console.text.find("Cannot execute /bin/sh\n"), std::string::npos);
  EXPECT_FALSE(Exists(game + "/escaped.txt"));
  EXPECT_EQ(Num("execute_shell", {Text("/etc/passwd"), Text("")}), -1);
  EXPECT_NE(console.text.find("Cannot execute /etc/passwd\n"), std::string::npos);
}

TEST_F(FileFns, EnvironmentAndParameters) {
  setenv("KESTRUN_FILEFNS_VAR", "value 1", 1);
  EXPECT_EQ(Str("environment_get_variable", {Text("KESTRUN_FILEFNS_VAR")}), "value 1");
  EXPECT_EQ(Str("environment_get_variable", {Text("KESTRUN_FILEFNS_UNSET")}), "");
  Runner_ParseCommandLine("game.exe -game \"my file.win\"");
  double count = Num("parameter_count", {});
  // The program name counts as a parameter and quotes keep a name with a space whole: game.exe,
  // -game and my file.win have the indexes 0 to 2. Index 3, equal to the count, is the first one
  // past the end and gives an empty string.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Str("parameter_string", {Real(0)}), "game.exe");
  EXPECT_EQ(Str("parameter_string", {Real(2)}), "my file.win");
  EXPECT_EQ(Str("parameter_string", {Real(count)}), "");
  EXPECT_EQ(Str("parameter_string", {Real(-1)}), "");
  // The parsed parameters outlive the test and the fixture's TearDown does not reset them, so they
  // are emptied here.
  Runner_ParseCommandLine("");
}

// A link in the save area or the game folder that leads out of it is refused as a name outside the roots
// is: no built-in writes, deletes, lists or reads through it.
TEST_F(FileFns, LinksOutOfTheRootsLeadNowhere) {
  namespace fs = std::filesystem;
  std::string outside = folders.root + "/outside";
  fs::remove_all(outside);
  fs::create_directories(outside);
  WriteFileText(outside + "/victim.txt", "keep");
  fs::create_symlink(outside + "/victim.txt", save + "/link.txt");
  fs::create_directory_symlink(outside, save + "/linked");
  fs::create_directory_symlink(outside, game + "/shipped");

  // The results of these opens and writes are not compared; what counts is the state of the
  // outside folder at the end.
  double h = Num("file_text_open_write", {Text("link.txt")});
  Num("file_text_write_string", {Real(h), Text("overwritten")});
  Num("file_text_close", {Real(h)});
  h = Num("file_text_open_write", {Text("linked/new.txt")});
  Num("file_text_write_string", {Real(h), Text("new")});
  Num("file_text_close", {Real(h)});
  EXPECT_EQ(Num("file_delete", {Text("linked/victim.txt")}), 0);
  EXPECT_EQ(Num("file_delete", {Text("link.txt")}), 0);
  Num("directory_create", {Text("linked/made")});
  EXPECT_EQ(Str("file_find_first", {Text("linked/*"), Real(0)}), "");
  EXPECT_EQ(Str("file_find_first", {Text("shipped/*"), Real(0)}), "");
  Num("file_find_close", {});
  EXPECT_EQ(Num("file_exists", {Text("link.txt")}), 0);
  EXPECT_EQ(Num("file_exists", {Text("shipped/victim.txt")}), 0);
  EXPECT_EQ(Num("directory_exists", {Text("linked")}), 0);
  EXPECT_EQ(Num("file_text_open_read", {Text("shipped/victim.txt")}), -1);

  // The unchanged text rules out a write or delete through the links, and the listing below rules
  // out that new.txt or the folder "made" was created.
  EXPECT_EQ(ReadFileText(outside + "/victim.txt"), "keep");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"victim.txt"});
}

// Looking at names outside the roots (existence, reading, searching) refuses them silently: only writes
// report "not allowing save".
TEST_F(FileFns, LookingOutsideTheRootsLogsNoRefusal) {
  for (const char* name : {"/etc/passwd", "../outside.txt", "/tmp"}) {
    SCOPED_TRACE(name);
    // Clearing for each name lets the checks below compare the whole console text instead of
    // searching in it, so a single extra line fails the test.
    console.text.clear();
    EXPECT_EQ(Num("file_exists", {Text(name)}), 0);
    EXPECT_EQ(Num("directory_exists", {Text(name)}), 0);
    EXPECT_EQ(Str("file_find_first", {Text((std::string(name) + "/*").c_str()), Real(0)}), "");
    Num("file_find_close", {});
    Num("file_attributes", {Text(name), Real(0)});
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(Num("file_text_open_read", {Text(name)}), -1);
    EXPECT_EQ(console.text, std::string("ERROR!!! :: Failed to open file: ") + name + "\n");
  }
  // The counterpart to the silent lookups: opening for writing does log the refusal.
  Num("file_text_open_write", {Text("/etc/refused.txt")});
  EXPECT_NE(console.text.find("Error! not allowing save with filename '/etc/refused.txt'\n"), std::string::npos);
}

}  // namespace

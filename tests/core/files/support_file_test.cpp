// File helpers: path splitting, folder trees, deletion, existence, attributes, searches and the
// temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Files/Support_File.h"
#include "engine/core/Files/Support_File_Internal.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives a helper's tracked text as a string and frees it.
std::string take(char* text) {
  // A null result becomes a visible marker, so a test that expects empty text fails when a helper
  // gives null instead. The text is copied before it is freed, and the caller is left with nothing
  // to release.
  std::string out = text ? text : "<null>";
  MEM_FREE(text);
  return out;
}

// The callback that File_FindNames calls for a name it finds. The context is the address of the
// caller's vector, and push_back copies the name into a string, so the pointer is not needed after
// the call.
void collect(void* context, const char* name) { static_cast<std::vector<std::string>*>(context)->push_back(name); }

// Runs one search and sorts the names, because a folder's entries come in no fixed order. A test
// about the order of results has to call File_FindNames itself.
std::vector<std::string> find(const std::string& mask, int32_t filter) {
  std::vector<std::string> names;
  File_FindNames(mask.c_str(), filter, collect, &names);
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

}  // namespace

// The split is at the last backslash, or at the last slash when the path has no backslash, and the
// separator belongs to neither part. The extension keeps its dot and starts at the last one in the
// name, so x.tar.gz gives .gz.
TEST(FilePathParts, SplitTable) {
  struct {
    const char* path;
    const char* pathPart;
    const char* namePart;
    const char* drive;
    const char* ext;
  } cases[] = {
      {"C:\\a\\b.txt", "C:\\a", "b.txt", "C:", ".txt"},
      {"a/b", "a", "b", "", ""},
      {"a\\b/c", "a", "b/c", "", ""},  // the backslash wins
      {"name.txt", "", "name.txt", "", ".txt"},
      {"/top.txt", "", "top.txt", "", ".txt"},  // a leading separator gives no path part
      {"/home/u/x.tar.gz", "/home/u", "x.tar.gz", "", ".gz"},
      {"dir.d/file", "dir.d", "file", "", ""},  // a dot in a folder is no extension
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(take(File_GetPathPart(c.path)), c.pathPart);
    EXPECT_EQ(take(File_GetNamePart(c.path)), c.namePart);
    EXPECT_EQ(take(File_GetDrivePart(c.path)), c.drive);
    EXPECT_EQ(take(File_GetExtPart(c.path)), c.ext);
  }
  // A null path gives empty text, not null; take would turn a null into its marker and the
  // comparison would fail.
  EXPECT_EQ(take(File_GetPathPart(nullptr)), "");
  EXPECT_EQ(take(File_GetNamePart(nullptr)), "");
}

// The helper edits the text in place, so each case is a writable array and not a literal. One call
// takes off at most one backslash: a path ending in two keeps one. A forward slash is left alone,
// and so is a path that is nothing but a backslash.
TEST(FilePathParts, StripTrailingSlashRemovesOneBackslash) {
  char a[] = "C:\\x\\\\";
  File_StripTrailingSlash(a);
  EXPECT_STREQ(a, "C:\\x\\");
  char b[] = "a/";
  File_StripTrailingSlash(b);
  EXPECT_STREQ(b, "a/");
  char c[] = "\\";
  File_StripTrailingSlash(c);
  EXPECT_STREQ(c, "\\");
}

TEST(FileFolders, CreateTreeMakesEveryMissingFolder) {
  TempDir dir;
  // Both separators and a trailing one are mixed on purpose: the backslash has to split x from y
  // and must not become part of a folder name.
  std::string deep = dir.path() + "/x\\y/z/";
  EXPECT_TRUE(File_CreateDirectoryTree(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() + "/x/y/z"));
  EXPECT_TRUE(File_CreateDirectoryTree(deep.c_str())) << "an existing folder gives true at once";
  EXPECT_TRUE(File_DirectoryExists((dir.path() + "\\x\\y").c_str()));
  WriteFileText(dir.file("plain"), "f");
  EXPECT_FALSE(File_CreateDirectoryTree((dir.path() + "/plain/sub").c_str())) << "a file stands in the way";
  // A name without a separator is refused and nothing is made. The name is relative, so the next
  // check looks in the working folder of the test run.
  EXPECT_FALSE(File_CreateDirectoryTree("kestrun_no_separator"));
  EXPECT_FALSE(fs::exists("kestrun_no_separator"));
  EXPECT_FALSE(File_CreateDirectoryTree(""));
  EXPECT_FALSE(File_CreateDirectoryTree(nullptr));
  EXPECT_TRUE(File_CreateDirectoryTree("/"));
}

// The two helpers split the kinds between them: a folder is no file and a file is no folder. Null
// and empty paths give false.
TEST(FileFolders, ExistenceTests) {
  TempDir dir;
  WriteFileText(dir.file("f.txt"), "x");
  fs::create_directory(dir.file("d"));
  EXPECT_TRUE(File_Exists(dir.file("f.txt").c_str()));
  EXPECT_FALSE(File_Exists(dir.file("d").c_str()));
  EXPECT_FALSE(File_Exists(dir.file("missing").c_str()));
  EXPECT_FALSE(File_Exists("/dev/null")) << "a device is no file";
  EXPECT_TRUE(File_DirectoryExists(dir.file("d").c_str()));
  EXPECT_FALSE(File_DirectoryExists(dir.file("f.txt").c_str()));
  EXPECT_FALSE(File_Exists(nullptr));
  EXPECT_FALSE(File_DirectoryExists(""));
}

TEST(FileFolders, DeleteTreeRemovesReadOnlyEntries) {
  TempDir dir;
  std::string root = dir.file("tree");
  fs::create_directories(root + "/a/b");
  WriteFileText(root + "/ro.txt", "r");
  chmod((root + "/ro.txt").c_str(), 0444);
  WriteFileText(root + "/a/b/deep.txt", "d");
  // On POSIX systems, removing an entry needs write permission on its folder, not on the entry.
  // For an ordinary user deep.txt therefore cannot go until folder b is made writable again, which
  // makes this the harder case than the read-only file above.
  chmod((root + "/a/b").c_str(), 0555);
  EXPECT_TRUE(File_DeleteTree(root.c_str()));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_FALSE(File_DeleteTree(root.c_str())) << "a missing folder cannot be searched";
  EXPECT_FALSE(File_DeleteTree(nullptr));
}

// Deleting a tree must remove the links in it and leave their targets alone. The folder keep lies
// outside the tree and is reachable only through the links, so precious.txt would vanish if either
// deletion went through one.
TEST(FileFolders, DeleteTreeNeverFollowsLinks) {
  TempDir dir;
  fs::create_directories(dir.file("keep"));
  WriteFileText(dir.file("keep/precious.txt"), "p");
  fs::create_directories(dir.file("tree"));
  fs::create_directory_symlink(dir.file("keep"), dir.file("tree/link"));
  fs::create_symlink(dir.file("keep/precious.txt"), dir.file("tree/filelink"));
  EXPECT_TRUE(File_DeleteTree(dir.file("tree").c_str()));
  EXPECT_FALSE(fs::exists(dir.file("tree")));
  EXPECT_TRUE(fs::exists(dir.file("keep/precious.txt")));
  fs::create_directory_symlink(dir.file("keep"), dir.file("toplink"));
  EXPECT_FALSE(File_DeleteTree(dir.file("toplink").c_str())) << "the folder itself may not be a link";
  // A trailing slash makes the system resolve the link to the folder behind it, so a plain check
  // for a link would see a folder. The refusal must hold for this spelling too.
  EXPECT_FALSE(File_DeleteTree((dir.file("toplink") + "/").c_str()));
  EXPECT_TRUE(fs::exists(dir.file("keep/precious.txt")));
}

TEST(FileFolders, DeleteTreeWideAndDotEntries) {
  TempDir dir;
  fs::create_directories(dir.file("w/\xC3\xA9t\xC3\xA9"));
  std::u16string wide;
  // Each byte becomes one 16-bit unit, which is right only while the path is ASCII. The step
  // through unsigned char keeps a byte above 127 from being sign-extended. The accented name is
  // inside the folder, so the deletion meets it during its own search and not in the argument.
  for (char c : dir.file("w")) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  EXPECT_TRUE(File_DeleteTreeW(reinterpret_cast<const uint16_t*>(wide.c_str())));
  EXPECT_FALSE(fs::exists(dir.file("w")));
  // Only the exact names . and .. count as dot entries. A looser test would make a tree deletion
  // skip real entries such as .a or a folder named with three dots.
  const uint16_t dot[] = {'.', 0}, dots[] = {'.', '.', 0}, three[] = {'.', '.', '.', 0}, name[] = {'.', 'a', 0};
  EXPECT_TRUE(File_IsDotEntry(dot));
  EXPECT_TRUE(File_IsDotEntry(dots));
  EXPECT_FALSE(File_IsDotEntry(three));
  EXPECT_FALSE(File_IsDotEntry(name));
  EXPECT_FALSE(File_IsDotEntry(nullptr));
}

TEST(FileFolders, CurrentDirectory) {
  // With a null buffer and size 0, getcwd allocates the text with malloc, so it is released with
  // free and not with MEM_FREE.
  char* cwd = getcwd(nullptr, 0);
  EXPECT_EQ(take(File_GetCurrentDirectory()), cwd);
  std::free(cwd);
}

TEST(FileTemp, MadeWithMkdtempAndDeletedAtShutdown) {
  TempDir dir;
  // This needs a process without a temporary folder, so every test that makes one has to end with
  // File_Shutdown.
  EXPECT_EQ(File_GetTempDirectory(), nullptr);
  // The folder base does not exist yet, so the call has to create it. The slash at the end must
  // not be doubled, as the prefix check below shows.
  ASSERT_TRUE(File_CreateTempDirectory((dir.path() + "/base/").c_str()));
  std::string first = take(File_GetTempDirectory());
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. What follows the prefix differs from run to run.
  EXPECT_EQ(first.rfind(dir.path() + "/base/ks_ttt_", 0), 0u) << first;
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "private to this user";
  // A file inside makes the later deletion prove that the folder goes with its contents, not just
  // when it is empty.
  WriteFileText(first + "/scratch.txt", "s");
  ASSERT_TRUE(File_CreateTempDirectory(dir.path().c_str()));
  std::string second = take(File_GetTempDirectory());
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first)) << "the replaced folder is deleted";
  File_Shutdown();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(File_GetTempDirectory(), nullptr);
  EXPECT_FALSE(File_CreateTempDirectory(nullptr));
}

TEST(FileTemp, InitUsesTmpdir) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate the pointer that getenv gave. After this, old
  // only tells whether the variable was set.
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  File_Init();
  std::string made = take(File_GetTempDirectory());
  EXPECT_EQ(made.rfind(dir.path() + "/ks_ttt_", 0), 0u) << made;
  File_Shutdown();
  EXPECT_FALSE(fs::exists(made));
  // A variable that is unset and one that is set to empty text are different states, so each is
  // put back in its own way for the tests that follow.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

// A mask has to cover the whole name, so *.sav does not match x.sav.bak. A question mark takes
// exactly one character, letter case counts and brackets are plain characters. The mask *.* also
// matches a name without a dot. In s*1.* the first star takes lot_0 and the second takes dat.
TEST(FileSearch, MaskMatching) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},     {"*.*", "noext", true},     {"*.txt", "a.txt", true},
      {"*.txt", "a.TXT", false},   {"a?c", "abc", true},       {"a?c", "ac", false},
      {"*b*", "abc", true},        {"*.sav", "x.sav.bak", false}, {"s*1.*", "slot_01.dat", true},
      {"[a]", "[a]", true},        {"", "", true},             {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(File_MatchMask(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Bits 1 and 2 narrow the files to read-only or hidden ones, while bit 16 adds folders without
// narrowing them. That is why 18, which is 16 + 2, lists sub although it is not hidden.
TEST(FileSearch, AttributeFilterTable) {
  TempDir dir;
  WriteFileText(dir.file("a.txt"), "a");
  WriteFileText(dir.file("b.dat"), "b");
  WriteFileText(dir.file(".hidden"), "h");
  WriteFileText(dir.file("ro.txt"), "r");
  chmod(dir.file("ro.txt").c_str(), 0444);
  fs::create_directory(dir.file("sub"));
  std::string all = dir.path() + "\\*.*";
  EXPECT_EQ(find(all, 0), (Names{".hidden", "a.txt", "b.dat", "ro.txt"})) << "0: every file, no folder";
  EXPECT_EQ(find(all, 16), (Names{".hidden", "a.txt", "b.dat", "ro.txt", "sub"})) << "16: files and folders";
  EXPECT_EQ(find(all, 2), (Names{".hidden"})) << "2: hidden files only";
  EXPECT_EQ(find(all, 18), (Names{".hidden", "sub"})) << "18: hidden files and folders";
  EXPECT_EQ(find(all, 1), (Names{"ro.txt"})) << "1: read-only files";
  EXPECT_EQ(find(dir.path() + "/*.txt", 0), (Names{"a.txt", "ro.txt"}));
  // A missing folder and an empty mask both give no names rather than an error.
  EXPECT_EQ(find(dir.path() + "/missing/*", 0), Names{});
  EXPECT_EQ(find(dir.path() + "/", 0), Names{});
}

// Two searches share one vector, and collect only appends, so the order of the calls decides the
// order of the names. The sorting helper would hide this by putting g.sav first.
TEST(FileSearch, SaveAreaThenGameFolder) {
  TempDir save, game;
  WriteFileText(save.file("s.sav"), "1");
  WriteFileText(game.file("g.sav"), "2");
  std::vector<std::string> names;
  File_FindNames((save.path() + "/*.sav").c_str(), 0, collect, &names);
  File_FindNames((game.path() + "/*.sav").c_str(), 0, collect, &names);
  EXPECT_EQ(names, (Names{"s.sav", "g.sav"}));
}

// Each regular file here has the archive bit, a leading dot adds hidden, and mode 0444 adds
// read-only. A folder has only the directory bit, so 0 is free to mean that nothing was found.
TEST(FileSearch, AttributesOfAPath) {
  TempDir dir;
  WriteFileText(dir.file("f.txt"), "x");
  WriteFileText(dir.file("ro.txt"), "x");
  chmod(dir.file("ro.txt").c_str(), 0444);
  WriteFileText(dir.file(".h"), "x");
  fs::create_directory(dir.file("d"));
  EXPECT_EQ(File_GetAttributes(dir.file("f.txt").c_str()), kFileAttrArchive);
  EXPECT_EQ(File_GetAttributes(dir.file("ro.txt").c_str()), kFileAttrArchive | kFileAttrReadOnly);
  EXPECT_EQ(File_GetAttributes(dir.file(".h").c_str()), kFileAttrArchive | kFileAttrHidden);
  EXPECT_EQ(File_GetAttributes(dir.file("d").c_str()), kFileAttrDirectory);
  EXPECT_EQ(File_GetAttributes((dir.path() + "\\d\\").c_str()), kFileAttrDirectory);
  // A mask is accepted in place of a path: r* matches only ro.txt here, so its attributes come
  // back.
  EXPECT_EQ(File_GetAttributes(dir.file("r*").c_str()), kFileAttrArchive | kFileAttrReadOnly);
  EXPECT_EQ(File_GetAttributes(dir.file("missing").c_str()), 0);
  EXPECT_EQ(File_GetAttributes(dir.file("nothing*").c_str()), 0);
  EXPECT_EQ(File_GetAttributes(nullptr), 0);
}

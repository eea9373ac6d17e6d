// The file access policy: read and write resolution over given roots, white lists, log lines, and the
// whole-file helpers over real folders.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/FileAccess_Internal.h"
#include "engine/core/Buffer/FileHandle.h"
#include "engine/core/Files/Support_File.h"
#include "core/files/PolicyFixture.h"

namespace {

// One name resolved against one set of roots, for reading and for writing. The roots are listed as
// current folder, game folder, working folder, save area.
struct ResolveCase {
  const char* what;
  LoadSaveRoots roots;
  const char* name;
  const char* read;   // expected read resolution ("" refused)
  const char* write;  // expected write resolution ("" refused)
};

// These sets place the folders differently to each other: all the same, current apart from game,
// current above game, current above the save area, and no working folder.
const LoadSaveRoots kSame{"/g", "/g", "/g", "/s"};
const LoadSaveRoots kElsewhere{"/c", "/g", "/g", "/s"};
const LoadSaveRoots kParent{"/home/u", "/home/u/games/g", "/home/u/games/g", "/s"};
const LoadSaveRoots kHoldsSave{"/home/u", "/opt/g", "/opt/g", "/home/u/.local/share/G"};
const LoadSaveRoots kNoWorking{"/c", "/g", "", "/s"};

// Take "/home/u/games/g/x.txt" with the current folder "/home/u". Writing removes the current
// folder and puts the rest, "games/g/x.txt", under "/s"; reading uses the name as it is because it
// already lies in the game folder. Roots match by whole components, so "/g2/file" is not inside
// "/g".
const ResolveCase kCases[] = {
    {"plain name, current is game", kSame, "player.ini", "/g/player.ini", "/s/player.ini"},
    {"sub-folders kept", kSame, "sub/a.txt", "/g/sub/a.txt", "/s/sub/a.txt"},
    {"backslash separates", kSame, "sub\\deep\\a.txt", "/g/sub/deep/a.txt", "/s/sub/deep/a.txt"},
    {"dot steps normalised", kSame, "./x/../y.txt", "/g/y.txt", "/s/y.txt"},
    {"absolute in game folder", kSame, "/g/abs.txt", "/g/abs.txt", "/s/abs.txt"},
    {"escape upward", kSame, "../other/z", "", ""},
    {"outside every root", kSame, "/etc/passwd", "", ""},
    {"already in save area", kSame, "/s/already.txt", "", "/s/already.txt"},
    {"prefix by component", kSame, "/g2/file", "", ""},
    {"case-sensitive roots", kSame, "/G/file", "", ""},
    {"relative, current elsewhere", kElsewhere, "a/b.txt", "/g/a/b.txt", "/s/a/b.txt"},
    {"working_directory name", kElsewhere, "/g/x.txt", "/g/x.txt", "/s/x.txt"},
    {"working_directory with steps", kElsewhere, "/g/a/../b/c.txt", "/g/b/c.txt", "/s/b/c.txt"},
    {"current is parent of game: working name", kParent, "/home/u/games/g/x.txt", "/home/u/games/g/x.txt",
     "/s/games/g/x.txt"},
    {"current is parent of game: plain name", kParent, "x.txt", "/home/u/games/g/x.txt", "/s/x.txt"},
    {"current holds the save area", kHoldsSave, "/home/u/.local/share/G/f", "/opt/g/.local/share/G/f",
     "/home/u/.local/share/G/.local/share/G/f"},
    {"working unset", kNoWorking, "/g/x.txt", "", ""},
    {"root is the current folder", LoadSaveRoots{"/", "/g", "", "/s"}, "/etc/passwd", "/g/etc/passwd",
     "/s/etc/passwd"},
    {"the root folder itself", kSame, "/g", "/g", "/s"},
};

}  // namespace

TEST(FileAccessResolve, CasesTable) {
  for (const ResolveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CaptureConsole log;
    tagIConsole* old = DebugConsole;
    // DebugConsole is one global pointer, so it is borrowed for the two calls and put back before
    // the comparisons; log must not be left in it once this round ends.
    DebugConsole = &log;
    std::string read = LoadSave_ResolveBundleWith(c.roots, c.name);
    // Checked before the write resolution runs, since both share one log and a later line could
    // not be told apart.
    EXPECT_EQ(log.text, "") << "the read resolution logs nothing";
    std::string write = LoadSave_ResolveSaveWith(c.roots, c.name);
    DebugConsole = old;
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(write, c.write);
    // A refusal names the full normalised path, not the name as given: "../other/z" from "/g" is
    // reported as "/other/z".
    std::string refused = std::string("Error! not allowing save with filename '") +
                          LoadSave_FullPath(c.name, c.roots.current) + "'\n";
    EXPECT_EQ(log.text, *c.write ? "" : refused);
  }
}

TEST(FileAccessResolve, NullNameIsEmptyBothWays) {
  EXPECT_EQ(LoadSave_ResolveBundleWith(kSame, nullptr), "");
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, nullptr), "");
}

TEST(FileAccessResolve, PickedFilesOutsideTheRoots) {
  CaptureConsole log;
  tagIConsole* old = DebugConsole;
  DebugConsole = &log;
  LoadSave_AddReadWhiteList("/outside/Pick.txt");
  // Names are normalised before they are compared, so this entry opens "/outside/Other.txt".
  LoadSave_AddReadWhiteList("\\outside\\x\\..\\Other.txt");
  LoadSave_AddWriteWhiteList("/outside/out.sav");
  EXPECT_EQ(LoadSave_ResolveBundleWith(kSame, "/outside/Pick.txt"), "/outside/Pick.txt");
  EXPECT_EQ(LoadSave_ResolveBundleWith(kSame, "/outside/Other.txt"), "/outside/Other.txt");
  EXPECT_EQ(LoadSave_ResolveBundleWith(kSame, "/outside/pick.txt"), "") << "letter case counts";
  EXPECT_EQ(LoadSave_ResolveBundleWith(kSame, "/outside/out.sav"), "") << "the write list does not open reads";
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, "/outside/out.sav"), "/outside/out.sav");
  EXPECT_EQ(log.text, "") << "a picked file outside the roots is used silently";
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, "/outside/Pick.txt"), "") << "the read list does not allow writes";
  // The white lists outlive the test, so they are emptied here; otherwise a later test could find
  // these paths allowed.
  LoadSave_FreeWhiteLists();
  DebugConsole = old;
}

// A picked file is the file used, wherever it lies: one inside the current folder is not moved into the
// save area or the game folder.
TEST(FileAccessResolve, PickedFilesInsideTheRootsAreUsedAsPicked) {
  CaptureConsole log;
  tagIConsole* old = DebugConsole;
  DebugConsole = &log;
  // Each picked file lies inside the current folder of the roots it is used with, where an
  // unpicked name would be redirected.
  LoadSave_AddWriteWhiteList("/g/shots/in.png");
  LoadSave_AddReadWhiteList("/c/level.txt");
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, "/g/shots/in.png"), "/g/shots/in.png");
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, "shots/in.png"), "/g/shots/in.png") << "the same file by a relative name";
  EXPECT_EQ(LoadSave_ResolveBundleWith(kElsewhere, "/c/level.txt"), "/c/level.txt");
  // With the current folder "/c" the name becomes "/c/level.txt", which is on the list and used as
  // it is. Below, "other.txt" is on no list and goes to "/g/other.txt".
  EXPECT_EQ(LoadSave_ResolveBundleWith(kElsewhere, "level.txt"), "/c/level.txt");
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(LoadSave_ResolveSaveWith(kSame, "/g/other.png"), "/s/other.png") << "names nobody picked are redirected";
  EXPECT_EQ(LoadSave_ResolveBundleWith(kElsewhere, "other.txt"), "/g/other.txt");
  EXPECT_EQ(log.text, "");
  LoadSave_FreeWhiteLists();
  DebugConsole = old;
}

// LoadSave_FindSaveWith resolves as the write resolution does but refuses in silence, which suits
// callers that only look for a file.
TEST(FileAccessResolve, FindSaveLogsNoRefusal) {
  CaptureConsole log;
  tagIConsole* old = DebugConsole;
  DebugConsole = &log;
  EXPECT_EQ(LoadSave_FindSaveWith(kSame, "/etc/passwd"), "");
  EXPECT_EQ(LoadSave_FindSaveWith(kSame, "../up.txt"), "");
  EXPECT_EQ(LoadSave_FindSaveWith(kSame, "a.txt"), "/s/a.txt");
  DebugConsole = old;
  EXPECT_EQ(log.text, "");
}

TEST(FileAccessResolve, FullPathNormalisesLexically) {
  // The path is worked out from its text alone, so none of these folders need exist. Steps above
  // the root stop at "/", and a drive letter is an ordinary component: "C:\\games\\a" is treated
  // as relative and lands under "/x".
  struct {
    const char* name;
    const char* folder;
    const char* full;
  } cases[] = {
      {"a/b", "/x", "/x/a/b"},         {"a\\b\\", "/x", "/x/a/b"},   {"../../..", "/x/y", "/"},
      {"//a//./b/", "/", "/a/b"},      {"", "/x", "/x"},             {"/abs/../z", "/x", "/z"},
      {"C:\\games\\a", "/x", "/x/C:/games/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadSave_FullPath(c.name, c.folder), c.full) << c.name;
}

using FileAccessFiles = PolicyFixture;

TEST_F(FileAccessFiles, CurrentRootsComeFromTheRunner) {
  LoadSaveRoots r = LoadSave_CurrentRoots();
  EXPECT_EQ(r.current, game);
  EXPECT_EQ(r.game, game);
  EXPECT_EQ(r.save, save);
  EXPECT_EQ(r.working, "") << "working_directory is unset until the built-in variables provide it";
}

TEST_F(FileAccessFiles, ResolveIntoCallerBuffers) {
  char out[2048];
  EXPECT_TRUE(LoadSave_ResolveBundlePath(out, sizeof out, "player.ini"));
  EXPECT_EQ(std::string(out), game + "/player.ini");
  EXPECT_TRUE(LoadSave_ResolveSavePath(out, sizeof out, "player.ini"));
  EXPECT_EQ(std::string(out), save + "/player.ini");
  // Old text in the buffer shows that a failed call clears it to "" instead of leaving something
  // that could be taken for a path.
  std::strcpy(out, "junk");
  EXPECT_FALSE(LoadSave_ResolveBundlePath(out, 8, "player.ini")) << "a result that does not fit is refused";
  EXPECT_STREQ(out, "");
  // A write path that does not fit is also reported as a refusal on the console, which the search
  // below relies on.
  EXPECT_FALSE(LoadSave_ResolveSavePath(out, 8, "player.ini"));
  EXPECT_STREQ(out, "");
  EXPECT_NE(console.text.find("Error! not allowing save"), std::string::npos);
  EXPECT_FALSE(LoadSave_ResolveBundlePath(nullptr, 10, "a"));
  EXPECT_FALSE(LoadSave_ResolveBundlePath(out, sizeof out, nullptr));
  EXPECT_STREQ(out, "");
}

TEST_F(FileAccessFiles, WriteGoesToTheSaveAreaAndReadsBack) {
  // The array is 10 bytes with the zero in the middle and the terminator at the end, so both
  // writing and reading must go by length.
  const char bytes[] = "slot\0data";
  ASSERT_TRUE(LoadSave_WriteFile("saves\\slot1.dat", bytes, sizeof bytes));
  EXPECT_EQ(ReadFileText(save + "/saves/slot1.dat"), std::string(bytes, sizeof bytes));
  EXPECT_FALSE(std::filesystem::exists(game + "/saves/slot1.dat"));
  EXPECT_TRUE(LoadSave_SaveFileExists("saves/slot1.dat"));
  EXPECT_FALSE(LoadSave_BundleFileExists("saves/slot1.dat"));
  int32_t size = -1;
  void* block = LoadSave_ReadSaveFile("saves/slot1.dat", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, static_cast<int32_t>(sizeof bytes));
  EXPECT_EQ(std::memcmp(block, bytes, sizeof bytes), 0);
  // The block returned by a read belongs to the caller, who releases it with MEM_FREE.
  MEM_FREE(block);
  EXPECT_EQ(console.text, "");
}

TEST_F(FileAccessFiles, BundleFilesReadFromTheGameFolder) {
  WriteFileText(game + "/level.txt", "abc");
  EXPECT_TRUE(LoadSave_BundleFileExists("level.txt"));
  EXPECT_FALSE(LoadSave_SaveFileExists("level.txt"));
  int32_t size = 0;
  void* block = LoadSave_ReadBundleFile("level.txt", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
  MEM_FREE(block);
  // Reading from the save area does not fall back to the game folder, although the file is there.
  EXPECT_EQ(LoadSave_ReadSaveFile("level.txt", &size), nullptr);
}

TEST_F(FileAccessFiles, WholeFileReadEdges) {
  WriteFileText(game + "/empty.bin", "");
  // The odd start value tells a size that was set to 0 from one that was never touched.
  int32_t size = 77;
  void* block = LoadSave_ReadWholeFile((game + "/empty.bin").c_str(), &size);
  ASSERT_NE(block, nullptr) << "an empty file reads as a 1-byte block";
  EXPECT_EQ(size, 0);
  // The one byte keeps the pointer non-null, so a caller can tell an empty file from a failed
  // read.
  EXPECT_EQ(MemoryManager::BlockSize(block), 1u);
  MEM_FREE(block);
  size = 77;
  EXPECT_EQ(LoadSave_ReadWholeFile((game + "/missing.bin").c_str(), &size), nullptr);
  EXPECT_EQ(size, 77) << "the size is left alone on failure";
  EXPECT_EQ(LoadSave_ReadWholeFile(game.c_str(), &size), nullptr) << "a folder is no file";
  EXPECT_EQ(LoadSave_ReadWholeFile("", &size), nullptr);
  EXPECT_EQ(LoadSave_ReadWholeFile(nullptr, nullptr), nullptr);
  std::filesystem::create_directories(save + "/afolder");
  EXPECT_FALSE(LoadSave_SaveFileExists("afolder"));
}

TEST_F(FileAccessFiles, RefusedWritesWriteNothing) {
  EXPECT_FALSE(LoadSave_WriteFile("/kestrun_refused/x.txt", "a", 1));
  EXPECT_EQ(console.text, "Error! not allowing save with filename '/kestrun_refused/x.txt'\n");
  EXPECT_FALSE(std::filesystem::exists("/kestrun_refused"));
  EXPECT_FALSE(LoadSave_WriteFile(nullptr, "a", 1));
  EXPECT_FALSE(LoadSave_WriteFile("x.txt", nullptr, 1));
  // No bytes is a valid write even with a null pointer and leaves an empty file; the call above,
  // with length 1, is refused.
  EXPECT_TRUE(LoadSave_WriteFile("empty.txt", nullptr, 0));
  EXPECT_EQ(ReadFileText(save + "/empty.txt"), "");
}

namespace {

// Runs fn with files limited to limit bytes: a write past it fails as on a full disk (EFBIG), even as root.
template <typename Fn>
void withFileSizeLimit(rlim_t limit, Fn fn) {
  // The limit holds for every file the process writes, so fn should do little more than the write
  // under test and leave its checks until afterwards. Nothing restores the limit if fn throws.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write return an error instead.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  // Copying the old limits keeps the hard limit as it was; lowering that too could stop an
  // ordinary user from raising the soft limit again.
  rlimit small = old;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  fn();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}

// Directory iteration has no fixed order, so the names are sorted before a test compares them with
// a list.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Every writer of whole files replaces them whole: a write that fails part way keeps the old file, says
// so, and leaves no temporary file; one that succeeds leaves the new file alone.
TEST_F(FileAccessFiles, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  // The three writers share one signature but use different arguments: two take a name resolved
  // into the save area, the third takes the full path. Both arguments lead to the same file.
  struct Writer {
    const char* what;
    bool (*write)(const char* name, const std::string& path, const std::string& bytes);
  } writers[] = {
      {"LoadSave_WriteFile",
       [](const char* name, const std::string&, const std::string& b) { return LoadSave_WriteFile(name, b.data(), b.size()); }},
      {"_WriteFile", [](const char* name, const std::string&, const std::string& b) { return _WriteFile(name, b.data(), b.size()); }},
      {"File_ReplaceWhole",
       [](const char*, const std::string& path, const std::string& b) { return File_ReplaceWhole(path.c_str(), b.data(), b.size()); }},
  };
  const std::string old = "[A]\r\nk=1\r\n";
  // At 65536 bytes the text is well past the 4096-byte limit set below, so the write starts and
  // then fails part way, while the 10 old bytes fit.
  const std::string big(1 << 16, 'n');
  for (const Writer& w : writers) {
    std::filesystem::remove_all(save + "/w");
    std::string path = save + "/w/player.ini";
    // LoadSave_WriteFile makes the folder "w" again after its removal, which _WriteFile would not
    // do for itself.
    ASSERT_TRUE(LoadSave_WriteFile("w/player.ini", old.data(), old.size())) << w.what;
    // Starting as true means that a false afterwards must have come from the writer.
    bool written = true;
    withFileSizeLimit(4096, [&] { written = w.write("w/player.ini", path, big); });
    EXPECT_FALSE(written) << w.what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 64 KB of text; only the
    // size is reported.
    EXPECT_TRUE(ReadFileText(path) == old) << w.what << ": " << ReadFileText(path).size() << " bytes";
    EXPECT_EQ(namesIn(save + "/w"), std::vector<std::string>{"player.ini"}) << w.what;
    ASSERT_TRUE(w.write("w/player.ini", path, big)) << w.what;
    EXPECT_TRUE(ReadFileText(path) == big) << w.what;
    EXPECT_EQ(namesIn(save + "/w"), std::vector<std::string>{"player.ini"}) << w.what;
  }
}

// A process killed at any moment of a save loop leaves one of the whole texts it was writing.
TEST_F(FileAccessFiles, AKilledSaveLeavesAWholeFile) {
  // The two texts differ in both letter and length, so a cut or mixed file equals neither.
  const std::string a(200000, 'a'), b(150000, 'b');
  // Saved before the first fork, so a child killed before it finishes a save still leaves a whole
  // file to find.
  ASSERT_TRUE(_WriteFile("loop.s", a.data(), a.size()));
  for (int round = 0; round < 3; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop and so never runs the rest of the test; only the kill
      // ends it.
      for (int i = 0;; ++i) {
        const std::string& text = i % 2 ? a : b;
        _WriteFile("loop.s", text.data(), text.size());
      }
    }
    // The waits are 10, 15 and 20 milliseconds, so each round stops the child at a different point
    // of its saving.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + 5 * round));
    kill(child, SIGKILL);
    // Waiting makes sure the child is gone before the file is read, and leaves no zombie process
    // behind.
    waitpid(child, nullptr, 0);
    std::string now = ReadFileText(save + "/loop.s");
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

TEST_F(FileAccessFiles, FullDiskIsReportedAsFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  LoadSave_AddWriteWhiteList("/dev/full");
  std::string big(1 << 16, 'x');
  EXPECT_FALSE(LoadSave_WriteFile("/dev/full", big.data(), big.size()));
  LoadSave_FreeWhiteLists();
}

namespace {

// Runs checks in a child process and gives what they report ("" when all passed); a child still running
// after five seconds is killed and reported as hanging.
std::string promptly(const std::function<std::string()>& checks) {
  // The pipe is the only way back for the result: after the fork the child works on its own copy
  // of memory, so variables it changes stay unchanged in the parent.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::string report = checks();
    // The parent starts reading only after the child has ended, so the report must fit into the
    // pipe's buffer. A longer one would block here and be counted as hung.
    ssize_t written = write(pipeEnds[1], report.data(), report.size());
    // _exit ends the child without running exit handlers or flushing the output buffers copied
    // from the test program, so nothing is printed twice.
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  // The parent must close its own write end, or the read loop below would wait for an end of input
  // that never comes.
  close(pipeEnds[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // WNOHANG makes this a poll: 0 means the child is still running, and the loop looks again after
  // 5 milliseconds until the deadline.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(pipeEnds[0]);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string report;
  char chunk[256];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
  close(pipeEnds[0]);
  // A crash or a bad exit status is added to the report, so a child that died before writing
  // anything is not taken for a pass.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : report + " (child failed)";
}

}  // namespace

// A pipe, a device or a socket is no file: the exists checks, reads and writes refuse it at once, as
// they refuse a missing file, and never wait for a writer or a reader.
TEST_F(FileAccessFiles, SpecialFilesAreRefusedWithoutWaiting) {
  // Nobody opens the other end of these pipes, so a plain blocking open would wait for ever; that
  // is why the checks run through promptly.
  ASSERT_EQ(mkfifo((save + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((game + "/pipe").c_str(), 0644), 0);
  // The lists are filled before the fork so that the child inherits them. They let the two devices
  // past the root check, leaving only their file type to refuse them.
  LoadSave_AddReadWhiteList("/dev/zero");
  LoadSave_AddWriteWhiteList("/dev/null");
  std::string pipeInGame = game + "/pipe";
  std::string report = promptly([&] {
    // Failures are collected as text because an EXPECT in the child would be recorded only in the
    // child's copy of the test state.
    std::string failed;
    int32_t size = 0;
    char out[2048];
    if (LoadSave_SaveFileExists("pipe")) failed += "save area exists; ";
    if (LoadSave_BundleFileExists("pipe")) failed += "game folder exists; ";
    if (LoadSave_ReadSaveFile("pipe", &size)) failed += "save area read; ";
    if (LoadSave_ReadBundleFile("pipe", &size)) failed += "game folder read; ";
    if (LoadSave_ReadWholeFile(pipeInGame.c_str(), &size)) failed += "read by path; ";
    if (LoadSave_WriteFile("pipe", "x", 1)) failed += "written; ";
    if (LoadSave_ResolveSavePath(out, sizeof out, "pipe")) failed += "write resolution; ";
    if (LoadSave_ResolveBundlePath(out, sizeof out, "pipe")) failed += "read resolution; ";
    if (LoadSave_BundleFileExists("/dev/zero")) failed += "picked device exists; ";
    if (LoadSave_WriteFile("/dev/null", "x", 1)) failed += "picked device written; ";
    return failed;
  });
  LoadSave_FreeWhiteLists();
  EXPECT_EQ(report, "");
}

// A link that leads out of its root is refused; links that stay inside it work as before, and so does a
// root that is itself reached through a link.
TEST_F(FileAccessFiles, LinksAreFollowedOnlyInsideTheirRoot) {
  namespace fs = std::filesystem;
  std::string outside = folders.root + "/outside";
  fs::remove_all(outside);
  fs::create_directories(outside);
  WriteFileText(outside + "/victim.txt", "keep");
  fs::create_symlink(outside + "/victim.txt", save + "/link.txt");
  fs::create_directory_symlink(outside, save + "/linked");
  // The target does not exist, so a write that followed this link would create new.txt in the
  // outside folder.
  fs::create_symlink(outside + "/new.txt", save + "/dangling.txt");
  fs::create_symlink(outside + "/victim.txt", game + "/link.txt");
  fs::create_directory_symlink(outside, game + "/linked");
  // This link points to itself and can never be resolved to a real folder.
  fs::create_symlink(save + "/loop", save + "/loop");

  char out[2048];
  int32_t size = 0;
  // The calls run while the array is being filled, in the order written, so every attempt has been
  // made before the first check below.
  struct {
    const char* what;
    bool done;
  } refused[] = {
      {"write through a file link", LoadSave_WriteFile("link.txt", "x", 1)},
      {"write into a linked folder", LoadSave_WriteFile("linked/new.txt", "x", 1)},
      {"write through a dangling link", LoadSave_WriteFile("dangling.txt", "x", 1)},
      {"write through a looping link", LoadSave_WriteFile("loop/x.txt", "x", 1)},
      {"game save through a link", _WriteFile("link.txt", "x", 1)},
      {"save area exists", LoadSave_SaveFileExists("link.txt")},
      {"save area exists in a linked folder", LoadSave_SaveFileExists("linked/victim.txt")},
      {"game folder exists", LoadSave_BundleFileExists("link.txt")},
      {"game folder exists in a linked folder", LoadSave_BundleFileExists("linked/victim.txt")},
      {"save area read", LoadSave_ReadSaveFile("link.txt", &size) != nullptr},
      {"game folder read", LoadSave_ReadBundleFile("linked/victim.txt", &size) != nullptr},
      {"write resolution of a linked folder", LoadSave_ResolveSavePath(out, sizeof out, "linked/x")},
      {"read resolution of a linked folder", LoadSave_ResolveBundlePath(out, sizeof out, "linked/x")},
  };
  for (const auto& r : refused) EXPECT_FALSE(r.done) << r.what;
  EXPECT_EQ(ReadFileText(outside + "/victim.txt"), "keep");
  // The unchanged list shows that neither the linked folder nor the dangling link let a new file
  // through.
  EXPECT_EQ(namesIn(outside), std::vector<std::string>{"victim.txt"});
  // The message gives the name's full path from the current folder, here the game folder, although
  // the link that was refused lies in the save area.
  EXPECT_NE(console.text.find("Error! not allowing save with filename '" + game + "/link.txt'\n"), std::string::npos);

  WriteFileText(save + "/real.txt", "old");
  fs::create_symlink(save + "/real.txt", save + "/inner.txt");
  fs::create_directories(save + "/sub");
  fs::create_directory_symlink(save + "/sub", save + "/innerdir");
  EXPECT_TRUE(LoadSave_WriteFile("inner.txt", "new", 3));
  // The write through the inner link has to reach the file it points to, so real.txt is read under
  // its own name.
  EXPECT_EQ(ReadFileText(save + "/real.txt"), "new");
  EXPECT_TRUE(LoadSave_WriteFile("innerdir/a.txt", "a", 1));
  EXPECT_EQ(ReadFileText(save + "/sub/a.txt"), "a");
  EXPECT_TRUE(LoadSave_SaveFileExists("innerdir/a.txt"));

  // Removes a link left by an earlier run, if there is one; fs::remove takes away the link itself
  // and not the folder behind it.
  fs::remove(folders.root + "/gamelink");
  fs::create_directory_symlink(game, folders.root + "/gamelink");
  // The current folder is the real path, while the game and working folders go through the link.
  // The results must keep the link's spelling and not be rewritten to the real path.
  LoadSaveRoots viaLink{game, folders.root + "/gamelink", folders.root + "/gamelink", save};
  WriteFileText(game + "/level.txt", "1");
  EXPECT_EQ(LoadSave_ResolveBundleWith(viaLink, "level.txt"), folders.root + "/gamelink/level.txt");
  EXPECT_EQ(LoadSave_ResolveBundleWith(viaLink, (folders.root + "/gamelink/level.txt").c_str()),
            folders.root + "/gamelink/level.txt");
  fs::remove(folders.root + "/gamelink");
}

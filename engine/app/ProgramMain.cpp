// The program's entry routine and its Linux glue: the cycle loop, the message pump, the '@' relocation
// and the open-file dialog.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/debug/Debug_Services.h"
#include "engine/input/IO_WindowInput.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Window.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A lexically normalised absolute form of name (the file need not exist).
std::string fullPath(const std::string& name) {
  std::string path = name;
  // A relative name is joined to the current folder. If that folder can't be read, the name comes
  // back unchanged, so the result is not absolute in that case.
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return name;
    path = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  // The bound is <= so that the text after the last slash is handled too; i then becomes size + 1
  // and ends the loop. "/a/./b/../c" gives the parts a and b, drops b at "..", adds c and returns
  // "/a/c".
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root has nothing to drop and is ignored, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Keeps the separator, so a caller can append a file name directly: "/opt/game/run" gives
// "/opt/game/". Without a separator the result is empty, and the appended name is then relative to
// the current folder. A backslash counts only when there is no slash.
std::string folderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool isPlainComponent(const std::string& c) { return !c.empty() && c != "." && c != ".."; }

// Makes the folder unless it exists as a real folder; false when it cannot be used.
bool ensureFolder(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder is refused instead of leading the
  // move elsewhere.
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// Moves from to to without replacing an existing file.
bool moveNoReplace(const char* from, const char* to) {
  // The kernel checks for the target and renames in one step, so no file can appear at the target
  // between a test and the move.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // ENOSYS and EINVAL mean that the kernel or the file system lacks this kind of rename, and the
  // fallback is tried. Other errors, such as an existing target, are final.
  if (errno != ENOSYS && errno != EINVAL) return false;
  // link also fails when the target exists, so the fallback keeps the no-replace rule. If the
  // unlink after it fails, the file stays under both names and the result is false.
  if (link(from, to) != 0) return false;
  return unlink(from) == 0;
}

}  // namespace

bool RelocateAtFile(const char* name) {
  if (!name || !std::strchr(name, '@') || std::strlen(name) >= 2048) return false;
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = name; *p; ++p) {
    if (*p == '@') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  parts.push_back(cur);
  // The parts are checked before the first folder is made, so a rejected name such as "a@@b", with
  // its empty middle part, leaves no folders behind.
  for (const std::string& c : parts)
    if (!isPlainComponent(c)) return false;
  std::string target;
  // Builds the folders one level at a time: "a@b@c" makes "a", then "a/b", and the target ends as
  // "a/b/c". Folders made before a later failure stay.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    target += parts[i];
    if (!ensureFolder(target)) return false;
    target += '/';
  }
  target += parts.back();
  return moveNoReplace(name, target.c_str());
}

void RelocateAtFiles() {
  DIR* dir = opendir(".");
  if (!dir) return;
  // The names are collected first because relocating adds and removes entries of the folder that
  // readdir is walking.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' || !std::strchr(n, '@')) continue;  // hidden files stay
    struct stat st;
    if (lstat(n, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders, links and devices stay
    if (!(st.st_mode & S_IWUSR)) continue;                      // read-only files stay
    names.push_back(n);
  }
  closedir(dir);
  for (const std::string& n : names) RelocateAtFile(n.c_str());
}

bool ShowOpenFileDialog(void*, const char* filter, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(bufferSize));
  std::string picked;
  if (!Dialogs_OpenFile(filter, &picked)) return false;
  // A path of exactly bufferSize characters is refused as well, since the closing 0 needs a place:
  // a buffer of 2048 takes at most 2047 characters.
  if (picked.size() >= static_cast<size_t>(bufferSize)) return false;
  std::memcpy(buffer, picked.c_str(), picked.size() + 1);
  return true;
}

char* SelectGameFile() {
  char buffer[2048];
  if (!ShowOpenFileDialog(nullptr, "All Files (*.*)", buffer, sizeof buffer)) return nullptr;
  return String_Duplicate(buffer);
}

bool Runner_HandleEvent(const HostEvent& e) {
  if (IO_OnWindowEvent(e)) {
    if (e.kind == HostEventKind::KeyDown) GR_Window_OnKeyDown(e);
    return false;
  }
  return GR_Window_WndProc(e);
}

void Runner_PumpMessages() {
  RunSettings& s = Runner_Settings();
  HostEvent e;
  while (Window_PollEvent(&e)) {
    if (Runner_HandleEvent(e)) {
      // Clearing the flag ends the cycle loop in WinMain at its next test. Events still waiting
      // stay in the queue.
      s.runFlag = 0;
      return;
    }
    if (s.debugMode) DebugForm_PreTranslateMessage();
  }
  if (s.debugMode) DebugForm_Present();
}

int WinMain(int argc, const char* const* argv) {
  Runner_SetCommandLineFromArgv(argc, argv);
  // Runs once, before the first search for data.win, so a game file moved by it is found at its
  // new place; restarts do not repeat it.
  RelocateAtFiles();
  RunSettings& s = Runner_Settings();
  do {
    // Cleared at the start of the cycle, so another cycle follows only if a restart is requested
    // during this one.
    s.restartRequested = 0;
    std::string beside = folderOf(GetProgramPath()) + "data.win";
    // Opening the file only tests that it is there. This comes before the command line is parsed,
    // so a game name stored by the parser replaces this one.
    if (FILE* f = std::fopen(beside.c_str(), "rb")) {
      std::fclose(f);
      MEM_FREE(s.gameFileName);
      s.gameFileName = String_Duplicate(beside.c_str());
    }
    Runner_ParseCommandLine(Runner_CommandLine());
    if (s.gameFileName && *s.gameFileName) {
      // The absolute form keeps the name valid if the current folder changes later. It is built
      // before the old string is freed because fullPath reads that string.
      std::string full = fullPath(s.gameFileName);
      MEM_FREE(s.gameFileName);
      s.gameFileName = String_Duplicate(full.c_str());
    }
    Runner_Init();
    Runner_Startup();
    while (s.runFlag == 1) {
      Run_Tick();
      ProcessMessages();
    }
    // The game ends while the devices still exist; then the devices stop, and the general
    // shut-down and the release of globals follow.
    EndGame();
    Runner_StopDevices();
    PostQuit();
    Runner_Shutdown();
    Runner_PrepareRestart();
    Run_FreeGlobals();
  } while (s.restartRequested);
  // Stands outside the loop, so the white lists last through restarts and are released once.
  LoadSave_FreeWhiteLists();
  return s.exitCode;
}

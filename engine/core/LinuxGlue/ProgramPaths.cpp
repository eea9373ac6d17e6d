// The program, game and save folders on Linux.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Files/FileAccess.h"

namespace {

struct PathCache {
  std::string programPath;
  std::string gameDirectory;
  std::string saveDirectory;
  std::string saveFolderName;
  bool saveRoaming = false;
  bool programDone = false;
  bool saveDone = false;
};

PathCache& paths() {
  // Built on the first call, so the cache is ready even if a getter runs during static
  // initialisation.
  static PathCache p;
  return p;
}

std::string folderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  // The separator is kept, so "/g/data" gives "/g/" and a file name can be appended directly.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

const char* GetProgramPath() {
  PathCache& p = paths();
  if (!p.programDone) {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. A
    // failure gives an empty path, which is remembered like a success.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    p.programPath = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    p.programDone = true;
  }
  return p.programPath.c_str();
}

const char* GetGameDirectory() {
  const char* name = Runner_Settings().gameFileName;
  // Worked out again on every call to follow the run settings, so a pointer from an earlier call
  // may no longer be valid.
  paths().gameDirectory = folderOf(name ? name : "");
  return paths().gameDirectory.c_str();
}

void Runner_SetSaveFolder(const char* displayName, bool roaming) {
  PathCache& p = paths();
  // Has to run before the first GetSaveDirectory, which keeps its result and does not look at
  // these values again.
  p.saveFolderName = displayName ? displayName : "";
  p.saveRoaming = roaming;
}

const char* GetSaveDirectory() {
  PathCache& p = paths();
  if (!p.saveDone) {
    const char* var = p.saveRoaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
    const char* base = std::getenv(var);
    std::string root;
    // Only an absolute value is accepted. Otherwise, with HOME=/home/u and folder name "G", the
    // result is "/home/u/.local/share/G/", or "/home/u/.config/G/" when roaming.
    if (base && base[0] == '/') {
      root = base;
    } else {
      const char* home = std::getenv("HOME");
      root = std::string(home && *home ? home : "/tmp") + (p.saveRoaming ? "/.config" : "/.local/share");
    }
    p.saveDirectory = root + "/" + p.saveFolderName + "/";
    p.saveDone = true;
  }
  return p.saveDirectory.c_str();
}

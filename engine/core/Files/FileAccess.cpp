// The file access policy: read and write resolution of game file names, the white lists of picked
// files, and the whole-file helpers.
#include "engine/core/Files/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Files/FileAccess_Internal.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Files/Variable_WorkingDirectory.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// One picked path (tracked), newest first.
struct WhiteListEntry {
  WhiteListEntry* next;
  char* path;
};

WhiteListEntry* gReadWhiteList = nullptr;
WhiteListEntry* gWriteWhiteList = nullptr;

void pushEntry(WhiteListEntry*& head, const char* path) {
  if (!path) return;
  auto* e = static_cast<WhiteListEntry*>(MEM_ALLOC(sizeof(WhiteListEntry)));
  e->path = String_Duplicate(path);
  e->next = head;
  head = e;
}

void freeEntries(WhiteListEntry*& head) {
  while (head) {
    WhiteListEntry* next = head->next;
    MEM_FREE(head->path);
    MEM_FREE(head);
    head = next;
  }
}

bool listed(const WhiteListEntry* head, const std::string& abs, const std::string& current) {
  for (const WhiteListEntry* e = head; e; e = e->next)
    if (LoadSave_FullPath(e->path, current) == abs) return true;
  return false;
}

// Whether abs lies in root (or is root); rest gets the steps after it.
bool under(const std::string& abs, const std::string& root, std::string& rest) {
  if (root.empty()) return false;
  if (root == "/") {
    rest = abs.substr(1);
    return true;
  }
  if (abs.compare(0, root.size(), root) != 0) return false;
  if (abs.size() == root.size()) {
    rest.clear();
    return true;
  }
  if (abs[root.size()] != '/') return false;
  rest = abs.substr(root.size() + 1);
  return true;
}

std::string join(const std::string& root, const std::string& rest) {
  if (rest.empty()) return root;
  return root == "/" ? "/" + rest : root + "/" + rest;
}

std::string currentFolder() {
  char* cwd = getcwd(nullptr, 0);
  std::string out = cwd ? LoadSave_FullPath(cwd, "/") : std::string();
  std::free(cwd);
  return out;
}

// Copies text into out when it fits with its NUL; otherwise out becomes empty.
bool copyOut(char* out, int size, const std::string& text) {
  if (!out || size <= 0) return false;
  if (text.empty() || text.size() + 1 > static_cast<size_t>(size)) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Opens a regular file for reading without waiting on it (a pipe or a device is never opened);
// -1 when it cannot be opened or is no regular file.
int openForReading(const std::string& path, struct stat* st) {
  if (path.empty() || stat(path.c_str(), st) != 0 || !S_ISREG(st->st_mode)) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A regular file that can be read, judged by its attributes alone (never opened).
bool readable(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// The absolute, normalised path with every link of its existing part resolved and its missing steps
// appended as they are. False when an existing step does not resolve (a dangling or looping link, a
// folder that cannot be searched).
bool canonical(const std::string& abs, std::string& out) {
  char real[PATH_MAX];
  if (realpath(abs.c_str(), real)) {
    out = real;
    return true;
  }
  if (errno != ENOENT) return false;
  struct stat st;
  if (lstat(abs.c_str(), &st) == 0 || errno != ENOENT) return false;
  size_t cut = abs.rfind('/');
  if (cut == std::string::npos) return false;
  if (!canonical(cut == 0 ? std::string("/") : abs.substr(0, cut), out)) return false;
  out = join(out, abs.substr(cut + 1));
  return true;
}

// Whether path stays inside root once the links of both are resolved.
bool fenced(const std::string& path, const std::string& root) {
  std::string realPath, realRoot, rest;
  return canonical(path, realPath) && canonical(root, realRoot) && under(realPath, realRoot, rest);
}

// Whether path is missing, a regular file or a folder: anything else (a pipe, a socket, a device) is no
// file of the game's.
bool plainOrMissing(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return true;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// A resolved path that may be handed out: inside root after links (no root for a picked file) and no
// special file.
std::string admitted(const std::string& path, const std::string* root) {
  if (path.empty() || (root && !fenced(path, *root)) || !plainOrMissing(path)) return std::string();
  return path;
}

// The write resolution; a refusal is logged when report is set.
std::string resolveSave(const LoadSaveRoots& roots, const char* name, bool report) {
  if (!name) return std::string();
  std::string abs = LoadSave_FullPath(name, roots.current.empty() ? "/" : roots.current);
  std::string rest, result;
  if (listed(gWriteWhiteList, abs, roots.current)) {
    result = admitted(abs, nullptr);
  } else if (under(abs, roots.current, rest) || under(abs, roots.working, rest) || under(abs, roots.save, rest)) {
    result = admitted(join(roots.save, rest), &roots.save);
  }
  if (result.empty() && report) DebugConsole->Output("Error! not allowing save with filename '%s'\n", abs.c_str());
  return result;
}

}  // namespace

std::string LoadSave_FullPath(const std::string& name, const std::string& folder) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] != '/') path = folder + "/" + path;
  std::vector<std::string> steps;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string step = path.substr(i, j - i);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(std::move(step));
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& s : steps) out += "/" + s;
  return out.empty() ? "/" : out;
}

LoadSaveRoots LoadSave_CurrentRoots() {
  LoadSaveRoots r;
  r.current = currentFolder();
  std::string base = r.current.empty() ? "/" : r.current;
  const char* game = GetGameDirectory();
  if (game && *game) {
    r.game = LoadSave_FullPath(game, base);
  } else {
    std::string program = GetProgramPath();
    size_t cut = program.rfind('/');
    r.game = cut == std::string::npos ? base : LoadSave_FullPath(program.substr(0, cut + 1), base);
  }
  const char* working = Variable_CurrentWorkingDirectory();
  if (working && *working) r.working = LoadSave_FullPath(working, base);
  r.save = LoadSave_FullPath(GetSaveDirectory(), base);
  return r;
}

std::string LoadSave_ResolveBundleWith(const LoadSaveRoots& roots, const char* name) {
  if (!name) return std::string();
  std::string abs = LoadSave_FullPath(name, roots.current.empty() ? "/" : roots.current);
  if (listed(gReadWhiteList, abs, roots.current)) return admitted(abs, nullptr);
  std::string rest, ignored;
  if (under(abs, roots.current, rest))
    return admitted(under(abs, roots.game, ignored) ? abs : join(roots.game, rest), &roots.game);
  if (under(abs, roots.working, rest)) return admitted(join(roots.game, rest), &roots.game);
  return std::string();
}

std::string LoadSave_ResolveSaveWith(const LoadSaveRoots& roots, const char* name) {
  return resolveSave(roots, name, true);
}

std::string LoadSave_FindSaveWith(const LoadSaveRoots& roots, const char* name) {
  return resolveSave(roots, name, false);
}

bool LoadSave_ResolveBundlePath(char* out, int size, const char* name) {
  return copyOut(out, size, LoadSave_ResolveBundleWith(LoadSave_CurrentRoots(), name));
}

bool LoadSave_FindSavePath(char* out, int size, const char* name) {
  return copyOut(out, size, LoadSave_FindSaveWith(LoadSave_CurrentRoots(), name));
}

bool LoadSave_ResolveSavePath(char* out, int size, const char* name) {
  std::string path = LoadSave_ResolveSaveWith(LoadSave_CurrentRoots(), name);
  if (copyOut(out, size, path)) return true;
  if (!path.empty()) DebugConsole->Output("Error! not allowing save with filename '%s'\n", path.c_str());
  return false;
}

void* LoadSave_ReadWholeFile(const char* path, int32_t* size) {
  struct stat st;
  int fd = openForReading(path ? path : "", &st);
  if (fd < 0) return nullptr;
  if (st.st_size < 0 || st.st_size > INT32_MAX) {
    close(fd);
    return nullptr;
  }
  size_t length = static_cast<size_t>(st.st_size);
  auto* block = static_cast<char*>(MEM_ALLOC(length ? length : 1));
  size_t done = 0;
  while (done < length) {
    ssize_t n = read(fd, block + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != length) {
    MEM_FREE(block);
    return nullptr;
  }
  if (size) *size = static_cast<int32_t>(length);
  return block;
}

void* LoadSave_ReadSaveFile(const char* name, int32_t* size) {
  return LoadSave_ReadWholeFile(LoadSave_FindSaveWith(LoadSave_CurrentRoots(), name).c_str(), size);
}

void* LoadSave_ReadBundleFile(const char* name, int32_t* size) {
  return LoadSave_ReadWholeFile(LoadSave_ResolveBundleWith(LoadSave_CurrentRoots(), name).c_str(), size);
}

void* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size) {
  void* data = nullptr;
  if (LoadSave_SaveFileExists(name)) data = LoadSave_ReadSaveFile(name, size);
  if (!data && LoadSave_BundleFileExists(name)) data = LoadSave_ReadBundleFile(name, size);
  return data;
}

bool LoadSave_SaveFileExists(const char* name) {
  return readable(LoadSave_FindSaveWith(LoadSave_CurrentRoots(), name));
}

bool LoadSave_BundleFileExists(const char* name) {
  return readable(LoadSave_ResolveBundleWith(LoadSave_CurrentRoots(), name));
}

bool LoadSave_WriteFile(const char* name, const void* data, size_t count) {
  if (!data && count) return false;
  std::string path = LoadSave_ResolveSaveWith(LoadSave_CurrentRoots(), name);
  if (path.empty()) return false;
  size_t cut = path.rfind('/');
  if (cut != std::string::npos && cut > 0) File_CreateDirectoryTree(path.substr(0, cut).c_str());
  return File_ReplaceWhole(path.c_str(), data, count);
}

void LoadSave_AddReadWhiteList(const char* path) { pushEntry(gReadWhiteList, path); }

void LoadSave_AddWriteWhiteList(const char* path) { pushEntry(gWriteWhiteList, path); }

void LoadSave_FreeWhiteLists() {
  freeEntries(gReadWhiteList);
  freeEntries(gWriteWhiteList);
}

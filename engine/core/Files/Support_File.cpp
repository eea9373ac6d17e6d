// Path splitting, folder trees, existence tests and the program's temporary folder.
#include "engine/core/Files/Support_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Files/Support_File_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The program's temporary folder and the base it was made under (tracked texts, null when unset).
char* gTempDirectory = nullptr;
char* gTempBase = nullptr;

// The copy comes from the tracked allocator, so whoever receives it frees it with MEM_FREE.
char* newText(const char* begin, size_t length) { return String_DuplicateRange(begin, length); }

char* newText(const std::string& text) { return newText(text.data(), text.size()); }

// The last '\', or the last '/' when there is no '\'.
const char* lastSeparator(const char* path) {
  // A '\' wins even when a '/' comes later: "a\b/c" splits into "a" and "b/c".
  const char* back = std::strrchr(path, '\\');
  return back ? back : std::strrchr(path, '/');
}

// Writes one to four bytes by the size of the code point: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrowWide(const uint16_t* text) {
  std::string out;
  for (const uint16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    // Looking at p[1] stays inside the text, since at the last unit it is the terminator and fails
    // the range test. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

// Deletes every entry of the open folder (the descriptor is consumed). Links are removed as links.
bool removeContents(int folderFd) {
  DIR* dir = fdopendir(folderFd);
  if (!dir) {
    close(folderFd);
    return false;
  }
  // Names are collected before anything is deleted, because what readdir returns while entries
  // disappear is unspecified.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  // This descriptor belongs to dir and is closed by closedir, so it must not be closed separately.
  int fd = dirfd(dir);
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      // Opened relative to the parent and without following links, so an entry swapped for a link
      // after the check above fails instead of leading elsewhere.
      int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        ok = false;
        break;
      }
      // Entries can only be removed from a folder its owner may write and search, so mode 0555
      // becomes 0755. A failed change is not checked here; it shows when a removal fails.
      if (!(st.st_mode & S_IWUSR)) fchmod(child, (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
      // The folder must be empty before AT_REMOVEDIR works, hence contents first. The first
      // failure ends the walk, and what was already deleted stays deleted.
      if (!removeContents(child) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
        ok = false;
        break;
      }
    } else if (unlinkat(fd, name.c_str(), 0) != 0) {
      ok = false;
      break;
    }
  }
  closedir(dir);
  return ok;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string File_PlatformPath(const char* name) {
  std::string out = name ? name : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

char* File_GetTempDirectory() { return gTempDirectory ? newText(gTempDirectory, std::strlen(gTempDirectory)) : nullptr; }

bool File_IsDotEntry(const uint16_t* name) {
  if (!name || name[0] != '.') return false;
  // name[2] is read only after name[1] proved to be '.', so the test never passes the terminator.
  // "..a" is not a dot entry.
  return name[1] == 0 || (name[1] == '.' && name[2] == 0);
}

bool File_DeleteTreeW(const uint16_t* path) {
  if (!path) return false;
  return File_DeleteTree(narrowWide(path).c_str());
}

bool File_DeleteTree(const char* path) {
  std::string p = File_PlatformPath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Tested after trailing slashes are dropped, so "///" is refused as the root too.
  if (p.empty() || p == "/") return false;
  // A path that is itself a link is refused. Dropping the slashes matters here as well, since
  // "link/" would be resolved to its target.
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && !(st.st_mode & S_IWUSR)) fchmod(fd, (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
  if (!removeContents(fd)) return false;
  return rmdir(p.c_str()) == 0;
}

char* File_GetCurrentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  char* out = newText(cwd ? cwd : "", cwd ? std::strlen(cwd) : 0);
  // getcwd allocated this buffer with malloc, so it goes back through free and not MEM_FREE.
  std::free(cwd);
  return out;
}

bool File_Exists(const char* name) {
  if (!name || !*name) return false;
  struct stat st;
  return stat(File_PlatformPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File_DirectoryExists(const char* name) {
  if (!name || !*name) return false;
  return isFolder(File_PlatformPath(name));
}

char* File_GetPathPart(const char* path) {
  if (!path) return newText("", 0);
  const char* sep = lastSeparator(path);
  // A separator at the very start gives an empty path part: "/a" yields "", "a/b/c" yields "a/b".
  if (!sep || sep == path) return newText("", 0);
  return newText(path, static_cast<size_t>(sep - path));
}

char* File_GetNamePart(const char* path) {
  if (!path) return newText("", 0);
  const char* sep = lastSeparator(path);
  const char* name = sep ? sep + 1 : path;
  return newText(name, std::strlen(name));
}

char* File_GetDrivePart(const char* path) {
  if (path && path[0] && path[1] == ':') return newText(path, 2);
  return newText("", 0);
}

char* File_GetExtPart(const char* path) {
  if (!path) return newText("", 0);
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') start = p + 1;
  // Searching only after the last separator of either kind keeps a folder's dot out: "a.b/c" has
  // no extension, and "a/b.tar.gz" gives ".gz".
  const char* dot = std::strrchr(start, '.');
  return dot ? newText(dot, std::strlen(dot)) : newText("", 0);
}

void File_StripTrailingSlash(char* path) {
  if (!path) return;
  size_t n = std::strlen(path);
  if (n >= 2 && path[n - 1] == '\\') path[n - 1] = '\0';
}

bool File_CreateDirectoryTree(const char* path) {
  if (!path || !*path) return false;
  std::string p = File_PlatformPath(path);
  if (p.size() >= 2 && p.back() == '/') p.pop_back();
  if (p == "/" || isFolder(p)) return true;
  size_t cut = p.rfind('/');
  if (cut == std::string::npos) return false;  // no parent to create it in
  std::string parent = cut == 0 ? std::string("/") : p.substr(0, cut);
  // Recursion creates the outermost missing folder first: for "/a/b/c" with only "/a" present,
  // "/a/b" is made, then "/a/b/c".
  if (!File_CreateDirectoryTree(parent.c_str())) return false;
  if (mkdir(p.c_str(), 0777) == 0) return true;
  // Something else may have created the name since the test above; that counts as success only if
  // it is a folder.
  return errno == EEXIST && isFolder(p);
}

void File_CreateDirectoryOfPath(const char* path) {
  char* folder = File_GetPathPart(path);
  if (folder && *folder) File_CreateDirectoryTree(folder);
  MEM_FREE(folder);
}

bool File_CreateTempDirectory(const char* base) {
  if (!base || !*base) return false;
  // Deletes the previous temporary folder, so at most one is held. If a later step fails, none is
  // set.
  File_Shutdown();
  std::string b = File_PlatformPath(base);
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  File_CreateDirectoryTree(b.c_str());
  std::string name = (b == "/" ? std::string() : b) + "/ks_ttt_XXXXXX";
  // mkdtemp replaces the X characters in place, so afterwards name holds the real path.
  if (!mkdtemp(name.data())) return false;
  gTempBase = newText(b);
  gTempDirectory = newText(name);
  return true;
}

bool File_InitTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  return File_CreateTempDirectory(base && *base ? base : "/tmp");
}

void File_Init() { File_InitTempDirectory(); }

void File_Shutdown() {
  // The tree is deleted while its path is still allocated. Clearing both pointers afterwards makes
  // a repeated call harmless.
  if (gTempDirectory) File_DeleteTree(gTempDirectory);
  MEM_FREE(gTempDirectory);
  MEM_FREE(gTempBase);
  gTempDirectory = nullptr;
  gTempBase = nullptr;
}

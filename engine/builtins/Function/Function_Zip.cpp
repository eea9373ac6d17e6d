#include "engine/builtins/Function/Function_Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int kPathSize = 4096;
constexpr zip_uint64_t kChunkSize = 64 * 1024;
// A link entry's target is read whole; anything longer is no path and is refused.
constexpr zip_uint64_t kLinkTargetLimit = 4096;

enum class EntryOutcome { Written, Refused, Failed };

// An open descriptor closed on scope exit.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }
  int Get() const { return m_fd; }
  // Gives up ownership of the descriptor.
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// The steps of an entry name below the target folder ("." and empty steps dropped); false when the
// name is absolute, has a ".." step or names no file.
bool entrySteps(const char* name, std::vector<std::string>& steps) {
  steps.clear();
  if (!name || name[0] == '/' || name[0] == '\\') return false;
  std::string step;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (step == "..") return false;
      if (!step.empty() && step != ".") steps.push_back(step);
      step.clear();
      if (*p == '\0') break;
    } else {
      step += *p;
    }
  }
  return !steps.empty();
}

bool isFolderName(const char* name) {
  size_t n = std::strlen(name);
  return n > 0 && (name[n - 1] == '/' || name[n - 1] == '\\');
}

// Whether the entry is a symbolic link stored by a Unix archiver (file type in the high attribute word).
bool isLinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Whether a link at steps pointing at target stays inside the target folder (judged by its text, from
// the link's own folder).
bool linkStaysInside(const std::vector<std::string>& steps, const char* target, size_t length) {
  if (length == 0 || target[0] == '/' || target[0] == '\\') return false;
  if (std::memchr(target, '\0', length)) return false;
  size_t depth = steps.size() - 1;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && target[i] != '/' && target[i] != '\\') continue;
    std::string step(target + start, i - start);
    start = i + 1;
    if (step == "..") {
      if (depth == 0) return false;
      --depth;
    } else if (!step.empty() && step != ".") {
      ++depth;
    }
  }
  return true;
}

// Whether name in folder is a symbolic link (its own entry, not followed).
bool isLinkAt(int folder, const char* name) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the folders of every step but the last below root, creating missing ones and following no
// link; -1 on failure, with *link set when a step is a symbolic link.
int openParentFolder(int root, const std::vector<std::string>& steps, bool* link) {
  Descriptor current(dup(root));
  if (current.Get() < 0) return -1;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    const char* step = steps[i].c_str();
    if (mkdirat(current.Get(), step, 0777) != 0 && errno != EEXIST) return -1;
    int next = openat(current.Get(), step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *link = isLinkAt(current.Get(), step);
      return -1;
    }
    current.Reset(next);
  }
  return current.Release();
}

// Creates or empties the regular file name in folder without following a link; -1 on failure, with
// *link set when the name is a symbolic link.
int createFile(int folder, const char* name, bool* link) {
  int fd = openat(folder, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *link = isLinkAt(folder, name);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to count bytes of the entry into buffer; the number read, short only at an error or the end.
zip_uint64_t readEntry(zip_file_t* file, char* buffer, zip_uint64_t count) {
  zip_uint64_t done = 0;
  while (done < count) {
    zip_int64_t n = zip_fread(file, buffer + done, count - done);
    if (n <= 0) break;
    done += static_cast<zip_uint64_t>(n);
  }
  return done;
}

void reportUnderflow() {
  std::printf("read underflow detected\n");
  std::fflush(stdout);
}

// Copies size bytes of the entry into fd in chunks; false on a short read or a failed write.
bool copyEntry(zip_file_t* file, zip_uint64_t size, int fd) {
  auto* chunk = static_cast<char*>(MEM_ALLOC(kChunkSize));
  bool ok = true;
  for (zip_uint64_t done = 0; ok && done < size;) {
    zip_uint64_t want = std::min(kChunkSize, size - done);
    zip_uint64_t got = readEntry(file, chunk, want);
    if (got != want) {
      reportUnderflow();
      ok = false;
    } else {
      ok = writeAll(fd, chunk, static_cast<size_t>(got));
      done += got;
    }
  }
  MEM_FREE(chunk);
  return ok;
}

// Reads a link entry's target text whole into a new block and checks that it stays inside the folder.
EntryOutcome readLinkTarget(zip_file_t* file, zip_uint64_t size, const std::vector<std::string>& steps,
                            char** text) {
  if (size > kLinkTargetLimit) return EntryOutcome::Refused;
  *text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size)));
  EntryOutcome outcome = EntryOutcome::Written;
  if (readEntry(file, *text, size) != size) {
    reportUnderflow();
    outcome = EntryOutcome::Failed;
  } else if (!linkStaysInside(steps, *text, static_cast<size_t>(size))) {
    outcome = EntryOutcome::Refused;
  }
  if (outcome != EntryOutcome::Written) {
    MEM_FREE(*text);
    *text = nullptr;
  }
  return outcome;
}

// Writes the file of one entry of non-zero size below root (a link entry as its target text); a file
// left half written is removed.
EntryOutcome writeEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, int root,
                        const std::vector<std::string>& steps) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return EntryOutcome::Failed;
  char* linkText = nullptr;
  if (isLinkEntry(archive, index)) {
    EntryOutcome outcome = readLinkTarget(file, size, steps, &linkText);
    if (outcome != EntryOutcome::Written) {
      zip_fclose(file);
      return outcome;
    }
  }
  bool link = false;
  Descriptor folder(root >= 0 ? openParentFolder(root, steps, &link) : -1);
  int out = folder.Get() >= 0 ? createFile(folder.Get(), steps.back().c_str(), &link) : -1;
  bool ok = out >= 0 && (linkText ? writeAll(out, linkText, static_cast<size_t>(size))
                                  : copyEntry(file, size, out));
  if (out >= 0) {
    ok = close(out) == 0 && ok;
    if (!ok) unlinkat(folder.Get(), steps.back().c_str(), 0);
  }
  if (linkText) MEM_FREE(linkText);
  zip_fclose(file);
  if (link) return EntryOutcome::Refused;
  return ok ? EntryOutcome::Written : EntryOutcome::Failed;
}

// Stores "<folder>/<name>" (or the empty text) into the caller's name slot, cut to fit.
void storeName(char* names, int32_t capacity, int32_t nameSize, zip_uint64_t index, const std::string& text) {
  if (!names || nameSize <= 0 || index >= static_cast<zip_uint64_t>(std::max(capacity, 0))) return;
  char* slot = names + index * static_cast<size_t>(nameSize);
  size_t n = std::min(text.size(), static_cast<size_t>(nameSize) - 1);
  std::memcpy(slot, text.data(), n);
  slot[n] = '\0';
}

// The archive path zip_unzip opens: the save area's file, else the game folder's, else the save area's
// name; empty when the name resolves nowhere.
std::string archivePathFor(const char* name) {
  char path[kPathSize];
  if (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, kPathSize, name)) return path;
  if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, kPathSize, name)) return path;
  if (LoadSave_FindSavePath(path, kPathSize, name)) return path;
  return std::string();
}

}  // namespace

int32_t Command_ZipUnzip(const char* archivePath, const char* folder, char* names, int32_t capacity,
                         int32_t nameSize) {
  const char* shown = archivePath ? archivePath : "";
  int error = 0;
  zip_t* archive = archivePath && *archivePath ? zip_open(archivePath, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    DebugConsole->Output("Unable to open %s for decompression\n", shown);
    return 0;
  }
  char target[kPathSize];
  bool resolved = LoadSave_ResolveSavePath(target, kPathSize, folder ? folder : "");
  Descriptor root;
  if (resolved && File_CreateDirectoryTree(target))
    root.Reset(open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> steps;
  for (zip_uint64_t i = 0; count > 0 && i < static_cast<zip_uint64_t>(count); ++i) {
    const char* name = zip_get_name(archive, i, ZIP_FL_UNCHANGED);
    if (!name) name = "";
    if (!entrySteps(name, steps)) {
      storeName(names, capacity, nameSize, i, std::string());
      DebugConsole->Output("UNZIP: Refused entry '%s' outside the target folder\n", name);
      continue;
    }
    storeName(names, capacity, nameSize, i, resolved ? std::string(target) + "/" + name : std::string());
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
      continue;
    }
    if (st.size == 0 || isFolderName(name)) continue;
    EntryOutcome outcome = writeEntry(archive, i, st.size, root.Get(), steps);
    if (outcome == EntryOutcome::Refused) {
      storeName(names, capacity, nameSize, i, std::string());
      DebugConsole->Output("UNZIP: Refused entry '%s' outside the target folder\n", name);
    } else if (outcome == EntryOutcome::Failed) {
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
  }
  zip_discard(archive);
  return static_cast<int32_t>(std::clamp<zip_int64_t>(count, 0, INT32_MAX));
}

BUILTIN(F_ZipUnzip) {
  if (argc != 2) {
    Error_Show("Wrong number of arguments to function or script.", false);
    return;
  }
  if (Value_Kind(&args[0]) != KIND_STRING || Value_Kind(&args[1]) != KIND_STRING) {
    Error_Show("Wrong type of arguments to zip_unzip()", false);
    return;
  }
  const char* name = args[0].value.text ? args[0].value.text : "";
  const char* folder = args[1].value.text ? args[1].value.text : "";
  std::string archive = archivePathFor(name);
  if (archive.empty()) {
    DebugConsole->Output("Unable to open %s for decompression\n", name);
    return;
  }
  Value_SetReal(&result, Command_ZipUnzip(archive.c_str(), folder, nullptr, 0, 0));
}

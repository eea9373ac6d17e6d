// Whole-file replacement through a temporary file beside the target and a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>

#include "engine/core/Files/Support_File.h"

namespace {

// Writes every byte, retrying short writes and interruptions; false with errno set otherwise.
bool writeAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Writes a device, pipe or other non-file at path in place, as it always was.
bool writeInPlace(const char* path, const void* data, size_t count) {
  int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, count);
  int failure = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = failure;
  return ok;
}

// The folder part of a resolved path ("." when it has none).
std::string folderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// A new, empty file beside target named "<target>.<process>-<n>.tmp"; its descriptor, or -1.
int createBeside(const std::string& target, mode_t mode, std::string* name) {
  static std::atomic<uint32_t> serial{0};
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = target + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself survive a power cut; a folder that cannot be synced is no failure of the save.
void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool File_ReplaceWhole(const char* path, const void* data, size_t count) {
  if (!path || !*path || (!data && count > 0)) {
    errno = EINVAL;
    return false;
  }
  std::string target = path;
  struct stat st;
  bool exists = ::stat(path, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return writeInPlace(path, data, count);
  // A link is followed: its target is replaced and the link stays.
  if (exists) {
    char real[PATH_MAX];
    if (::realpath(path, real)) target = real;
  }
  // New files get the usual bits (through the umask); a replaced file keeps its own.
  mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  std::string temporary;
  int fd = createBeside(target, mode, &temporary);
  if (fd < 0) return false;
  bool ok = (count == 0 || writeAll(fd, data, count)) && (!exists || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
  }
  syncFolder(folderOf(target));
  return true;
}

// Folder searches with wildcard masks, and the attribute bits of entries.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Files/Support_File_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The attribute bits of an entry: folder, read-only (no owner write bit), hidden (a leading '.'),
// system (neither a regular file nor a folder) and archive (a regular file).
int32_t attributesOf(const char* name, const struct stat& st) {
  // The kind bits exclude one another, so every entry has just one of 16, 32 and 4. A regular file
  // named ".cfg" with mode 0444 gives 32 + 1 + 2 = 35.
  int32_t bits = 0;
  if (S_ISDIR(st.st_mode)) bits |= kFileAttrDirectory;
  else if (S_ISREG(st.st_mode)) bits |= kFileAttrArchive;
  else bits |= kFileAttrSystem;
  if (!(st.st_mode & S_IWUSR)) bits |= kFileAttrReadOnly;
  if (name[0] == '.') bits |= kFileAttrHidden;
  return bits & kFileAttrMask;
}

// Folders depend on bit 16 alone, whatever other bits they carry. Filter 0 takes every entry that
// is not a folder, 16 takes those and the folders, 1 takes only read-only entries that are not
// folders, and 17 takes those plus the folders.
bool passesFilter(int32_t bits, int32_t filter) {
  if (bits & kFileAttrDirectory) return (filter & kFileAttrDirectory) != 0;
  return (filter & ~kFileAttrDirectory) == 0 || (bits & filter) != 0;
}

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Splits a platform path into its folder and its last part.
void splitMask(const std::string& mask, std::string& folder, std::string& last) {
  size_t cut = mask.rfind('/');
  if (cut == std::string::npos) {
    folder = ".";
    last = mask;
  } else {
    // A mask directly under the root, such as "/a*", has its cut at 0; substr(0, 0) would give an
    // empty folder name that opendir cannot open.
    folder = cut == 0 ? std::string("/") : mask.substr(0, cut);
    last = mask.substr(cut + 1);
  }
}

// Calls visit (name, attributes) for each entry of the mask's folder matching its last part, in the
// system's order, until visit gives false.
template <typename Visit>
void forEachMatch(const char* mask, Visit visit) {
  if (!mask || !*mask) return;
  std::string folder, pattern;
  splitMask(File_PlatformPath(mask), folder, pattern);
  // A mask that ends in a separator names no entry, so it matches nothing.
  if (pattern.empty()) return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  // The descriptor belongs to dir and is released by closedir, so it must not be closed
  // separately.
  int fd = dirfd(dir);
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!File_MatchMask(pattern.c_str(), e->d_name)) continue;
    struct stat st;
    // The first call follows links, so a link to a folder counts as a folder. A dangling link
    // fails it and is described by the second call as the link itself, which gives the system bit.
    // An entry that fails both, for instance one deleted since it was listed, is skipped.
    if (fstatat(fd, e->d_name, &st, 0) != 0 && fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!visit(e->d_name, attributesOf(e->d_name, st))) break;
  }
  closedir(dir);
}

struct ListTarget {
  FoundNameList* list;
};

void addToList(void* context, const char* name) { File_AddFoundName(static_cast<ListTarget*>(context)->list, name); }

}  // namespace

void File_AddFoundName(FoundNameList* list, const char* name) {
  if (!list || !name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (std::strcmp(list->names[i], name) == 0) return;
  // The array grows by exactly one slot for each name, so its size always equals the count and
  // there is no spare capacity to track.
  auto** grown = static_cast<char**>(MEM_ALLOC(sizeof(char*) * static_cast<size_t>(list->count + 1)));
  if (list->count) std::memcpy(grown, list->names, sizeof(char*) * static_cast<size_t>(list->count));
  // Only the old pointer array is freed; the names themselves now belong to the new one, which is
  // why the copy has to come first.
  MEM_FREE(list->names);
  grown[list->count++] = String_Duplicate(name);
  list->names = grown;
}

// Walks both texts once and, on a mismatch, goes back only to the last '*', letting it swallow one
// more byte. With "a*bc" and "abbc", the star first takes nothing, 'c' fails against the second
// 'b', the star then takes one 'b' and the rest matches. Letter case matters.
bool File_MatchMask(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  // Without this case the general rule would demand a dot, and a name such as "readme" would be
  // missed.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;  // the last '*' seen and where the name stood then
  const char* resume = nullptr;
  while (*name) {
    // The star is tested before the equal-byte case, so a '*' in the pattern stays a wildcard even
    // when the name holds a literal '*' there.
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

void File_FindNames(const char* mask, int32_t filter, FileFoundFn add, void* context) {
  forEachMatch(mask, [&](const char* name, int32_t bits) {
    if (passesFilter(bits, filter)) add(context, name);
    return true;
  });
}

void File_FindFirst(FoundNameList* list, const char* saveMask, const char* gameMask, double filter) {
  int32_t a = Convert_RealToInt32(filter);
  ListTarget target{list};
  // The save area goes first, and File_AddFoundName drops repeats, so a name present in both
  // places is listed once, at its save area position.
  File_FindNames(saveMask, a, addToList, &target);
  File_FindNames(gameMask, a, addToList, &target);
}

int32_t File_GetAttributes(const char* path) {
  if (!path || !*path) return 0;
  std::string p = File_PlatformPath(path);
  std::string folder, last;
  splitMask(p, folder, last);
  int32_t found = 0;
  if (hasWildcard(last)) {
    forEachMatch(path, [&](const char*, int32_t bits) {
      found = bits;
      return false;
    });
    return found;
  }
  struct stat st;
  if (stat(p.c_str(), &st) != 0 && lstat(p.c_str(), &st) != 0) return 0;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Trailing slashes are gone by now, so the hidden test sees the real last part: "/a/.b/" is
  // judged by ".b".
  size_t cut = p.rfind('/');
  return attributesOf(cut == std::string::npos ? p.c_str() : p.c_str() + cut + 1, st);
}

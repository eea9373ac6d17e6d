// Starting programs and opening documents, always with an argument vector through posix_spawn.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files/Support_File.h"
#include "engine/core/Files/Support_File_Internal.h"
#include "engine/core/Base/CoreHooks.h"

// The child receives this process's whole environment through this pointer.
extern char** environ;

namespace {

// The longest text (in characters) that the shell and process helpers accept.
constexpr size_t kMaxHelperText = 1024;

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a character: a
// two-byte "é" counts as 1.
size_t characterCount(const char* text) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if ((*p & 0xC0) != 0x80) ++n;
  return n;
}

bool withinLimit(const char* text) { return !text || characterCount(text) <= kMaxHelperText; }

// Absolute form of a program path that names a folder part, against the current folder; bare names are
// left for the PATH search.
std::string programPath(const char* program) {
  std::string p = File_PlatformPath(program);
  // spawn changes folder before it starts the program, so a relative "tools/x" would otherwise be
  // looked up under the new folder instead of the current one.
  if (p.find('/') == std::string::npos || p[0] == '/') return p;
  // With a null buffer getcwd allocates the text with malloc, hence std::free rather than the
  // tracked MEM_FREE. If it fails, the relative path is used as it is.
  char* cwd = getcwd(nullptr, 0);
  std::string full = cwd ? std::string(cwd) + "/" + p : p;
  std::free(cwd);
  return full;
}

// Starts argv[0] with the argument vector in folder (inherited when empty); closes every descriptor
// above the standard three and restores the default SIGPIPE action in the child. 0 or an errno value.
int spawn(const std::vector<std::string>& args, const std::string& folder, pid_t* pid) {
  std::vector<char*> argv;
  // The vector only borrows the strings' buffers, so args must stay unchanged until the spawn call
  // has returned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so a SIGPIPE ignored here would be ignored in the
  // started program too.
  sigaddset(&defaults, SIGPIPE);
  // The blocked-signal mask is also inherited across exec; the empty set lets the child start with
  // nothing blocked.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask and the default set take effect only when their flags are set here.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const char* file = argv[0];
  // Only a name without a slash is searched for on PATH. Both calls return the error number
  // directly instead of setting errno.
  int rc = std::strchr(file, '/') ? posix_spawn(pid, file, &actions, &attr, argv.data(), environ)
                                  : posix_spawnp(pid, file, &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Collects the child's exit status in the background so that it never lingers as a zombie.
void reapLater(pid_t pid) {
  // The thread blocks until the child ends, so it is detached: nobody joins it, and the exit
  // status is dropped.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  // Folders usually carry execute permission as well, so the regular-file test is what keeps them
  // from being run.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool looksLikeAddress(const char* text) { return std::strstr(text, "://") || std::strncmp(text, "mailto:", 7) == 0; }

}  // namespace

// Example: the text a "b c" \"d gives three words: a, then b c, then "d with its quote. An empty
// pair of quotes gives an empty word, and a quote left open runs to the end of the text.
std::vector<std::string> File_SplitArguments(const char* text) {
  std::vector<std::string> words;
  if (!text) return words;
  const char* p = text;
  while (true) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r'))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') {
          ++slashes;
          ++p;
        }
        if (*p == '"') {
          // Three backslashes and a quote give one backslash and a literal quote. With two, one
          // backslash is added and the quote is left in place, so the next round of the loop sees
          // it and switches grouping.
          word.append(slashes / 2, '\\');
          if (slashes % 2) {
            word += '"';
            ++p;
          }
        } else {
          // Backslashes not followed by a quote are kept in full, so C:\dir passes through
          // unchanged.
          word.append(slashes, '\\');
        }
      } else if (*p == '"') {
        // A quote only switches grouping and does not end the word: a"b c"d is the single word ab
        // cd.
        quoted = !quoted;
        ++p;
      } else {
        word += *p++;
      }
    }
    words.push_back(word);
  }
  return words;
}

bool File_RunProgram(const char* program, const char* arguments, const char* folder, bool wait) {
  if (!program || !*program || !withinLimit(program) || !withinLimit(arguments) || !withinLimit(folder))
    return false;
  std::vector<std::string> args{programPath(program)};
  for (std::string& a : File_SplitArguments(arguments)) args.push_back(std::move(a));
  pid_t pid = 0;
  if (spawn(args, File_PlatformPath(folder), &pid) != 0) return false;
  if (!wait) {
    reapLater(pid);
    return true;
  }
  while (true) {
    int status = 0;
    // WNOHANG returns at once with 0 while the child runs, which leaves room to pump messages
    // between polls.
    pid_t r = waitpid(pid, &status, WNOHANG);
    // An error other than an interruption also ends the wait, since asking again could not
    // succeed. The function still gives true: the result tells that the program started, not how
    // it ended.
    if (r == pid || (r < 0 && errno != EINTR)) break;
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool File_ShellOpen(const char* file, const char* parameters, const char* folder) {
  if (!file || !*file || !withinLimit(file) || !withinLimit(parameters) || !withinLimit(folder)) return false;
  std::string place = File_PlatformPath(folder);
  std::vector<std::string> args;
  if (looksLikeAddress(file)) {
    args = {"xdg-open", file};
  } else {
    std::string path = File_PlatformPath(file);
    // The child runs in place, so a relative file name is tested against that folder and not
    // against the current one.
    std::string seen = path[0] == '/' || place.empty() ? path : place + "/" + path;
    if (isExecutableFile(seen)) {
      // seen can still be relative when the folder is; programPath makes it absolute before the
      // child changes folder.
      args = {programPath(seen.c_str())};
      for (std::string& a : File_SplitArguments(parameters)) args.push_back(std::move(a));
    } else {
      // A name starting with '-' would be read by xdg-open as an option; the "./" turns it into a
      // path. A relative path stays relative because xdg-open itself is started in place.
      args = {"xdg-open", path[0] == '-' ? "./" + path : path};
    }
  }
  pid_t pid = 0;
  if (spawn(args, place, &pid) != 0) return false;
  reapLater(pid);
  return true;
}

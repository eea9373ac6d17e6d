/*
 * Gives tests temporary folders, whole-file reads and writes, and child programs whose output they
 * can check. Both ways of running a program start it through spawnProgram, which hands back the
 * process id and the read end of a pipe. RunProgram drains that pipe on the calling thread and
 * then collects the exit status; BackgroundProgram drains it on a thread of its own, under a
 * mutex, while the test polls, signals or waits.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kestrun_test_XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer;
  // after a failure the path is empty and the destructor removes nothing.
  char* made = mkdtemp(tmpl.data());
  m_path = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

namespace {

// Starts the program with its standard output and error on one pipe; false when it could not start.
bool spawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& environment, pid_t* pid, int* outFd) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  // The child's leak check skips what the window drivers keep (it needs full stacks to see them).
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0) envText.push_back(*e);
  if (const char* src = std::getenv("KESTRUN_SOURCE"))
    envText.push_back(std::string("LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=") + src + "/tests/lsan.supp");
  // The caller's variables replace those of the same name.
  for (const std::string& e : environment) {
    // The name keeps its '=', so A=1 replaces A=0 but leaves AB=0 alone.
    std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(envText, [&](const std::string& t) { return t.compare(0, name.size(), name) == 0; });
    envText.push_back(e);
  }
  std::vector<char*> envp;
  // envp points into the strings of envText, so it is filled only once that vector no longer
  // changes.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  int rc = posix_spawn(pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held the write end open, reading would never reach the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  *outFd = fds[0];
  return true;
}

// A signal's number is added to 128: a child ended by SIGKILL (9) gives 137.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  ProcessResult r;
  pid_t pid;
  int fd;
  if (!spawnProgram(program, args, cwd, {}, &pid, &fd)) return r;
  // The pipe is read to its end before waitpid, because a child blocked on a full pipe would never
  // exit.
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = exitCodeOf(status);
  return r;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& cwd, const std::vector<std::string>& environment) {
  int fd;
  if (!spawnProgram(program, args, cwd, environment, &m_pid, &fd)) {
    m_pid = -1;
    return;
  }
  m_started = true;
  m_reader = std::thread([this, fd] {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      // Held for the append only, not during read, so Output does not wait for the child to print.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
  });
}

// Also joins the reader, as destroying a joinable std::thread would terminate the test program.
BackgroundProgram::~BackgroundProgram() { Wait(0); }

std::string BackgroundProgram::Output() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_out;
}

// The check matters once the child is reaped: m_pid is then -1, which kill takes as every process
// it may signal.
bool BackgroundProgram::Signal(int sig) { return m_pid > 0 && kill(m_pid, sig) == 0; }

bool BackgroundProgram::Running() {
  int status = 0;
  if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_exitCode = exitCodeOf(status);
    // The system may reuse a reaped id, so it is dropped; a later Wait returns the stored exit
    // code.
    m_pid = -1;
  }
  return m_pid > 0;
}

ProcessResult BackgroundProgram::Wait(int timeoutMs) {
  ProcessResult r;
  if (m_pid > 0) {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    while (done == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      done = waitpid(m_pid, &status, WNOHANG);
    }
    if (done == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      m_killed = true;
    }
    m_exitCode = exitCodeOf(status);
    m_pid = -1;
  }
  // The reader stops at the end of the pipe, so joining it first makes the output whole.
  if (m_reader.joinable()) m_reader.join();
  r.exitCode = m_exitCode;
  r.out = Output();
  return r;
}

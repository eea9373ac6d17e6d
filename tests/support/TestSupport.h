// Helpers shared by the tests.
#pragma once
#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A fresh empty folder under the temporary folder; removed with everything in it by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

struct ProcessResult {
  int exitCode = -1;
  std::string out;  // standard output and standard error together
};
// Runs a program with an argument vector in a working folder.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd);

// A program run beside the test, its output collected as it comes. Wait gives it a deadline and kills it
// when the deadline passes; the destructor kills it at once when it still runs, so no failing test
// leaves it behind or waits for it.
class BackgroundProgram {
 public:
  // environment: "NAME=value" texts that replace the variables of those names.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::string>& environment = {});
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  bool Started() const { return m_started; }
  // It has not ended yet.
  bool Running();
  // The output so far.
  std::string Output();
  // Sends it a signal while it runs.
  bool Signal(int sig);
  // Waits up to timeoutMs for the end (then kills it); the exit code and the whole output.
  ProcessResult Wait(int timeoutMs);
  // The last Wait had to kill it.
  bool Killed() const { return m_killed; }

 private:
  pid_t m_pid = -1;
  bool m_started = false;
  int m_exitCode = -1;
  bool m_killed = false;
  std::thread m_reader;
  std::mutex m_mutex;
  std::string m_out;
};

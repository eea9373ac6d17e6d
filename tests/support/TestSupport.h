// Helpers shared by the tests.
#pragma once
#include <string>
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

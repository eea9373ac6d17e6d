// Runs every registered case (or those named on the command line) and prints their figures.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bench/cases/BenchCase.h"

namespace {

// Keeps two tables sorted by name, one of cases and one of figures, which the static initialisers
// behind BENCH_CASE and BENCH_FIGURE fill before main starts. main runs the chosen cases in name
// order, and they print through BenchReport. For a figure, Bench_FigureInProcess starts this same
// program with --figure, and Bench_RunReference picks the "result=" line out of the child's
// output. The tables are function-local statics, so they exist by the first registration,
// whichever source file is initialised first.
std::map<std::string, BenchCaseFn>& cases() {
  static std::map<std::string, BenchCaseFn> table;
  return table;
}

std::map<std::string, BenchFigureFn>& figures() {
  static std::map<std::string, BenchFigureFn> table;
  return table;
}

// A quote inside s closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool Bench_Register(const char* name, BenchCaseFn fn) {
  cases()[name] = fn;
  return true;
}

bool Bench_RegisterFigure(const char* name, BenchFigureFn fn) {
  figures()[name] = fn;
  return true;
}

double Bench_FigureInProcess(const char* name) {
  char self[4096];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1.0;
  self[n] = '\0';
  std::string text = Bench_RunReference({self, "--figure", name});
  return text.empty() ? -1.0 : std::atof(text.c_str());
}

void BenchReport::figure(const std::string& name, double ours, double reference, const std::string& unit,
                         double target) {
  if (reference > 0) {
    std::printf("  %-44s %12.3f %-6s  ref %12.3f  ratio %6.2f", name.c_str(), ours, unit.c_str(), reference,
                ours / reference);
    // The verdict uses the unrounded ratio: 1.504 against a target of 1.50 prints as 1.50 but is
    // NOT met.
    if (target > 0) std::printf("  (target <= %.2f: %s)", target, ours / reference <= target ? "met" : "NOT met");
  } else {
    std::printf("  %-44s %12.3f %-6s", name.c_str(), ours, unit.c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
}

void BenchReport::note(const std::string& text) {
  std::printf("    %s\n", text.c_str());
  std::fflush(stdout);
}

std::string Bench_SourceDir() {
  const char* env = std::getenv("KESTRUN_SOURCE");
  return std::string(env && *env ? env : KESTRUN_SOURCE_DIR) + "/bench";
}

std::string Bench_RunReference(const std::vector<std::string>& argv) {
  if (argv.empty()) return {};
  std::string probe = "command -v " + shellQuote(argv[0]) + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return {};
  std::string command;
  for (const std::string& a : argv) command += shellQuote(a) + " ";
  command += "2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string result;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    // Reading goes on past a match, so the last result line wins.
    if (std::strncmp(line, "result=", 7) != 0) continue;
    result = line + 7;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  }
  int status = pclose(pipe);
  // Output counts only after a normal exit with 0, so the exit codes 1 and 2 of --figure both come
  // back as an empty string.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return result;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--figure") == 0) {
    auto found = figures().find(argv[2]);
    if (found == figures().end()) return 2;
    double value = found->second();
    if (value < 0) return 1;
    std::printf("result=%.6f\n", value);
    return 0;
  }
  for (const auto& [name, fn] : cases()) {
    bool wanted = argc < 2;
    // An argument matches anywhere in a name: "texts 1k" also picks "transformed texts 1k".
    for (int i = 1; i < argc; ++i) wanted = wanted || name.find(argv[i]) != std::string::npos;
    if (!wanted) continue;
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
    BenchReport report;
    fn(report);
  }
  return 0;
}

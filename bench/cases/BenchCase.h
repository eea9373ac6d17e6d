// A benchmark made of cases: each case runs the engine in-process, headless, and prints its figures
// through the report, beside the reference's figure for the same load when the reference is installed.
#pragma once
#include <string>
#include <vector>

class BenchReport {
 public:
  // One line: our figure, the reference's (a negative value when there is none), their ratio and the
  // target ratio the case is held to (0 when it has none).
  void figure(const std::string& name, double ours, double reference, const std::string& unit, double target);
  // A line of text under the current case (sizes, counts, what was compared).
  void note(const std::string& text);
};

using BenchCaseFn = void (*)(BenchReport&);
bool Bench_Register(const char* name, BenchCaseFn fn);
#define BENCH_CASE(name, fn) [[maybe_unused]] static const bool fn##_registered = Bench_Register(name, fn)

// A figure that a case measures in a new process of this program, so that each of its rounds is a
// process of its own, as each run of the reference is: a process's speed can differ from the next one's
// on a shared machine, and rounds kept in one process all drew the same. The function returns the
// figure, or a negative value when it failed.
using BenchFigureFn = double (*)();
bool Bench_RegisterFigure(const char* name, BenchFigureFn fn);
#define BENCH_FIGURE(name, fn) [[maybe_unused]] static const bool fn##_figure = Bench_RegisterFigure(name, fn)
// Runs the figure registered under `name` in a new process of this program ("--figure NAME"); its value,
// or a negative value when it failed.
double Bench_FigureInProcess(const char* name);

// Runs a reference program and returns its last output line that starts with "result=" (the text after
// it), or an empty string when the program is missing or failed. `argv[0]` is looked up on PATH.
std::string Bench_RunReference(const std::vector<std::string>& argv);
// The folder of the benchmark's sources (for bench/love and the Lua scripts), from KESTRUN_SOURCE or
// the path the program was built from.
std::string Bench_SourceDir();

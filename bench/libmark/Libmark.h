// What every libmark case shares: library work written as game code writes it (strings, maps, JSON, lists,
// grids, hashes), timed at a size n and at 10 n beside its Lua twin (bench/libmark/lua/<name>.lua, given n,
// printing "result=<seconds>" of its timed part), so that each case prints the ratio at both sizes and how
// each side grows for 10 times the work. Each figure is the best of several runs, ours and Lua's alternating.
#pragma once
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/scriptmark/Scriptmark.h"

inline constexpr double kLibmarkGrowthTarget = 13.0;

// Compiles `text` for the bytecode interpreter and runs `body` with the code and a temporary self and other;
// the body's figure, or -1 when the text does not compile.
inline double Libmark_WithCode(const std::string& text,
                               const std::function<double(CCode*, CInstance*, CInstance*)>& body) {
  if (!Scriptmark_Load()) return -1;
  Runner_Settings().runtimeCodeOnBytecode = 1;
  CCode* code = CCode::ConstructFromText(text.c_str(), false);
  if (!code->Compile("Libmark")) {
    delete code;
    return -1;
  }
  CInstance* self = Instance_CreateTemporary();
  CInstance* other = Instance_CreateTemporary();
  double figure = body(code, self, other);
  Instance_DestroyTemporary(other);
  Instance_DestroyTemporary(self);
  delete code;
  return figure;
}

// The processor seconds of one run of `text` on the bytecode interpreter (compiled outside the timing), or
// -1 when it does not compile or fails.
inline double Libmark_Seconds(const std::string& text) {
  return Libmark_WithCode(text, Scriptmark_RunSeconds);
}

// Times `ours(size, runs)` (seconds of that many runs in a row at that size, negative on failure) at n
// and 10 n beside the Lua twin run by `interpreter` (lua5.4 unless the case says otherwise) and prints both
// ratios (the target is `target` times the reference) and the growth of each side for 10 times the work.
// With smallRuns above 1 both sides run the case at n that many times in a row inside one timing (the
// twin is given the count after n), so that a short case is timed over as long as the large one and
// meets the same interruptions; its figure is the time of one run.
inline void Libmark_ReportRuns(BenchReport& report, const char* luaName, long n,
                               const std::function<double(long, int)>& ours, double target = 1.0,
                               const char* interpreter = "lua5.4", int smallRuns = 1) {
  constexpr int kBestOf = 3;
  double mine[2] = {1e300, 1e300}, lua[2] = {1e300, 1e300};
  long sizes[2] = {n, n * 10};
  int runs[2] = {std::max(smallRuns, 1), 1};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args{std::to_string(sizes[k])};
    if (runs[k] > 1) args.push_back(std::to_string(runs[k]));
    for (int run = 0; run < kBestOf; ++run) {
      double s = ours(sizes[k], runs[k]);
      if (s < 0) {
        report.note("our run failed");
        return;
      }
      mine[k] = std::min(mine[k], s / runs[k]);
      double l = Scriptmark_Reference(interpreter, luaName, false, "libmark", args);
      if (l > 0) lua[k] = std::min(lua[k], l / runs[k]);
    }
    std::string label = "n=" + std::to_string(sizes[k]) + ": ours / " + interpreter;
    report.figure(label, mine[k] * 1000.0, lua[k] < 1e300 ? lua[k] * 1000.0 : -1, "ms", target);
  }
  char line[200];
  double g = mine[1] / mine[0], lg = lua[0] < 1e300 ? lua[1] / lua[0] : -1;
  if (runs[0] > 1) {
    std::snprintf(line, sizeof line, "n=%ld timed as %d runs in a row on both sides, per run", n, runs[0]);
    report.note(line);
  }
  std::snprintf(line, sizeof line, "growth for 10x the work: ours x%.1f, %s x%.1f (target <= x%.0f: %s)", g,
                interpreter, lg, kLibmarkGrowthTarget, g <= kLibmarkGrowthTarget ? "met" : "NOT met");
  report.note(line);
}

// As Libmark_ReportRuns, for a load timed one run at a time at both sizes.
inline void Libmark_Report(BenchReport& report, const char* luaName, long n,
                           const std::function<double(long)>& ours, double target = 1.0,
                           const char* interpreter = "lua5.4") {
  Libmark_ReportRuns(report, luaName, n, [&](long size, int) { return ours(size); }, target, interpreter);
}

// The processor seconds of `runs` runs of a compiled code in a row, or -1 when a run fails.
inline double Libmark_TimedRuns(CCode* code, CInstance* self, CInstance* other, int runs) {
  return Scriptmark_Seconds([&] {
    for (int i = 0; i < runs; ++i) {
      SValue result{};
      bool ok = Code_Execute(self, other, code, &result);
      Value_Free(&result);
      if (!ok) return false;
    }
    return true;
  });
}

// The processor seconds of `runs` runs of `text` in a row inside one timing (compiled once, outside it),
// or -1 when it does not compile or a run fails.
inline double Libmark_RunsSeconds(const std::string& text, int runs) {
  return Libmark_WithCode(text, [runs](CCode* code, CInstance* self, CInstance* other) {
    return Libmark_TimedRuns(code, self, other, runs);
  });
}

// The processor seconds of `runs` runs of `text` in a row, after one untimed run of `setup` (both compiled
// outside the timing, run with the same self), or -1 when either does not compile or a run fails.
inline double Libmark_SetupRunsSeconds(const std::string& setup, const std::string& text, int runs) {
  if (!Scriptmark_Load()) return -1;
  Runner_Settings().runtimeCodeOnBytecode = 1;
  CCode* first = CCode::ConstructFromText(setup.c_str(), false);  // a code keeps pointing at its text
  if (!first->Compile("LibmarkSetup")) {
    delete first;
    return -1;
  }
  double figure = Libmark_WithCode(text, [&](CCode* code, CInstance* self, CInstance* other) {
    if (Scriptmark_RunSeconds(first, self, other) < 0) return -1.0;
    return Libmark_TimedRuns(code, self, other, runs);
  });
  delete first;
  return figure;
}

// A load whose code text is `text(size)`; smallRuns as for Libmark_ReportRuns.
inline void Libmark_Text(BenchReport& report, const char* luaName, long n,
                         const std::function<std::string(long)>& text, double target = 1.0,
                         const char* interpreter = "lua5.4", int smallRuns = 1) {
  Libmark_ReportRuns(
      report, luaName, n, [&](long size, int runs) { return Libmark_RunsSeconds(text(size), runs); }, target,
      interpreter, smallRuns);
}

// Peak memory of a load, each side in a process of its own: ours is the resident high-water mark
// (getrusage) of a figure process above its resident size before the load ran; Lua's is the maximum
// resident size that /usr/bin/time reports for the twin given n, less that of the twin given 0.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/libmark/Libmark.h"

// The process's resident bytes now.
inline double Libmark_ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : -1;
}

// Megabytes by which one run of `text` raises this process's resident high-water mark; -1 on failure.
// Meant to run inside a BENCH_FIGURE process.
inline double Libmark_PeakMegabytes(const std::string& text) {
  return Libmark_WithCode(text, [](CCode* code, CInstance* self, CInstance* other) {
    double before = Libmark_ResidentBytes();
    SValue result{};
    bool ok = Code_Execute(self, other, code, &result);
    Value_Free(&result);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (!ok || before < 0) return -1.0;
    return (static_cast<double>(usage.ru_maxrss) * 1024.0 - before) / (1024.0 * 1024.0);
  });
}

// The Lua twin's maximum resident kilobytes at n, through /usr/bin/time; -1 when it did not run.
inline double Libmark_LuaResidentKB(const char* luaName, long n, const char* interpreter = "lua5.4") {
  std::string text = Bench_RunReference({"/usr/bin/time", "-f", "result=%M", "-o", "/dev/stdout", interpreter,
                                         Bench_SourceDir() + "/libmark/lua/" + luaName + ".lua", std::to_string(n)});
  return text.empty() ? -1 : std::atof(text.c_str());
}

// Prints our peak (the figure `figureName`, run in a new process, best of three) beside the twin's.
inline void Libmark_Memory(BenchReport& report, const char* figureName, const char* luaName, long n,
                           double target) {
  double ours = 1e300, lua = 1e300;
  for (int run = 0; run < 3; ++run) {
    double mine = Bench_FigureInProcess(figureName);
    if (mine >= 0) ours = std::min(ours, mine);
    double at = Libmark_LuaResidentKB(luaName, n), none = Libmark_LuaResidentKB(luaName, 0);
    if (at > 0 && none > 0) lua = std::min(lua, (at - none) / 1024.0);
  }
  if (ours >= 1e300) {
    report.note("our memory run failed");
    return;
  }
  report.figure("peak MB above start, n=" + std::to_string(n) + ": ours / lua5.4", ours, lua < 1e300 ? lua : -1,
                "MB", target);
}

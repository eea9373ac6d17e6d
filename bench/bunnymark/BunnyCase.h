// The frame-loop benchmark: each case runs the engine in-process, headless, and prints its figures
// through the report, beside the reference engine's figure for the same load when that one is installed.
#pragma once
#include <string>
#include <vector>

class BunnyReport {
 public:
  // One line: our figure, the reference's (a negative value when there is none), their ratio and the
  // target ratio the case is held to (0 when it has none).
  void figure(const std::string& name, double ours, double reference, const std::string& unit, double target);
  // A line of text under the current case (sizes, counts, what was compared).
  void note(const std::string& text);
};

using BunnyCaseFn = void (*)(BunnyReport&);
bool BunnyBench_Register(const char* name, BunnyCaseFn fn);
#define BUNNY_CASE(name, fn) [[maybe_unused]] static const bool fn##_registered = BunnyBench_Register(name, fn)

// Runs a reference program and returns its last output line that starts with "result=" (the text after
// it), or an empty string when the program is missing or failed. `argv[0]` is looked up on PATH.
std::string BunnyBench_RunReference(const std::vector<std::string>& argv);
// The folder of the benchmark's sources (for bench/love and the Lua scripts), from KESTRUN_SOURCE or
// the path the program was built from.
std::string BunnyBench_SourceDir();

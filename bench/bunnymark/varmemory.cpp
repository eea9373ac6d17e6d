// The memory an instance's own variables take: instances given 10 variables and a 5-element array beside
// a Lua 5.4 table holding the same (bench/bunnymark/lua/varmemory.lua), and the same instances without
// them. Each side counts what its heap grows by while it builds 100,000; ours in a process of its own.
#include <algorithm>
#include <string>

#include "engine/core/Platform/MemoryManager.h"
#include "bench/bunnymark/InstanceWorld.h"

namespace {

constexpr int kCount = 100000;

// Bytes an instance of obj_plain takes when each runs `body` on itself after it is made.
double bytesPerInstance(const std::string& body) {
  InstanceWorld world(Bench_RoomGame(0, -1));
  if (!world.Error().empty()) return -1.0;
  double before = Bench_HeapBytes();
  double trackedBefore = MemoryManager::TotalBytes();
  std::string text = "repeat (" + std::to_string(kCount) + ") { with (instance_create(0, 0, obj_plain)) { " + body +
                     " } }";
  if (world.RunCode(text) < 0 || world.ActiveCount() != kCount) return -1.0;
  double heap = (Bench_HeapBytes() - before) / kCount;
  double tracked = (MemoryManager::TotalBytes() - trackedBefore) / kCount;
  return std::max(heap, tracked);
}

const char* kVariables =
    "v1 = 1; v2 = 2; v3 = 3; v4 = 4; v5 = 5; v6 = 6; v7 = 7; v8 = 8; v9 = 9; v10 = 10; "
    "arr[0] = 1; arr[1] = 2; arr[2] = 3; arr[3] = 4; arr[4] = 5;";

double withVariables() { return bytesPerInstance(kVariables); }
BENCH_FIGURE("instance variables", withVariables);

double withoutVariables() { return bytesPerInstance(""); }
BENCH_FIGURE("instance without variables", withoutVariables);

// The same 5-element array alone, and with one variable before it (so that the list's own head is
// counted apart from the array).
double withArray() { return bytesPerInstance("v1 = 1; arr[0] = 1; arr[1] = 2; arr[2] = 3; arr[3] = 4; arr[4] = 5;"); }
BENCH_FIGURE("instance with one variable and an array", withArray);
double withOneVariable() { return bytesPerInstance("v1 = 1; arr = 0;"); }
BENCH_FIGURE("instance with two variables", withOneVariable);

// Instances with n variables and no array, for the step each further variable takes.
template <int N>
double withCount() {
  std::string body;
  for (int k = 1; k <= N; ++k) body += "w" + std::to_string(k) + " = " + std::to_string(k) + "; ";
  return bytesPerInstance(body);
}
constexpr int kCounts[] = {1, 4, 5, 8, 9, 16, 17, 32};
double withCount1() { return withCount<1>(); }
double withCount4() { return withCount<4>(); }
double withCount5() { return withCount<5>(); }
double withCount8() { return withCount<8>(); }
double withCount9() { return withCount<9>(); }
double withCount16() { return withCount<16>(); }
double withCount17() { return withCount<17>(); }
double withCount32() { return withCount<32>(); }
BENCH_FIGURE("instance with 1 variable", withCount1);
BENCH_FIGURE("instance with 4 variables", withCount4);
BENCH_FIGURE("instance with 5 variables", withCount5);
BENCH_FIGURE("instance with 8 variables", withCount8);
BENCH_FIGURE("instance with 9 variables", withCount9);
BENCH_FIGURE("instance with 16 variables", withCount16);
BENCH_FIGURE("instance with 17 variables", withCount17);
BENCH_FIGURE("instance with 32 variables", withCount32);

// Bytes of one instance's variables (and of the whole instance) beside the Lua table of the same; the
// target is 1.2 times the table.
void variableMemory(BenchReport& report) {
  double with = Bench_FigureInProcess("instance variables");
  double without = Bench_FigureInProcess("instance without variables");
  std::string script = Bench_SourceDir() + "/bunnymark/lua/varmemory.lua";
  std::string lua = Bench_RunReference({"lua5.4", script, std::to_string(kCount)});
  double table = lua.empty() ? -1.0 : std::stod(lua);
  if (with < 0 || without < 0) {
    report.note("instance_create failed");
    return;
  }
  report.note("an instance with them " + std::to_string(with) + " B, without " + std::to_string(without) + " B");
  report.figure("10 variables and a 5-element array (vs a Lua 5.4 table)", with - without, table, "B", 1.2);
  report.figure("the whole instance with them (vs the Lua 5.4 table)", with, table, "B", 1.2);
  double array = Bench_FigureInProcess("instance with one variable and an array") -
                 Bench_FigureInProcess("instance with two variables");
  report.figure("a 5-element array (vs its elements plus 32 B)", array, 5 * 16 + 32, "B", 1.0);
  std::string steps = "bytes above an instance without variables, by count of variables:";
  for (int n : kCounts) {
    std::string name = "instance with " + std::to_string(n) + (n == 1 ? " variable" : " variables");
    double bytes = Bench_FigureInProcess(name.c_str());
    steps += " " + std::to_string(n) + ": " + std::to_string(static_cast<int>(bytes - without + 0.5));
  }
  report.note(steps);
}
BENCH_CASE("variable memory", variableMemory);

}  // namespace

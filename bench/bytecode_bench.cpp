// The script workloads on both executors (the bytecode interpreter and the tree executor, -oldexec),
// and beside them Lua 5.4 on the same workloads when `lua5.4` is installed (the processor time its own
// clock gives for the workload). Workloads: recursive fib(27), a 10,000,000-step for loop adding to a var,
// writing and reading a 32,000-element array 30 times, an arithmetic loop, the same adding loop as a while
// against a local limit, as a repeat and onto an instance variable, and those of script_bench.
#include <benchmark/benchmark.h>

#include "bench/BenchScriptGame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/code/Script.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

struct Workload {
  const char* name;
  const char* code;  // our language
  const char* lua;   // the same in Lua
};

const Workload kWorkloads[] = {
    {"Fib27", "var r; r = fib(27);",
     "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end local r = fib(27)"},
    {"ForLoop10M", "var i, a; a = 0; for (i = 0; i < 10000000; i += 1) { a += i; }",
     "local a = 0 for i = 0, 9999999 do a = a + i end"},
    {"Array32000x30",
     "var k, i, a, s; s = 0; for (k = 0; k < 30; k += 1) { for (i = 0; i < 32000; i += 1) a[i] = i; "
     "for (i = 0; i < 32000; i += 1) s += a[i]; }",
     "local a, s = {}, 0 for k = 1, 30 do for i = 0, 31999 do a[i] = i end for i = 0, 31999 do s = s + a[i] end end"},
    {"ArithmeticLoop10M", "var i, a; a = 0; for (i = 0; i < 10000000; i += 1) { a = (a + i * 3) mod 1000003; }",
     "local a = 0 for i = 0, 9999999 do a = (a + i * 3) % 1000003 end"},
    {"WhileLocalLimit10M", "var i, n, a; a = 0; i = 0; n = 10000000; while (i < n) { a += i; i += 1; }",
     "local i, n, a = 0, 10000000, 0 while i < n do a = a + i i = i + 1 end"},
    {"Repeat10M", "var i, a; a = 0; i = 0; repeat (10000000) { a += i; i += 1; }",
     "local i, a = 0, 0 for _ = 1, 10000000 do a = a + i i = i + 1 end"},
    {"InstanceVarLoop10M", "var i; acc = 0; for (i = 0; i < 10000000; i += 1) { acc += i; }",
     "acc = 0 for i = 0, 9999999 do acc = acc + i end"},
    {"StringBuilding", "var i, t; t = \"\"; for (i = 0; i < 100000; i += 1) { t += \"ab\"; }",
     "local t = {} for i = 1, 100000 do t[#t+1] = 'ab' end t = table.concat(t)"},
    {"SmallWithBlocks", "var i; for (i = 0; i < 100000; i += 1) { with (self) { x += 1; } }", nullptr},
};

void run(benchmark::State& state, const Workload& w, bool bytecode) {
  Runner_Settings().runtimeCodeOnBytecode = bytecode ? 1 : 0;
  if (!BenchScripts_Load()) {
    state.SkipWithError("the script game did not load");
    return;
  }
  // The scripts are compiled again for the executor in use.
  static int compiledFor = -1;
  if (compiledFor != (bytecode ? 1 : 0)) {
    Script_FreeAll();
    Script_Load(Loader_Chunk("SCPT"));
    Script_Prepare();
    compiledFor = bytecode ? 1 : 0;
  }
  CCode* code = CCode::ConstructFromText(w.code, false);
  if (!code->Compile("Bench")) {
    state.SkipWithError("compile failed");
    delete code;
    return;
  }
  CInstance* self = Instance_CreateTemporary();
  for (auto _ : state) {
    SValue result{};
    if (!Code_Execute(self, self, code, &result)) state.SkipWithError("run failed");
    Value_Free(&result);
  }
  Instance_DestroyTemporary(self);
  delete code;
}

// The processor time Lua 5.4 takes for a workload, measured by its own clock around it (so start-up
// and other processes' load stay out of it, as with our CPU figures); -1 when it did not run.
double luaSeconds(const char* script) {
  std::string command = std::string("lua5.4 -e \"local c0 = os.clock() ") + script + " io.write(os.clock() - c0)\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  if (pclose(pipe) != 0) return -1;
  return seconds;
}

void luaRun(benchmark::State& state, const Workload& w) {
  for (auto _ : state) {
    double seconds = luaSeconds(w.lua);
    if (seconds < 0) {
      state.SkipWithError("lua5.4 is not installed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

bool registerAll() {
  bool haveLua = std::system("command -v lua5.4 > /dev/null 2>&1") == 0;
  for (const Workload& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string("Bytecode/") + w.name).c_str(), [&w](benchmark::State& s) { run(s, w, true); })
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark((std::string("Tree/") + w.name).c_str(), [&w](benchmark::State& s) { run(s, w, false); })
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    if (haveLua && w.lua)
      benchmark::RegisterBenchmark((std::string("Lua54/") + w.name).c_str(), [&w](benchmark::State& s) { luaRun(s, w); })
          ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
  }
  return true;
}
const bool kRegistered = registerAll();

}  // namespace

BENCHMARK_MAIN();

// Classic script workloads as code text on the tree executor: recursive fib(25), a 10,000,000-iteration
// arithmetic loop, string building (100,000 appends), array fill and sum (30,000 elements, one row), and
// 100,000 small with blocks. Prints their times.
#include <benchmark/benchmark.h>

#include "bench/BenchScriptGame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/code/Code_Function.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// Compiles the text once and runs it once per measured iteration, so load and compile stay out of
// the time. The text runs as a temporary instance, and both ways out before that instance is made
// leave nothing allocated behind.
void runText(benchmark::State& state, const char* text) {
  // Loaded before the text is compiled, because a text may call scripts it does not define itself,
  // as BM_Fib25 does with fib.
  if (!BenchScripts_Load()) {
    state.SkipWithError("the script game did not load");
    return;
  }
  CCode* code = CCode::ConstructFromText(text, false);
  if (!code->Compile("Bench")) {
    state.SkipWithError("compile failed");
    delete code;
    return;
  }
  // One instance serves all iterations as both self and other, so instance variables carry over
  // from one run to the next.
  CInstance* self = Instance_CreateTemporary();
  for (auto _ : state) {
    SValue result{};
    if (!Code_Execute(self, self, code, &result)) {
      const char* why = Error_LastText();
      state.SkipWithError(why ? why : "run failed");
    }
    // Freed in each iteration, since the next one starts with a new zeroed result.
    Value_Free(&result);
  }
  Instance_DestroyTemporary(self);
  delete code;
}

void BM_Fib25(benchmark::State& s) { runText(s, "var r; r = fib(25);"); }
void BM_ArithmeticLoop10M(benchmark::State& s) {
  // The mod keeps a below 1000003, so a + i * 3 stays under about 31 million however long the loop
  // runs.
  runText(s, "var i, a; a = 0; for (i = 0; i < 10000000; i += 1) { a = (a + i * 3) mod 1000003; }");
}
void BM_StringBuilding(benchmark::State& s) {
  runText(s, "var i, t; t = \"\"; for (i = 0; i < 100000; i += 1) { t += \"ab\"; }");
}
void BM_ArrayFillAndSum(benchmark::State& s) {
  // The sum comes to 29999 * 30000 / 2 = 449985000.
  runText(s, "var i, a, sum; for (i = 0; i < 30000; i += 1) { a[i] = i; } sum = 0; "
             "for (i = 0; i < 30000; i += 1) { sum += a[i]; }");
}
void BM_SmallWithBlocks(benchmark::State& s) {
  // x belongs to the instance, so it goes on rising by 100000 with each iteration.
  runText(s, "var i; for (i = 0; i < 100000; i += 1) { with (self) { x += 1; } }");
}

BENCHMARK(BM_Fib25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticLoop10M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillAndSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallWithBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

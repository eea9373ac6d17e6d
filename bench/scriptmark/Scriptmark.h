// What every scriptmark case shares: a game holding the scripts the loads call (with the math and data
// structure built-ins registered before they compile), a load timed in-process on the bytecode
// interpreter (processor time), and the same load's Lua program (bench/scriptmark/lua/<name>.lua, printing
// "result=<seconds>" of its timed part) run by Lua 5.4 and by LuaJIT's interpreter. Each figure is the best
// of several runs, ours and the references alternating.
#pragma once
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Heap/Heap.h"
#include "bench/cases/BenchCase.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"
#include "engine/app/Kestrun.h"

inline constexpr int kScriptmarkRuns = 5;

inline bool Scriptmark_Load() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  Heap_KeepFreedMemory();  // the program's heap settings, as start-up makes them
  Runner_InstallHooks();  // what start-up installs for the lower layers
  Dialogs_SetHeadless(true);
  Loader_SetExitOnFailure(false);
  Variable_BuiltIn_Init();
  Code_Constant_RegisterBuiltIns();
  InitMathFunctions();
  InitDSFunctions();
  GameDescription g;
  g.scripts = {
      ScriptDesc{"scr_mul3", {"return argument0 * argument1 + argument2;", -1}},
      ScriptDesc{"scr_a1", {"return argument0 + 1;", -1}},
      ScriptDesc{"scr_a2", {"return argument0 + argument1;", -1}},
      ScriptDesc{"scr_a3", {"return argument0 + argument1 + argument2;", -1}},
      ScriptDesc{"scr_a4", {"return argument0 + argument1 + argument2 + argument3;", -1}},
      ScriptDesc{"scr_a5", {"return argument0 + argument1 + argument2 + argument3 + argument4;", -1}},
      ScriptDesc{"scr_a6", {"return argument0 + argument1 + argument2 + argument3 + argument4 + argument5;", -1}},
      ScriptDesc{"scr_a7",
                 {"return argument0 + argument1 + argument2 + argument3 + argument4 + argument5 + argument6;", -1}},
      ScriptDesc{"scr_a8",
                 {"return argument0 + argument1 + argument2 + argument3 + argument4 + argument5 + argument6 + "
                  "argument7;",
                  -1}},
      ScriptDesc{"scr_tak",
                 {"if (argument1 >= argument0) return argument2; "
                  "return scr_tak(scr_tak(argument0 - 1, argument1, argument2), "
                  "scr_tak(argument1 - 1, argument2, argument0), scr_tak(argument2 - 1, argument0, argument1));",
                  -1}},
      // Sorts self's instance array qa between two indices (Hoare partition on the middle element).
      ScriptDesc{"scr_qsort",
                 {"var lo, hi, i, j, p, t; lo = argument0; hi = argument1; if (lo >= hi) exit; "
                  "p = qa[(lo + hi) div 2]; i = lo; j = hi; "
                  "while (i <= j) { while (qa[i] < p) i += 1; while (qa[j] > p) j -= 1; "
                  "if (i <= j) { t = qa[i]; qa[i] = qa[j]; qa[j] = t; i += 1; j -= 1; } } "
                  "scr_qsort(lo, j); scr_qsort(i, hi);",
                  -1}},
  };
  std::vector<uint8_t> file;
  std::string error;
  if (!DataFile_Write(g, &file, &error)) return (loaded = 0) == 1;
  std::fflush(stdout);
  int saved = dup(1), devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);  // the loader logs every step
  Runner_SetGameData(file.data(), file.size());
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  bool ok = Loader_LastError().empty() && LoadGameData() && Runner_PrepareResources();
  Variable_CreateGlobals();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(devNull);
  loaded = ok ? 1 : 0;
  return ok;
}

// The processor time a run takes (the Lua programs time themselves with os.clock, also processor time, so
// other processes' load on a shared machine stays out of both).
inline double Scriptmark_Seconds(const std::function<bool()>& body) {
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  double t0 = cpu();
  if (!body()) return -1;
  return cpu() - t0;
}

// The processor seconds of one run of compiled code for self and other, or -1 when it fails.
inline double Scriptmark_RunSeconds(CCode* code, CInstance* self, CInstance* other) {
  return Scriptmark_Seconds([&] {
    SValue result{};
    bool ok = Code_Execute(self, other, code, &result);
    Value_Free(&result);
    return ok;
  });
}

// The reference's seconds for the load's Lua program (bench/<folder>/lua/<name>.lua, given `args`), or -1
// when the program is missing or failed.
inline double Scriptmark_Reference(const std::string& interpreter, const char* luaName, bool jitOff,
                                   const char* folder = "scriptmark", const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv{interpreter};
  if (jitOff) argv.push_back("-joff");
  argv.push_back(Bench_SourceDir() + "/" + folder + "/lua/" + luaName + ".lua");
  argv.insert(argv.end(), args.begin(), args.end());
  std::string text = Bench_RunReference(argv);
  return text.empty() ? -1 : std::atof(text.c_str());
}

// Times `ours` (seconds of one run, negative on failure) beside the Lua program of the same load and prints
// milliseconds (times `scale`, in `unit`) for ours, Lua 5.4 and LuaJIT -joff; the target is Lua 5.4's time.
inline void Scriptmark_Report(BenchReport& report, const char* luaName, const std::function<double()>& ours,
                              double scale = 1000.0, const char* unit = "ms") {
  double best = 1e300, lua = 1e300, jit = 1e300;
  for (int run = 0; run < kScriptmarkRuns; ++run) {
    double s = ours();
    if (s < 0) {
      report.note("our run failed");
      return;
    }
    best = std::min(best, s);
    double l = Scriptmark_Reference("lua5.4", luaName, false);
    if (l > 0) lua = std::min(lua, l);
    double j = Scriptmark_Reference("luajit", luaName, true);
    if (j > 0) jit = std::min(jit, j);
  }
  report.figure("ours / Lua 5.4", best * scale, lua < 1e300 ? lua * scale : -1, unit, 1.0);
  if (jit < 1e300) report.figure("ours / LuaJIT -joff", best * scale, jit * scale, unit, 0);
}

// A load written as code text, run once per timing for a temporary self (with a second one as other).
inline void Scriptmark_Text(BenchReport& report, const char* luaName, const char* text) {
  if (!Scriptmark_Load()) {
    report.note("the script game did not load");
    return;
  }
  Runner_Settings().runtimeCodeOnBytecode = 1;
  CCode* code = CCode::ConstructFromText(text, false);
  if (!code->Compile("Scriptmark")) {
    report.note("compile failed");
    delete code;
    return;
  }
  CInstance* self = Instance_CreateTemporary();
  CInstance* other = Instance_CreateTemporary();
  Scriptmark_Report(report, luaName, [&] { return Scriptmark_RunSeconds(code, self, other); });
  Instance_DestroyTemporary(other);
  Instance_DestroyTemporary(self);
  delete code;
}

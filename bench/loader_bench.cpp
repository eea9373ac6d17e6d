// Writing and loading a data file the size of the game's: 126 objects, 73 rooms, 136 sprites, 67 scripts
// (about 1.2 MB). Prints the write time and the load-and-prepare time of both loader passes; and the
// load of a file holding one smooth path of 100,000 points, with the bytes its computed points hold.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/code/Code.h"
#include "engine/code/Code_Function.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/world/Path/Path.h"
#include "Host/Dialogs/Dialogs.h"
#include "tools/DataFile/DataFileModel.h"
#include "engine/app/Kestrun.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// The scripts take codes 0 to 66 and the three events of each object take 67 to 444, so the 574
// codes cover every index handed out and the remainder by kCodes never wraps.
constexpr int kObjects = 126, kRooms = 73, kSprites = 136, kScripts = 67, kCodes = 574;

void noEvent(CInstance*, CInstance*) {}

// The generator starts from a fixed seed, so both benchmarks that call this get the same pixels
// and the same description, and their file sizes can be compared.
GameDescription gameSizedDescription() {
  GameDescription g;
  g.codeMode = CodeMode::Index;
  std::mt19937 rng(7);
  int code = 0;
  for (int s = 0; s < kSprites; ++s) {
    SpriteDesc sp;
    sp.name = "spr_" + std::to_string(s);
    for (int f = 0; f < 2; ++f) {
      ImageDesc im;
      im.width = im.height = 32;
      im.rgba.resize(32 * 32 * 4);
      for (auto& b : im.rgba) b = static_cast<uint8_t>(rng());
      sp.frames.push_back(im);
    }
    g.sprites.push_back(sp);
  }
  for (int s = 0; s < kScripts; ++s) g.scripts.push_back(ScriptDesc{"scr_" + std::to_string(s), {"", code++}});
  for (int o = 0; o < kObjects; ++o) {
    ObjectDesc ob;
    ob.name = "obj_" + std::to_string(o);
    ob.sprite = o % kSprites;
    // Objects 0 to 10 get -100, which is no index in the list; later ones get o % 10, so object 25
    // has parent 5. Parents are thus always among the first ten, which have none themselves: the
    // tree is one level deep and cannot loop.
    ob.parent = o > 10 ? o % 10 : -100;
    for (int e = 0; e < 3; ++e) ob.events.push_back(EventDesc{e == 2 ? 3 : e, 0, {"", code++ % kCodes}});
    g.objects.push_back(ob);
  }
  for (int r = 0; r < kRooms; ++r) {
    RoomDesc rd;
    rd.name = "room_" + std::to_string(r);
    rd.caption = "Room " + std::to_string(r);
    for (int i = 0; i < 30; ++i) {
      InstanceDesc in;
      in.x = i * 16;
      in.y = r;
      // The remainder keeps the index within the objects: room 72 starts at 504 % 126 = 0. The 30
      // instances of a room are of 30 different objects, as 30 is less than kObjects.
      in.object = (r * 7 + i) % kObjects;
      rd.instances.push_back(in);
    }
    g.rooms.push_back(rd);
  }
  return g;
}

// Built on the first call and kept until the program ends, so the pointer given to
// Code_SetCompiledTable stays valid through the whole run.
std::vector<SCompiledCode>& compiledTable() {
  static std::vector<SCompiledCode> table = [] {
    std::vector<SCompiledCode> t;
    for (int i = 0; i < kCodes; ++i) t.push_back(Code_EventEntry("bench_code", noEvent));
    return t;
  }();
  return table;
}

void BM_WriteGameSizedFile(benchmark::State& state) {
  GameDescription g = gameSizedDescription();
  size_t bytes = 0;
  for (auto _ : state) {
    // A new vector for each pass, so its growth from empty is part of the measured time.
    std::vector<uint8_t> out;
    std::string error;
    if (!DataFile_Write(g, &out, &error)) state.SkipWithError(error.c_str());
    bytes = out.size();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteGameSizedFile)->Unit(benchmark::kMillisecond);

void BM_LoadAndPrepareGameSizedFile(benchmark::State& state) {
  Dialogs_SetHeadless(true);
  Loader_SetExitOnFailure(false);
  Variable_BuiltIn_Init();
  Code_SetCompiledTable(compiledTable().data(), kCodes);
  std::vector<uint8_t> file;
  std::string error;
  // The file is made once, outside the timed loop. After an error here the loop runs no passes,
  // but the clean-up below it still runs.
  if (!DataFile_Write(gameSizedDescription(), &file, &error)) state.SkipWithError(error.c_str());
  // The loader logs every step: its lines go to /dev/null while the loop runs.
  std::fflush(stdout);
  int savedOut = dup(1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  Runner_InstallHooks();
  for (auto _ : state) {
    Code_Function_Clear();
    Runner_SetGameData(file.data(), file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    // The steps run in order and stop at the first failure: an error from the header keeps the
    // data from being loaded, and a failed load keeps the resources from being prepared.
    bool ok = Loader_LastError().empty() && LoadGameData() && Runner_PrepareResources();
    if (!ok) state.SkipWithError(Loader_LastError().c_str());
    // Freeing is left out of the time, yet must happen in every pass so that the next load does
    // not start on top of the last one's resources.
    state.PauseTiming();
    Loader_FreeResources();
    state.ResumeTiming();
  }
  // Flushed while descriptor 1 still points to /dev/null; otherwise buffered log lines would come
  // out on the restored output.
  std::fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(devNull);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  Code_SetCompiledTable(nullptr, 0);
}
BENCHMARK(BM_LoadAndPrepareGameSizedFile)->Unit(benchmark::kMillisecond);

// A zigzag whose arms are long enough for every curve to split to the full depth of its precision.
void BM_LoadSmoothPath100k(benchmark::State& state) {
  Dialogs_SetHeadless(true);
  Loader_SetExitOnFailure(false);
  Variable_BuiltIn_Init();
  GameDescription g;
  PathDesc path;
  path.name = "path_long";
  path.kind = 1;
  path.precision = static_cast<int32_t>(state.range(0));
  // The points run (0, 0), (2000, 2000), (4000, 0) and so on. The largest x, 199,998,000, is a
  // multiple of 16 small enough for a float to hold exactly, so the arms stay even to the end.
  for (int i = 0; i < 100000; ++i) path.points.push_back({static_cast<float>(i * 2000), static_cast<float>(i % 2 * 2000), 100});
  g.paths.push_back(path);
  std::vector<uint8_t> file;
  std::string error;
  if (!DataFile_Write(g, &file, &error)) state.SkipWithError(error.c_str());
  std::fflush(stdout);
  int savedOut = dup(1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  Runner_InstallHooks();
  double computed = 0, held = 0;
  for (auto _ : state) {
    Code_Function_Clear();
    Runner_SetGameData(file.data(), file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    if (!Loader_LastError().empty() || !LoadGameData()) state.SkipWithError(Loader_LastError().c_str());
    state.PauseTiming();
    // Read before the resources are freed, with the clock stopped. Each pass overwrites both
    // values, so the counters show the last pass, or 0 if there was no path.
    if (CPath* p = Path_Get(0)) {
      computed = p->GetComputedCount();
      held = MemoryManager::BlockSize(p->GetComputedPoints());
    }
    Loader_FreeResources();
    state.ResumeTiming();
  }
  std::fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(devNull);
  state.counters["computed_points"] = computed;
  state.counters["computed_bytes"] = held;
}
BENCHMARK(BM_LoadSmoothPath100k)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

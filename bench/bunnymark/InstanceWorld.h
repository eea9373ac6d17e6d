// The engine state of a game written with the data-file writer (code as text), started in its first room
// in-process and headless (no window, no device), torn down in the reverse order. Shared by the frame
// loop's cases: a case builds its game, steps frames with Run_Frame and runs code in the room.
#pragma once
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/code/Code_Function.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/code/Script.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "Host/Heap/Heap.h"
#include "engine/app/Kestrun.h"
#include "bench/cases/BenchCase.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

// Sends standard output to /dev/null while the loader logs its steps.
class BenchQuietStdout {
 public:
  BenchQuietStdout() {
    std::fflush(stdout);
    m_saved = dup(1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
  }
  ~BenchQuietStdout() {
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
  }
  BenchQuietStdout(const BenchQuietStdout&) = delete;
  BenchQuietStdout& operator=(const BenchQuietStdout&) = delete;

 private:
  int m_saved;
};

inline double Bench_NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes the C heap holds now.
inline double Bench_HeapBytes() { return static_cast<double>(mallinfo2().uordblks); }

class InstanceWorld {
 public:
  explicit InstanceWorld(const GameDescription& game) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Heap_KeepFreedMemory();  // the program's heap settings, as start-up makes them
    Runner_InstallHooks();  // what start-up installs for the lower layers
    Dialogs_SetHeadless(true);
    Loader_SetExitOnFailure(false);
    Error_FreeState();
    Run_InitGlobals();
    Variable_BuiltIn_Init();
    Runner_Settings().runFlag = 1;
    std::string error;
    if (!DataFile_Write(game, &m_file, &error)) {
      m_error = error;
      return;
    }
    BenchQuietStdout quiet;
    Runner_SetGameData(m_file.data(), m_file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    if (!Loader_LastError().empty() || !LoadGameData() || !Loader_LastError().empty()) {
      m_error = "load: " + Loader_LastError();
      return;
    }
    Variable_CreateGlobals();
    if (!Runner_PrepareResources()) {
      m_error = "prepare failed";
      return;
    }
    RoomOrder_Load(Loader_RoomOrder(), Loader_RoomOrderCount());
    // The runner has asked the display for its size when it made its window, before the first room; the
    // video system's one-time start is no part of entering a room.
    GR_Display_GetWidth();
    double start = Bench_NowMs();
    StartGame();
    m_startMs = Bench_NowMs() - start;
    m_started = true;
  }

  ~InstanceWorld() {
    BenchQuietStdout quiet;
    for (CCode* code : m_codes) delete code;
    if (m_started) EndGame();
    Run_FreePersistentInstances();
    Runner_Settings().runFlag = 0;
    ObjectLists_Free();
    TimeLine_Free();
    Run_FreeGlobals();
    Room_SetCurrent(-1, nullptr);
    Room_Free();
    Instance_FreeAll();
    Object_Free();
    Script_FreeAll();
    Code_FreeList();
    Library_FreeInitCode();
    Error_FreeState();
    Runner_UnloadGame();
    Option_SetDefaults();
    Option_Free();
    Variable_Free();
    Run_SetRoomChange(kRoomChangeNone);
  }
  InstanceWorld(const InstanceWorld&) = delete;
  InstanceWorld& operator=(const InstanceWorld&) = delete;

  const std::string& Error() const { return m_error; }
  // Milliseconds that starting the game took (entering the first room with its create events).
  double StartMs() const { return m_startMs; }

  int ActiveCount() const {
    int n = 0;
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) ++n;
    return n;
  }

  // Runs code text as a temporary instance; the milliseconds it took, or a negative value on failure.
  double RunCode(const std::string& text) {
    CCode* code = CCode::ConstructFromText(text.c_str(), false);
    m_codes.push_back(code);
    if (!code->Compile("Bench")) {
      m_error = "compile failed: " + text;
      return -1.0;
    }
    CInstance* self = Instance_CreateTemporary();
    SValue result{};
    double start = Bench_NowMs();
    bool ok = Code_Execute(self, self, code, &result);
    double took = Bench_NowMs() - start;
    Value_Free(&result);
    Instance_DestroyTemporary(self);
    if (!ok) {
      const char* why = Error_LastText();
      m_error = why ? why : "run failed";
      return -1.0;
    }
    return took;
  }

  // Steps `warmup` frames, then `frames` more; the best frame's milliseconds.
  // Without a device the draw phase logs that it could not make the application surface: kept quiet.
  double BestFrameMs(int warmup, int frames) {
    BenchQuietStdout quiet;
    for (int i = 0; i < warmup; ++i) Run_Frame();
    double best = 1e300;
    for (int i = 0; i < frames; ++i) {
      double start = Bench_NowMs();
      Run_Frame();
      best = std::min(best, Bench_NowMs() - start);
    }
    return best;
  }

 private:
  std::vector<uint8_t> m_file;
  std::vector<CCode*> m_codes;
  std::string m_error;
  bool m_started = false;
  double m_startMs = 0.0;
};

// The reference program's figure (a negative value when it is missing or failed): `love bench/love
// <mode> <args...>`, pinned to the CPU this process runs on, without a display.
inline double Bench_LoveFigure(const std::vector<std::string>& modeAndArgs) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::vector<std::string> argv = {"love", Bench_SourceDir() + "/love"};
  argv.insert(argv.end(), modeAndArgs.begin(), modeAndArgs.end());
  std::string text = Bench_RunReference(argv);
  return text.empty() ? -1.0 : std::stod(text);
}

// The best figures of `rounds` rounds that alternate our figure (registered under `figure`, each round in
// a process of its own) with a run of each of the reference's modes. `ours` is negative when a round of
// ours failed, a reference's entry when it never answered.
struct BenchRounds {
  double ours = 1e300;
  std::vector<double> references;
};
inline BenchRounds Bench_AlternateRounds(int rounds, const char* figure,
                                         const std::vector<std::vector<std::string>>& referenceModes) {
  BenchRounds best;
  best.references.assign(referenceModes.size(), 1e300);
  for (int round = 0; round < rounds; ++round) {
    double o = Bench_FigureInProcess(figure);
    if (o < 0) {
      best.ours = -1.0;
      return best;
    }
    best.ours = std::min(best.ours, o);
    for (size_t m = 0; m < referenceModes.size(); ++m) {
      double r = Bench_LoveFigure(referenceModes[m]);
      if (r > 0) best.references[m] = std::min(best.references[m], r);
    }
  }
  for (double& r : best.references)
    if (r >= 1e300) r = -1.0;
  return best;
}

// The bunny: created with a random velocity, moved every step, bouncing off an 800 x 600 room's edges
// under gravity 0.5. Nothing is drawn (no sprite, no draw event).
inline ObjectDesc Bench_BunnyObject() {
  ObjectDesc bunny;
  bunny.name = "obj_bunny";
  EventDesc create;
  create.type = 0;
  create.code.text = "vx = random(10) - 5; vy = random(10) - 5;";
  EventDesc step;
  step.type = 3;
  step.number = 0;
  step.code.text =
      "x += vx; y += vy; vy += 0.5;"
      "if (x > 800) { vx = -vx; x = 800; } else if (x < 0) { vx = -vx; x = 0; }"
      "if (y > 600) { vy *= -0.85; y = 600; } else if (y < 0) { vy = 0; y = 0; }";
  bunny.events = {create, step};
  return bunny;
}

// A plain object: no events, no sprite.
inline ObjectDesc Bench_PlainObject() {
  ObjectDesc plain;
  plain.name = "obj_plain";
  return plain;
}

// A game of one 800 x 600 room at speed 60 holding `count` instances of object `placed` (none when
// negative) on a spread of positions; the objects are the bunny (0) and the plain object (1).
inline GameDescription Bench_RoomGame(int count, int placed) {
  GameDescription g;
  g.objects.push_back(Bench_BunnyObject());
  g.objects.push_back(Bench_PlainObject());
  RoomDesc room;
  room.name = "room_bench";
  room.width = 800;
  room.height = 600;
  room.speed = 60;
  if (placed >= 0) {
    room.instances.reserve(static_cast<size_t>(count));
    uint32_t seed = 1;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1664525u + 1013904223u;
      InstanceDesc in;
      in.object = placed;
      in.x = static_cast<int32_t>((seed >> 8) % 800);
      in.y = static_cast<int32_t>((seed >> 20) % 600);
      room.instances.push_back(in);
    }
  }
  g.rooms.push_back(room);
  return g;
}

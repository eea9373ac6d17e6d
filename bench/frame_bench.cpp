// Frames of a headless room of 1,000, 10,000 and 100,000 instances of one object whose step event and
// alarm 0 event are native functions of a compiled-code table; the alarm event sets the alarm again to 1,
// so every instance runs both events in every frame. Prints frames per second and microseconds per
// instance-step (the frame's time divided by the instance count), and the time starting the game took
// (entering the room and running the create events).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Host/Heap/Heap.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/code/Script.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/world/Timeline/TimeLine.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/app/Kestrun.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

enum BenchCode : int32_t { kCodeCreate, kCodeStep, kCodeAlarm, kCodeCount };

int64_t gSteps = 0;
int64_t gAlarms = 0;

void onCreate(CInstance* self, CInstance*) { self->SetAlarm(0, 1); }
void onStep(CInstance* self, CInstance*) {
  ++gSteps;
  self->image_angle += 1.0f;
}
void onAlarm(CInstance* self, CInstance*) {
  ++gAlarms;
  self->SetAlarm(0, 1);
}

const SCompiledCode kTable[kCodeCount] = {
    Code_EventEntry("bench_create", onCreate),
    Code_EventEntry("bench_step", onStep),
    Code_EventEntry("bench_alarm", onAlarm),
};

EventDesc eventOf(int32_t type, int32_t number, int32_t code) {
  EventDesc e;
  e.type = type;
  e.number = number;
  e.code.index = code;
  return e;
}

// One object with create, alarm 0 and step events; one room holding count instances on a grid.
GameDescription roomOf(int count) {
  GameDescription g;
  g.codeMode = CodeMode::Index;
  ObjectDesc object;
  object.name = "bench_actor";
  object.sprite = 0;
  object.events = {eventOf(ev_create, 0, kCodeCreate), eventOf(ev_alarm, 0, kCodeAlarm),
                   eventOf(ev_step, ev_step_normal, kCodeStep)};
  g.objects.push_back(object);
  RoomDesc room;
  room.name = "bench_room";
  room.width = 4096;
  room.height = 4096;
  room.speed = 60;
  room.instances.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    InstanceDesc in;
    in.object = 0;
    in.x = (i % 256) * 16;
    in.y = (i / 256) % 256 * 16;
    room.instances.push_back(in);
  }
  g.rooms.push_back(room);
  return g;
}

// Sprite 0 for the instances: one 16 x 16 frame with its origin at the top left.
bool spriteInfo(int32_t index, SSpriteCollisionInfo* out) {
  if (index != 0) return false;
  *out = {1, 0, 0, 0, 0, 15, 15, false, false};
  return true;
}
bool spriteSize(int32_t index, int32_t* w, int32_t* h) {
  if (index != 0) return false;
  *w = *h = 16;
  return true;
}

// Sends standard output to /dev/null while the loader logs its steps.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    m_saved = dup(1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
  }

 private:
  int m_saved;
};

// The engine state of a started game in one room, torn down in the reverse order.
class BenchWorld {
 public:
  explicit BenchWorld(int count) {
    Dialogs_SetHeadless(true);
    Loader_SetExitOnFailure(false);
    Error_FreeState();
    Variable_CreateGlobals();
    Object_Init();
    Room_Init();
    Room_SetLastInstanceId(100000);
    Room_SetLastTileId(10000000);
    Code_SetCompiledTable(kTable, kCodeCount);
    m_sprites = Instance_SpriteHooks();
    m_sprites.info = spriteInfo;
    Instance_SetSpriteHooks(&m_sprites);
    Sprite_SetSizeSource(spriteSize);
    Heap_KeepFreedMemory();  // the program's heap settings, as start-up makes them
    Runner_InstallHooks();
    Run_InitGlobals();
    ProcessMessages();
    Runner_Settings().runFlag = 1;
    std::string error;
    if (!DataFile_Write(roomOf(count), &m_file, &error)) {
      m_error = error;
      return;
    }
    QuietStdout quiet;
    Runner_SetGameData(m_file.data(), m_file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    if (!Loader_LastError().empty() || !LoadGameData() || !Loader_LastError().empty()) {
      m_error = Loader_LastError();
      return;
    }
    RoomOrder_Load(Loader_RoomOrder(), Loader_RoomOrderCount());
    auto start = std::chrono::steady_clock::now();
    StartGame();
    m_startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_started = true;
  }

  ~BenchWorld() {
    QuietStdout quiet;
    if (m_started) EndGame();
    Run_FreePersistentInstances();
    Runner_Settings().runFlag = 0;
    ObjectLists_Free();
    TimeLine_Free();
    Run_FreeGlobals();
    Sprite_SetSizeSource(nullptr);
    Instance_SetSpriteHooks(nullptr);
    Code_Function_Clear();
    Room_SetCurrent(-1, nullptr);
    Room_Free();
    Instance_FreeAll();
    Object_Free();
    Script_FreeAll();
    Code_FreeList();
    Library_FreeInitCode();
    Code_SetCompiledTable(nullptr, 0);
    Error_FreeState();
    Runner_UnloadGame();
    Option_SetDefaults();
    Option_Free();
    Variable_Free();
    Run_SetRoomChange(kRoomChangeNone);
  }

  const std::string& Error() const { return m_error; }
  // Milliseconds that starting the game took (entering the room with its create events).
  double StartMs() const { return m_startMs; }
  int ActiveCount() const {
    int n = 0;
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) ++n;
    return n;
  }

 private:
  std::vector<uint8_t> m_file;
  std::string m_error;
  bool m_started = false;
  double m_startMs = 0.0;
  SInstanceSpriteHooks m_sprites{};
};

void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchWorld world(count);
  if (!world.Error().empty()) {
    state.SkipWithError(world.Error().c_str());
    return;
  }
  if (world.ActiveCount() != count) {
    state.SkipWithError("the room does not hold every instance");
    return;
  }
  Run_Frame();  // the first frame fires the alarms set by the create events
  gSteps = gAlarms = 0;
  int64_t frames = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Run_Frame();
    ++frames;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (gSteps != frames * count || gAlarms != frames * count || Run_GetRoomChange() != kRoomChangeNone) {
    state.SkipWithError("not every instance ran its step and alarm event in every frame");
    return;
  }
  state.counters["fps"] = static_cast<double>(frames) / seconds;
  state.counters["us_per_instance_step"] = seconds * 1e6 / (static_cast<double>(frames) * count);
  state.counters["start_ms"] = world.StartMs();
  state.SetItemsProcessed(frames * count);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

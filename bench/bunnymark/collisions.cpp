// A collision event at constant density: rooms of 1,000 and 10,000 instances of one object that collides
// with itself, spread on a grid whose room grows with the count, each instance moving a little every step
// so that neighbours meet now and then. The figure is the 10,000-instance frame against the 1,000-instance
// frame: a broad phase keeps it near 10, testing every pair near 100.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/app/Kestrun.h"
#include "bench/bunnymark/InstanceWorld.h"
#include "bench/cases/BenchCase.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

enum CollisionCode : int32_t { kCodeStep, kCodeCollision, kCodeCount };
constexpr int kSpacing = 40;
constexpr int kWarmUpFrames = 12;

int64_t gMeetings = 0;
int gRoomSide = 0;

// A velocity of -2 .. 2 on each axis from a hash of the id, wrapping round the room.
void onStep(CInstance* self, CInstance*) {
  uint32_t h = static_cast<uint32_t>(self->id) * 2654435761u;
  float vx = static_cast<float>((h >> 8) % 5) - 2, vy = static_cast<float>((h >> 16) % 5) - 2;
  float side = static_cast<float>(gRoomSide);
  float nx = std::fmod(self->x + vx + side, side), ny = std::fmod(self->y + vy + side, side);
  self->SetPosition(nx, ny);
}
void onCollision(CInstance*, CInstance*) { ++gMeetings; }

const SCompiledCode kTable[kCodeCount] = {
    Code_EventEntry("collide_step", onStep),
    Code_EventEntry("collide_meet", onCollision),
};

EventDesc eventOf(int32_t type, int32_t number, int32_t code) {
  EventDesc e;
  e.type = type;
  e.number = number;
  e.code.index = code;
  return e;
}

GameDescription roomOf(int count) {
  GameDescription g;
  g.codeMode = CodeMode::Index;
  ObjectDesc object;
  object.name = "ball";
  object.sprite = 0;
  object.events = {eventOf(ev_step, ev_step_normal, kCodeStep), eventOf(ev_collision, 0, kCodeCollision)};
  g.objects.push_back(object);
  int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  gRoomSide = perRow * kSpacing;
  RoomDesc room;
  room.name = "arena";
  room.width = gRoomSide;
  room.height = gRoomSide;
  room.speed = 60;
  for (int i = 0; i < count; ++i) {
    InstanceDesc in;
    in.object = 0;
    in.x = i % perRow * kSpacing;
    in.y = i / perRow * kSpacing;
    room.instances.push_back(in);
  }
  g.rooms.push_back(room);
  return g;
}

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

// A started game in the arena room, torn down in the reverse order.
class Arena {
 public:
  explicit Arena(int count) {
    Runner_InstallHooks();  // what start-up installs for the lower layers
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
    Run_InitGlobals();
    ProcessMessages();
    Runner_Settings().runFlag = 1;
    std::string error;
    if (!DataFile_Write(roomOf(count), &m_file, &error)) return;
    BenchQuietStdout quiet;
    Runner_SetGameData(m_file.data(), m_file.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    if (!Loader_LastError().empty() || !LoadGameData() || !Loader_LastError().empty()) return;
    RoomOrder_Load(Loader_RoomOrder(), Loader_RoomOrderCount());
    // No window is made, so its client size is 0 x 0: an application surface of that size cannot be
    // made, and every frame would ask for one again and log the failure. The frames draw straight to
    // the (absent) window instead.
    GR_AppSurface_SetEnabled(false);
    StartGame();
    m_started = true;
  }

  ~Arena() {
    BenchQuietStdout quiet;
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
    GR_AppSurface_SetEnabled(true);
  }

  bool Started() const { return m_started; }

 private:
  std::vector<uint8_t> m_file;
  bool m_started = false;
  SInstanceSpriteHooks m_sprites{};
};

// The best frame time in milliseconds over `runs` runs of `frames` frames, and the meetings counted.
double frameMs(int count, int runs, int frames, int64_t* meetings) {
  Arena arena(count);
  if (!arena.Started()) return -1;
  // The first frames spread the instances out of their rows, after which neighbours meet at a steady rate.
  for (int f = 0; f < kWarmUpFrames; ++f) Run_Frame();
  double best = 1e30;
  gMeetings = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) Run_Frame();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms / frames);
  }
  *meetings = gMeetings;
  return best;
}

void collisionsAtConstantDensity(BenchReport& report) {
  // The large room's frames are few and long: more runs of them, so that one slow moment of the machine
  // does not decide its best.
  constexpr int kSmallRuns = 3, kSmallFrames = 20, kLargeRuns = 10, kLargeFrames = 2;
  int64_t smallMeetings = 0, largeMeetings = 0;
  double small = frameMs(1000, kSmallRuns, kSmallFrames, &smallMeetings);
  double large = frameMs(10000, kLargeRuns, kLargeFrames, &largeMeetings);
  if (small <= 0 || large <= 0) {
    report.note("the arena did not start");
    return;
  }
  report.note("1k instances: " + std::to_string(small) + " ms a frame, " + std::to_string(smallMeetings) +
              " collision events over " + std::to_string(kSmallRuns * kSmallFrames) + " frames");
  report.note("10k instances: " + std::to_string(large) + " ms a frame, " + std::to_string(largeMeetings) +
              " collision events over " + std::to_string(kLargeRuns * kLargeFrames) + " frames");
  report.figure("10k vs 1k instances, collision event", large, small, "ms", 15.0);
}

BENCH_CASE("collisions", collisionsAtConstantDensity);

}  // namespace

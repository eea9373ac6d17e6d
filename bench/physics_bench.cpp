// A room of 2,000 bodies (boxes and circles of 8 pixels, in a grid above a static floor) falling into a
// pile at gravity 10, room speed 60, update speed 60, 10 iterations. Each benchmark iteration is one game
// step of the world (stepping, placing the instances, raising the collision events); the time per
// iteration is the time per step. The first 300 steps (five seconds of game time, most of the falling
// and piling) are measured, then the next 300 (the pile at rest, partly asleep).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/code/Code_Error.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Services.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/app/Kestrun.h"

namespace {

constexpr int kBodies = 2000;
constexpr int kColumns = 50;

class QuietConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};

QuietConsole gQuiet;
CRoom* gRoom = nullptr;

// Every fixture collides with every other: the bench has no collision events to derive categories from.
void collideAll(CPhysicsWorld* w) {
  for (b2Body* b = w->world->GetBodyList(); b; b = b->GetNext())
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) PhysicsFilter_Set(f, 1, 0xFFFFFFFFu, 0);
}

void buildRoom() {
  Runner_InstallHooks();  // what start-up installs for the lower layers
  Dialogs_SetHeadless(true);
  DebugConsole = &gQuiet;
  Object_Init();
  Object_Add();
  Room_Init();
  Room_Add();
  Run_InitGlobals();
  Room_SetLastInstanceId(100000);
  Run_SetRoomObjectCount(1);
  gRoom = new CRoom();
  gRoom->CreateFromResource(Room_Get(0), true);
  Run_SetRoomObject(0, gRoom);
  Room_SetCurrent(0, gRoom);
  gRoom->room_speed = 60;
  gRoom->physicsWorld = new CPhysicsWorld(0.1f, 60);
  CPhysicsWorld* w = gRoom->physicsWorld;
  CPhysicsFixture* floor = PhysicsFixture_Create();
  floor->SetBoxShape(60.0f, 1.0f);
  w->BindFixture(floor, gRoom->CreateInstance(500.0f, 1200.0f, 0), 0.0f, 0.0f);
  CPhysicsFixture* box = PhysicsFixture_Create();
  box->SetBoxShape(0.8f, 0.8f);
  box->def.density = 1.0f;
  CPhysicsFixture* ball = PhysicsFixture_Create();
  ball->SetCircleShape(0.8f);
  ball->def.density = 1.0f;
  for (int i = 0; i < kBodies; ++i) {
    float x = 100.0f + 18.0f * static_cast<float>(i % kColumns) + static_cast<float>(i / kColumns % 2) * 4.0f;
    float y = 1150.0f - 18.0f * static_cast<float>(i / kColumns);
    w->BindFixture(i % 2 ? ball : box, gRoom->CreateInstance(x, y, 0), 0.0f, 0.0f);
  }
  collideAll(w);
}

void BM_PhysicsPile(benchmark::State& state) {
  if (!gRoom) buildRoom();
  for (auto _ : state) gRoom->physicsWorld->Step(60, false);
  int awake = 0;
  for (b2Body* b = gRoom->physicsWorld->world->GetBodyList(); b; b = b->GetNext()) awake += b->IsAwake() ? 1 : 0;
  state.counters["awake"] = awake;
  state.counters["contacts"] = gRoom->physicsWorld->world->GetContactCount();
}
BENCHMARK(BM_PhysicsPile)->Name("physics_pile_falling_2000")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsPile)->Name("physics_pile_resting_2000")->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

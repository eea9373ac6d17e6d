// The draw phase of a room of 10,000 sprite instances seen through 3 views, on the headless device:
// the time of one Room_Draw, finished on the device (a pixel read waits for the drawing).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/Base/Random.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "Host/Heap/Heap.h"
#include "engine/app/Kestrun.h"

namespace {

constexpr int kInstances = 10000;

void BM_RoomDraw_10000Sprites_3Views(benchmark::State& state) {
  Heap_KeepFreedMemory();  // the program's heap settings, as start-up makes them
  Runner_InstallHooks();  // what start-up installs for the lower layers
  GR_Window_Create(640, 480);
  if (!GR_D3D_Init(640, 480, 0)) {
    state.SkipWithError("no device");
    return;
  }
  Object_Init();
  TBitmap* bitmap = TBitmap_Create(16, 16, 0xFF40C080u);
  int32_t sprite = Sprite_AddEmpty();
  Sprite_CreateFromBitmap(sprite, bitmap, false, false, false, true, 8, 8, true);
  TBitmap_Free(bitmap);
  int32_t object = Object_Add();
  auto* room = new CRoom();
  room->room_width = 1280;
  room->room_height = 960;
  room->view_enabled = true;
  room->views[0] = {true, 0, 0, 640, 480, 0, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1};
  room->views[1] = {true, 640, 0, 640, 480, 320, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1};
  room->views[2] = {true, 0, 480, 1280, 480, 0, 240, 640, 240, 0, 32, 32, -1, -1, -1, -1};
  Room_SetCurrent(0, room);
  Random_SetSeed(1);
  for (int i = 0; i < kInstances; ++i) {
    CInstance* inst =
        room->CreateInstance(static_cast<float>(Random_Real(1280)), static_cast<float>(Random_Real(960)), object);
    inst->visible = true;
    inst->SetSpriteIndex(sprite);
  }
  for (auto _ : state) {
    Room_Draw();
    benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
  }
  state.counters["sprites"] = kInstances;
  Room_SetCurrent(-1, nullptr);
  delete room;
  GR_Texture_FreeAll();
  GR_D3D_Shutdown();
  GR_Window_Destroy();
}
BENCHMARK(BM_RoomDraw_10000Sprites_3Views)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

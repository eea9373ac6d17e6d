// Loads arbitrary bytes as a saved game into a small running world. A refused load must leave the world
// exactly as it was (the same save bytes, the same tracked memory); an accepted one must give a world
// that saves and loads back to the same bytes. Without a crash, a hang or a sanitizer report.
//
// Input: a first byte with bit 0 clear loads the rest as it is. With bit 0 set, the rest damages a
// valid save of the starting world: two bytes give the length it is cut to, then each three bytes give
// an offset (two bytes) and a value XORed into the byte there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

class QuietConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};

QuietConsole gQuiet;
// A save of the starting world, and one of the world as it stands (it changes with each accepted load).
std::vector<uint8_t> gValid;
std::vector<uint8_t> gCurrent;

std::vector<uint8_t> saveWorld() {
  int32_t index = Buffer_Create(1024, BUFFER_GROW, 1);
  if (!GameSave_SaveBuffer(index)) __builtin_trap();
  IBuffer* b = Buffer_Get(index);
  std::vector<uint8_t> bytes(b->data, b->data + b->position);
  Buffer_Delete(index);
  return bytes;
}

bool loadWorld(const std::vector<uint8_t>& bytes) {
  int32_t index = Buffer_CreateOverMemory(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), false);
  bool queued = GameSave_QueueLoad(index);
  Buffer_Delete(index);
  return queued && GameSave_ProcessQueuedLoad();
}

// Two objects, three rooms; room 0 persistent and kept with a tile, room 2 current with instances, a
// deactivated one among them; two global variables (one an array) and a virtual key.
void buildWorld() {
  Object_Init();
  Object_Add();
  Object_Add();
  Room_Init();
  for (int i = 0; i < 3; ++i) Room_Add();
  Variable_CreateGlobals();
  Run_InitGlobals();
  Room_SetLastInstanceId(100000);
  Room_SetLastTileId(10000000);
  Run_SetRoomObjectCount(3);

  auto* kept = new CRoom();
  kept->CreateFromResource(Room_Get(0), true);
  kept->room_persistent = true;
  STile tile{};
  tile.width = tile.height = 16;
  tile.xscale = tile.yscale = tile.alpha = 1.0f;
  tile.visible = true;
  kept->AddTile(tile);
  Run_SetRoomObject(0, kept);

  auto* here = new CRoom();
  here->CreateFromResource(Room_Get(2), true);
  Run_SetRoomObject(2, here);
  Room_SetCurrent(2, here);
  here->CreateInstance(1.0f, 2.0f, 0);
  here->CreateInstance(3.0f, 4.0f, 1)->SetAlarm(0, 7);
  Instance_SetDeactivated(here->CreateInstance(5.0f, 6.0f, 0), true);
  here->ApplyActivations();

  SValue v{};
  Value_SetString(&v, "text");
  Variable_WriteGlobal(Code_Variable_LookupOrAdd("a"), 1, &v);
  Value_Free(&v);
  Value_SetReal(&v, 2.0);
  Variable_WriteGlobal(Code_Variable_LookupOrAdd("b"), -1, &v);
  IO_MakeVirtualKeys();
  IO_GetVirtualKey(1)->flags = VIRTUAL_KEY_IN_USE;
  Globals_SetCaptionScore("Score: ");
}

// Loads the world back with 16 globalvar flags in place of the 10000 a game starts with, so that each
// save is small and the fuzzer quick.
void shrinkFlags() {
  Buffer_Standard b(1024, BUFFER_GROW, 1);
  GameSave_WriteGlobals(&b);
  Variable_SaveGlobals(&b);
  size_t roomsAt = static_cast<size_t>(b.position);
  size_t flagsAt = roomsAt - 4 * (static_cast<size_t>(Variable_GlobalVarFlagCount()) + 1);
  std::vector<uint8_t> bytes = saveWorld();
  bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(flagsAt + 4 + 16 * 4), bytes.begin() + static_cast<ptrdiff_t>(roomsAt));
  int32_t count = 16;
  std::memcpy(&bytes[flagsAt], &count, 4);
  if (!loadWorld(bytes) || Variable_GlobalVarFlagCount() != 16) __builtin_trap();
}

std::vector<uint8_t> damagedSave(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = gValid;
  size_t cut = bytes.size();
  if (size >= 2) cut = (data[0] | size_t(data[1]) << 8) % (bytes.size() + 1);
  bytes.resize(cut);
  for (size_t i = 2; i + 3 <= size && cut > 0; i += 3) bytes[(data[i] | size_t(data[i + 1]) << 8) % cut] ^= data[i + 2];
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Dialogs_SetHeadless(true);
  DebugConsole = &gQuiet;
  buildWorld();
  shrinkFlags();
  gValid = saveWorld();
  gCurrent = gValid;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes =
      data[0] & 1 ? damagedSave(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  int64_t blocks = MemoryManager::TotalBlocks();
  int64_t total = MemoryManager::TotalBytes();
  if (!loadWorld(bytes)) {
    if (MemoryManager::TotalBlocks() != blocks || MemoryManager::TotalBytes() != total) __builtin_trap();
    if (saveWorld() != gCurrent) __builtin_trap();
    return 0;
  }
  // What was accepted is a whole world: it saves and loads back to the same bytes.
  std::vector<uint8_t> again = saveWorld();
  if (!loadWorld(again) || saveWorld() != again) __builtin_trap();
  gCurrent = std::move(again);
  return 0;
}

// Starting and ending the game, entering and leaving rooms, the room objects of the run and the
// persistent instances carried from one room to the next.
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Execute.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/world/Extension/Extension_Calls.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main_Internal.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler.h"

namespace {

constexpr int32_t kCarriedInitialCapacity = 10;
constexpr int32_t kCarriedGrowth = 5;

void deleteRoom(CRoom* room) {
  if (room == Room_GetCurrent()) Room_SetCurrent(-1, nullptr);
  delete room;
}

void growRooms(int32_t count) {
  SRunState& s = Run_State();
  if (count <= s.roomCount) return;
  MemoryManager::ResizeRef(s.rooms, sizeof(CRoom*) * static_cast<size_t>(count), __FILE__, __LINE__);
  for (int32_t i = s.roomCount; i < count; ++i) s.rooms[i] = nullptr;
  s.roomCount = count;
}

void freeRooms() {
  SRunState& s = Run_State();
  for (int32_t i = 0; i < s.roomCount; ++i) deleteRoom(s.rooms[i]);
  MEM_FREE(s.rooms);
  s.rooms = nullptr;
  s.roomCount = 0;
}

void appendCarried(CInstance* copy) {
  SRunState& s = Run_State();
  if (s.carriedCount == s.carriedCapacity) {
    int32_t capacity = s.carriedCapacity == 0 ? kCarriedInitialCapacity : s.carriedCount + kCarriedGrowth;
    MemoryManager::ResizeRef(s.carried, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__);
    s.carriedCapacity = capacity;
  }
  s.carried[s.carriedCount++] = copy;
}

// An instance outside every list with the source's id, object and state.
CInstance* copyOf(const CInstance* source) {
  auto* copy = new CInstance(source->x, source->y, source->id, source->object_index, false);
  copy->CopyFrom(source, false);
  return copy;
}

CInstance* findActive(CRoom* room, int32_t id) {
  for (CInstance* i = room->activeFirst; i; i = i->next)
    if (i->id == id) return i;
  return nullptr;
}

// Puts each carried instance into the entered room (in the order they were carried), then forgets them.
void placeCarried(CRoom* room) {
  SRunState& s = Run_State();
  for (int32_t k = 0; k < s.carriedCount; ++k) {
    CInstance* carried = s.carried[k];
    CInstance* target = findActive(room, carried->id);
    if (target) {
      target->CopyFrom(carried, true);
      // The copied depth may differ from the one the instance was sorted by.
      room->RemoveFromDepthList(target);
      room->AddToDepthList(target);
    } else {
      target = new CInstance(carried->x, carried->y, carried->id, carried->object_index, false);
      target->CopyFrom(carried, true);
      room->AddToDepthList(target);
      Instance_AddToHash(target);
    }
    target->RebuildPhysicsBody(room->physicsWorld);
    target->carriedOver = true;
    delete carried;
  }
  MEM_FREE(s.carried);
  s.carried = nullptr;
  s.carriedCount = 0;
  s.carriedCapacity = 0;
}

// Create events and instance creation code of the instances a new room was built with.
void createRoomInstances(CRoom* room) {
  // Codes without text run nothing; they are run only to be counted while the debugger profiles.
  bool codeRuns = (room->record && room->record->instancesWithCode > 0) || ProfilerActive();
  // While no id has left the hash or been added twice since the room was built, each id finds the
  // instance made for it, and the walk takes that one without looking the id up (nor waiting for the
  // hash's memory); the record a few places on is fetched meanwhile.
  constexpr int32_t kAhead = 24;
  const int32_t count = room->newInstanceCount;
  for (int32_t k = 0; k < count; ++k) {
    CInstance* instance;
    if (Instance_IdChanges() == room->newInstanceIdChanges) {
      if (k + kAhead < count) Instance_PrefetchState(room->newInstances[k + kAhead]);
      instance = room->newInstances[k];
    } else {
      instance = Instance_Get(room->newInstanceIds[k]);
      if (!instance) continue;
    }
    if (instance->carriedOver) {
      instance->carriedOver = false;
      continue;
    }
    if (instance->destroyed) continue;
    PerformEvent(instance, instance, instance->object_index, ev_create, 0);
    if (codeRuns && instance->CreationCode()) {
      SValue result{};
      Code_ExecuteReportError(instance, instance, instance->CreationCode(), &result);
      Value_Free(&result);
    }
    instance->created = true;
  }
  room->ClearNewInstances();
}

void runRoomCreationCode(CRoom* room) {
  CInstance* temporary = Instance_CreateTemporary();
  SValue result{};
  Code_ExecuteReportError(temporary, temporary, room->creationCode, &result);
  Value_Free(&result);
  Instance_DestroyTemporary(temporary);
}

// A persistent room entered again: its instances rejoin their objects' lists and the id hash.
void rejoinRoom(CRoom* room) {
  for (CInstance* i = room->activeFirst; i; i = i->next) {
    if (i->object) i->object->AddInstance(i);
    Instance_AddToHash(i);
  }
  for (CInstance* i = room->inactiveFirst; i; i = i->next) Instance_AddToHash(i);
}

// Leaving a persistent room: what stays in the room object leaves the object lists and the id hash.
void storeRoom(CRoom* room) {
  for (CInstance* i = room->activeFirst; i; i = i->next) {
    if (i->destroyed || i->deactivated || i->persistent) continue;
    if (CObject* object = i->ListedObject()) object->RemoveInstance(i);
    Instance_RemoveFromHash(i);
  }
  for (CInstance* i = room->inactiveFirst; i; i = i->next) Instance_RemoveFromHash(i);
}

void performAllAndClean(CRoom* room, int32_t number) {
  PerformEventAll(ev_other, number);
  room->DestroyMarkedInstancesIfAny();
}

}  // namespace

void Run_DiscardCarried() {
  SRunState& s = Run_State();
  for (int32_t i = 0; i < s.carriedCount; ++i) delete s.carried[i];
  MEM_FREE(s.carried);
  s.carried = nullptr;
  s.carriedCount = 0;
  s.carriedCapacity = 0;
}

void Run_FreePersistentInstances() { Run_DiscardCarried(); }

namespace {
void enterFirstRoom() {
  int32_t first = Room_First();
  if (first >= 0) {
    Run_EnterRoom(first, true);
  } else {
    // A game without rooms has nothing to run: it ends after its first tick.
    DebugConsole->Output("The game has no rooms.\n");
    Run_State().roomChange = kRoomChangeEndGame;
  }
}
}  // namespace

void Run_EnterFirstRoom() {
  Run_State().waitForDebugger = false;
  enterFirstRoom();
}

void StartGame() {
  DebugConsole->Output("StartGame()\n");
  ObjectLists_Build();
  SRunGlobals& g = Globals_Run();
  g.score = 0;
  g.lives = -1;
  g.cursorSprite = -1;
  g.frameNumber = 0;
  g.transitionKind = 0;
  g.gameId = Loader_GameId();
  const SRunHooks& hooks = Run_Hooks();
  bool windowOpen = hooks.debugWindowExists && hooks.debugWindowExists();
  if (Runner_Settings().debugMode && hooks.debugWindowCreate && !windowOpen) {
    DebugConsole->Output("Create Debug Form\n");
    hooks.debugWindowCreate();
  }
  Library_RunInitCode();
  if (!Extension_CallInitFunctions()) return;
  GR_Window_SetCursor(Option_Word(kOptShowCursor) ? 0 : -1);
  freeRooms();
  growRooms(Room_Count());
  // Instances carried out of the last room of an ended game are discarded.
  Run_DiscardCarried();
  if (!Run_State().waitForDebugger) enterFirstRoom();
  DebugConsole->Output("StartGame() - DONE\n");
  LogTotalMemory();
}

void EndGame() {
  if (Runner_Settings().debugMode && Run_Hooks().debugWindowDelete) Run_Hooks().debugWindowDelete();
  Run_LeaveRoom(true);
  freeRooms();
  Room_SetCurrent(-1, nullptr);
  if (Extension_CallFinalFunctions()) GR_Window_SetCursor(0);
}

void Run_EnterRoom(int32_t n, bool first) {
  SRunState& s = Run_State();
  s.roomChange = kRoomChangeNone;
  if (first) IO_Clear();
  Effect_Clear();
  if (n < 0) return;
  growRooms(n + 1);
  CRoom* room = s.rooms[n];
  bool created = room == nullptr;
  if (room) {
    Room_SetCurrent(n, room);
    rejoinRoom(room);
  } else {
    room = new CRoom();
    s.rooms[n] = room;
    Room_SetCurrent(n, room);
    room->CreateFromResource(Room_Get(n), true);
  }
  Room_UpdateWindowSize();
  placeCarried(room);
  if (created) createRoomInstances(room);
  room->DestroyMarkedInstancesIfAny();
  if (first) performAllAndClean(room, ev_game_start);
  if (created && room->creationCode) runRoomCreationCode(room);
  performAllAndClean(room, ev_room_start);
}

void Run_LeaveRoom(bool ending) {
  SRunState& s = Run_State();
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  room->DestroyMarkedInstancesIfAny();
  int32_t saved = s.roomChange;
  s.roomChange = kRoomChangeNone;
  performAllAndClean(room, ev_room_end);
  if (ending) performAllAndClean(room, ev_game_end);
  // A fatal error raised by these events still ends the game.
  if (s.roomChange != kRoomChangeQuit) s.roomChange = saved;
  IO_ClearVirtualKeys();
  // Changes queued by the events above belong to this room's instances.
  Run_ProcessDeferred();

  Run_DiscardCarried();
  for (CInstance* i = room->activeFirst; i; i = i->next) {
    if (!i->persistent || i->destroyed || i->deactivated) continue;
    appendCarried(copyOf(i));
    Instance_MarkDestroyed(i);
  }
  room->DestroyMarkedInstancesIfAny();

  int32_t index = Room_GetCurrentIndex();
  if (room->room_persistent) {
    storeRoom(room);
  } else {
    if (index >= 0 && index < s.roomCount && s.rooms[index] == room) s.rooms[index] = nullptr;
    deleteRoom(room);
  }
  Room_SetCurrent(-1, nullptr);
}

void Run_GotoRoom(int32_t room) {
  Run_LeaveRoom(false);
  if (Run_State().roomChange == kRoomChangeQuit) return;
  Run_EnterRoom(room, false);
}

int32_t Run_RoomObjectCount() { return Run_State().roomCount; }

CRoom* Run_GetRoomObject(int32_t index) {
  SRunState& s = Run_State();
  return index >= 0 && index < s.roomCount ? s.rooms[index] : nullptr;
}

void Run_SetRoomObjectCount(int32_t count) {
  SRunState& s = Run_State();
  if (count < 0) count = 0;
  if (count >= s.roomCount) {
    growRooms(count);
    return;
  }
  for (int32_t i = count; i < s.roomCount; ++i) deleteRoom(s.rooms[i]);
  if (count == 0) {
    MEM_FREE(s.rooms);
    s.rooms = nullptr;
  } else {
    MemoryManager::ResizeRef(s.rooms, sizeof(CRoom*) * static_cast<size_t>(count), __FILE__, __LINE__);
  }
  s.roomCount = count;
}

void Run_SetRoomObject(int32_t index, CRoom* room) {
  SRunState& s = Run_State();
  if (index < 0 || index >= s.roomCount) return;
  if (s.rooms[index] != room) deleteRoom(s.rooms[index]);
  s.rooms[index] = room;
}

int32_t Run_CarriedCount() { return Run_State().carriedCount; }

// The game's clock: starting and ending the game, entering and leaving rooms with persistent instances
// carried across, the timed tick of the main loop, the frame with its phases in a fixed order and the
// deferred instance changes applied between them, and the room-change codes.
//
// While the room-change code is not kRoomChangeNone, events do not run (except the create event of a
// persistent instance) and the remaining phases of the frame are skipped; the tick then acts on the code.
#pragma once
#include <cstdint>

#include "engine/core/Platform/List.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Globals/Run_Globals.h"

class CInstance;
class CRoom;

// The frame's deferred lists (object changes, depth changes, activations), each made on first use and
// null until then; owned and written by Run_Deferred.cpp, read here by the counts.
struct SRunDeferredLists {
  List<CInstance>* objectChanges;
  List<CInstance>* depthChanges;
  List<CInstance>* activations;
};
extern SRunDeferredLists gRunDeferred;
inline int32_t runDeferredCount(const List<CInstance>* list) { return list ? list->GetCount() : 0; }

inline constexpr int32_t kRoomChangeNone = -1;
inline constexpr int32_t kRoomChangeEndGame = -100;
inline constexpr int32_t kRoomChangeRestart = -200;
inline constexpr int32_t kRoomChangeQuit = -400;

// Resets the run globals, puts the frame's instance and room hooks in place and empties the deferred
// lists (every start-up).
void Run_InitGlobals();
// Frees the run's texts and the deferred lists' storage and resets the game id and the application
// surface state (end of each cycle).
void Run_FreeGlobals();
// Deletes every carried-over persistent instance and frees the array (shut-down, after the instances
// and before the objects).
void Run_FreePersistentInstances();

// Builds the event lists, runs the library and extension initialisation and enters the first room.
void StartGame();
// Leaves the room with the game-end events, deletes every room object and runs the extensions'
// finalisation.
void EndGame();
void Run_Start();
void Run_EnterMainLoop();
// Clears the run and paused flags (the cycle then shuts down).
void Run_Stop();
// One timed tick; returns the room speed (60 without a room).
int64_t Run_Tick();
// One frame of world work.
void Run_Frame();

// Room entry and exit. Run_GotoRoom leaves without ending the game, then enters without the first-room
// flag.
void Run_EnterRoom(int32_t room, bool first);
void Run_LeaveRoom(bool ending);
void Run_GotoRoom(int32_t room);

// The deferred changes: object changes, depth re-sorting, activations.
void Run_ProcessDeferred();
void Run_ApplyObjectChanges();
void Run_ApplyDepthChanges();
void Run_ClearDeferredLists();
// Queue an instance (once) on the object-change, depth-change or activation list.
void Run_DeferObjectChange(CInstance* instance);
void Run_DeferDepthChange(CInstance* instance);
void Run_DeferActivation(CInstance* instance);
// Walk the object-change and the activation list in order.
void Run_VisitObjectChanges(InstanceVisitor visit, void* context);
void Run_VisitActivations(InstanceVisitor visit, void* context);
// How many instances wait on each list; read inline, so that a query asking whether anything waits makes
// no call.
inline int32_t Run_ObjectChangeCount() { return runDeferredCount(gRunDeferred.objectChanges); }
inline int32_t Run_DepthChangeCount() { return runDeferredCount(gRunDeferred.depthChanges); }
inline int32_t Run_ActivationCount() { return runDeferredCount(gRunDeferred.activations); }

// Friction, gravity, paths and speeds of every active instance, or the physics world's step; true when
// the room has a physics world (collisions are then skipped).
bool Run_UpdateMotion(bool anyPath);

// Debugger entries.
void Run_PauseForDebugger();
void Run_DebugStep();
void Run_DebugFrame();
bool Run_IsPaused();
// Pauses or resumes the ticks' frames (the debugger's pause).
void Run_SetPaused(bool paused);
// Ends the wait for a debugger and enters the first room, as the start of a game does.
void Run_EnterFirstRoom();
// Whether the run waits for a debugger to connect before it enters the first room (set by start-up when
// the debug server started).
void Run_SetWaitForDebugger(bool wait);
bool Run_GetWaitForDebugger();

int32_t Run_GetRoomChange();
// Where the pending room change is kept (the word never moves), for code that tests it on every event.
const int32_t* Run_RoomChangeWord();
void Run_SetRoomChange(int32_t code);
// Frames counted in the last full second (the fps built-in).
int32_t Run_FramesPerSecond();
// Turns the frame wait on or off (a connected debugger may turn it off).
void Run_SetWaitEnabled(bool enabled);
// The frame clock's target time in microseconds.
int64_t Run_TargetTime();
// Microseconds between the starts of the last two frames (delta_time).
int64_t Run_DeltaTime();

// The room objects built by room entry, indexed by room index; a slot is null for a room not built (or
// not kept). Saved games read and rebuild them.
int32_t Run_RoomObjectCount();
CRoom* Run_GetRoomObject(int32_t index);
// Resizes the array (new slots null; room objects in dropped slots are deleted).
void Run_SetRoomObjectCount(int32_t count);
// Stores a room object (the slot's previous one, when different, is deleted); nothing outside the array.
void Run_SetRoomObject(int32_t index, CRoom* room);

// The carried-over persistent instances waiting for the next room.
int32_t Run_CarriedCount();

// The clock the tick reads and sleeps on: Timing_Microseconds and Timing_Sleep unless replaced.
struct SRunClock {
  int64_t (*now)();
  void (*sleep)(int64_t microseconds);
};
// Puts another clock in place (both entries set); null puts the real one back.
void Run_SetClock(const SRunClock* clock);

// Called first in every frame to apply a queued game load (the saved-game module puts its routine here);
// null removes it.
void Run_SetQueuedLoadHandler(bool (*handler)());

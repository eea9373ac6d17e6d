// Room and game built-ins: changing rooms, the room order, ending and restarting the game, saving and
// loading it, room transitions and sleeping.
#include "engine/core/Base/Timing.h"
#include "engine/builtins/Function/Function_Game.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Transition.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

// Room changes, ending and restarting are passed on as commands, and saving and loading go to the
// GameSave functions. The queries for the next and previous room answer -1 at the ends of the room
// order or for a room that does not exist. The save and load built-ins act only on exactly one
// argument of the right kind and return -1 whether they acted or not. gSleep starts as null and,
// once set, takes the place of Timing_Sleep in F_Sleep.
GameSleepRoutine gSleep = nullptr;

}  // namespace

// Setting null brings Timing_Sleep back. The routine receives its time in microseconds.
void Game_SetSleepRoutine(GameSleepRoutine routine) { gSleep = routine; }

BUILTIN(F_RoomGoto) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  Command_RoomGoto(a.Round(0));
}

BUILTIN(F_RoomGotoPrevious) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  Command_RoomGotoPrevious();
}

BUILTIN(F_RoomGotoNext) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  Command_RoomGotoNext();
}

BUILTIN(F_RoomPrevious) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  int32_t room = a.Round(0);
  // The tests run left to right, so Room_Previous is called only for an existing room that is not
  // the first.
  Value_SetReal(&result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

BUILTIN(F_RoomNext) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  int32_t room = a.Round(0);
  // Mirrors F_RoomPrevious: the last room and a missing one both give -1.
  Value_SetReal(&result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

BUILTIN(F_RoomRestart) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  Command_RoomRestart();
}

BUILTIN(F_GameEnd) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  Command_GameEnd();
}

BUILTIN(F_GameRestart) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  F_GameRestart_Direct();
}

BUILTIN(F_GameLoad) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The raw argc is tested, so a call with a second argument loads nothing.
  if (argc == 1 && a.IsString(0)) GameSave_Load(a.Text(0));
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_GameSave) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  if (argc == 1 && a.IsString(0)) GameSave_Save(a.Text(0));
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_GameSaveBuffer) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The buffer is given by number, so a string argument is ignored here, the reverse of
  // F_GameSave.
  if (argc == 1 && a.IsReal(0)) GameSave_SaveBuffer(a.Round(0));
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_GameLoadBuffer) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  if (argc == 1 && a.IsReal(0)) GameSave_QueueLoad(a.Round(0));
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_TransitionDefine) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  const char* name = a.Text(1);
  // Text gives null for an argument that is not a string. The test of name then keeps
  // Transition_Define from being called, and the answer is 0. A string without text is still
  // passed on.
  Value_SetReal(&result, name && Transition_Define(a.Round(0), name) ? 1.0 : 0.0);
}

BUILTIN(F_TransitionExists) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  Value_SetReal(&result, TransFunctionExists(a.Round(0)) ? 1.0 : 0.0);
}

BUILTIN(F_Sleep) {
  (void)result, (void)self, (void)other;
  // The script's time is in milliseconds and is scaled before rounding, so fractions count: 250
  // gives 250000 microseconds and 1.5 gives 1500.
  SGameArgs a(argc, args);
  // Timing_Sleep waits at most 3 seconds.
  int64_t microseconds = Convert_RoundToInt64(a.Real(0) * 1000.0);
  (gSleep ? gSleep : Timing_Sleep)(microseconds);
}

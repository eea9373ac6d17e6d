// Path and motion-planning built-ins: starting and ending paths, the linear and potential steps and
// paths of the world commands, and the motion-planning grids.
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Motion/MotionGrid.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

// The step and path built-ins forward to the Command_Mp functions. The plain forms aim at
// COMMAND_TARGET_ALL and let the script choose the last flag, while the Object forms take a target
// from the script and fix that flag to true. Those that fill a path first look it up through
// pathArgument and stop when there is none. The grid built-ins hand a grid number and rounded
// integers to the MotionGrid functions, and F_MpGridAddInstances also works out which instances to
// add.
void setResult(SValue& result, bool value) { Value_SetReal(&result, value ? 1.0 : 0.0); }

// The path of a rounded path argument; null, after the non-fatal error "Trying to assign to a
// non-existing path.", when there is none.
CPath* pathArgument(const SGameArgs& a, int32_t i) {
  int32_t index = a.Round(i);
  // The index is checked before Path_Get is called. Each caller returns on null without writing
  // result.
  if (!Path_Exists(index)) {
    Error_ShowRuntime("Trying to assign to a non-existing path.", false);
    return nullptr;
  }
  return Path_Get(index);
}

}  // namespace

BUILTIN(F_PathStart) {
  (void)result, (void)other;
  if (!self) return;
  SGameArgs a(argc, args);
  // The order differs from the script's: its third argument goes last, and its fourth is passed
  // inverted, so 0 gives true and 1 gives false. A fourth argument left out reads as 0 and
  // therefore gives true.
  self->StartPath(a.Round(0), a.Float(1), 1.0f, 0.0f, a.Float(3) < 0.5f, a.Round(2));
}

BUILTIN(F_PathEnd) {
  (void)result, (void)other, (void)argc, (void)args;
  // A path is ended by starting path -1 with a speed of 0. Without self there is nothing to end.
  if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

BUILTIN(F_MpLinearStep) {
  (void)other;
  SGameArgs a(argc, args);
  // A flag left out reads as 0 and so is passed as false.
  setResult(result, Command_MpLinearStep(self, a.Float(0), a.Float(1), a.Float(2), COMMAND_TARGET_ALL, a.Flag(3)));
}

BUILTIN(F_MpPotentialStep) {
  (void)other;
  SGameArgs a(argc, args);
  setResult(result,
            Command_MpPotentialStep(self, a.Float(0), a.Float(1), a.Float(2), COMMAND_TARGET_ALL, a.Flag(3)));
}

BUILTIN(F_MpLinearStepObject) {
  (void)other;
  SGameArgs a(argc, args);
  // The fourth argument is the target here, not the flag. It goes on as rounded, without the
  // replacement of -1 and -2 that F_PlaceMeeting makes.
  setResult(result, Command_MpLinearStep(self, a.Float(0), a.Float(1), a.Float(2), a.Round(3), true));
}

BUILTIN(F_MpPotentialStepObject) {
  (void)other;
  SGameArgs a(argc, args);
  setResult(result, Command_MpPotentialStep(self, a.Float(0), a.Float(1), a.Float(2), a.Round(3), true));
}

BUILTIN(F_MpPotentialSettings) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  // self is not passed on, so the command is not told which instance made the call.
  Command_MpPotentialSettings(a.Float(0), a.Float(1), a.Float(2), a.Flag(3));
}

BUILTIN(F_MpLinearPath) {
  (void)other;
  SGameArgs a(argc, args);
  // The path comes first, which moves the remaining arguments one place along compared with
  // F_MpLinearStep.
  CPath* path = pathArgument(a, 0);
  if (!path) return;
  setResult(result,
            Command_MpLinearPath(self, path, a.Float(1), a.Float(2), a.Float(3), COMMAND_TARGET_ALL, a.Flag(4)));
}

BUILTIN(F_MpPotentialPath) {
  (void)other;
  SGameArgs a(argc, args);
  CPath* path = pathArgument(a, 0);
  if (!path) return;
  // This form has one more number than F_MpLinearPath, in argument 4, so the flag moves to
  // argument 5.
  setResult(result, Command_MpPotentialPath(self, path, a.Float(1), a.Float(2), a.Float(3), a.Float(4),
                                            COMMAND_TARGET_ALL, a.Flag(5)));
}

BUILTIN(F_MpLinearPathObject) {
  (void)other;
  SGameArgs a(argc, args);
  CPath* path = pathArgument(a, 0);
  if (!path) return;
  // Argument 4 is the target, where F_MpLinearPath has its flag.
  setResult(result, Command_MpLinearPath(self, path, a.Float(1), a.Float(2), a.Float(3), a.Round(4), true));
}

BUILTIN(F_MpPotentialPathObject) {
  (void)other;
  SGameArgs a(argc, args);
  CPath* path = pathArgument(a, 0);
  if (!path) return;
  // Argument 4 is still a number, as in F_MpPotentialPath, so the target is argument 5.
  setResult(result,
            Command_MpPotentialPath(self, path, a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Round(5), true));
}

BUILTIN(F_MpGridCreate) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The six arguments are rounded with halves to even, so 2.5 becomes 2 and 3.5 becomes 4.
  // Value_SetReal is called directly because setResult takes a bool and would reduce the returned
  // number to 0 or 1.
  Value_SetReal(&result, MotionGrid_Create(a.Round(0), a.Round(1), a.Round(2), a.Round(3), a.Round(4), a.Round(5)));
}

BUILTIN(F_MpGridDestroy) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_Destroy(a.Round(0));
}

BUILTIN(F_MpGridClearAll) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_ClearAll(a.Round(0));
}

BUILTIN(F_MpGridClearCell) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_ClearCell(a.Round(0), a.Round(1), a.Round(2));
}

BUILTIN(F_MpGridClearRectangle) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_ClearRectangle(a.Round(0), a.Round(1), a.Round(2), a.Round(3), a.Round(4));
}

BUILTIN(F_MpGridAddCell) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_AddCell(a.Round(0), a.Round(1), a.Round(2));
}

BUILTIN(F_MpGridGetCell) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The cell's value is returned as a number, so it bypasses setResult, as in F_MpGridCreate.
  Value_SetReal(&result, MotionGrid_GetCell(a.Round(0), a.Round(1), a.Round(2)));
}

BUILTIN(F_MpGridAddRectangle) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_AddRectangle(a.Round(0), a.Round(1), a.Round(2), a.Round(3), a.Round(4));
}

BUILTIN(F_MpGridAddInstances) {
  (void)result;
  SGameArgs a(argc, args);
  int32_t target = a.Round(1);
  // self and other are handled first and apart from the rest, with their own conversions: the grid
  // number is rounded here but cut toward zero below, so 1.6 means grid 2 here and grid 1 there.
  if (target == -1 || target == -2) {
    MotionGrid_AddInstance(a.Round(0), target == -1 ? self : other, a.Flag(2));
    return;
  }
  int32_t grid = a.Trunc(0);
  // Compared in single precision, unlike the Flag call above: 0.49999999 becomes 0.5f and counts
  // as true here, but as false there.
  bool precise = a.FloatFlag(2);
  if (target == COMMAND_TARGET_ALL) {
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) MotionGrid_AddInstance(grid, i, precise);
  } else if (target >= COMMAND_FIRST_INSTANCE_ID) {
    CInstance* instance = Instance_Get(target);
    // Game_IsLive is false for null, so a lookup that yields no instance adds nothing.
    if (Game_IsLive(instance)) MotionGrid_AddInstance(grid, instance, precise);
  } else if (target >= 0) {
    // Below the id range a target is an object index, and the object's recursive instance list is
    // added. An object that is not found adds nothing, and neither does a negative target that no
    // earlier branch took.
    if (CObject* object = Object_Get(target))
      for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next)
        MotionGrid_AddInstance(grid, node->value, precise);
  }
}

BUILTIN(F_MpGridPath) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  // The path is argument 1 because the grid number comes first. On a missing path no search is
  // made.
  CPath* path = pathArgument(a, 1);
  if (!path) return;
  setResult(result,
            MotionGrid_FindPath(a.Round(0), path, a.Round(2), a.Round(3), a.Round(4), a.Round(5), a.Flag(6)));
}

BUILTIN(F_MpGridDraw) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_Draw(a.Round(0));
}

BUILTIN(F_MpGridToDSGrid) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  MotionGrid_ToDSGrid(a.Round(0), a.Round(1));
}

// What the files of the "Game.." family share: the argument conversions, the live test, the instance
// walks and the built-ins that the registration table lists.
#pragma once
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/world/Object/Instance.h"

class CInstance;
class CRoom;

// A call's arguments. Each conversion takes the argument's number: a real its payload, a 32- or 64-bit
// integer its value, anything else (a string among them) 0. An argument past the count reads as 0.
class SGameArgs {
 public:
  SGameArgs(int32_t argc, const SValue* args) : m_argc(args ? argc : 0), m_args(args) {}
  double Real(int32_t i) const {
    if (i >= 0 && i < m_argc && Value_Kind(&m_args[i]) == KIND_REAL) return m_args[i].value.real;
    return Number(i);
  }
  // Nearest integer, halves to even.
  int32_t Round(int32_t i) const { return Convert_RoundToInt32(Real(i)); }
  // Toward zero.
  int32_t Trunc(int32_t i) const { return Convert_RealToInt32(Real(i)); }
  float Float(int32_t i) const { return static_cast<float>(Real(i)); }
  // True at 0.5 and above, compared as given or after conversion to single precision.
  bool Flag(int32_t i) const { return Real(i) >= 0.5; }
  bool FloatFlag(int32_t i) const { return Float(i) >= 0.5f; }
  bool IsString(int32_t i) const;
  bool IsReal(int32_t i) const;
  // The text of a string argument ("" for a string without text); null for any other kind.
  const char* Text(int32_t i) const;
  int32_t Count() const { return m_argc; }

 private:
  // Real's other kinds: an integer's value, 0 for anything else or past the count.
  double Number(int32_t i) const;
  int32_t m_argc;
  const SValue* m_args;
};

// Neither destroyed nor deactivated.
inline bool Game_IsLive(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }
// Whether the instance's sprite or mask exists (its box then comes from the sprite, else it is a point).
bool Game_HasShape(const CInstance* instance);
// Every instance of the current room's active list, then of its inactive list, into the kept candidate
// list; its count. The list stays valid until the next call.
int32_t Game_CollectCandidates(CInstance*** out);

// The built-ins, by file.

// Motion and placement.
BUILTIN(F_MoveRandom);
BUILTIN(F_PlaceFree);
BUILTIN(F_PlaceEmpty);
BUILTIN(F_PlaceMeeting);
BUILTIN(F_PlaceSnapped);
BUILTIN(F_MoveSnap);
BUILTIN(F_MoveTowardsPoint);
BUILTIN(F_MoveContact);
BUILTIN(F_MoveContactSolid);
BUILTIN(F_MoveContactAll);
BUILTIN(F_MoveOutsideSolid);
BUILTIN(F_MoveOutsideAll);
BUILTIN(F_MoveBounce);
BUILTIN(F_MoveBounceAll);
BUILTIN(F_MoveWrap);
BUILTIN(F_MotionSet);
BUILTIN(F_MotionAdd);
BUILTIN(F_DistanceToPoint);
BUILTIN(F_DistanceToObject);

// Paths and motion planning.
BUILTIN(F_PathStart);
BUILTIN(F_PathEnd);
BUILTIN(F_MpLinearStep);
BUILTIN(F_MpPotentialStep);
BUILTIN(F_MpLinearStepObject);
BUILTIN(F_MpPotentialStepObject);
BUILTIN(F_MpPotentialSettings);
BUILTIN(F_MpLinearPath);
BUILTIN(F_MpPotentialPath);
BUILTIN(F_MpLinearPathObject);
BUILTIN(F_MpPotentialPathObject);
BUILTIN(F_MpGridCreate);
BUILTIN(F_MpGridDestroy);
BUILTIN(F_MpGridClearAll);
BUILTIN(F_MpGridClearCell);
BUILTIN(F_MpGridClearRectangle);
BUILTIN(F_MpGridAddCell);
BUILTIN(F_MpGridGetCell);
BUILTIN(F_MpGridAddRectangle);
BUILTIN(F_MpGridAddInstances);
BUILTIN(F_MpGridPath);
BUILTIN(F_MpGridDraw);
BUILTIN(F_MpGridToDSGrid);

// Collisions.
BUILTIN(F_CollisionPoint);
BUILTIN(F_CollisionRectangle);
BUILTIN(F_CollisionCircle);
BUILTIN(F_CollisionEllipse);
BUILTIN(F_CollisionLine);

// Instances.
BUILTIN(F_InstanceFind);
BUILTIN(F_InstanceExists);
BUILTIN(F_InstanceNumber);
BUILTIN(F_InstancePosition);
BUILTIN(F_InstanceNearest);
BUILTIN(F_InstanceFurthest);
BUILTIN(F_InstancePlace);
BUILTIN(F_InstanceCreate);
// The forms of instance_find, instance_exists and instance_number for real arguments (see
// Code_Function_SetRealsForm): an object's index, or an instance's id for instance_exists.
bool F_InstanceFind_Reals(double* out, int32_t argc, const SValue* args);
bool F_InstanceExists_Reals(double* out, int32_t argc, const SValue* args);
bool F_InstanceNumber_Reals(double* out, int32_t argc, const SValue* args);
BUILTIN(F_InstanceCopy);
BUILTIN(F_InstanceChange);
BUILTIN(F_InstanceDestroy);
BUILTIN(F_InstanceSprite);
BUILTIN(F_PositionEmpty);
BUILTIN(F_PositionMeeting);
BUILTIN(F_PositionDestroy);
BUILTIN(F_PositionChange);
BUILTIN(F_InstanceDeactivateAll);
BUILTIN(F_InstanceDeactivateObject);
BUILTIN(F_InstanceDeactivateRegion);
BUILTIN(F_InstanceActivateAll);
BUILTIN(F_InstanceActivateObject);
BUILTIN(F_InstanceActivateRegion);

// Rooms and game.
BUILTIN(F_RoomGoto);
BUILTIN(F_RoomGotoPrevious);
BUILTIN(F_RoomGotoNext);
BUILTIN(F_RoomPrevious);
BUILTIN(F_RoomNext);
BUILTIN(F_RoomRestart);
BUILTIN(F_GameEnd);
BUILTIN(F_GameRestart);
BUILTIN(F_GameLoad);
BUILTIN(F_GameSave);
BUILTIN(F_GameSaveBuffer);
BUILTIN(F_GameLoadBuffer);
BUILTIN(F_TransitionDefine);
BUILTIN(F_TransitionExists);
BUILTIN(F_Sleep);

// Point and rectangle tests.
BUILTIN(F_PointInRectangle);
BUILTIN(F_PointInTriangle);
BUILTIN(F_PointInCircle);
BUILTIN(F_RectangleInRectangle);
BUILTIN(F_RectangleInTriangle);
BUILTIN(F_RectangleInCircle);

// What the files of the "Game.." family share: the argument conversions, the live test, the instance
// walks and the built-ins that the registration table lists.
#pragma once
#include <cstdint>

#include "Files/Base/Convert.h"
#include "Files/Base/Value.h"

class CInstance;
class CRoom;

// A call's arguments. Each conversion takes the argument's number: a real its payload, a 32- or 64-bit
// integer its value, anything else (a string among them) 0. An argument past the count reads as 0.
class SGameArgs {
 public:
  SGameArgs(int32_t argc, const SValue* args) : m_argc(args ? argc : 0), m_args(args) {}
  double Real(int32_t i) const;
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
  int32_t m_argc;
  const SValue* m_args;
};

// Neither destroyed nor deactivated.
bool Game_IsLive(const CInstance* instance);
// Whether the instance's sprite or mask exists (its box then comes from the sprite, else it is a point).
bool Game_HasShape(const CInstance* instance);
// Every instance of the current room's active list, then of its inactive list, into the kept candidate
// list; its count. The list stays valid until the next call.
int32_t Game_CollectCandidates(CInstance*** out);

// The built-ins, by file.
#define GAME_BUILTIN(name) void name(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args)

// Motion and placement.
GAME_BUILTIN(F_MoveRandom);
GAME_BUILTIN(F_PlaceFree);
GAME_BUILTIN(F_PlaceEmpty);
GAME_BUILTIN(F_PlaceMeeting);
GAME_BUILTIN(F_PlaceSnapped);
GAME_BUILTIN(F_MoveSnap);
GAME_BUILTIN(F_MoveTowardsPoint);
GAME_BUILTIN(F_MoveContact);
GAME_BUILTIN(F_MoveContactSolid);
GAME_BUILTIN(F_MoveContactAll);
GAME_BUILTIN(F_MoveOutsideSolid);
GAME_BUILTIN(F_MoveOutsideAll);
GAME_BUILTIN(F_MoveBounce);
GAME_BUILTIN(F_MoveBounceAll);
GAME_BUILTIN(F_MoveWrap);
GAME_BUILTIN(F_MotionSet);
GAME_BUILTIN(F_MotionAdd);
GAME_BUILTIN(F_DistanceToPoint);
GAME_BUILTIN(F_DistanceToObject);

// Paths and motion planning.
GAME_BUILTIN(F_PathStart);
GAME_BUILTIN(F_PathEnd);
GAME_BUILTIN(F_MpLinearStep);
GAME_BUILTIN(F_MpPotentialStep);
GAME_BUILTIN(F_MpLinearStepObject);
GAME_BUILTIN(F_MpPotentialStepObject);
GAME_BUILTIN(F_MpPotentialSettings);
GAME_BUILTIN(F_MpLinearPath);
GAME_BUILTIN(F_MpPotentialPath);
GAME_BUILTIN(F_MpLinearPathObject);
GAME_BUILTIN(F_MpPotentialPathObject);
GAME_BUILTIN(F_MpGridCreate);
GAME_BUILTIN(F_MpGridDestroy);
GAME_BUILTIN(F_MpGridClearAll);
GAME_BUILTIN(F_MpGridClearCell);
GAME_BUILTIN(F_MpGridClearRectangle);
GAME_BUILTIN(F_MpGridAddCell);
GAME_BUILTIN(F_MpGridGetCell);
GAME_BUILTIN(F_MpGridAddRectangle);
GAME_BUILTIN(F_MpGridAddInstances);
GAME_BUILTIN(F_MpGridPath);
GAME_BUILTIN(F_MpGridDraw);
GAME_BUILTIN(F_MpGridToDSGrid);

// Collisions.
GAME_BUILTIN(F_CollisionPoint);
GAME_BUILTIN(F_CollisionRectangle);
GAME_BUILTIN(F_CollisionCircle);
GAME_BUILTIN(F_CollisionEllipse);
GAME_BUILTIN(F_CollisionLine);

// Instances.
GAME_BUILTIN(F_InstanceFind);
GAME_BUILTIN(F_InstanceExists);
GAME_BUILTIN(F_InstanceNumber);
GAME_BUILTIN(F_InstancePosition);
GAME_BUILTIN(F_InstanceNearest);
GAME_BUILTIN(F_InstanceFurthest);
GAME_BUILTIN(F_InstancePlace);
GAME_BUILTIN(F_InstanceCreate);
GAME_BUILTIN(F_InstanceCopy);
GAME_BUILTIN(F_InstanceChange);
GAME_BUILTIN(F_InstanceDestroy);
GAME_BUILTIN(F_InstanceSprite);
GAME_BUILTIN(F_PositionEmpty);
GAME_BUILTIN(F_PositionMeeting);
GAME_BUILTIN(F_PositionDestroy);
GAME_BUILTIN(F_PositionChange);
GAME_BUILTIN(F_InstanceDeactivateAll);
GAME_BUILTIN(F_InstanceDeactivateObject);
GAME_BUILTIN(F_InstanceDeactivateRegion);
GAME_BUILTIN(F_InstanceActivateAll);
GAME_BUILTIN(F_InstanceActivateObject);
GAME_BUILTIN(F_InstanceActivateRegion);

// Rooms and game.
GAME_BUILTIN(F_RoomGoto);
GAME_BUILTIN(F_RoomGotoPrevious);
GAME_BUILTIN(F_RoomGotoNext);
GAME_BUILTIN(F_RoomPrevious);
GAME_BUILTIN(F_RoomNext);
GAME_BUILTIN(F_RoomRestart);
GAME_BUILTIN(F_GameEnd);
GAME_BUILTIN(F_GameRestart);
GAME_BUILTIN(F_GameLoad);
GAME_BUILTIN(F_GameSave);
GAME_BUILTIN(F_GameSaveBuffer);
GAME_BUILTIN(F_GameLoadBuffer);
GAME_BUILTIN(F_TransitionDefine);
GAME_BUILTIN(F_TransitionExists);
GAME_BUILTIN(F_Sleep);

// Point and rectangle tests.
GAME_BUILTIN(F_PointInRectangle);
GAME_BUILTIN(F_PointInTriangle);
GAME_BUILTIN(F_PointInCircle);
GAME_BUILTIN(F_RectangleInRectangle);
GAME_BUILTIN(F_RectangleInTriangle);
GAME_BUILTIN(F_RectangleInCircle);

// World commands: the engine-side bodies of the built-ins and actions that create, destroy and change
// instances, move them against the other instances of the current room, query collisions, go to other
// rooms and plan steps toward a goal. Every command works on the current room.
//
// Targets: -3 all instances (the room's active list from its first instance), an instance id (above
// 99999, looked up in the instance id hash), or an object index (the object's all-instances list, its own
// and its descendants', in insertion order). Other negative codes match nothing. An instance is alive
// when it is neither destroyed nor deactivated; searches return the first match. All and objects with
// many instances are searched through their grid (Instance_QueryGrid.h), with the walk's answers; the
// queries that only meet solid instances (place_free and the motions built on it) ask a grid of the room's
// solid instances, made again when any instance's solid flag changes.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

inline constexpr int32_t COMMAND_TARGET_ALL = -3;
// Instance ids start above this value; below it a non-negative target is an object index.
inline constexpr int32_t COMMAND_FIRST_INSTANCE_ID = 100000;

// "<message><number>" in the process-wide command message buffer, which the result points to.
const char* Command_MakeMessage(const char* message, int32_t number);

// Instances.
// A new instance of the object at (x, y) with its create event run; null (and the non-fatal error
// "Creating instance for non-existing object: <index>") when the object does not exist or there is no room.
CInstance* Command_InstanceCreate(float x, float y, int32_t object);
// Runs the destroy event once and marks the instance destroyed; it leaves at the frame's safe point.
void Command_InstanceDestroy(CInstance* instance);
// instance_change: the object change (applied to the lists at the next deferred step), with the destroy
// and create events when asked.
void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
int32_t Command_InstanceNumber(int32_t target);
CInstance* Command_InstancePosition(float x, float y, int32_t target);
bool Command_PositionMeeting(float x, float y, int32_t target);
// The alive instance nearest to (furthest from) the point; squared distances of 100,000,000 and more are
// never nearest. Null for an instance id target.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);

// Collision queries: the first alive instance of the target (skipping self with notMe) whose shape meets
// the point, rectangle, ellipse or line.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe);

// Placement: self is tried at (x, y) with precise masks and put back.
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);

// Motion.
void Command_MoveSnap(CInstance* self, float h, float v);
void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// Moves in whole steps toward the direction until the next step is not free (at most the distance, or
// 1000 steps for a distance of 0 or less); nothing when the start is not free. all: any instance blocks,
// else only solid ones.
void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
// Steps out of collisions toward the direction; whether the instance is free at the end.
bool Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* self, bool advanced, bool all);

// Rooms and game.
// The room-change code becomes the room and the transition kind 0; a room that does not exist is the
// fatal error "Unexisting room number: <room>" and the code -400.
void Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
void Command_GameRestart();
void Command_GameEnd();
// Reads the whole screen back and writes it as a PNG file of that name in the save area.
void Command_ScreenSave(const char* fileName);
void Command_Shutdown();
// Writes 32-bit RGBA pixels as a PNG file of that name in the save area; failures are logged.
void write_png_file(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height);

// Motion planning.
float Command_PointDirection(float x1, float y1, float x2, float y2);
float Command_AngleDifference(float a, float b);
bool Command_MpIsFree(CInstance* self, float x, float y, int32_t target, bool checkAll);
bool Command_MpLinearStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll);
bool Command_MpLinearPath(CInstance* self, CPath* path, float goalX, float goalY, float step, int32_t target,
                          bool checkAll);
void Command_MpPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
bool Command_MpPotentialStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll);
bool Command_MpPotentialPath(CInstance* self, CPath* path, float goalX, float goalY, float step, float factor,
                             int32_t target, bool checkAll);

// The motion-planning settings (mp_potential_settings).
struct SMpPotentialSettings {
  float maxRotation = 30.0f;
  float rotationStep = 10.0f;
  float ahead = 3.0f;
  bool onSpot = true;
};
const SMpPotentialSettings& Command_MpSettings();

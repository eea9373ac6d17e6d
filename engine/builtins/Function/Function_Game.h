// The "Game.." built-in family: motion and placement, paths and motion planning, collisions, instance
// queries, creation, activation and deactivation, rooms, ending, restarting, saving and loading the game,
// and the point and rectangle tests; plus the entries the compiled game code calls with native arguments.
//
// Arguments are taken by their number without a kind check (a string counts as 0, never as a number),
// except where a built-in checks a kind itself (instance_create, game_save and game_load and their
// buffer forms, transition_define's name).
#pragma once
#include <cstdint>

class CInstance;

// Registers the family's 91 built-ins in their fixed order.
void InitGameFunctions();
// Frees the list of candidates that activation and deactivation keep between calls (shut-down).
void GameFunctions_Free();

// How the sleep built-in waits (microseconds): Timing_Sleep unless replaced; null puts it back.
using GameSleepRoutine = void (*)(int64_t microseconds);
void Game_SetSleepRoutine(GameSleepRoutine routine);

// Entries for the compiled game code.
// Whether self would meet no solid instance at (x, y).
bool F_PlaceFree_Direct(CInstance* self, float x, float y);
// The new instance's id, or -1 when none was made.
int32_t F_InstanceCreate_Direct(float x, float y, int32_t object);
// -1 and -2: 1 when self (other) is given and live, else 0; any other target its live instance count.
int32_t F_InstanceNumber_Direct(CInstance* self, CInstance* other, int32_t object);
void F_InstanceDestroy_Direct(CInstance* self);
void F_GameRestart_Direct();
// -3 any live instance; -1 self and -2 other given and live; an id that instance live; an object one of
// its live instances, or a live instance of it activated in this step and not yet moved.
bool F_InstanceExists_Direct(CInstance* self, CInstance* other, int32_t object);

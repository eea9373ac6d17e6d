// The "Game.." family's registration table, its argument conversions and the shared instance tests.
#include "engine/builtins/Function/Function_Game.h"

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"

// Ties the family's script-callable names to the functions that answer them, and supplies the
// argument reading those functions share. InitGameFunctions hands over the constant table first,
// then attaches a second, all-reals form to three of the instance queries. When a built-in runs,
// it wraps its argc and args in SGameArgs and reads them by index. An index outside the passed
// arguments yields a neutral value (0, false or null) instead of touching the array. Game_HasShape
// is separate from the arguments: it tells region selection whether to test an instance's box or
// just its position.
double SGameArgs::Number(int32_t i) const {
  // Checked before m_args is touched: with m_argc 2, Number(2) gives 0.0, and so does Number(-1).
  if (i < 0 || i >= m_argc) return 0.0;
  return Value_RealOrZero(&m_args[i]);
}

// A missing argument is not a string, so instance_create's kind check lets a short call through
// instead of reporting an illegal type.
bool SGameArgs::IsString(int32_t i) const { return i >= 0 && i < m_argc && Value_Kind(&m_args[i]) == KIND_STRING; }

// Not the opposite of IsString: a missing argument answers false to both, so a false here doesn't
// prove a string.
bool SGameArgs::IsReal(int32_t i) const { return i >= 0 && i < m_argc && Value_Kind(&m_args[i]) == KIND_REAL; }

// Null also stands for an index outside the arguments, so callers must test the pointer before
// reading text from it.
const char* SGameArgs::Text(int32_t i) const {
  return i >= 0 && i < m_argc ? Value_TextOrNull(&m_args[i]) : nullptr;
}

// The instance is dereferenced unchecked, so it must not be null.
bool Game_HasShape(const CInstance* instance) {
  // Only there for the lookup to fill; the answer comes from the lookup's return value alone.
  SSpriteCollisionInfo info{};
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  // The mask is tried first, and the sprite also when a non-negative mask index fails its lookup.
  // With mask_index -1 and sprite_index 0, the mask is skipped and sprite 0 decides, since 0 is a
  // valid index.
  return (instance->mask_index >= 0 && services.info(instance->mask_index, &info)) ||
         (instance->sprite_index >= 0 && services.info(instance->sprite_index, &info));
}

namespace {

// Registration order is the order of the family's tables: motion and placement, paths and motion
// planning, collisions, instances, rooms and game, point and rectangle tests.
constexpr SBuiltInEntry kGameTable[] = {
    {"move_random", F_MoveRandom, 2},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_contact", F_MoveContact, 1},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_bounce", F_MoveBounce, 1},
    {"move_bounce_solid", F_MoveBounce, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"mp_linear_step", F_MpLinearStep, 4},
    {"mp_potential_step", F_MpPotentialStep, 4},
    {"mp_linear_step_object", F_MpLinearStepObject, 4},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_linear_path", F_MpLinearPath, 5},
    {"mp_potential_path", F_MpPotentialPath, 6},
    {"mp_linear_path_object", F_MpLinearPathObject, 5},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6},
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MpGridAddCell, 3},
    {"mp_grid_get_cell", F_MpGridGetCell, 3},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
    {"mp_grid_to_ds_grid", F_MpGridToDSGrid, 2},
    {"collision_point", F_CollisionPoint, 5},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_line", F_CollisionLine, 7},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_position", F_InstancePosition, 3},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_place", F_InstancePlace, 3},
    {"instance_create", F_InstanceCreate, 3},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, 0},
    {"instance_sprite", F_InstanceSprite, 1},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_load", F_GameLoad, 1},
    {"game_save", F_GameSave, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};
// Adding or removing a row stops the build until this number is changed too. Rows are counted, not
// functions: move_bounce and move_bounce_solid share F_MoveBounce but count as two.
static_assert(sizeof(kGameTable) / sizeof(kGameTable[0]) == 91, "the family has 91 built-ins");

}  // namespace

void InitGameFunctions() {
  Code_Function_RegisterTable(kGameTable);
  // The reals forms read args[n].value.real without looking at the kind or argc, so they suit only
  // calls already known to pass enough reals. They return false, leaving *out unwritten, for what
  // they don't answer; this one declines any target outside the object index range.
  Code_Function_SetRealsForm("instance_find", F_InstanceFind_Reals);
  // Takes object indices and instance ids, but declines negative targets, because it has no self
  // or other to test.
  Code_Function_SetRealsForm("instance_exists", F_InstanceExists_Reals);
  // Answers only for a whole number naming an existing object while Run_ObjectChangeCount() is 0.
  // An argument of 2.5 is declined, and F_InstanceNumber then rounds it itself.
  Code_Function_SetRealsForm("instance_number", F_InstanceNumber_Reals);
}

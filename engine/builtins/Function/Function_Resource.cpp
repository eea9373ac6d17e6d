/*
 * Registers the resource built-ins and supplies what the whole family shares: tolerant argument
 * reading, result and error helpers, and the functions that are the same for several kinds of
 * resource. A call arrives with a count and an array, which ResourceArgs wraps so that reading a
 * missing argument is defined; the chosen index then goes to the table of that resource kind, and
 * the answer is written through the Resource_ helpers. The exists and name functions are stamped
 * out by a macro, apart from those for sounds. The two asset lookups work from a name instead of
 * an index and give -1 when nothing matches.
 */
#include "engine/builtins/Function/Function_Resource.h"

#include <cstring>

#include "engine/assets/Background/Background_Table.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/builtins/Function/Function_Resource_Internal.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/code/Script.h"
#include "engine/audio/Sound_Table.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/world/Timeline/TimeLine.h"

namespace {

// The family's table in registration order: sprites, backgrounds, sounds, fonts, scripts, paths, time
// lines, objects, rooms, then the two asset lookups.
constexpr SBuiltInEntry kResourceTable[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_name", F_SpriteName, 1},
    {"sprite_get_name", F_SpriteName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_ResourceUnsupported, 1},
    {"sprite_replace_sprite", F_ResourceUnsupported, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_cache_size", F_ResourceNothing, 2},
    {"sprite_set_cache_size_ext", F_ResourceNothing, 3},
    {"sprite_get_tpe", F_ResourceNothing, 2},

    {"background_exists", F_BackgroundExists, 1},
    {"background_name", F_BackgroundName, 1},
    {"background_get_name", F_BackgroundName, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColour, 3},
    {"background_create_colour", F_BackgroundCreateColour, 3},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_add", F_BackgroundAdd, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_add_background", F_ResourceUnsupported, 1},
    {"background_replace_background", F_ResourceUnsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},

    {"sound_exists", F_SoundExists, 1},
    {"sound_name", F_SoundName, 1},
    {"sound_get_name", F_SoundName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},

    {"font_exists", F_FontExists, 1},
    {"font_name", F_FontName, 1},
    {"font_get_name", F_FontName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_set_cache_size", F_ResourceNothing, 2},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace", F_FontReplace, 7},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},

    {"script_exists", F_ScriptExists, 1},
    {"script_name", F_ScriptName, 1},
    {"script_get_name", F_ScriptName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},

    {"path_exists", F_PathExists, 1},
    {"path_name", F_PathName, 1},
    {"path_get_name", F_PathName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},

    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_name", F_TimelineName, 1},
    {"timeline_get_name", F_TimelineName, 1},
    {"timeline_size", F_TimelineSize, 1},
    {"timeline_max_moment", F_TimelineMaxMoment, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add", F_TimelineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},

    {"object_exists", F_ObjectExists, 1},
    {"object_name", F_ObjectName, 1},
    {"object_get_name", F_ObjectName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},

    {"room_exists", F_RoomExists, 1},
    {"room_name", F_RoomName, 1},
    {"room_get_name", F_RoomName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},

    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};
// Guards the table against rows lost or added by accident. Names may share a function, as
// sprite_name and sprite_get_name do, so the number counts names and not functions. script_execute
// is the one row with -1 in place of a fixed argument count.
static_assert(sizeof kResourceTable / sizeof kResourceTable[0] == 184);

// ResourceArgs::at() hands out the address of this one constant for every argument that is not
// there, so it has to outlive all calls and must stay unmodified.
const SValue kUndefinedArgument{};

// Read from the options at each call and not cached, so the answer follows the option's current
// value.
bool newAudio() { return Option_Word(kOptNewAudio) != 0; }

// The result of an exists built-in.
void setExists(SValue& result, bool exists) { Resource_SetReal(result, exists ? 1.0 : 0.0); }

}  // namespace

void InitResourceFunctions() {
  // The table goes first because it is what registers script_execute, the name marked by the next
  // call.
  Code_Function_RegisterTable(kResourceTable);
  Code_Function_SetRunsScriptByIndex("script_execute");
}

// The single place where bounds are checked: a negative index, one past the count and a null array
// all lead to the shared constant. The result is never null, so the readers below use it without a
// test.
const SValue* ResourceArgs::at(int32_t i) const {
  return i >= 0 && i < m_argc && m_args ? &m_args[i] : &kUndefinedArgument;
}

// Just these three kinds count as numbers. Any other kind, strings included, makes index() give
// -1.
bool ResourceArgs::isNumber(int32_t i) const {
  uint32_t kind = Value_Kind(at(i));
  return kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64;
}

bool ResourceArgs::isText(int32_t i) const { return Value_Kind(at(i)) == KIND_STRING; }

// Does not ask isNumber() first; a value that yields no number reads as 0.
double ResourceArgs::real(int32_t i) const {
  return Value_RealOrZero(at(i));
}

// For arguments that name a resource. A non-number gives -1 and not 0, because 0 can be the index
// of an existing resource: a string gives -1 here but 0 from integer(), while 2.6 gives 3 from
// both.
int32_t ResourceArgs::index(int32_t i) const { return isNumber(i) ? Convert_RoundToInt32(real(i)) : -1; }

// For plain quantities, where 0 is an acceptable reading of a non-number.
int32_t ResourceArgs::integer(int32_t i) const { return Convert_RoundToInt32(real(i)); }

// Drops the fraction where integer() rounds: 2.7 gives 2 here and 3 there.
int32_t ResourceArgs::truncated(int32_t i) const { return Convert_RealToInt32(real(i)); }

// Like index(), but the number passes through single precision before it is rounded, which matters
// for large values: 16777217 has no exact float and comes out as 16777216.
int32_t ResourceArgs::singleIndex(int32_t i) const {
  return isNumber(i) ? Convert_RoundToInt32(static_cast<double>(single(i))) : -1;
}

// Borrows the argument's own characters, so the pointer must not be freed or kept beyond the
// argument. Null can mean two things: the argument is not a string, or it is a string without
// text.
const char* ResourceArgs::text(int32_t i) const { return isText(i) ? at(i)->value.text : nullptr; }

// Turns both null cases of text() into an empty string, for callers that need a pointer they can
// read.
const char* ResourceArgs::name(int32_t i) const {
  const char* t = text(i);
  return t ? t : "";
}

void Resource_Error(const char* message) { Error_ShowRuntime(message, false); }

void Resource_SetReal(SValue& result, double value) { Value_SetReal(&result, value); }

void Resource_SetText(SValue& result, const char* text) { Value_SetString(&result, text); }

void Resource_DeleteChecked(SValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                            const char* message) {
  // Gives the result a value before the check, so a script that goes on after the error message
  // reads 0.
  Resource_SetReal(result, 0.0);
  // The existence test separates the two ways to fail: an unknown index brings the caller's
  // message, while a removal that returns false gives 0 in silence. The removal is not attempted
  // for an index that does not exist.
  if (!exists(index)) {
    Resource_Error(message);
    return;
  }
  Resource_SetReal(result, remove(index) ? 1.0 : 0.0);
}

// The answer is -1 and the notice goes to the debug console, not through the runtime error report.
void Resource_Unsupported(SValue& result) {
  Resource_SetReal(result, -1.0);
  DebugConsole->Output("unsupported function\n");
}

// Bound to the names that add or replace a sprite or background from a file of its own kind, such
// as sprite_add_sprite; the arguments are not read.
BUILTIN(F_ResourceUnsupported) { Resource_Unsupported(result); }

// For names that are accepted without any effect, such as sprite_set_cache_size. It differs from
// F_ResourceUnsupported in returning 0 and logging nothing.
BUILTIN(F_ResourceNothing) { Resource_SetReal(result, 0.0); }

// Pastes the kind into two function names, so Sprite yields F_SpriteExists and F_SpriteName, the
// names used in the table and declared elsewhere. A non-numeric argument reaches both lookups as
// -1.
#define RESOURCE_EXISTS_AND_NAME(Kind, existsFn, nameFn)               \
  BUILTIN(F_##Kind##Exists) {                                         \
    setExists(result, existsFn(ResourceArgs(argc, args).index(0)));   \
  }                                                                    \
  BUILTIN(F_##Kind##Name) {                                              \
    Resource_SetText(result, nameFn(ResourceArgs(argc, args).index(0))); \
  }

// Sound is left out of this list because its exists test has to choose between two audio systems.
RESOURCE_EXISTS_AND_NAME(Sprite, Sprite_Exists, Sprite_GetName)
RESOURCE_EXISTS_AND_NAME(Background, Background_Exists, Background_GetName)
RESOURCE_EXISTS_AND_NAME(Font, Font_Exists, Font_GetName)
RESOURCE_EXISTS_AND_NAME(Script, Script_Exists, Script_GetName)
RESOURCE_EXISTS_AND_NAME(Path, Path_Exists, Path_GetName)
RESOURCE_EXISTS_AND_NAME(Timeline, TimeLine_Exists, TimeLine_GetName)
RESOURCE_EXISTS_AND_NAME(Object, Object_Exists, Object_GetName)
RESOURCE_EXISTS_AND_NAME(Room, Room_Exists, Room_GetName)

#undef RESOURCE_EXISTS_AND_NAME

// sound_exists asks the audio engine when the game uses it, else the older sound system.
BUILTIN(F_SoundExists) {
  // The same index is looked up in one system only. The two are not combined, so a sound known
  // just to the system not in use counts as missing.
  int32_t index = ResourceArgs(argc, args).index(0);
  setExists(result, newAudio() ? Audio_Exists(index) : Sound_Exists(index));
}

BUILTIN(F_SoundName) {
  // Unlike the exists test, the name comes from the sound table whichever audio system is in use.
  Resource_SetText(result, Sound_GetName(ResourceArgs(argc, args).index(0)));
}

// asset_get_index: what name resolution gives the name (a resource index, else a constant's value).
BUILTIN(F_AssetGetIndex) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, -1.0);
  // A wrong argument count or a non-string ends the call with the -1 already set, without a
  // message.
  if (argc != 1 || !a.isText(0)) return;
  // The resolver writes straight into the result, so on success that value is returned with
  // whatever kind it has. After a failure the result is freed and set to -1 again, because it can
  // no longer be relied on to hold the -1 from above.
  if (!Code_Constant_Resolve(a.text(0), &result)) {
    Value_Free(&result);
    Resource_SetReal(result, -1.0);
  }
}

// asset_get_type: the kind of the first resource with the name, in a fixed search order.
BUILTIN(F_AssetGetType) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, -1.0);
  // Null text is turned away here because the name is handed to every search below.
  if (argc != 1 || !a.isText(0) || !a.text(0)) return;
  const char* name = a.text(0);
  int32_t kind = -1;
  // The first match wins and ends the search, so the order matters when a name is used twice: a
  // sprite and a room with the same name give 1, not 3. The returned numbers do not follow the
  // search order; scripts are tried after time lines but give 6. A sound counts if either audio
  // system knows the name. A name found nowhere leaves -1.
  if (Object_Find(name) >= 0) kind = 0;
  else if (Sprite_Find(name) >= 0) kind = 1;
  else if (Sound_Find(name) >= 0 || Audio_FindAssetByName(name) >= 0) kind = 2;
  else if (Background_Find(name) >= 0) kind = 4;
  else if (Path_Find(name) >= 0) kind = 5;
  else if (Font_Find(name) >= 0) kind = 7;
  else if (TimeLine_Find(name) >= 0) kind = 8;
  else if (Script_Find(name) >= 0) kind = 6;
  else if (Room_Find(name) >= 0) kind = 3;
  Resource_SetReal(result, kind);
}

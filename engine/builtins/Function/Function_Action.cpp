// The Action family's one table in registration order and its registration, the argument readers and
// the particle slots the family shares, and the actions of no other group (messages, CD audio, the
// cursor, the web page, the window, snapshots and the relative flag).
#include "engine/builtins/Function/Function_Action.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/audio/CD_Audio.h"
#include "engine/builtins/Function/Function_Action_Internal.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Registers the drag-and-drop style actions under their script names and carries out the simpler
// ones directly. InitActionFunctions must run first: it marks the particle slots as empty and
// hands the table to the function registry, after which a script call reaches its handler with an
// argument array and a result to fill. Handlers read that array through the Action_ helpers, which
// round, test or offset a value in one agreed way. Two pieces of state outlive a call: the
// particle ids and video flag held here, and the relative flag kept by the event code, which
// changes how later actions read their arguments.
struct ActionState {
  SActionParticles particles{};
  // False until the show-video action has run; each later run of that action overwrites it.
  bool videoFullScreen = false;
};

// The one state object, built on the first call and kept until the program ends. Being a local
// static, it can be reached at any time, but its particle slots are marked empty only once
// InitActionFunctions has run.
ActionState& state() {
  static ActionState s;
  return s;
}

// Each row gives the script name, the handler and the number of arguments. A handler may index
// args only below that number: action_cd_play declares 2 and reads args 0 and 1. The color and
// colour spellings share a handler, and retired names stay listed with F_ActionObsolete so that a
// script using them still finds a function.
constexpr SBuiltInEntry kActionTable[] = {
    {"action_path_old", F_ActionObsolete, 3},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_draw_font", F_ActionObsolete, 1},
    {"action_draw_font_old", F_ActionObsolete, 6},
    {"action_fill_color", F_ActionObsolete, 1},
    {"action_fill_colour", F_ActionObsolete, 1},
    {"action_line_color", F_ActionObsolete, 1},
    {"action_line_colour", F_ActionObsolete, 1},
    {"action_highscore", F_ActionObsolete, 0},
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHSpeed, 1},
    {"action_set_vspeed", F_ActionSetVSpeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXDir, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColor, 2},
    {"action_sprite_colour", F_ActionSpriteColor, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_another_room", F_ActionAnotherRoom, 2},
    {"action_current_room", F_ActionCurrentRoom, 1},
    {"action_previous_room", F_ActionPreviousRoom, 1},
    {"action_next_room", F_ActionNextRoom, 1},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if", F_ActionIf, 1},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_ActionInherited, 0},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_partsyst_create", F_ActionPartsystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartsystClear, 0},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
    {"action_parttype_create", F_ActionParttypeCreate, 6},
    {"action_parttype_color", F_ActionParttypeColor, 6},
    {"action_parttype_colour", F_ActionParttypeColor, 6},
    {"action_parttype_life", F_ActionParttypeLife, 3},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
    {"action_partemit_create", F_ActionPartemitCreate, 6},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3},
    {"action_partemit_stream", F_ActionPartemitStream, 3},
    {"action_cd_play", F_ActionCdPlay, 2},
    {"action_cd_stop", F_ActionCdStop, 0},
    {"action_cd_pause", F_ActionCdPause, 0},
    {"action_cd_resume", F_ActionCdResume, 0},
    {"action_cd_present", F_ActionCdPresent, 0},
    {"action_cd_playing", F_ActionCdPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColor, 1},
    {"action_colour", F_ActionColor, 1},
    {"action_font", F_ActionFont, 2},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
};
// Stops the build when a row is dropped or added by accident; a deliberate change to the table has
// to change this number too.
static_assert(sizeof kActionTable / sizeof kActionTable[0] == 136);

bool isWebAddress(const char* text) {
  return std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0;
}

}  // namespace

// Does not check i, so the caller must keep it below the argument count in its table row. The
// other numeric readers go through here and share that rule.
double Action_Real(const SValue* args, int32_t i) { return Value_RealOrZero(&args[i]); }

// Rounds to the nearest integer with halves going to the even one: 2.5 gives 2 and 3.5 gives 4.
int32_t Action_Round(const SValue* args, int32_t i) { return Convert_RoundToInt32(Action_Real(args, i)); }

// Compares without rounding, so exactly 0.5 counts as true although Action_Round would turn it
// into 0. Negative values are false.
bool Action_Flag(const SValue* args, int32_t i) { return Action_Real(args, i) >= 0.5; }

bool Action_Relative() { return Event_GetRelative(); }

// With the relative flag set, the argument is an offset from the instance: 16 for an instance at x
// 100 gives 116, otherwise 16. Without an instance the argument is taken as absolute. The sum is
// formed in double precision and narrowed once at the end.
float Action_X(CInstance* self, const SValue* args, int32_t i) {
  double x = Action_Real(args, i);
  return static_cast<float>(Action_Relative() && self ? x + self->x : x);
}

float Action_Y(CInstance* self, const SValue* args, int32_t i) {
  double y = Action_Real(args, i);
  return static_cast<float>(Action_Relative() && self ? y + self->y : y);
}

// The same relative rule for a plain quantity such as a score: with current 50 and argument -10
// the result is 40 when relative and -10 when not. The caller stores the result; nothing is
// changed here.
double Action_Value(double current, const SValue* args, int32_t i) {
  return Action_Relative() ? current + Action_Real(args, i) : Action_Real(args, i);
}

void Action_Report(const char* message) { Error_ShowRuntime(message, false); }

// Comparison 1 is less than, 2 is greater than, and every other number means equal. The value
// stands on the left, so value 3, argument 5 and comparison 1 give true. Equality is exact, with
// no tolerance for fractions.
bool Action_Compare(double value, double argument, int32_t comparison) {
  if (comparison == 1) return value < argument;
  if (comparison == 2) return value > argument;
  return value == argument;
}

SActionParticles& Action_Particles() { return state().particles; }

// Gives the address of the slot itself, so a write through it changes the shared state. Null for a
// slot outside 0 to kActionParticleSlots - 1, which the caller must test before using it.
int32_t* Action_TypeSlot(int32_t slot) {
  return slot >= 0 && slot < kActionParticleSlots ? &state().particles.types[slot] : nullptr;
}

int32_t* Action_EmitterSlot(int32_t slot) {
  return slot >= 0 && slot < kActionParticleSlots ? &state().particles.emitters[slot] : nullptr;
}

void Action_SetVideoFullScreen(bool fullScreen) { state().videoFullScreen = fullScreen; }

// Gives -1 both for a slot out of range and for an empty one, so callers need a single test for
// "no particle type".
int32_t Action_ParticleType(int32_t slot) {
  int32_t* s = Action_TypeSlot(slot);
  return s ? *s : -1;
}

int32_t Action_ParticleEmitter(int32_t slot) {
  int32_t* s = Action_EmitterSlot(slot);
  return s ? *s : -1;
}

bool Action_VideoFullScreen() { return state().videoFullScreen; }

// Takes the instance itself instead of script arguments. An instance already destroyed, or whose
// destroy event is already done, is left alone, so killing it twice does not reach
// Command_InstanceDestroy a second time.
void F_ActionKillObject_Direct(CInstance* self) {
  if (!self || self->destroyed || self->destroyEventDone) return;
  Command_InstanceDestroy(self);
}

void InitActionFunctions() {
  // The slots get -1 because 0 could be taken for a real id. Only the numbers are overwritten:
  // running this again forgets the ids without destroying what they named.
  SActionParticles& p = state().particles;
  p.system = -1;
  for (int32_t i = 0; i < kActionParticleSlots; ++i) p.types[i] = p.emitters[i] = -1;
  Code_Function_RegisterTable(kActionTable);
}

// Accepts the call and does nothing, leaving the result as the caller prepared it.
BUILTIN(F_ActionObsolete) {}

// Shows a number or a string in a message box and always gives 1. A value of any other kind leaves
// the text empty, and the box still appears.
BUILTIN(F_ActionMessage) {
  std::string text;
  double number = 0;
  if (Value_Number(&args[0], &number)) {
    char line[400];
    // The number is written with an exponent and six decimals, so 5 appears as 5.000000e+00.
    std::snprintf(line, sizeof line, "%e", number);
    text = line;
  } else if (const char* given = Value_TextOrNull(&args[0])) {
    // The hash replacement edits its text in place, so it works on a copy and the script's own
    // string stays as it was. The copy is released once std::string holds the text.
    char* copy = String_Duplicate(given);
    String_HashToNewline(copy);
    text = copy;
    MEM_FREE(copy);
  }
  MessageBoxUTF8(text.c_str());
  IO_Clear();
  Value_SetReal(&result, 1);
}

BUILTIN(F_ActionShowInfo) { IO_Clear(); }

BUILTIN(F_ActionShowVideo) {
  // Rounding comes before the test, so 0.5 gives false and 0.6 gives true, unlike Action_Flag,
  // which accepts 0.5.
  Action_SetVideoFullScreen(Action_Round(args, 1) > 0);
  IO_Clear();
}

BUILTIN(F_ActionCdPlay) { CD_Play(Action_Round(args, 0), Action_Round(args, 1)); }
BUILTIN(F_ActionCdStop) { CD_Stop(); }
BUILTIN(F_ActionCdPause) { CD_Pause(); }
BUILTIN(F_ActionCdResume) { CD_Resume(); }
BUILTIN(F_ActionCdPresent) { Value_SetReal(&result, CD_Present() ? 1 : 0); }
BUILTIN(F_ActionCdPlaying) { Value_SetReal(&result, CD_Playing() ? 1 : 0); }

BUILTIN(F_ActionSetCursor) {
  Globals_Run().cursorSprite = Action_Round(args, 0);
  // The window cursor depends on the second argument alone: 0.5 or more passes 0, anything lower
  // passes -1. The sprite above is stored in either case.
  GR_Window_SetCursor(Action_Flag(args, 1) ? 0 : -1);
}

// Only web addresses open: a local path would start a program or open any file of the system.
BUILTIN(F_ActionWebpage) {
  const char* address = Value_TextOrNull(&args[0]);
  char* folder = File_GetCurrentDirectory();
  // The order of the tests matters: the null check must precede isWebAddress, which reads the
  // text. Failure at any of the three steps leads to the same report, and the folder is freed on
  // every path.
  bool opened = address && isWebAddress(address) && File_ShellOpen(address, "", folder);
  MEM_FREE(folder);
  if (!opened) Action_Report("Failed to open the webpage.");
}

BUILTIN(F_ActionFullscreen) {
  // 1 selects windowed, 2 selects full screen, and any other number, such as 0 or 3, switches to
  // the opposite of the present mode.
  int32_t kind = Action_Round(args, 0);
  if (kind == 1)
    GR_Window_SetFullScreen(false);
  else if (kind == 2)
    GR_Window_SetFullScreen(true);
  else
    GR_Window_SetFullScreen(!GR_Window_GetFullScreen());
}

BUILTIN(F_ActionSnapshot) {
  const char* name = Value_TextOrNull(&args[0]);
  // Without a text for the file name nothing is saved and nothing is reported.
  if (name) Command_ScreenSave(name);
}

// The flag stays set after this call, so Action_X, Action_Y and Action_Value in later actions
// follow it until it is changed again.
BUILTIN(F_ActionSetRelative) { Event_SetRelative(Action_Flag(args, 0)); }

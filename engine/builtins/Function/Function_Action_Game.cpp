// The sound, room, alarm, time-line and game actions, the test actions, and the score, lives and health
// counters with their captions.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Random.h"
#include "engine/core/Base/Timing.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/audio/Audio.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/debug/InputQuery.h"
#include "engine/builtins/Function/Function_Action.h"
#include "engine/builtins/Function/Function_Action_Internal.h"
#include "engine/run/FrameLoop/Run_Score.h"
#include "engine/builtins/Function/Function_Misc_Internal.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/input/IO_State.h"
#include "engine/input/IO_Main.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/code/Script.h"
#include "engine/audio/Sound_Table.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// These two values are compared with the result of Audio_GetType, and they decide which pair of
// play and stop calls a sound gets.
constexpr int32_t kSoundInMemory = 0;
constexpr int32_t kSoundStreamed = 1;
// This and the next constant are the event numbers passed with ev_other when lives or health run
// out.
constexpr int32_t kNoMoreLives = 6;
constexpr int32_t kNoMoreHealth = 9;

// The yes-or-no tests answer through this helper as a real 1 or 0. F_ActionIf is the exception and
// returns its argument unchanged.
void setTest(SValue& result, bool passed) { Value_SetReal(&result, passed ? 1 : 0); }

// The checks of the replacing actions: the resource exists and the file exists as given.
bool canReplace(bool exists, const char* file) {
  // The resource is checked before the file, so at most one message is reported even when both are
  // missing. A null file name counts as a missing file. The callers return at once on false, which
  // leaves the resource as it was.
  if (!exists) {
    Action_Report("Trying to replace non-existing resource.");
    return false;
  }
  if (!file || !File_Exists(file)) {
    Action_Report("File does not exist.");
    return false;
  }
  return true;
}

// An empty place: free of all instances (not 0) or of solid ones (0).
bool placeIsEmpty(CInstance* self, const SValue* args) {
  float x = Action_X(self, args, 0);
  float y = Action_Y(self, args, 1);
  return Action_Round(args, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

bool aligned(float coordinate, int32_t snap) {
  // A snap of 0 or less means no grid on that axis, so any coordinate passes; this also keeps the
  // division below from dividing by zero.
  if (snap <= 0) return true;
  // Finds the nearest multiple of snap and allows a difference below 0.001 for fractional
  // positions. With snap 32, 63.9995 gives floor(2.49998) = 2, so nearest is 64 and the test
  // passes; 70 also gives 64, is 6 away and fails.
  double nearest = snap * std::floor(coordinate / static_cast<double>(snap) + 0.5);
  return std::abs(coordinate - nearest) < 0.001;
}

// "<caption><value>" drawn at the action's position.
void drawCounter(CInstance* self, const SValue* args, int32_t value) {
  const char* caption = Value_TextOrNull(&args[2]);
  char text[512];
  // The output is cut to the buffer, at most 511 characters and the terminator, so an overlong
  // caption loses its end, and the number with it, rather than running past the array.
  std::snprintf(text, sizeof text, "%s%d", caption ? caption : "", value);
  GR_Text_Draw(Action_X(self, args, 0), Action_Y(self, args, 1), text);
}

}  // namespace

BUILTIN(F_ActionSound) {
  int32_t sound = Action_Round(args, 0);
  // The two kinds of sound go through different audio calls, and an index whose type is neither of
  // them plays nothing and reports nothing.
  switch (Audio_GetType(sound)) {
    case kSoundInMemory:
      Audio_PlaySimpleSound(sound, 1, Action_Flag(args, 1));
      break;
    case kSoundStreamed:
      Audio_PlayMusic(sound, Action_Flag(args, 1));
      break;
    default:
      break;
  }
}

BUILTIN(F_ActionEndSound) {
  int32_t sound = Action_Round(args, 0);
  switch (Audio_GetType(sound)) {
    case kSoundInMemory:
      Audio_StopSound(sound);
      break;
    case kSoundStreamed:
      // Audio_StopMusic takes no sound, so for a streamed sound the index serves only to choose
      // this branch.
      Audio_StopMusic();
      break;
    default:
      break;
  }
}

BUILTIN(F_ActionIfSound) {
  int32_t sound = Action_Round(args, 0);
  // The type test comes first and short-circuits, so Audio_IsPlaying is not asked about an index
  // with a negative type.
  setTest(result, Audio_GetType(sound) >= 0 && Audio_IsPlaying(sound));
}

BUILTIN(F_ActionAnotherRoom) { Command_RoomGoto(Action_Round(args, 0)); }
BUILTIN(F_ActionCurrentRoom) { Command_RoomRestart(); }
BUILTIN(F_ActionPreviousRoom) { Command_RoomGotoPrevious(); }
BUILTIN(F_ActionNextRoom) { Command_RoomGotoNext(); }
BUILTIN(F_ActionIfPreviousRoom) { setTest(result, Room_GetCurrentIndex() != Room_First()); }
BUILTIN(F_ActionIfNextRoom) { setTest(result, Room_GetCurrentIndex() != Room_Last()); }

BUILTIN(F_ActionSetAlarm) {
  if (!self) return;
  int32_t alarm = Action_Round(args, 1);
  int32_t steps = Action_Round(args, 0);
  int32_t current = self->GetAlarm(alarm);
  // Steps are added only to an alarm that is 0 or more. With 5 relative steps, an alarm at 10 goes
  // to 15, but one at -1 is set to 5, not 4.
  self->SetAlarm(alarm, Action_Relative() && current >= 0 ? current + steps : steps);
}

BUILTIN(F_ActionSleep) {
  // With the flag set, the room is drawn and the frame ended before the wait, so the latest state
  // is on screen during it. A new frame must be started straight afterwards, because the rest of
  // the step expects one to be open.
  if (Action_Flag(args, 1)) {
    Room_Draw();
    GR_D3D_EndFrame(true);
    GR_D3D_StartFrame();
  }
  // The argument is multiplied by 1000 before it is rounded, so a fraction still counts: 1.5 is
  // passed on as 1500.
  Timing_Sleep(Convert_RoundToInt64(Action_Real(args, 0) * 1000.0));
}

BUILTIN(F_ActionSetTimeline) {
  if (!self) return;
  self->EditTrack().timeline_index = Action_Round(args, 0);
  // The position is read with Action_Real, so it is absolute even when the relative flag is set;
  // F_ActionSetTimelinePosition is the action that honours the flag. Choosing a time line here
  // also starts it running.
  self->EditTrack().timeline_position = static_cast<float>(Action_Real(args, 1));
  self->timeline_running = true;
}

BUILTIN(F_ActionSetTimelinePosition) {
  if (self) self->EditTrack().timeline_position = static_cast<float>(Action_Value(self->Track().timeline_position, args, 0));
}

BUILTIN(F_ActionSetTimelineSpeed) {
  if (self) self->EditTrack().timeline_speed = static_cast<float>(Action_Value(self->Track().timeline_speed, args, 0));
}

BUILTIN(F_ActionTimelineSet) {
  if (!self) return;
  self->EditTrack().timeline_index = Action_Round(args, 0);
  self->EditTrack().timeline_position = static_cast<float>(Action_Real(args, 1));
  // The two options are tested differently: the time line runs only if argument 2 is exactly 0,
  // and loops only if argument 3 is exactly 1. Any other value leaves it stopped or not looping.
  self->timeline_running = Action_Real(args, 2) == 0;
  self->timeline_loop = Action_Real(args, 3) == 1;
}

BUILTIN(F_ActionTimelineStart) {
  // The position is not touched, so a paused time line goes on from where it was, while one halted
  // by F_ActionTimelineStop begins again at 0.
  if (self) self->timeline_running = true;
}

BUILTIN(F_ActionTimelinePause) {
  if (self) self->timeline_running = false;
}

BUILTIN(F_ActionTimelineStop) {
  if (!self) return;
  self->EditTrack().timeline_position = 0;
  self->timeline_running = false;
}

BUILTIN(F_ActionEndGame) { Command_GameEnd(); }
BUILTIN(F_ActionRestartGame) { Command_GameRestart(); }

BUILTIN(F_ActionSaveGame) {
  // An argument that holds no text gives null, and the action then does nothing; loading follows
  // the same rule.
  if (const char* name = Value_TextOrNull(&args[0])) GameSave_Save(name);
}

BUILTIN(F_ActionLoadGame) {
  if (const char* name = Value_TextOrNull(&args[0])) GameSave_Load(name);
}

BUILTIN(F_ActionReplaceSprite) {
  int32_t sprite = Action_Round(args, 0);
  const char* file = Value_TextOrNull(&args[1]);
  if (!canReplace(Sprite_Exists(sprite), file)) return;
  SSpriteInfo info{};
  // The current settings are read first and handed back to the replace call, so the sprite keeps
  // its origin and flags. Only the file and the argument 2 value come from the action.
  Sprite_GetInfo(sprite, &info);
  Sprite_Replace(sprite, file, Action_Round(args, 2), info.precise, info.transparent, info.smooth, info.preload,
                 info.xorigin, info.yorigin);
}

BUILTIN(F_ActionReplaceSound) {
  int32_t sound = Action_Round(args, 0);
  const char* file = Value_TextOrNull(&args[1]);
  if (!canReplace(Sound_Exists(sound), file)) return;
  // Both values are set beforehand because Sound_GetInfo fills them through pointers. The replaced
  // sound keeps its kind and preload setting.
  int32_t kind = 0;
  bool preload = true;
  Sound_GetInfo(sound, &kind, &preload);
  Sound_Replace(sound, file, kind, preload);
}

BUILTIN(F_ActionReplaceBackground) {
  int32_t background = Action_Round(args, 0);
  const char* file = Value_TextOrNull(&args[1]);
  if (!canReplace(Background_Exists(background), file)) return;
  bool transparent = false, smooth = false, preload = true;
  Background_GetFlags(background, &transparent, &smooth, &preload);
  Background_Replace(background, file, transparent, smooth, preload);
}

// The value is copied as it is, not turned into 1 or 0, so the result keeps the kind of the
// argument.
BUILTIN(F_ActionIf) { Value_Copy(&result, &args[0]); }

BUILTIN(F_ActionIfEmpty) { setTest(result, placeIsEmpty(self, args)); }

// The exact opposite of F_ActionIfEmpty for the same arguments, since both ask placeIsEmpty.
BUILTIN(F_ActionIfCollision) { setTest(result, !placeIsEmpty(self, args)); }

BUILTIN(F_ActionIfNumber) {
  int32_t count = Command_InstanceNumber(Action_Round(args, 0));
  setTest(result, Action_Compare(count, Action_Real(args, 1), Action_Round(args, 2)));
}

BUILTIN(F_ActionIfObject) {
  setTest(result, Command_PlaceMeeting(self, Action_Round(args, 0), Action_X(self, args, 1), Action_Y(self, args, 2)));
}

BUILTIN(F_ActionIfQuestion) {
  const char* given = Value_TextOrNull(&args[0]);
  // String_HashToNewline changes the text in place, so it works on a private copy and the action's
  // argument stays as it was. The copy must outlive the question and is then freed.
  char* text = String_Duplicate(given ? given : "");
  String_HashToNewline(text);
  setTest(result, InputQuery_ShowQuestion("", text));
  MEM_FREE(text);
  // Clearing the input after the question is answered keeps the keys or clicks used on it from
  // reaching the game.
  IO_Clear();
}

BUILTIN(F_ActionIfDice) {
  double sides = Action_Real(args, 0);
  // Working in thousandths lets the number of sides be fractional. Six sides draw from a range of
  // 6000 and pass below 1001, about one time in six; 2.5 sides use 2500. With one side or fewer
  // the test passes without drawing a random number.
  setTest(result, sides <= 1 || Random_Int(Convert_RoundToInt32(sides * 1000.0)) < 1001);
}

BUILTIN(F_ActionIfMouse) {
  int32_t button = Action_Round(args, 0);
  // Buttons 1 to 3 pass while held and also when just released. Any other number, 0 included,
  // takes the branch that tests button 0 instead.
  if (button >= 1 && button <= 3)
    setTest(result, IO_MouseDown(button) || IO_MouseReleased(button));
  else
    setTest(result, IO_GetMouseButton(0) == 0);
}

BUILTIN(F_ActionIfAligned) {
  if (!self) return;
  setTest(result, aligned(self->x, Action_Round(args, 0)) && aligned(self->y, Action_Round(args, 1)));
}

BUILTIN(F_ActionExecuteScript) {
  SValue copies[5]{};
  // Arguments 1 to 5 are copied, argument 0 being the script itself. The script gets the copies,
  // so assigning to its arguments does not alter the action's own.
  for (int32_t i = 0; i < 5; ++i) Value_Copy(&copies[i], &args[i + 1]);
  SArgumentList list{5, copies};
  // The flag is cleared before the call, so that an error left from earlier is not taken for one
  // of this script. A message appears only when the script fails and the flag is set.
  Error_ClearFlag();
  if (!Script_Execute(Action_Round(args, 0), self, other, 5, &result, &list) && Error_Flag()) {
    Error_ShowRuntime(Error_LastText(), false);
    Error_ClearFlag();
  }
  // Reached whether the script succeeds or fails, so the copies are released either way.
  for (SValue& v : copies) Value_Free(&v);
}

BUILTIN(F_ActionInherited) { F_EventInherited(result, self, other, 0, args); }

BUILTIN(F_ActionIfVariable) {
  const SValue& a = args[0];
  const SValue& b = args[1];
  double difference = 0;
  // Values of different kinds are not converted to each other: the mismatch is reported and result
  // is left as it came in.
  if (Value_Kind(&a) != Value_Kind(&b)) {
    Action_Report("Cannot compare arguments.");
    return;
  }
  if (Value_Kind(&a) == KIND_STRING) {
    // Both kinds are reduced to one signed number, so a single switch serves them. "apple" against
    // "banana" gives -1, which passes operator 1 (less) and 3 (less or equal). A null text
    // compares as empty.
    int c = std::strcmp(a.value.text ? a.value.text : "", b.value.text ? b.value.text : "");
    difference = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    difference = Value_RealOrZero(&a) - Value_RealOrZero(&b);
  }
  switch (Action_Round(args, 2)) {
    case 1:
      setTest(result, difference < 0);
      break;
    case 2:
      setTest(result, difference > 0);
      break;
    case 3:
      setTest(result, difference <= 0);
      break;
    case 4:
      setTest(result, difference >= 0);
      break;
    // Operator 0 and any unlisted number mean equality. Reals are compared exactly here, with no
    // tolerance.
    default:
      setTest(result, difference == 0);
      break;
  }
}

BUILTIN(F_ActionSetScore) {
  SRunGlobals& g = Globals_Run();
  int32_t value = Action_Round(args, 0);
  g.score = Action_Relative() ? g.score + value : value;
}

BUILTIN(F_ActionIfScore) {
  setTest(result, Action_Compare(Globals_Run().score, Action_Real(args, 0), Action_Round(args, 1)));
}

BUILTIN(F_ActionDrawScore) { drawCounter(self, args, Globals_Run().score); }

BUILTIN(F_ActionSetLife) {
  SRunGlobals& g = Globals_Run();
  int32_t before = g.lives;
  int32_t value = Action_Round(args, 0);
  g.lives = Action_Relative() ? before + value : value;
  // The event runs only on the step from above 0 to 0 or below: going from 1 to 0 runs it, going
  // from 0 to -1 does not. The new count is stored first, so the event's code sees it.
  if (before > 0 && g.lives <= 0) PerformEventAll(ev_other, kNoMoreLives);
}

BUILTIN(F_ActionIfLife) {
  setTest(result, Action_Compare(Globals_Run().lives, Action_Real(args, 0), Action_Round(args, 1)));
}

BUILTIN(F_ActionDrawLife) { drawCounter(self, args, Globals_Run().lives); }

BUILTIN(F_ActionDrawLifeImages) {
  int32_t sprite = Action_Round(args, 2);
  SSpriteInfo info{};
  // A sprite without information draws nothing and reports nothing, unlike in F_ActionDrawSprite.
  if (!Sprite_GetInfo(sprite, &info)) return;
  float x = Action_X(self, args, 0);
  float y = Action_Y(self, args, 1);
  // Copies are spaced by the sprite's width: from x 10 with width 16 they stand at 10, 26 and 42.
  // With no lives, or a negative count, the loop does not run.
  for (int32_t i = 0; i < Globals_Run().lives; ++i)
    Sprite_DrawFrame(sprite, 0, x + static_cast<float>(i) * info.width, y, 1, 1, 0, 0xFFFFFF, 1);
}

BUILTIN(F_ActionSetHealth) {
  SRunGlobals& g = Globals_Run();
  double before = g.health;
  // Health is not rounded, unlike score and lives, and it is not limited to a range here. The
  // event below follows the same crossing rule as the one for lives.
  g.health = Action_Value(before, args, 0);
  if (before > 0 && g.health <= 0) PerformEventAll(ev_other, kNoMoreHealth);
}

BUILTIN(F_ActionIfHealth) {
  setTest(result, Action_Compare(Globals_Run().health, Action_Real(args, 0), Action_Round(args, 1)));
}

BUILTIN(F_ActionSetCaption) {
  SRunGlobals& g = Globals_Run();
  // The arguments come in pairs, a show flag at 0, 2 and 4 and its caption right after it. A
  // caption that holds no text becomes an empty string, so the setters do not receive null.
  auto caption = [&](int32_t i) {
    const char* text = Value_TextOrNull(&args[i]);
    return text ? text : "";
  };
  g.showScore = Action_Round(args, 0) == 1;
  Globals_SetCaptionScore(caption(1));
  g.showLives = Action_Round(args, 2) == 1;
  Globals_SetCaptionLives(caption(3));
  g.showHealth = Action_Round(args, 4) == 1;
  Globals_SetCaptionHealth(caption(5));
  g.captionSetByGame = true;
}

BUILTIN(F_ActionHighscoreShow) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  // The table is a square of 200 by 200 centred in the room: a room of 640 by 480 gives left 220,
  // top 140, right 420 and bottom 340.
  float left = room->room_width / 2.0f - 100;
  float top = room->room_height / 2.0f - 100;
  Score_DrawTable(left, top, left + 200, top + 200);
}

BUILTIN(F_ActionHighscoreClear) { Score_Clear(); }

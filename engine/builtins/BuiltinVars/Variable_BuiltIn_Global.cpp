// The built-in variables of the running script and the game: arguments, the room index and order,
// transitions, score, lives and health, the game's identity and folders (with the working directory
// itself), and the current room's instance list; the frame values registered among the instance
// variables; and the registration of every global variable.
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/net/IAP/IAP_Data.h"
#include "engine/net/Networking/OS_Variables.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_Transition.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/core/Files/Support_File.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn_Internal.h"
#include "engine/core/Files/Variable_WorkingDirectory.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// instance_id's answer for a position outside the active list (noone).
constexpr double kNoOne = -4.0;

// Reading `argument` at a position the script was not given is a fatal error; a position within the 16
// slots is then read all the same.
bool getArgument(CInstance*, int32_t arrayIndex, SValue* out) {
  if (arrayIndex < 0 || arrayIndex >= Code_GetArgumentCount())
    Error_ShowRuntime("illegal access of argument, argument is not provided to script", true);
  if (arrayIndex < 0 || arrayIndex >= kArgumentSlots) return false;
  Value_SetReal(out, 0.0);
  Value_Copy(out, &Code_ArgumentsForRead()[arrayIndex]);
  return true;
}

// The whole slot takes a copy of the value; a position outside the 16 slots writes slot 0.
bool setArgument(CInstance*, int32_t arrayIndex, const SValue* value) {
  if (!value) return false;
  int32_t slot = arrayIndex >= 0 && arrayIndex < kArgumentSlots ? arrayIndex : 0;
  // The value may become the owner of an array it holds, as with any assignment.
  Value_WriteElement(&Code_Arguments()[slot], const_cast<SValue*>(value), VALUE_WHOLE);
  return true;
}

// argument0 … argument15: the whole slot, or one element of the array it holds.
template <int32_t Slot>
bool getArgumentSlot(CInstance*, int32_t arrayIndex, SValue* out) {
  Value_SetReal(out, 0.0);
  return Value_ReadElement(out, &Code_ArgumentsForRead()[Slot], arrayIndex);
}

template <int32_t Slot>
bool setArgumentSlot(CInstance*, int32_t arrayIndex, const SValue* value) {
  if (!value) return false;
  Value_WriteElement(&Code_Arguments()[Slot], const_cast<SValue*>(value), arrayIndex);
  return true;
}

bool getArgumentRelative(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Event_GetRelative() ? 1 : 0); }
bool getArgumentCount(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Code_GetArgumentCount()); }

// Debug mode: bit 0 of the header's first byte is clear.
bool getDebugMode(CInstance*, int32_t, SValue* out) {
  return BuiltIn_Real(out, (Runner_HeaderDebugByte() & 1u) == 0 ? 1.0 : 0.0);
}

bool getRoom(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Room_GetCurrentIndex()); }

bool setRoom(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Command_RoomGoto(BuiltIn_Rounded(x));
  return true;
}

bool getRoomFirst(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Room_First()); }
bool getRoomLast(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Room_Last()); }

bool getTransitionKind(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().transitionKind); }

// Transitions are not drawn: the kind is stored, the setting logged and the kind put back to 0.
bool setTransitionKind(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Globals_Run().transitionKind = BuiltIn_Rounded(x);
  DebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
  Globals_Run().transitionKind = 0;
  return true;
}

bool getTransitionSteps(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Transition_GetSteps()); }

bool setTransitionSteps(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Transition_SetSteps(BuiltIn_Rounded(x));
  return true;
}

bool getScore(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().score); }

bool setScore(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  Globals_Run().score = BuiltIn_Rounded(x);
  return true;
}

bool getLives(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().lives); }

// Going from above 0 to 0 or less performs the no-more-lives event inside the assignment.
bool setLives(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  int32_t old = Globals_Run().lives;
  Globals_Run().lives = BuiltIn_Rounded(x);
  if (old > 0 && Globals_Run().lives <= 0) PerformEventAll(ev_other, ev_no_more_lives);
  return true;
}

bool getHealth(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().health); }

// Health is stored unrounded; going from above 0 to 0 or less performs the no-more-health event.
bool setHealth(CInstance*, int32_t, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  double old = Globals_Run().health;
  Globals_Run().health = x;
  if (old > 0.0 && x <= 0.0) PerformEventAll(ev_other, ev_no_more_health);
  return true;
}

bool getGameId(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Globals_Run().gameId); }
bool getGameGuid(CInstance*, int32_t, SValue* out) { return BuiltIn_String(out, nullptr); }

bool getWorkingDirectory(CInstance*, int32_t, SValue* out) {
  return BuiltIn_String(out, Variable_CurrentWorkingDirectory());
}

bool getTempDirectory(CInstance*, int32_t, SValue* out) {
  char* folder = File_GetTempDirectory();
  Value_SetString(out, folder);
  if (folder) MEM_FREE(folder);
  return true;
}

// The program file's folder, never ending in a separator.
bool getProgramDirectory(CInstance*, int32_t, SValue* out) {
  char* folder = File_GetPathPart(GetProgramPath());
  size_t length = folder ? std::strlen(folder) : 0;
  while (length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\')) folder[--length] = '\0';
  Value_SetString(out, folder);
  if (folder) MEM_FREE(folder);
  return true;
}

// The current room's active list (instances marked destroyed count until they are removed); none
// without a room.
bool getInstanceCount(CInstance*, int32_t, SValue* out) {
  CRoom* room = Room_GetCurrent();
  return BuiltIn_Real(out, room ? room->activeCount : 0);
}

bool getInstanceId(CInstance*, int32_t arrayIndex, SValue* out) {
  CRoom* room = Room_GetCurrent();
  if (!room || arrayIndex < 0 || arrayIndex >= room->activeCount) return BuiltIn_Real(out, kNoOne);
  CInstance* instance = room->activeFirst;
  for (int32_t i = arrayIndex; i > 0 && instance; --i) instance = instance->next;
  return BuiltIn_Real(out, instance ? instance->id : kNoOne);
}

bool getAsyncLoad(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, Async_GetLoad()); }
bool getIapData(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, IAP_GetDataMap()); }
bool getDisplayAA(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, GR_Display_GetAA()); }
bool getDeltaTime(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, static_cast<double>(Run_DeltaTime())); }
bool getWebglEnabled(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, 1.0); }

#define ARGUMENT_SLOT(k) {"argument" #k, getArgumentSlot<k>, setArgumentSlot<k>}

constexpr SBuiltInRow kGameRows[] = {
    {"argument_relative", getArgumentRelative, nullptr},
    {"argument", getArgument, setArgument},
    ARGUMENT_SLOT(0),
    ARGUMENT_SLOT(1),
    ARGUMENT_SLOT(2),
    ARGUMENT_SLOT(3),
    ARGUMENT_SLOT(4),
    ARGUMENT_SLOT(5),
    ARGUMENT_SLOT(6),
    ARGUMENT_SLOT(7),
    ARGUMENT_SLOT(8),
    ARGUMENT_SLOT(9),
    ARGUMENT_SLOT(10),
    ARGUMENT_SLOT(11),
    ARGUMENT_SLOT(12),
    ARGUMENT_SLOT(13),
    ARGUMENT_SLOT(14),
    ARGUMENT_SLOT(15),
    {"argument_count", getArgumentCount, nullptr},
    {"debug_mode", getDebugMode, nullptr},
    {"room", getRoom, setRoom},
    {"room_first", getRoomFirst, nullptr},
    {"room_last", getRoomLast, nullptr},
    {"transition_kind", getTransitionKind, setTransitionKind},
    {"transition_steps", getTransitionSteps, setTransitionSteps},
    {"score", getScore, setScore},
    {"lives", getLives, setLives},
    {"health", getHealth, setHealth},
    {"game_id", getGameId, nullptr},
    {"game_guid", getGameGuid, nullptr},
    {"working_directory", getWorkingDirectory, nullptr},
    {"temp_directory", getTempDirectory, nullptr},
    {"program_directory", getProgramDirectory, nullptr},
    {"instance_count", getInstanceCount, nullptr},
    {"instance_id", getInstanceId, nullptr},
};

#undef ARGUMENT_SLOT

constexpr SBuiltInRow kAsyncRows[] = {
    {"async_load", getAsyncLoad, nullptr},
    {"iap_data", getIapData, nullptr},
};

constexpr SBuiltInRow kFrameRows[] = {
    {"display_aa", getDisplayAA, nullptr},
    {"delta_time", getDeltaTime, nullptr},
    {"webgl_enabled", getWebglEnabled, nullptr},
};

}  // namespace

CBuiltInText::CBuiltInText(const SValue* value) {
  if (!value) return;
  switch (Value_Kind(value)) {
    case KIND_STRING:
      text = value->value.text;
      valid = true;
      return;
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
      m_owned = Value_ToText(value);
      text = m_owned;
      valid = true;
      return;
    default:
      return;
  }
}

CBuiltInText::~CBuiltInText() {
  if (m_owned) MEM_FREE(m_owned);
}


void BuiltIn_RegisterRows(std::span<const SBuiltInRow> rows) {
  for (const SBuiltInRow& row : rows) {
    Variable_RegisterBuiltIn(row.name, row.getter, row.setter);
    if (row.floatOffset >= 0) Variable_MarkBuiltInFloat(row.floatOffset);
    if (row.storeKind != BUILTIN_STORE_CALL && row.floatOffset >= 0)
      Variable_MarkBuiltInStore(row.storeKind, row.floatOffset, row.pairOffset, row.boxDirtyOffset, row.markBox);
  }
}

std::span<const SBuiltInRow> BuiltIn_GameRows() { return kGameRows; }
std::span<const SBuiltInRow> BuiltIn_AsyncRows() { return kAsyncRows; }
std::span<const SBuiltInRow> BuiltIn_FrameRows() { return kFrameRows; }

void Variable_BuiltIn_InitGlobal() {
  BuiltIn_RegisterRows(BuiltIn_GameRows());
  BuiltIn_RegisterRows(BuiltIn_RoomRows());
  BuiltIn_RegisterRows(BuiltIn_InputRows());
  InitOSVariables();
}

void Variable_BuiltIn_Init() {
  Variable_ClearBuiltIns();
  Variable_BuiltIn_InitInstance();
  Variable_BuiltIn_InitGlobal();
}

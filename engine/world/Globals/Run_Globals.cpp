// The run globals and their reset.
#include "engine/world/Globals/Run_Globals.h"

#include "engine/core/Base/Common.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

SRunGlobals gGlobals;

// Stores its own duplicate, so the caller keeps ownership of text. A null text leaves the slot
// null, which the getters report as an empty string.
void replaceText(char*& slot, const char* text) {
  MEM_FREE(slot);
  slot = text ? String_Duplicate(text) : nullptr;
}

}  // namespace

SRunGlobals& Globals_Run() { return gGlobals; }

// The pointer refers to the stored text itself and is valid only until the caption is set again.
const char* Globals_GetCaptionScore() { return gGlobals.captionScore ? gGlobals.captionScore : ""; }
const char* Globals_GetCaptionLives() { return gGlobals.captionLives ? gGlobals.captionLives : ""; }
const char* Globals_GetCaptionHealth() { return gGlobals.captionHealth ? gGlobals.captionHealth : ""; }
void Globals_SetCaptionScore(const char* text) { replaceText(gGlobals.captionScore, text); }
void Globals_SetCaptionLives(const char* text) { replaceText(gGlobals.captionLives, text); }
void Globals_SetCaptionHealth(const char* text) { replaceText(gGlobals.captionHealth, text); }

int32_t Globals_RoomSpeed() {
  CRoom* room = Room_GetCurrent();
  if (!room) return 60;
  // The correction is written into the room, not just returned: a speed of 0 or -5 becomes 1 and
  // stays so, and callers can divide by the result.
  if (room->room_speed <= 0) room->room_speed = 1;
  return room->room_speed;
}

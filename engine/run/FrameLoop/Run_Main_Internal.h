// State shared by the files of the main loop: the run flags, the frame clock and the room-object and
// carried-over arrays.
#pragma once
#include <cstdint>

#include "engine/run/FrameLoop/Run_Main.h"

class CDebugForm;

struct SFrameClock {
  int64_t target = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
  int32_t fps = 0;
  int64_t previousFrame = 0;
  int64_t deltaTime = 0;
};

struct SRunState {
  int32_t roomChange = kRoomChangeNone;
  bool paused = false;
  bool waitEnabled = true;
  bool waitForDebugger = false;
  SFrameClock clock;
  CRoom** rooms = nullptr;  // tracked; one slot per room index
  int32_t roomCount = 0;
  CInstance** carried = nullptr;  // tracked copies of the persistent instances of the last room left
  int32_t carriedCount = 0;
  int32_t carriedCapacity = 0;
  bool (*queuedLoad)() = nullptr;
};

SRunState& Run_State();
// The clock in use.
int64_t Run_Now();
void Run_Sleep(int64_t microseconds);
// Deletes the carried copies and frees the array.
void Run_DiscardCarried();
// Installs the hooks through which instances and rooms reach the deferred lists.
void Run_InstallHooks();
// Frees the storage of the deferred lists.
void Run_FreeDeferredLists();
